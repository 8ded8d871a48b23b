/*
 * Checks the map reader twice over: on a small hand-written map held in a string, and on the real
 * map files in the data folder. The small map is first read whole and compared member by member,
 * then spoiled in one place at a time to see that the reader refuses it and names the bad member.
 * The last test starts from the base list in base.json, reads the file of each entry and holds it
 * to what its mode bits require. It ends by comparing the folder's contents with the list, so a
 * map present on one side and absent from the other fails.
 */
#include "engine/maps/map_data.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace maps = engine::maps;

namespace {

// The environment variable wins over the path compiled in through the macro. A variable that is
// set but empty counts as unset, since an empty path would turn the lookups below into relative
// ones.
std::filesystem::path DataDir() {
    const char* env = std::getenv("SHOOTER_DATA_DIR");
    return env && *env ? env : SHOOTER_DATA_DIR;
}

// Objects are referred to by their index here, so their order matters: Door_A is 2 and its leaf
// DoorMesh_A, with parent 2, is 3. The malformed cases search this text for exact snippets,
// spacing included, so an edit here may need the same edit there.
const char* kSmall = R"({"format": 1, "name": "Small", "modes": 6,
  "objects": [
    {"name": "Small", "parent": -1},
    {"name": "Ground", "parent": 0, "position": [0, -0.5, 0], "shape": {"box": [40, 1, 40]}, "floor": true},
    {"name": "Door_A", "parent": 0, "layer": 12, "position": [10, 0, 0], "rotation": [0, 90, 0]},
    {"name": "DoorMesh_A", "parent": 2, "layer": 12, "position": [0, 7, 2], "shape": {"box": [8, 14, 1]}},
    {"name": "Rock", "parent": 0, "shape": {"sphere": 2, "center": [0, 1, 0]}},
    {"name": "Pole", "parent": 0, "shape": {"capsule": [1, 6]}, "enabled": false},
    {"name": "Mound", "parent": 0, "shape": {"mesh": {"vertices": [0,1,0, 1,0,0, 0,0,1], "triangles": [0,1,2]}}},
    {"name": "Zone", "parent": 0, "layer": 2, "trigger": true, "shape": {"sphere": 5}}],
  "gates": [{"id": 3, "team": 2, "door": "Door_A", "open": [0, 13, 0]}],
  "spawns": [{"team": 1, "modes": 2, "position": [1, 0.5, 2], "yaw": 90},
             {"team": 1, "modes": 4, "position": [3, 0.5, 2]},
             {"team": 2, "position": [5, 0.5, 2]}],
  "pickups": [{"kind": "kit", "item": "health", "position": [0, 1, 0]}],
  "flags": [{"team": 1, "position": [0, 0.5, -10]}],
  "controlPoints": [{"index": 1, "position": [0, 0, 0], "radius": 7}],
  "escortPath": [[0, 0, 0], [10, 0, 0]],
  "zombieSpawns": [{"position": [0, 0.5, 5], "yaw": 45}]})";

}  // namespace

TEST(MapData, ReadsEveryPartOfAMap) {
    std::string error;
    const auto map = maps::ReadMap(kSmall, "small", &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->name, "Small");
    // 6 is 2 | 4, the same two bits that team 1's spawn points carry singly.
    EXPECT_EQ(map->modes, 6);
    ASSERT_EQ(map->objects.size(), 8u);
    EXPECT_EQ(map->objects[3].shape.kind, maps::Shape::Kind::Box);
    EXPECT_EQ(map->objects[4].shape.center, glm::vec3(0, 1, 0));
    EXPECT_EQ(map->objects[5].shape.kind, maps::Shape::Kind::Capsule);
    EXPECT_FALSE(map->objects[5].enabled);
    EXPECT_EQ(map->objects[6].shape.triangles.size(), 3u);
    EXPECT_TRUE(map->objects[7].trigger);
    EXPECT_EQ(map->objects[7].layer, maps::layer::kIgnoreRaycast);
    ASSERT_EQ(map->gates.size(), 1u);
    EXPECT_EQ(map->gates[0].team, 2);
    EXPECT_EQ(map->gates[0].speed, 10);  // the default
    // The door leaf: parent at (10, 0, 0) turned 90 degrees, leaf 2 along its z.
    const glm::vec3 leaf = map->WorldPosition(3);
    EXPECT_NEAR(leaf.x, 12, 1e-4);
    EXPECT_NEAR(leaf.y, 7, 1e-4);
    EXPECT_NEAR(leaf.z, 0, 1e-4);
    EXPECT_EQ(map->Find("DoorMesh_A"), 3);
    EXPECT_EQ(map->Find("Nothing"), -1);
    EXPECT_EQ(map->SpawnsFor(1, maps::mode::kTeamDeathmatch).size(), 1u);
    // A spawn point matches when it shares at least one bit with the mask, so asking for both
    // modes finds team 1's two points, where one mode finds a single point.
    EXPECT_EQ(map->SpawnsFor(1, maps::mode::kTeamDeathmatch | maps::mode::kCaptureTheFlag).size(),
              2u);
    EXPECT_EQ(map->SpawnsFor(2, maps::mode::kZombie).size(), 1u);  // no modes: all of them
    EXPECT_EQ(map->escortPath.size(), 2u);
    EXPECT_EQ(map->zombieSpawns[0].yaw, 45);
}

