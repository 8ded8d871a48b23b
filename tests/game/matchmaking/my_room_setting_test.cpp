/*
 * Checks how a room setting is built, written to a table and read back, both with byte keys and
 * with text keys. The fixture loads two maps, Harbour at index 0 and Desert at index 1, and the
 * expected maps and capacities rest on them. Reading a table also writes the static values of
 * NetworkDev and Configuration, so many tests join a room and then look only there. Written takes
 * a snapshot of the setting together with those statics, and the parameterized cases compare two
 * of them to show that a refused table changed nothing.
 */
#include "game/matchmaking/my_room_setting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "engine/realtime/codec.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/network_dev.h"
#include "tests/game/matchmaking/matchmaking_fixture.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using MODE = MapMode::MODE;
using test::rooms::ByteParameters;
using test::rooms::ByteSettings;
using test::rooms::K;
using test::rooms::TextSettings;

// Keeps the table's own order, so a comparison with ByteKeys checks the sequence of the keys as
// well as which ones are there.
std::vector<rt::Key> Keys(const rt::Table& t) {
    std::vector<rt::Key> out;
    for (const auto& entry : t)
        out.push_back(entry.key);
    return out;
}

// Each number passes through K, so these keys have the same byte type as those in the tables.
std::vector<rt::Key> ByteKeys(std::initializer_list<int> keys) {
    std::vector<rt::Key> out;
    for (int k : keys)
        out.emplace_back(K(k));
    return out;
}

// Everything a settings table may write, to see that a refused one wrote
// nothing.
struct Written {
    int16_t timeLimit, frags, lvlMin, lvlMax, maxPlayers, team;
    bool friendlyFire;
    MODE mode;
    std::string name, mapSystemName;
    // Compared by address: the same map means the same catalogue entry, and null stands for no
    // map.
    const Map* map;
    int32_t guestMode;
    bool animation, animationSend, geometry;
    int32_t tps, tcpTps;
    InterpolationMode interpolation;
    bool jump, crouch, radar, gates;
    float grenade, exp, point, vcur;
    int16_t respawnPremium, respawnNormal;
    int32_t respawnDelay;
    // The number of entries is enough here: reading a room adds missing kinds and leaves present
    // ones alone, so a write shows as growth.
    size_t rewardCosts;
    // Holds only the address of the shared record, which is compared and never followed.
    const void* zombie;

    // The braces fill the members by position, so a new member needs its value at the matching
    // place here. Two neighbours of the same type, such as the time and frag limits, could be
    // swapped without an error from the compiler.
    static Written Of(const MyRoomSetting& s) {
        return {s.TimeLimit(),
                s.Frags(),
                s.UserLvlMin,
                s.UserLvlMax,
                s.MaxPlayers(),
                s.MaxPlayersTeam(),
                s.FriendlyFire,
                s.GameMode(),
                s.Name(),
                s.MapSystemName(),
                s.Map().get(),
                s.GuestMode,
                NetworkDev::Remote_Animation,
                NetworkDev::Remote_Animation_Send,
                NetworkDev::Destroy_Geometry,
                NetworkDev::TPS,
                NetworkDev::TCP_TPS,
                NetworkDev::InterpolationMode,
                Configuration::IsJumpingAllowed(),
                Configuration::IsCrouchingAllowed(),
                Configuration::EnableRadar(),
                Configuration::EnableGates(),
                Configuration::GrenadeAngle(),
                Configuration::PremiumExpKoef(),
                Configuration::PremiumPointKoef(),
                Configuration::PremiumVCurKoef(),
                Configuration::RespawnPremim(),
                Configuration::RespawnNormal(),
                Configuration::RespawnDelay(),
                Configuration::rewardCostData().size(),
                Configuration::ZombieModeConfig().get()};
    }
    // Ties references, so nothing is copied. A member left out here would not be compared, and a
    // partial write to it would go unnoticed.
    auto Tie() const {
        return std::tie(timeLimit, frags, lvlMin, lvlMax, maxPlayers, team, friendlyFire, mode,
                        name, mapSystemName, map, guestMode, animation, animationSend, geometry,
                        tps, tcpTps, interpolation, jump, crouch, radar, gates, grenade, exp, point,
                        vcur, respawnPremium, respawnNormal, respawnDelay, rewardCosts, zombie);
    }
    // Floats are compared exactly, which fits values that must not have been touched at all. A NaN
    // would differ even from itself.
    bool operator==(const Written& other) const { return Tie() == other.Tie(); }
};

