/*
 * Checks the map catalogue and the mode helpers beside it: how JSON records become maps, how maps
 * are looked up, and which of them a player may be given. The fixture supplies the catalogue and
 * the backend's records, and sets the player's level and tester right. A test fills the catalogue
 * first and then queries it, because positions, names and the allowed list all depend on the last
 * filling. The later tests build single maps or call the mode functions directly and need no
 * filling.
 */
#include "game/matchmaking/map_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/map_mode_helper.h"
#include "tests/game/matchmaking/matchmaking_fixture.h"

namespace {

using MODE = MapMode::MODE;
using nlohmann::json;

class MapListTest : public test::MatchmakingTest {
protected:
    // Keeps order and duplicates, so comparing the result with a list checks the order of the maps
    // as well as their presence.
    static std::vector<std::string> Names(const std::vector<std::shared_ptr<Map>>& maps) {
        std::vector<std::string> out;
        for (const auto& map : maps)
            out.push_back(map->SystemName);
        return out;
    }
};

// [SECTION] Filling from the base lists

TEST_F(MapListTest, BackendBaseListsFillTheCatalogueInTheirOrder) {
    Catalogue().InitBaseList(BackendMaps());
    EXPECT_EQ(Names(Catalogue().GetMaps()),
              (std::vector<std::string>{"Bit_map_02", "CapeTown_02", "OilPlant_02", "Harbour",
                                        "Factory", "Desert", "Snow", "Station", "TestRange"}));
    const auto desert = Catalogue()["Desert"];
    ASSERT_NE(desert, nullptr);
    EXPECT_EQ(desert->MapID, 6);
    // HaveMode with two flags asks for both, so this fails if either mode is lost while the record
    // is read.
    EXPECT_TRUE(desert->HaveMode(MODE::ZOMBIE | MODE::TEAM_DEATHMATCH));
    EXPECT_EQ(desert->AvailPlayers, (std::vector<std::string>{"6", "8", "10", "12", "14", "16"}));
    // The index counts from 0 in AvailPlayers, so 4 stands for "14" here.
    EXPECT_EQ(desert->DefaultPlayerIndex, 4);
    EXPECT_EQ(desert->NeedLvl(), 10);
    EXPECT_TRUE(desert->Enabled());
    EXPECT_FALSE(Catalogue()["TestRange"]->Enabled());
    EXPECT_EQ(desert->Name(), "Maps/map_Desert_name");
    EXPECT_EQ(desert->Desc(), "A dusty outpost among the dunes.");
    // Compares pointers: both lookups must hand out the same map object, not two equal ones.
    EXPECT_EQ(Catalogue()[1], Catalogue()["CapeTown_02"]);
}

TEST_F(MapListTest, RecordFieldsAndDefaults) {
    // The enabled flag is given as the number 1 here and as true in other tests; both have to be
    // read as enabled.
    Catalogue().InitBaseList(json::parse(R"([
        {"i": 3, "n": "Harbour", "m": 7, "p": "4,8,12", "dp": 1, "ena": 1, "nlvl": 4},
        {"n": "Bare"}])"));
    const auto harbour = Catalogue()[0];
    EXPECT_EQ(harbour->AvailPlayers, (std::vector<std::string>{"4", "8", "12"}));
    // The text "4,8,12" is split at the commas, and index 1 picks the second entry.
    EXPECT_EQ(harbour->AvailPlayers[harbour->DefaultPlayerIndex], "8");
    EXPECT_TRUE(harbour->Enabled());
    // A record with nothing but a name is accepted. Its player list is then empty, so whatever the
    // default index says, it must not be used on that list.
    const auto bare = Catalogue()[1];
    EXPECT_EQ(bare->MapID, 0);
    EXPECT_EQ(bare->Modes, 0);
    EXPECT_TRUE(bare->AvailPlayers.empty());
    EXPECT_FALSE(bare->Enabled());
    EXPECT_EQ(bare->NeedLvl(), 0);
}

TEST_F(MapListTest, NoRecordsOrAnUnreadableOneFailAndKeepTheCatalogue) {
    Catalogue().InitBaseList(json::parse(R"([{"n": "Harbour", "ena": true}])"));
    // Null, an empty array and an empty object are refused alike, with the same message.
    for (const json& maps : {json(), json::array(), json::object()}) {
        try {
            Catalogue().InitBaseList(maps);
            ADD_FAILURE() << maps.dump();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "[MapList] InitBaseList json is null or empty");
        }
    }
    try {
        // The first record is good and the second has a text where a number belongs. The message
        // counts records from 0, hence maps[1].
        Catalogue().InitBaseList(json::parse(R"([{"n": "Snow"}, {"n": "Desert", "m": "7"}])"));
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(
            e.what(),
            "[MapList] InitBaseList maps[1]: a map record: \"m\" is a text, not a whole number");
    }
    // Filling is all or nothing: neither the good "Snow" record nor the failed calls before it
    // replaced the old content.
    EXPECT_EQ(Names(Catalogue().GetMaps()), std::vector<std::string>{"Harbour"});
}

