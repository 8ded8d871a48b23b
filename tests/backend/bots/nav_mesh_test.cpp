/*
 * Checks that walkers can get where the maps mean them to, and that bot settings are read
 * correctly. Meshes are built from the maps in the data folder and from a small hand-made floor,
 * and a NavQuery over a mesh answers whether one point reaches another, by which corners, and
 * where a slide ends. Bar sets which gates are shut for the questions that follow and stays in
 * force until it is called again. The last test is independent of meshes and works on JSON text.
 */
#include "backend/bots/nav_mesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backend/battle/map_rules.h"
#include "backend/bots/bot_settings.h"
#include "engine/maps/map_data.h"
#include "engine/resources/resources.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace maps = engine::maps;

// Asks both directions of each pair, so a drop that can be walked down but not up is caught.
TEST(NavMeshTest, OnEveryMapEverySpawnPointReachesEveryOther) {
    test::FreshEngine fresh;
    const auto folder = engine::Resources::DataFolder() / "maps";
    int mapsSeen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::string error;
        auto data = maps::ReadMapFile(maps::MapFile(folder, name), &error);
        ASSERT_TRUE(data) << name << ": " << error;
        auto mesh = backend::bots::NavMesh::Build(*data, &error);
        ASSERT_TRUE(mesh) << name << ": " << error;
        EXPECT_GT(mesh->Polygons(), 0u);
        backend::bots::NavQuery query(mesh);
        for (const auto& from : data->spawns) {
            // Checked first and fatal, so a spawn off the mesh is named once instead of failing
            // against each other spawn.
            ASSERT_TRUE(query.Nearest(from.position)) << name << " has a spawn off the mesh";
            for (const auto& to : data->spawns)
                EXPECT_TRUE(query.Reaches(from.position, to.position))
                    << name << ": (" << from.position.x << ", " << from.position.z << ") to ("
                    << to.position.x << ", " << to.position.z << ")";
        }
        ++mapsSeen;
    }
    // Guards the loop itself: with an empty folder it would check nothing and still pass.
    EXPECT_EQ(mapsSeen, 10);  // the nine battle maps and the tutorial's scene
}

// A base behind its team's gate: a walker barred by the closed gate finds
// no way in or out, one it is open to (or the gate's own team) walks
// through, and barring the gate cuts nothing else.
TEST(NavMeshTest, AClosedTeamGateKeepsABarredWalkerOutOfTheBaseBehindIt) {
    test::FreshEngine fresh;
    const auto folder = engine::Resources::DataFolder() / "maps";
    int gatesSeen = 0;
    for (const char* name : {"OilPlant_02", "CapeTown_02"}) {
        SCOPED_TRACE(name);
        auto data = maps::ReadMapFile(maps::MapFile(folder, name));
        ASSERT_TRUE(data);
        const auto rules = backend::battle::MapRulesOf(*data);
        backend::bots::NavQuery query(backend::bots::NavMesh::Build(*data));
        for (size_t g = 0; g < rules->gates.size(); ++g) {
            const auto& gate = rules->gates[g];
            // Only gates owned by team 1 or 2 shut a base; others are left out of the count too.
            if (gate.team != 1 && gate.team != 2)
                continue;
            ++gatesSeen;
            // Either side of the leaf, across its thin side.
            glm::vec3 centre = (gate.min + gate.max) * 0.5f;
            // The centre of a tall leaf is well above the ground, so the probe points are lowered
            // to half a metre over its foot.
            centre.y = gate.min.y + 0.5f;
            const glm::vec3 size = gate.max - gate.min;
            // The thin side is the way through: a leaf 1 wide in x and 6 in z is crossed along x.
            const glm::vec3 across = size.x < size.z ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
            const glm::vec3 a = centre - across * 8.0f, b = centre + across * 8.0f;
            // With nothing barred both ways must be open; otherwise the refusals below could come
            // from a gap in the mesh.
            query.Bar(0);
            EXPECT_TRUE(query.Reaches(a, b));
            EXPECT_TRUE(query.Reaches(b, a));
            query.Bar(backend::bots::GateFlag(g));
            EXPECT_FALSE(query.Reaches(a, b));
            EXPECT_FALSE(query.Reaches(b, a));
            // The team's own spawns still reach each other.
            for (const auto& from : data->spawns)
                for (const auto& to : data->spawns)
                    if (from.team == gate.team && to.team == gate.team && (from.modes & 2)) {
                        // Asked while the gate is still barred, so it shows that the bar closes
                        // the gateway alone.
                        EXPECT_TRUE(query.Reaches(from.position, to.position));
                    }
            query.Bar(0);
        }
    }
    // The total over both maps, so a gate missing from the rules cannot go unnoticed.
    EXPECT_EQ(gatesSeen, 4);
}