// Each case spoils one member of a map that reads well otherwise, so a refusal can only come from
// that member, and the error must hold its path.
TEST(MapData, RefusesMalformedMapsNamingTheMember) {
    struct Case {
        const char* what;
        // Only the first occurrence is replaced, so a snippet carries enough of its neighbours to
        // pick the right one: "team": 2 alone would hit the gate, while "team": 2, "position"
        // reaches the third spawn point.
        std::string from;  // replaced in kSmall
        std::string to;
        std::string expect;  // part of the error
    };
    // Some cases turn on a relation between values. The capsule [4, 6] has radius 4 and height 6,
    // less than its diameter of 8. Triangle index 3 is one past the last of three vertices, and
    // triangles[2] names its place in the index list. Parent 5 comes after object 3, whereas a
    // parent has to stand earlier in the list. Text that is not JSON has no member to name, so
    // that case looks for "small", the label passed to ReadMap.
    const Case cases[] = {
        {"not JSON", "{\"format\"", "{format", "small"},
        {"unknown format", "\"format\": 1", "\"format\": 2",
         "\"format\" is not a known map format"},
        {"unsafe name", "\"name\": \"Small\", \"modes\"", "\"name\": \"../x\", \"modes\"",
         "\"name\""},
        {"later parent", "\"parent\": 2, \"layer\"", "\"parent\": 5, \"layer\"",
         "objects[3].parent"},
        {"layer 32", "\"layer\": 12, \"position\": [10", "\"layer\": 32, \"position\": [10",
         "objects[2].layer"},
        {"two shapes", "{\"sphere\": 5}", "{\"sphere\": 5, \"box\": [1, 1, 1]}",
         "objects[7].shape"},
        {"flat box", "\"box\": [8, 14, 1]", "\"box\": [8, 0, 1]", "objects[3].shape.box"},
        {"short capsule", "[1, 6]", "[4, 6]", "objects[5].shape.capsule"},
        {"bad triangle", "[0,1,2]", "[0,1,3]", "triangles[2]"},
        {"huge coordinate", "[1, 0.5, 2]", "[1e30, 0.5, 2]", "spawns[0].position[0]"},
        {"two numbers", "[3, 0.5, 2]", "[3, 0.5]", "spawns[1].position"},
        {"team 3", "{\"team\": 2, \"position\"", "{\"team\": 3, \"position\"", "spawns[2].team"},
        {"mode flags", "\"modes\": 4,", "\"modes\": 200,", "spawns[1].modes"},
        {"gate to nowhere", "\"door\": \"Door_A\"", "\"door\": \"Door_B\"", "gates[0].door"},
        {"pickup kind", "\"kind\": \"kit\"", "\"kind\": \"car\"", "pickups[0].kind"},
        {"teamless flag", "\"flags\": [{\"team\": 1", "\"flags\": [{\"team\": 0", "flags[0].team"},
        {"wrong type", "\"yaw\": 45", "\"yaw\": \"north\"", "zombieSpawns[0].yaw"},
    };
    for (const Case& c : cases) {
        std::string text = kSmall;
        const size_t at = text.find(c.from);
        // Guards the replace below, which throws when given npos, and reports a snippet that no
        // longer matches kSmall as such.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        std::string error;
        EXPECT_FALSE(maps::ReadMap(text, "small", &error)) << c.what;
        // Being refused is not enough: without this check a case could pass because of some other
        // error.
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.what << ": " << error;
    }
}

