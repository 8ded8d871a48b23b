#pragma once
// Battle maps as data: one JSON file per map, "data/maps/<system name>/map.json",
// written by scripts/make-maps. The client builds the map scene from it and
// the local backend reads it for spawns, rules and bot navigation. The reader
// knows nothing of physics, so either side can read rules without Bullet.
//
//   {"format": 1, "name": "Harbour", "modes": 3,
//    "bounds": {"min": [x, y, z], "max": [x, y, z]},
//    "objects": [{"name": "Floor", "parent": -1, "layer": 0,
//                 "position": [x, y, z], "rotation": [x, y, z],   // Euler degrees
//                 "shape": {"box": [sx, sy, sz]}, "trigger": false, "enabled": true,
//                 "floor": true}, ...],
//    "gates": [{"id": 1, "team": 1, "door": "Door_Red", "open": [x, y, z],
//               "speed": 10, "touch": 8, "delay": 0}],
//    "spawns": [{"team": 1, "modes": 2, "position": [x, y, z], "yaw": 90}],
//    "pickups": [{"kind": "kit", "item": "health", "position": [...], "modes": 127}],
//    "flags": [{"team": 1, "position": [...], "yaw": 0, "radius": 6}],
//    "controlPoints": [{"index": 1, "position": [...], "radius": 12}],
//    "escortPath": [[x, y, z], ...],
//    "zombieSpawns": [{"position": [...], "yaw": 0}]}
//
// Objects form a tree: "parent" is the index of an earlier object, or -1 for
// a root; position and rotation are local to the parent. Shapes: {"box":
// size}, {"sphere": radius}, {"capsule": [radius, height]} (upright), and
// {"mesh": {"vertices": [x, y, z, ...], "triangles": [i, j, k, ...]}}; a
// shape may carry "center" (an offset in the object's frame). "floor" marks
// walkable tops (floors, ramps, stairs) for the checks and the bots.
//
// Teams: 0 the one team of deathmatch, 1 red (zombies in the zombie mode),
// 2 blue (humans). "modes" are the flags of the base list's "m": 1
// deathmatch, 2 team deathmatch, 4 flag capture, 8 control points, 16 tower
// defence, 32 escort, 64 zombie.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine::maps {

// The physics layers of the battle, read off the masks the casts pass:
//   player shots -773 (all but 2, 8, 9), bot shots -517 (all but 2, 9),
//   ballistic -1797 and the landing scan -1793 (also not 10), line of sight
//   -2821 (also not 11), the camera's wall test (not 2, 9, 10), and the
//   cameras' culling, which drops 11.
// | layer | name           | what is on it                                         |
// |-------|----------------|-------------------------------------------------------|
// | 0     | Default        | map geometry: floors, walls, ramps, doors             |
// | 1     | TransparentFX  | (engine default)                                      |
// | 2     | Ignore Raycast | triggers: pick-ups, flag bases, control points        |
// | 4     | Water          | (engine default)                                      |
// | 5     | UI             | (engine default)                                      |
// | 8     | LocalPlayer    | the local soldier's capsule and own body parts        |
// | 9     | Character      | every other soldier's capsule                         |
// | 10    | HitBox         | body parts "Bip01 …" of remote soldiers               |
// | 11    | Clip           | invisible blockers: map edges (not drawn, not sight)  |
// | 12    | TeamGate       | team gates (doors that open for one team)             |
// | 13    | Item           | grenades, turrets and mines                           |
namespace layer {
inline constexpr int kDefault = 0;
inline constexpr int kTransparentFX = 1;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kWater = 4;
inline constexpr int kUI = 5;
inline constexpr int kLocalPlayer = 8;
inline constexpr int kCharacter = 9;
inline constexpr int kHitBox = 10;
inline constexpr int kClip = 11;
inline constexpr int kTeamGate = 12;
inline constexpr int kItem = 13;
inline constexpr int kCount = 32;
}  // namespace layer

// The masks the casts pass, as signed 32-bit values.
namespace mask {
inline constexpr int32_t kPlayerShot = -773;
inline constexpr int32_t kBotShot = -517;
inline constexpr int32_t kBallistic = -1797;
inline constexpr int32_t kDownScan = -1793;
inline constexpr int32_t kSight = -2821;
inline constexpr int32_t kBotSight = -2565;
inline constexpr int32_t kAll = -1;
}  // namespace mask