class MyRoomSettingTest : public test::MatchmakingTest {
protected:
    MyRoomSettingTest() {
        // "dp" is an index into the player counts in "p", counted from 0. Harbour's 2 picks 8 from
        // 4,6,8,10,12 and Desert's 4 picks 14 from 6,8,10,12,14,16; the capacities expected below
        // come from this.
        Catalogue().InitBaseList(nlohmann::json::parse(R"([
            {"i": 1, "n": "Harbour", "m": 3, "p": "4,6,8,10,12", "dp": 2, "ena": true},
            {"i": 2, "n": "Desert", "m": 67, "p": "6,8,10,12,14,16", "dp": 4, "ena": true}])"));
    }

    // A table that went over the wire.
    static rt::Table OverTheWire(const rt::Table& table) {
        // A failed decode gives an empty table, so the caller's comparison fails instead of
        // reading a wrong type. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(rt::EncodeValue(rt::Value(table), bytes));
        rt::Value decoded;
        EXPECT_TRUE(rt::DecodeValue(bytes, decoded));
        return decoded.Is<rt::Table>() ? decoded.As<rt::Table>() : rt::Table();
    }

    // Building the setting from the table also writes the network and configuration statics. Tests
    // that ignore the result call it for that effect.
    static MyRoomSetting Joined(const rt::Table& table) { return MyRoomSetting(table); }
};

// [SECTION] A new setting