TEST(MapData, MapNamesStayInsideTheirFolder) {
    // Both kinds of slash are refused whatever the platform, as are the empty name, a leading dot
    // and a space.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", ".hidden", "a b"})
        EXPECT_FALSE(maps::IsSafeMapName(bad)) << bad;
    // A dot inside the name is allowed, as in "map-1.v2"; it is the leading one that is refused
    // above.
    for (const char* good : {"Harbour", "Bit_map_02", "map-1.v2"})
        EXPECT_TRUE(maps::IsSafeMapName(good)) << good;
}

// Every map of the base list is data, with what its modes need.
TEST(MapData, EveryBaseListMapIsAWellFormedMapOfItsModes) {
    // A file that cannot be opened reads as empty input, on which parse throws, so a wrong data
    // folder fails the test here and not as an empty list of maps.
    const auto base =
        nlohmann::json::parse(std::ifstream(DataDir() / "backend" / "catalogues" / "base.json"));
    const std::filesystem::path folder = DataDir() / "maps";
    std::set<std::string> listed;
    for (const auto& entry : base.at("maps")) {
        const std::string name = entry.at("n");
        listed.insert(name);
        std::string error;
        const auto map = maps::ReadMapFile(maps::MapFile(folder, name), &error);
        ASSERT_TRUE(map) << error;
        EXPECT_EQ(map->name, name);
        // The list and the map file both state the modes, and the two must agree bit for bit, not
        // merely overlap.
        EXPECT_EQ(map->modes, entry.at("m").get<int>()) << name;
        const uint8_t m = map->modes;
        if (m & maps::mode::kDeathmatch) {
            // Deathmatch has no sides, so its spawn points are looked up under team 0.
            EXPECT_GE(map->SpawnsFor(0, maps::mode::kDeathmatch).size(), 8u) << name;
        }
        const uint8_t teamModes = maps::mode::kTeamDeathmatch | maps::mode::kCaptureTheFlag |
                                  maps::mode::kControlPoints | maps::mode::kZombie;
        for (int team : {1, 2}) {
            if (m & teamModes) {
                // The mask holds all the team modes this map offers, so the four points may be
                // spread over several modes; it is not four for each mode.
                EXPECT_GE(map->SpawnsFor(team, m & teamModes).size(), 4u) << name << team;
            }
        }
        if (m & maps::mode::kCaptureTheFlag) {
            EXPECT_EQ(map->flags.size(), 2u) << name;
        }
        if (m & maps::mode::kControlPoints) {
            EXPECT_GE(map->controlPoints.size(), 2u) << name;
            EXPECT_LE(map->controlPoints.size(), 5u) << name;
        }
        if (m & maps::mode::kZombie) {
            EXPECT_FALSE(map->zombieSpawns.empty()) << name;
        }
        EXPECT_FALSE(map->pickups.empty()) << name;
        for (const maps::Gate& g : map->gates) {
            // ReadMap has already refused a gate whose door names no object, so this is a real
            // index and not -1.
            const int32_t door = map->Find(g.door);
            // rfind with start position 0 can match only at the very beginning, which makes it a
            // prefix test.
            EXPECT_EQ(g.door.rfind("Door_", 0), 0u) << name;
            // The leaf has to be a direct child of the door; a mesh deeper down does not count.
            bool leaf = false;
            for (const maps::MapObject& o : map->objects)
                leaf |= o.parent == door && o.name.rfind("DoorMesh", 0) == 0;
            EXPECT_TRUE(leaf) << name << " " << g.door;
        }
        for (const maps::SpawnPoint& s : map->spawns) {
            // The comparisons are strict, so a point on the border fails. Height is left out: only
            // x and z are held to the bounds.
            EXPECT_GT(s.position.x, map->boundsMin.x);
            EXPECT_LT(s.position.x, map->boundsMax.x);
            EXPECT_GT(s.position.z, map->boundsMin.z);
            EXPECT_LT(s.position.z, map->boundsMax.z);
        }
    }
    std::vector<std::string> found = maps::ListMaps(folder);
    // Besides the battle maps, the battle tutorial's scene, which no base list offers.
    listed.insert("Training_camp");
    // Comparing as sets makes the order in which the folder is listed irrelevant.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), listed);
}