// A floor with a wall across it, open at one end: the path goes round the
// wall, and a walker sliding into the wall stays on the floor.
TEST(NavMeshTest, PathsGoRoundWallsAndSlidesStopAtThem) {
    maps::MapData map;
    maps::MapObject floor;
    floor.shape.kind = maps::Shape::Kind::Box;
    floor.shape.size = {40, 1, 40};
    floor.position = {0, -0.5f, 0};
    floor.floor = true;
    maps::MapObject wall;
    wall.shape.kind = maps::Shape::Kind::Box;
    // Centred at x = -5 and 30 long, the wall runs from -20 to 10. The floor runs from -20 to 20,
    // which leaves one gap, from 10 to 20.
    wall.shape.size = {30, 4, 1};
    wall.position = {-5, 2, 0};
    map.objects = {floor, wall};
    auto mesh = backend::bots::NavMesh::Build(map);
    ASSERT_TRUE(mesh);
    backend::bots::NavQuery query(mesh);
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(query.Path({-10, 0, -10}, {-10, 0, 10}, &corners));
    // Start, at least one turn and end. A straight line would give just two.
    ASSERT_GE(corners.size(), 3u);  // not straight through the wall
    bool round = false;
    for (const auto& c : corners)
        round |= c.x > 9.5f;
    EXPECT_TRUE(round);
    EXPECT_NEAR(corners.back().z, 10, 0.5f);
    const glm::vec3 slid = query.Slide({-10, 0, -3}, {-10, 0, 3});
    // The wall's near face is at z = -0.5, so the slide towards z = 3 must end on the starting
    // side, give or take 0.1.
    EXPECT_LT(slid.z, -0.4f);

    // No ground: no mesh, and a reason.
    maps::MapData empty;
    std::string error;
    EXPECT_FALSE(backend::bots::NavMesh::Build(empty, &error));
    EXPECT_FALSE(error.empty());
}

TEST(BotSettingsTest, FillFollowsTheModeTheMapsCountsAndTheRoomAndBadSeedIsRefused) {
    auto s = backend::bots::ReadBotSettings(
        R"({"fill": [{"m": 1, "players": 9}, {"m": 2, "players": 16}],
        "skills": [{"upToLevel": 5, "reactionMs": 800}, {"upToLevel": 50, "reactionMs": 300}],
        "names": ["A"]})");
    ASSERT_TRUE(s);
    // A list with one unreadable number is dropped whole: "4,x" leaves no entry for that map, not
    // a 4.
    s->allowed = backend::bots::AllowedCounts(
        R"({"maps": [{"n": "Harbour", "p": "4,6,8,10,12"}, {"n": "Bad", "p": "4,x"}]})");
    EXPECT_EQ(s->allowed.count("Bad"), 0u);
    struct Case {
        uint8_t mode;
        const char* map;
        int32_t capacity, fill;
    };
    // The fill is the largest allowed count that exceeds neither the mode's figure nor the
    // capacity: 9 becomes 8, 16 becomes 12, and a room for 6 gets 6. A map without a list keeps
    // the plain 9, and a mode without a fill gets 0.
    for (const Case& c :
         {Case{1, "Harbour", 16, 8}, Case{2, "Harbour", 16, 12}, Case{2, "Harbour", 6, 6},
          Case{1, "Elsewhere", 16, 9}, Case{4, "Harbour", 16, 0}})
        EXPECT_EQ(s->FillOf(c.mode, c.map, c.capacity), c.fill) << int(c.mode) << c.map;
    EXPECT_EQ(s->SkillFor(1).reactionMs, 800);
    // Level 20 is above the first row's 5 and so falls to the row up to 50. Levels past the last
    // row, such as 500, use that row as well.
    EXPECT_EQ(s->SkillFor(20).reactionMs, 300);
    EXPECT_EQ(s->SkillFor(500).reactionMs, 300);
    // Each text breaks one rule: the wrong outer type, mode 3, text for a number, levels that
    // fall, an empty name and broken JSON. The whole document is refused, not just the bad entry.
    for (const char* bad :
         {"[]", R"({"fill": [{"m": 3, "players": 4}]})", R"({"skills": [{"reactionMs": "fast"}]})",
          R"({"skills": [{"upToLevel": 9}, {"upToLevel": 2}]})", R"({"names": [""]})", "{"})
        EXPECT_FALSE(backend::bots::ReadBotSettings(bad)) << bad;
}

}  // namespace