// [SECTION] Lookups

TEST_F(MapListTest, LookupsByPositionAndName) {
    Catalogue().InitBaseList(BackendMaps());
    // With nine maps the valid positions are 0 to 8; a position outside them gives null instead of
    // throwing.
    EXPECT_EQ(Catalogue()[-1], nullptr);
    EXPECT_EQ(Catalogue()[9], nullptr);
    EXPECT_EQ(Catalogue()["harbour"], nullptr);  // exact names only
    EXPECT_TRUE(Catalogue().ContainMap(8));
    EXPECT_FALSE(Catalogue().ContainMap(9));
    EXPECT_FALSE(Catalogue().ContainMap(-1));
    EXPECT_EQ(Catalogue().GetMapName("Harbour"), "Maps/map_Harbour_name");
    // The placeholder's name has a term although no such map is in the catalogue, while an unknown
    // name gives an empty text.
    EXPECT_EQ(Catalogue().GetMapName("Default"), "Maps/map_Default_name");
    EXPECT_EQ(Catalogue().GetMapName("Nowhere"), "");
}

TEST_F(MapListTest, IndexZeroCountsAsContainedInAnEmptyCatalogue) {
    EXPECT_TRUE(Catalogue().ContainMap(0));
    EXPECT_FALSE(Catalogue().ContainMap(1));
    // A true answer for index 0 does not promise a map, so the pointer from the lookup still has
    // to be tested.
    EXPECT_EQ(Catalogue()[0], nullptr);
}

// [SECTION] Allowed maps

TEST_F(MapListTest, DisabledMapsAreForTestersAndTheListIsKeptUntilTheNextFilling) {
    Catalogue().InitBaseList(BackendMaps());
    // Eight of nine, because "TestRange" is disabled. This first call also makes the list that the
    // next one returns.
    EXPECT_EQ(Catalogue().GetAllowedMap().size(), 8u);
    SetTester(true);  // the list was made: the right changes nothing now
    EXPECT_EQ(Catalogue().GetAllowedMap().size(), 8u);

    // Filling again drops the kept list, so the tester right is taken into account by the next
    // call.
    Catalogue().InitBaseList(BackendMaps());
    EXPECT_EQ(Names(Catalogue().GetAllowedMap()).back(), "TestRange");
    SetTester(false);
    EXPECT_EQ(Catalogue().GetAllowedMap().size(), 9u);
}