namespace mode {
inline constexpr uint8_t kDeathmatch = 1;
inline constexpr uint8_t kTeamDeathmatch = 2;
inline constexpr uint8_t kCaptureTheFlag = 4;
inline constexpr uint8_t kControlPoints = 8;
inline constexpr uint8_t kTowerDefense = 16;
inline constexpr uint8_t kEscort = 32;
inline constexpr uint8_t kZombie = 64;
inline constexpr uint8_t kAll = 127;
}  // namespace mode

struct Shape {
    enum class Kind : uint8_t { None, Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::None;
    glm::vec3 size{0};                // box: full size
    float radius = 0;                 // sphere, capsule
    float height = 0;                 // capsule: full height, caps included
    glm::vec3 center{0};              // offset in the object's frame
    std::vector<glm::vec3> vertices;  // mesh
    std::vector<uint32_t> triangles;  // mesh: three indices per triangle
};

struct MapObject {
    std::string name;
    int32_t parent = -1;  // index of an earlier object, -1 for a root
    int32_t layer = layer::kDefault;
    glm::vec3 position{0};  // local to the parent
    glm::vec3 rotation{0};  // local Euler degrees
    Shape shape;
    bool trigger = false;
    bool enabled = true;
    bool floor = false;  // a walkable top
};

struct Gate {
    int32_t id = 0;
    int32_t team = 0;
    std::string door;   // name of the "Door_…" object
    glm::vec3 open{0};  // the leaf's local offset when open
    float speed = 10;   // units per second
    float touch = 8;    // touch distance
    float delay = 0;    // seconds before the leaf moves
};

struct SpawnPoint {
    int32_t team = 0;
    uint8_t modes = mode::kAll;
    glm::vec3 position{0};
    float yaw = 0;  // degrees about up, 0 faces +z
};

struct Pickup {
    std::string kind;  // "kit" or "weapon"
    std::string item;  // kits: "health", "ammo", "armor"; weapons: a WeaponType name ("SHOT_GUN")
    glm::vec3 position{0};
    uint8_t modes = mode::kAll;
};

struct FlagBase {
    int32_t team = 1;
    glm::vec3 position{0};
    float yaw = 0;
    float radius = 6;
};

struct ControlPoint {
    int32_t index = 1;  // 1..5, the "ControlPoint<i>" name
    glm::vec3 position{0};
    float radius = 12;
};

struct ZombieSpawn {
    glm::vec3 position{0};
    float yaw = 0;
};

struct MapData {
    static constexpr int32_t kFormat = 1;

    std::string name;
    uint8_t modes = 0;
    glm::vec3 boundsMin{0};
    glm::vec3 boundsMax{0};
    std::vector<MapObject> objects;
    std::vector<Gate> gates;
    std::vector<SpawnPoint> spawns;
    std::vector<Pickup> pickups;
    std::vector<FlagBase> flags;
    std::vector<ControlPoint> controlPoints;
    std::vector<glm::vec3> escortPath;
    std::vector<ZombieSpawn> zombieSpawns;

    // The object's local-to-world matrix (parents applied; no scale).
    glm::mat4 WorldMatrix(size_t object) const;
    glm::vec3 WorldPosition(size_t object) const;
    // Index of the first object of that name, or -1.
    int32_t Find(std::string_view name) const;
    // Spawn points of a team usable in a mode (any of the mode's flags).
    std::vector<SpawnPoint> SpawnsFor(int32_t team, uint8_t modeFlags) const;
};

// Limits the reader enforces (a map file is outside input).
inline constexpr size_t kMaxObjects = 20000;
inline constexpr size_t kMaxMeshVertices = 65536;
inline constexpr size_t kMaxEntries = 4096;  // per list of points
inline constexpr float kMaxCoordinate = 100000.0f;

// Reads a map text; nullopt with `error` naming the source and the member
// when it is not a well-formed map. `source` names the text in errors.
std::optional<MapData> ReadMap(std::string_view text, std::string_view source,
                               std::string* error = nullptr);
std::optional<MapData> ReadMapFile(const std::filesystem::path& file, std::string* error = nullptr);

// "<maps folder>/<name>/map.json". Names are one safe path part.
std::filesystem::path MapFile(const std::filesystem::path& mapsFolder, std::string_view name);
// The system names of the maps under a folder, sorted.
std::vector<std::string> ListMaps(const std::filesystem::path& mapsFolder);
// A map name is letters, digits, "-", "_" and ".", not starting with ".".
bool IsSafeMapName(std::string_view name);

}  // namespace engine::maps
