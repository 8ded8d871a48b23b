#pragma once
// What a battle room needs of its map: the spawn points per team and mode,
// and a line-of-sight test through the map's geometry.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace backend::battle {

struct SpawnSpot {
    int32_t team = 0;  // 0 deathmatch, 1 red, 2 blue
    uint8_t modes = 127;
    glm::vec3 position{0};
    float yaw = 0;  // degrees
};

// A health, armour or ammunition kit's place.
struct KitSpot {
    uint8_t itemType = 0;  // ammunition 99, armour 100, health 101
    uint8_t modes = 127;
    glm::vec3 position{0};
};

// A weapon the map lays out at the start of a round (and again after it is taken).
struct WeaponSpot {
    uint8_t weaponType = 0;
    uint8_t modes = 127;
    glm::vec3 position{0};
};

// A team's flag base (flag capture).
struct FlagSpot {
    int16_t team = 1;
    glm::vec3 position{0};
    float yaw = 0;
    float radius = 6;  // how near a soldier's feet must come to touch the flag
};

// A capture point (control points), numbered from 1.
struct PointSpot {
    int16_t index = 1;
    glm::vec3 position{0};
    float radius = 12;
};

// A team gate: its leaf's world box, who may open it (0 anyone, else that
// team), how near a soldier must come, and how long the leaf takes to open.
struct GateSpot {
    int32_t id = 0;
    int16_t team = 0;
    glm::vec3 min{0}, max{0};
    float touch = 8;
    int64_t openMs = 0;
};
inline constexpr size_t kMaxGates = 64;

struct BattleMap {
    std::string systemName;
    std::vector<SpawnSpot> spawns;
    std::vector<KitSpot> kits;
    std::vector<WeaponSpot> weapons;
    std::vector<FlagSpot> flags;
    std::vector<PointSpot> points;
    std::vector<glm::vec3> escortPath;  // the machine's closed path
    std::vector<SpawnSpot> zombieSpawns;
    // True when nothing of the map blocks the segment.
    std::function<bool(const glm::vec3& from, const glm::vec3& to)> clearSight;
    std::vector<GateSpot> gates;
    // The same test with the leaves of the open gates (bit i: gates[i])
    // out of the way.
    std::function<bool(const glm::vec3& from, const glm::vec3& to, uint64_t openGates)>
        clearSightPast;
    // The box of the map's solids, when it has any.
    bool bounded = false;
    glm::vec3 boundsMin{0}, boundsMax{0};
};

// The map of a system name, or null when the server has none.
using MapProvider = std::function<std::shared_ptr<const BattleMap>(const std::string& systemName)>;

}  // namespace backend::battle