TEST_F(MapListTest, RandomAllowedMapIsNeverThePlaceholderNorClosed) {
    // At level 4 each record but "Harbour" fails for one reason: "Default" is the placeholder,
    // "Factory" needs level 5, "Station" has modes 9 = 1 + 8 without the 2 of team deathmatch,
    // "TestRange" is disabled and "Desert" needs level 10.
    Catalogue().InitBaseList(json::parse(R"([
        {"n": "Default", "m": 3, "ena": true},
        {"n": "Harbour", "m": 3, "ena": true},
        {"n": "Factory", "m": 3, "ena": true, "nlvl": 5},
        {"n": "Station", "m": 9, "ena": true},
        {"n": "TestRange", "m": 3, "ena": false},
        {"n": "Desert", "m": 67, "ena": true, "nlvl": 10}])"));
    SetLevel(4);
    std::set<std::string> drawn;
    // Fixed seeds make the draws repeatable, and 200 of them are plenty for each eligible map to
    // turn up at least once.
    for (uint32_t seed = 0; seed < 200; ++seed) {
        engine::Random::InitState(seed);
        const auto map = Catalogue().GetRandomAllowedMap(MODE::TEAM_DEATHMATCH);
        ASSERT_NE(map, nullptr);
        drawn.insert(map->SystemName);
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"Harbour"}));

    // The catalogue is not filled again, so the level must be read at the draw and not when the
    // allowed list is made. Level 10 is enough for a map that needs 10.
    SetLevel(10);
    drawn.clear();
    for (uint32_t seed = 0; seed < 200; ++seed) {
        engine::Random::InitState(seed);
        drawn.insert(Catalogue().GetRandomAllowedMap(MODE::TEAM_DEATHMATCH)->SystemName);
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"Harbour", "Factory", "Desert"}));
}

TEST_F(MapListTest, RandomAllowedMapNeedsTheModeOpenAndSupported) {
    Catalogue().InitBaseList(BackendMaps());
    SetLevel(9);
    EXPECT_EQ(Catalogue().GetRandomAllowedMap(MODE::ZOMBIE), nullptr);  // mode opens at 10
    SetLevel(10);
    // No seed is set, so this holds as long as "Desert" is the one open map with the mode.
    EXPECT_EQ(Catalogue().GetRandomAllowedMap(MODE::ZOMBIE), Catalogue()["Desert"]);
    SetLevel(99);
    EXPECT_EQ(Catalogue().GetRandomAllowedMap(MODE::CAPTURE_THE_FLAG), nullptr);  // coming soon
}

// [SECTION] Maps

TEST_F(MapListTest, PlaceholderMap) {
    const auto placeholder = Map::CreateDefault();
    EXPECT_TRUE(placeholder->IsDefault());
    EXPECT_EQ(placeholder->Name(), "Maps/map_Default_name");
    EXPECT_EQ(placeholder->Modes, 0);
    EXPECT_EQ(placeholder->AvailPlayers[placeholder->DefaultPlayerIndex], "12");
}

TEST_F(MapListTest, IconNamesOfSecondVersionsUseTheFirstVersionsIcon) {
    EXPECT_EQ(Map("CapeTown_02", "n", "d", 0).MapIcoName(), "CapeTown");
    // Just the ending goes: cutting at the first underscore would leave "Bit".
    EXPECT_EQ(Map("Bit_map_02", "n", "d", 0).MapIcoName(), "Bit_map");
    EXPECT_EQ(Map("OilPlant_02", "n", "d", 0).MapIcoName(), "OilPlant");
    EXPECT_EQ(Map("Harbour", "n", "d", 0).MapIcoName(), "Harbour");
}

TEST_F(MapListTest, MapsWithTheSameNameTermAreEqual) {
    const Map a("Harbour", "map_Port_name", "a", 1);
    // Differs from a in system name, description and modes, yet counts as equal because the name
    // term is the same.
    const Map b("Harbour_02", "map_Port_name", "b", 2);
    const Map c("Harbour", "map_Harbour_name", "a", 1);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());  // the hash also covers the other texts
}

TEST_F(MapListTest, ModesOfAMap) {
    const Map map("Harbour", "n", "d", 1 | 4 | 64);
    // Asking for no flags is met by whatever modes a map has.
    EXPECT_TRUE(map.HaveMode(MODE::NONE));
    EXPECT_TRUE(map.HaveMode(MODE::DEATHMATCH | MODE::ZOMBIE));
    EXPECT_FALSE(map.HaveMode(MODE::DEATHMATCH | MODE::TEAM_DEATHMATCH));
    // Starts with one mode in place to show that the call adds to the vector, keeps what is there
    // and does not enter zombie twice.
    std::vector<MODE> modes{MODE::ZOMBIE};
    map.GetAllowedModes(modes);
    EXPECT_EQ(modes, (std::vector<MODE>{MODE::ZOMBIE, MODE::DEATHMATCH, MODE::CAPTURE_THE_FLAG}));
}