TEST_F(MyRoomSettingTest, NewSettingStartsFromItsDefaultsOnTheMapOfTheIndex) {
    const MyRoomSetting s(1, "");
    EXPECT_EQ(s.Frags(), 30);
    EXPECT_EQ(s.TimeLimit(), 5);
    EXPECT_EQ(s.GameMode(), MODE::NONE);
    EXPECT_EQ(s.Map(), Catalogue()[1]);
    EXPECT_EQ(s.MapSystemName(), "Desert");
    EXPECT_EQ(s.MapName, "Maps/map_Desert_name");
    EXPECT_EQ(s.SelectPlayerIndex(), 4);
    // Index 4 of Desert's counts is 14, and half of that is the team size of 7.
    EXPECT_EQ(s.MaxPlayers(), 14);
    EXPECT_EQ(s.MaxPlayersTeam(), 7);
    EXPECT_EQ(s.ServerIP, "");
    EXPECT_EQ(s.Password(), "");
    EXPECT_EQ(s.GuestMode, 0);
    // The generated name and the id that names it.
    EXPECT_EQ(RoomInfo::RoomIDToName(s.RoomID()).value_or("<no room>"), s.Name());
    // The conversion works in both directions, so either the id or the name is enough to find the
    // other.
    EXPECT_EQ(RoomInfo::NameToRoomID(s.Name()), s.RoomID());
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(MyRoomSettingTest, AMapIndexTheCatalogueLacksIsReportedAndGivesMapZero) {
    // Index 5 lies outside the two maps. The setting falls back to the first one and reports it
    // once, while the server address is still taken as given.
    const MyRoomSetting s(5, "10.0.0.1");
    EXPECT_EQ(s.Map(), Catalogue()[0]);
    EXPECT_EQ(s.ServerIP, "10.0.0.1");
    EXPECT_EQ(Reports(), 1u);
}

TEST_F(MyRoomSettingTest, AnEmptyCatalogueLeavesTheSettingWithoutAMap) {
    MapList::Instance();
    // Drops the maps that the fixture loaded, and the other statics with them, so the player's
    // level is set again below.
    engine::Statics::ResetAll();
    SetLevel(1);
    const MyRoomSetting s(0, "");
    EXPECT_EQ(s.Map(), nullptr);
    EXPECT_EQ(Reports(), 1u);
    // ToString has to cope with the missing map, since a setting in this state can still be
    // printed.
    EXPECT_NE(s.ToString().find("Map=null"), std::string::npos);
}

// [SECTION] Options

TEST_F(MyRoomSettingTest, TeamIsHalfTheCapacity) {
    // The half is rounded down: 15 gives teams of 7, and a capacity of 1 leaves a team size of 0.
    MyRoomSetting s(0, "");
    for (const auto& [capacity, team] :
         std::vector<std::pair<int16_t, int16_t>>{{15, 7}, {16, 8}, {1, 0}, {0, 0}}) {
        s.SetMaxPlayers(capacity);
        EXPECT_EQ(s.MaxPlayersTeam(), team) << capacity;
    }
}

TEST_F(MyRoomSettingTest, ModeChoosesTheFragList) {
    MyRoomSetting s(0, "");
    s.SetGameMode(MODE::CAPTURE_THE_FLAG);
    EXPECT_EQ(s.Frags(), 5);
    s.SetSelectedFragIndex(4);
    EXPECT_EQ(s.Frags(), 30);
    s.SetGameMode(MODE::DEATHMATCH);
    // The selected index outlives the change of mode, and only the list behind it changes: index 4
    // is 30 for flag capture and 500 for deathmatch.
    EXPECT_EQ(s.Frags(), 500);
    s.SetSelectedFragIndex(1);
    EXPECT_EQ(s.Frags(), 100);
    s.SetSelectedFragIndex(5);  // outside the list
    EXPECT_EQ(s.SelectedFragIndex(), 1);
    EXPECT_EQ(s.Frags(), 100);
}

TEST_F(MyRoomSettingTest, IndexesOutsideTheirListsAreIgnored) {
    MyRoomSetting s(0, "");
    s.SetTimeLimitIndex(2);
    EXPECT_EQ(s.TimeLimit(), 10);
    // Index 3 is past the end of the time limits, so index 2 with its 10 stays selected.
    s.SetTimeLimitIndex(3);
    EXPECT_EQ(s.TimeLimitIndex(), 2);
    s.SetSelectPlayerIndex(4);
    EXPECT_EQ(s.MaxPlayers(), 12);
    // One value below the list and one just past its end. Harbour has five counts, so 4 is the
    // last index and gives 12.
    for (int32_t bad : {-1, 5}) {
        s.SetSelectPlayerIndex(bad);
        EXPECT_EQ(s.SelectPlayerIndex(), 4);
        EXPECT_EQ(s.MaxPlayers(), 12);
    }
    // A null map throws, unlike a bad index, which is ignored.
    EXPECT_THROW(s.SetMap(nullptr), std::invalid_argument);
}

TEST_F(MyRoomSettingTest, ModeTitleTerms) {
    MyRoomSetting s(0, "");
    for (const auto& [mode, term] : std::vector<std::pair<MODE, std::string>>{
             {MODE::DEATHMATCH, "Battlescreens/titleDM"},
             {MODE::TEAM_DEATHMATCH, "Battlescreens/titleTDM"},
             {MODE::ZOMBIE, "Battlescreens/titleZM"},
             {MODE::CONTROL_POINTS, "does not contain term for CONTROL_POINTS mode"}}) {
        // A mode without a title term gives a message text in place of the term and does not
        // throw.
        s.SetGameMode(mode);
        EXPECT_EQ(s.GameModeLocaliaztionTerm(), term);
    }
}

// [SECTION] Create and join tables

TEST_F(MyRoomSettingTest, PropertiesTableHoldsExactlyItsKeysInOrder) {
    // Level 17 appears nowhere else in the table, so key 13 can only have got it from the player.
    SetLevel(17);
    MyRoomSetting s(0, "");
    s.SetGameMode(MODE::TEAM_DEATHMATCH);
    const rt::Table t = s.ToHashtable();
    // The order is that of writing and not of number: 13 stands between 7 and 8, and the name
    // under key 1 comes last.
    EXPECT_EQ(Keys(t), ByteKeys({3, 4, 5, 6, 7, 13, 8, 9, 10, 1}));
    // The number types are part of what is expected: limits, levels and capacity are int16, while
    // the mode is a single byte.
    EXPECT_EQ(t, (rt::Table{{K(3), int16_t{5}},
                            {K(4), int16_t{100}},
                            {K(5), false},
                            {K(6), int16_t{0}},
                            {K(7), int16_t{0}},
                            {K(13), int16_t{17}},
                            {K(8), uint8_t{2}},
                            {K(9), "Harbour"},
                            {K(10), int16_t{8}},
                            {K(1), s.Name()}}));

    s.SetPassword("pw");
    s.GuestMode = 1;
    const rt::Table full = s.ToHashtable();
    // Password and guest mode are appended only when they are set, 12 before 11. The table above
    // has neither key.
    EXPECT_EQ(Keys(full), ByteKeys({3, 4, 5, 6, 7, 13, 8, 9, 10, 1, 12, 11}));
    EXPECT_EQ(full.Get<std::string>(K(12)), "pw");
    EXPECT_EQ(full.Get<int16_t>(K(11)), 1);
}

TEST_F(MyRoomSettingTest, JoinTables) {
    const auto listed =
        MyRoomSetting::JoinRoomNameToHashtable("Red Wolf Harbour", std::nullopt, false);
    // The password has three cases. With none given, key 12 is written as null; an empty one
    // leaves the key out; any other is written as it is.
    EXPECT_EQ(listed, (rt::Table{{K(1), "Red Wolf Harbour"}, {K(12), nullptr}}));
    EXPECT_EQ(MyRoomSetting::JoinRoomNameToHashtable("r", std::string(), false),
              (rt::Table{{K(1), "r"}}));
    // The guest flag goes first and as a bool, while the table of a created room carries key 11 as
    // an int16 at its end.
    EXPECT_EQ(MyRoomSetting::JoinRoomNameToHashtable("r", std::string("pw"), true),
              (rt::Table{{K(11), true}, {K(1), "r"}, {K(12), "pw"}}));
}

// [SECTION] Reading the joined room's settings

TEST_F(MyRoomSettingTest, ByteFormSetsTheRoomTheNetworkAndTheConfiguration) {
    // The table is encoded and decoded first, so the reader meets values as they arrive from the
    // network.
    const MyRoomSetting s = Joined(OverTheWire(ByteSettings()));
    EXPECT_EQ(s.TimeLimit(), 7);
    EXPECT_EQ(s.GameMode(), MODE::CAPTURE_THE_FLAG);
    EXPECT_EQ(s.Frags(), 40);  // the table's, not the one the mode derives
    EXPECT_TRUE(s.FriendlyFire);
    EXPECT_EQ(s.UserLvlMin, 2);
    EXPECT_EQ(s.UserLvlMax, 20);
    EXPECT_EQ(s.Map(), Catalogue()["Desert"]);
    EXPECT_EQ(s.MapSystemName(), "");  // the byte form sets only the map
    EXPECT_EQ(s.SelectPlayerIndex(), 2);
    // The capacity is the table's own and is not looked up by the index: index 2 of Desert's
    // counts would be 10, not 12.
    EXPECT_EQ(s.MaxPlayers(), 12);
    EXPECT_EQ(s.MaxPlayersTeam(), 6);
    EXPECT_EQ(s.Name(), "Iron Tiger Harbour");
    EXPECT_EQ(s.GuestMode, 1);

    EXPECT_FALSE(NetworkDev::Remote_Animation_Send);
    EXPECT_FALSE(NetworkDev::Remote_Animation);
    EXPECT_EQ(NetworkDev::TPS, 50);
    EXPECT_EQ(NetworkDev::TCP_TPS, 200);
    EXPECT_EQ(NetworkDev::InterpolationMode, InterpolationMode::BEZIER_LINEAR_IN);
    EXPECT_FALSE(NetworkDev::Destroy_Geometry);
    EXPECT_TRUE(Configuration::IsJumpingAllowed());
    EXPECT_TRUE(Configuration::IsCrouchingAllowed());
    EXPECT_TRUE(Configuration::EnableRadar());
    EXPECT_TRUE(Configuration::EnableGates());
    EXPECT_EQ(Configuration::GrenadeAngle(), 30.0f);
    EXPECT_EQ(Configuration::PremiumExpKoef(), 2.0f);
    EXPECT_EQ(Configuration::PremiumPointKoef(), 1.5f);
    EXPECT_EQ(Configuration::PremiumVCurKoef(), 3.0f);
    EXPECT_EQ(Configuration::RespawnPremim(), 2);
    EXPECT_EQ(Configuration::RespawnNormal(), 8);
    EXPECT_EQ(Configuration::RespawnDelay(), 6);  // key 95 outside deathmatch
    EXPECT_EQ(Configuration::rewardCostData().at(static_cast<ZarvoRewardType>(1)), 25);
}

TEST_F(MyRoomSettingTest, TextFormSetsTheMapWithItsPlayerCountsBeforeTheCapacity) {
    // Set to a value of its own beforehand, so that the check at the end can tell whether the text
    // form touched it.
    Configuration::SetGrenadeAngle(12.0f);
    const MyRoomSetting s = Joined(OverTheWire(TextSettings()));
    EXPECT_EQ(s.TimeLimit(), 10);
    EXPECT_EQ(s.Frags(), 300);
    EXPECT_EQ(s.GameMode(), MODE::TEAM_DEATHMATCH);
    EXPECT_EQ(s.Map(), Catalogue()["Desert"]);
    EXPECT_EQ(s.MapSystemName(), "Desert");
    EXPECT_EQ(s.MapName, "Maps/map_Desert_name");
    // Setting the map selects Desert's own index 4, which alone would mean 14 players. The table's
    // 10 has to be applied after that, or the map's count would replace it.
    EXPECT_EQ(s.SelectPlayerIndex(), 4);
    EXPECT_EQ(s.MaxPlayers(), 10);  // max_users after the map's own count
    EXPECT_EQ(s.Name(), "Blue Eagle Canyon");
    EXPECT_TRUE(NetworkDev::Remote_Animation_Send);
    EXPECT_FALSE(NetworkDev::Remote_Animation);
    EXPECT_EQ(NetworkDev::TPS, 80);
    EXPECT_EQ(NetworkDev::TCP_TPS, 0);
    EXPECT_EQ(NetworkDev::InterpolationMode, InterpolationMode::SMOOTH_LINEAR_IN);
    EXPECT_TRUE(NetworkDev::Destroy_Geometry);
    EXPECT_TRUE(Configuration::IsJumpingAllowed());
    EXPECT_FALSE(Configuration::IsCrouchingAllowed());  // absent switches are off
    EXPECT_TRUE(Configuration::EnableGates());
    EXPECT_EQ(Configuration::GrenadeAngle(), 12.0f);  // the byte form's only
    EXPECT_FALSE(log.Contains("Configuration Respawn Delay DEFAULT"));
}

TEST_F(MyRoomSettingTest, ByteFormToleratesAnUnknownMapAndAMissingName) {
    rt::Table t = ByteSettings();
    // A map that the catalogue lacks is accepted in the byte form and leaves the setting without a
    // map. The text form refuses the same name.
    t.Set(K(9), "Atlantis");
    t.Remove(K(1));
    MyRoomSetting s(0, "");
    s.FromHashtable(t);
    EXPECT_EQ(s.Map(), nullptr);
    EXPECT_EQ(s.MapSystemName(), "Harbour");
    // A missing name is read as an empty one, while a name that is present but null is refused.
    EXPECT_EQ(s.Name(), "");
    t.Remove(K(9));
    s.FromHashtable(t);
    EXPECT_EQ(s.Map(), nullptr);
}

TEST_F(MyRoomSettingTest, NoGameParametersResetTheNetworkButKeepTheConfiguration) {
    // Joining the complete room first moves the statics away from their defaults, so a reset can
    // be told from values that were never set.
    Joined(ByteSettings());
    ASSERT_EQ(NetworkDev::TPS, 50);
    rt::Table t = ByteSettings();
    t.Remove(K(50));
    Joined(t);
    // Without the parameter table under key 50 the network values go back to defaults, here from
    // 50 to 100. The configuration checks further down still find what the first join wrote.
    EXPECT_EQ(NetworkDev::TPS, 100);
    EXPECT_EQ(NetworkDev::TCP_TPS, 0);
    EXPECT_EQ(NetworkDev::InterpolationMode, InterpolationMode::SMOOTH_LINEAR_IN_EX);
    EXPECT_TRUE(NetworkDev::Remote_Animation);
    EXPECT_TRUE(NetworkDev::Remote_Animation_Send);
    EXPECT_TRUE(NetworkDev::Destroy_Geometry);
    EXPECT_TRUE(Configuration::EnableGates());
    EXPECT_EQ(Configuration::GrenadeAngle(), 30.0f);
}

TEST_F(MyRoomSettingTest, OptionalNetworkParametersKeepTheirValues) {
    Joined(ByteSettings());
    rt::Table params = ByteParameters();
    // Keys 54 and 55 carry the TCP rate and the interpolation mode. When only these are missing,
    // the values of the previous room stay, unlike when the whole parameter table is missing.
    params.Remove(K(54));
    params.Remove(K(55));
    rt::Table t = ByteSettings();
    t.Set(K(50), params);
    Joined(t);
    EXPECT_EQ(NetworkDev::TCP_TPS, 200);
    EXPECT_EQ(NetworkDev::InterpolationMode, InterpolationMode::BEZIER_LINEAR_IN);
}

TEST_F(MyRoomSettingTest, RespawnDelayNeedsBothKeys) {
    // Mode 1 is deathmatch and gets a delay of 3; mode 2 gets 6 from key 95.
    for (const auto& [mode, expected] : std::vector<std::pair<uint8_t, int32_t>>{{1, 3}, {2, 6}}) {
        rt::Table t = ByteSettings();
        t.Set(K(8), mode);
        Joined(t);
        EXPECT_EQ(Configuration::RespawnDelay(), expected) << int(mode);
    }
    rt::Table params = ByteParameters();
    // This room is not a deathmatch and would take its delay from key 95, yet the missing key 96
    // still leads to the default. Both ways end at 6, so it is the error in the log that tells
    // them apart.
    params.Remove(K(96));
    rt::Table t = ByteSettings();
    t.Set(K(50), params);
    Joined(t);
    EXPECT_EQ(Configuration::RespawnDelay(), 6);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Configuration Respawn Delay DEFAULT: 6"));
}

TEST_F(MyRoomSettingTest, RewardCostsAlreadyPresentAreNotOverwritten) {
    Configuration::AddRewardCostData(static_cast<ZarvoRewardType>(1), 10);
    rt::Table params = ByteParameters();
    params.Set(K(65), rt::Table{{K(1), int32_t{99}}, {K(7), int32_t{5}}});
    rt::Table t = ByteSettings();
    t.Set(K(50), params);
    Joined(t);
    // The room's costs are merged into those already there: kind 1 keeps its 10 although the table
    // says 99, and kind 7 is new and gets 5.
    EXPECT_EQ(Configuration::rewardCostData(),
              (std::map<ZarvoRewardType, int32_t>{{static_cast<ZarvoRewardType>(1), 10},
                                                  {static_cast<ZarvoRewardType>(7), 5}}));
}

TEST_F(MyRoomSettingTest, ZombieRoomsAlwaysJumpInTheByteFormOnly) {
    rt::Table params = ByteParameters();
    params.Set(K(56), false);
    rt::Table t = ByteSettings();
    // Mode 64 is ZOMBIE. In the byte form it turns jumping on even though key 56 says false, and
    // also when that key is missing.
    t.Set(K(8), uint8_t{64});
    t.Set(K(50), params);
    Joined(t);
    EXPECT_TRUE(Configuration::IsJumpingAllowed());
    params.Remove(K(56));
    t.Set(K(50), params);
    Joined(t);
    EXPECT_TRUE(Configuration::IsJumpingAllowed());

    rt::Table text = TextSettings();
    text.Set("game_mode", uint8_t{64});
    // Get hands over a copy here, so the changed parameters have to be set back into the room
    // table.
    rt::Table textParams = text.Get<rt::Table>("game_param");
    textParams.Set("canJump", false);
    text.Set("game_param", textParams);
    Joined(text);
    // The text form has no such exception for zombie rooms and takes the switch as it stands.
    EXPECT_FALSE(Configuration::IsJumpingAllowed());
}

TEST_F(MyRoomSettingTest, ZombieSettingsGoThroughTheBattlesReader) {
    // Only the record's identity matters here; it is never read.
    const auto owner = std::make_shared<int>(0);
    // The pointer shares ownership with the int but is typed as the record, which gives a unique
    // address without building a real one. It may only be compared.
    const std::shared_ptr<const ZombieModeConfig> record(
        owner, reinterpret_cast<const ZombieModeConfig*>(owner.get()));
    std::vector<rt::Table> seen;
    rt::Table params = ByteParameters();
    params.Set(K(69), rt::Table{{K(1), int32_t{4}}});
    rt::Table t = ByteSettings();
    t.Set(K(50), params);

    // With no reader set, the zombie settings do not make the join fail: the record stays null and
    // a warning is logged.
    Joined(t);  // no reader yet: kept, with a warning
    EXPECT_EQ(Configuration::ZombieModeConfig(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "zombie settings"));

    // The reader stays set for later joins and refers to these locals, so both have to outlive the
    // last join below.
    MyRoomSetting::SetZombieModeConfigReader([&](const rt::Table& p) {
        seen.push_back(p);
        return record;
    });
    Joined(t);
    EXPECT_EQ(Configuration::ZombieModeConfig(), record);
    ASSERT_EQ(seen.size(), 1u);
    // The reader receives the whole parameter table and not just the value under key 69.
    EXPECT_EQ(seen[0], params);

    Joined(ByteSettings());  // a room without zombie settings keeps the last record
    EXPECT_EQ(Configuration::ZombieModeConfig(), record);
}

// [SECTION] Tables that cannot be read

struct BadTable {
    const char* name;
    bool textForm;
    // Gets copies of the sample room and of its parameters and damages one of them; the test puts
    // the parameters back into the room afterwards.
    std::function<void(rt::Table& room, rt::Table& params)> spoil;
    // The complete message is compared, so the wording, the key and the reported type or value are
    // all fixed by these cases.
    const char* error;
};

// GoogleTest finds this by its name and signature, and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const BadTable& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is a plain one, so the parameter interface is added as a second base to provide
// GetParam.
class BadSettingsTest : public MyRoomSettingTest, public ::testing::WithParamInterface<BadTable> {};

TEST_P(BadSettingsTest, AreRefusedAndChangeNothing) {
    const BadTable& c = GetParam();
    // The room before holds other values than the spoiled table, so a
    // partial write would show.
    MyRoomSetting s = Joined(c.textForm ? ByteSettings() : TextSettings());
    // Only a table with key 69 reaches this reader. Its message has to appear at the end of the
    // room settings error, as the ZombieReaderFails case expects.
    MyRoomSetting::SetZombieModeConfigReader(
        [](const rt::Table&) -> std::shared_ptr<const ZombieModeConfig> {
            throw std::invalid_argument("no boss settings");
        });
    rt::Table room = c.textForm ? TextSettings() : ByteSettings();
    // The parameter table sits under a text key in one form and under byte key 50 in the other.
    rt::Key paramsKey = c.textForm ? rt::Key("game_param") : rt::Key(K(50));
    rt::Table params = room.Get<rt::Table>(paramsKey);
    c.spoil(room, params);
    // If the case replaced the parameter table with something else, as ParametersNotATable does,
    // writing it back would undo the damage.
    if (room.GetIf<rt::Table>(paramsKey))
        room.Set(paramsKey, params);

    const Written before = Written::Of(s);
    try {
        s.FromHashtable(room);
        ADD_FAILURE() << "accepted";
    } catch (const RoomSettingsError& e) {
        // Any other type of exception is not caught here and fails the test, so the reader has to
        // turn inner errors into this one.
        EXPECT_STREQ(e.what(), c.error);
    }
    // With a fault late in the parameters, such as a missing key 60, the keys before it are good.
    // The snapshots agree only if nothing is written before the whole table has been checked.
    EXPECT_TRUE(Written::Of(s) == before);
}

// Each case breaks one thing in an otherwise good sample, so the expected message can only come
// from that. The last argument turns the case's name into the test's name, which must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tables, BadSettingsTest,
    ::testing::Values(
        BadTable{"WrongWidth", false, [](auto& r, auto&) { r.Set(K(3), int32_t{7}); },
                 "[MyRoomSetting.FromHashtable] key 3 (time limit) must be int16, not int32"},
        BadTable{"MissingFragLimit", false, [](auto& r, auto&) { r.Remove(K(4)); },
                 "[MyRoomSetting.FromHashtable] key 4 (frag limit) is missing"},
        BadTable{"NullName", false, [](auto& r, auto&) { r.Set(K(1), nullptr); },
                 "[MyRoomSetting.FromHashtable] key 1 (name) must be string, not null"},
        BadTable{"NegativeCapacity", false, [](auto& r, auto&) { r.Set(K(10), int16_t{-1}); },
                 "[MyRoomSetting.FromHashtable] key 10 (capacity) is out of range: -1"},
        BadTable{"ParametersNotATable", false, [](auto& r, auto&) { r.Set(K(50), int32_t{1}); },
                 "[MyRoomSetting.FromHashtable] key 50 (game parameters) must be table, not int32"},
        BadTable{"LateParameterMissing", false, [](auto&, auto& p) { p.Remove(K(60)); },
                 "[MyRoomSetting.FromHashtable] key 60 (destructible geometry) is missing"},
        BadTable{"NegativeSendInterval", false, [](auto&, auto& p) { p.Set(K(53), int32_t{-5}); },
                 "[MyRoomSetting.FromHashtable] key 53 (transform send interval) is out of "
                 "range: -5"},
        BadTable{"UnknownInterpolation", false, [](auto&, auto& p) { p.Set(K(55), uint8_t{9}); },
                 "[MyRoomSetting.FromHashtable] key 55 (interpolation mode) is out of range: 9"},
        BadTable{"GrenadeAngleNotFinite", false,
                 [](auto&, auto& p) { p.Set(K(94), std::numeric_limits<float>::quiet_NaN()); },
                 "[MyRoomSetting.FromHashtable] key 94 (grenade angle) is not a finite number"},
        BadTable{"RewardValueWidth", false,
                 [](auto&, auto& p) {
                     // The value 3 would fit an int32, but numbers are not widened on reading: the
                     // type must match exactly, and the message names the type it found.
                     p.Set(K(65), rt::Table{{K(2), int16_t{3}}});
                 },
                 "[MyRoomSetting.FromHashtable] key 65 (reward costs) must map byte kinds to "
                 "int32 values, not (byte)2=(int16)3"},
        BadTable{"ZombieReaderFails", false, [](auto&, auto& p) { p.Set(K(69), rt::Table{}); },
                 "[MyRoomSetting.FromHashtable] key 69 (zombie settings) cannot be read: no boss "
                 "settings"},
        BadTable{"TextFormUnknownMap", true, [](auto& r, auto&) { r.Set("map", "Atlantis"); },
                 "[MyRoomSetting.FromHashtable] key \"map\" (map) names a map the catalogue does "
                 "not know: \"Atlantis\""},
        BadTable{"TextFormMissingMap", true, [](auto& r, auto&) { r.Remove("map"); },
                 "[MyRoomSetting.FromHashtable] key \"map\" (map) is missing"},
        BadTable{"TextFormWrongMode", true, [](auto& r, auto&) { r.Set("game_mode", int16_t{2}); },
                 "[MyRoomSetting.FromHashtable] key \"game_mode\" (game mode) must be byte, not "
                 "int16"}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Over the wire

TEST_F(MyRoomSettingTest, EveryTableKeepsItsValuesWidthsOverTheWire) {
    // Password and guest mode are set below so that the optional keys 12 and 11 take part in the
    // round trip.
    MyRoomSetting s(1, "");
    s.SetGameMode(MODE::ZOMBIE);
    s.SetPassword("pw");
    s.GuestMode = 1;
    // Together the tables cover null and bool values, nested tables and both kinds of key.
    for (const rt::Table& table :
         {s.ToHashtable(), MyRoomSetting::JoinRoomNameToHashtable("r", std::nullopt, true),
          MyRoomSetting::JoinRoomNameToHashtable("r", std::string("pw"), false), ByteSettings(),
          TextSettings()}) {
        EXPECT_EQ(OverTheWire(table), table) << table.ToString();
    }
    // Read back, a created room's table describes the same room.
    const MyRoomSetting back = Joined(OverTheWire(s.ToHashtable()));
    EXPECT_EQ(back.GameMode(), MODE::ZOMBIE);
    // The mode brings a frag limit of its own, so the table's limit has to win for the two
    // settings to agree.
    EXPECT_EQ(back.Frags(), s.Frags());
    EXPECT_EQ(back.TimeLimit(), s.TimeLimit());
    EXPECT_EQ(back.MaxPlayers(), s.MaxPlayers());
    // Both point to the same catalogue entry: the table carries only the map's name, and reading
    // looks it up again.
    EXPECT_EQ(back.Map(), s.Map());
    EXPECT_EQ(back.Name(), s.Name());
    EXPECT_EQ(back.GuestMode, 1);
}

}  // namespace