TEST_F(MapListTest, OpenMapsComeFirstThenByLevel) {
    Catalogue().InitBaseList(json::parse(R"([
        {"n": "A", "nlvl": 12}, {"n": "B", "nlvl": 3}, {"n": "C", "nlvl": 8}, {"n": "D", "nlvl": 0}])"));
    SetLevel(8);
    // A copy, so sorting leaves the catalogue's own order alone.
    std::vector<std::shared_ptr<Map>> maps = Catalogue().GetMaps();
    std::sort(maps.begin(), maps.end(),
              [](const auto& x, const auto& y) { return x->CompareTo(*y) < 0; });
    // Level 8 is enough for "C", so "A" with 12 is the one closed map and comes last.
    EXPECT_EQ(Names(maps), (std::vector<std::string>{"D", "B", "C", "A"}));
    EXPECT_EQ(Catalogue()["A"]->CompareTo(*Catalogue()["A"]), 0);
}

// [SECTION] Modes

struct WeightCase {
    MODE mode;
    int32_t weight;
};

TEST_F(MapListTest, ModeWeights) {
    // A combination takes the biggest weight among its flags, not the sum: deathmatch 3 with
    // zombie 2 gives 3.
    for (const WeightCase& c : {WeightCase{MODE::CONTROL_POINTS, 0},
                                {MODE::CAPTURE_THE_FLAG, 1},
                                {MODE::ZOMBIE, 2},
                                {MODE::DEATHMATCH, 3},
                                {MODE::TEAM_DEATHMATCH, 4},
                                {MODE::TOWER_DEFENSE, 0},
                                {MODE::ESCORT, 0},
                                {MODE::NONE, 0},
                                {MODE::DEATHMATCH | MODE::ZOMBIE, 3},
                                {MODE::TEAM_DEATHMATCH | MODE::CONTROL_POINTS, 4}}) {
        EXPECT_EQ(MapMode::GetModeWeight(c.mode), c.weight) << MapMode::Name(c.mode);
    }
    EXPECT_EQ(MapMode::GetModeWithBiggestWeight(), MODE::TEAM_DEATHMATCH);
}

TEST_F(MapListTest, FromByteKeepsSingleFlagsOnly) {
    for (uint8_t flag : {1, 2, 4, 8, 16, 32, 64})
        EXPECT_EQ(MapModeHelper::FromByte(flag), static_cast<MODE>(flag));
    // 3 and 65 combine flags, and 128 is a single bit without a mode; these and the others fall
    // back to deathmatch.
    for (uint8_t other : {0, 3, 65, 128, 255})
        EXPECT_EQ(MapModeHelper::FromByte(other), MODE::DEATHMATCH) << int(other);
}

TEST_F(MapListTest, ModeTermsLeaveCombinationsEmpty) {
    EXPECT_EQ(MapModeHelper::ToString(MODE::ZOMBIE), "Maps/ZM");
    EXPECT_EQ(MapModeHelper::ToString(MODE::NONE), "");
    // The two functions differ for NONE: the short term is empty, the full name is not.
    EXPECT_EQ(MapModeHelper::GetFullName(MODE::NONE), "Maps/NONE");
    EXPECT_EQ(MapModeHelper::GetFullName(MODE::CONTROL_POINTS), "Maps/CONTROL_POINT");
    EXPECT_EQ(MapModeHelper::ToString(MODE::DEATHMATCH | MODE::ZOMBIE), "");
    EXPECT_EQ(MapModeHelper::GetFullName(MODE::DEATHMATCH | MODE::ZOMBIE), "");
}

}  // namespace
