/*
 * Checks how a room object is filled and what it then reports. Text rows and a friend's room
 * details go in; names, host, limits, flags and the derived full, capacity and availability
 * answers come out. The fixture supplies a small map catalogue and one server, and the
 * availability checks combine the room's own limits with the player's level and that catalogue.
 * Some tests reuse one room across several updates, so the order of those updates matters.
 */
#include "game/matchmaking/response_room.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/net/server_config.h"
#include "tests/game/matchmaking/matchmaking_fixture.h"

namespace {

using MODE = MapMode::MODE;
using Row = std::vector<std::string>;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

class ResponseRoomTest : public test::MatchmakingTest {
protected:
    // The three maps cover the cases of the map check: Harbour has no level entry, Factory needs
    // level 5, and TestRange is in the catalogue but disabled.
    ResponseRoomTest() {
        Catalogue().InitBaseList(nlohmann::json::parse(R"([
            {"n": "Harbour", "m": 3, "ena": true},
            {"n": "Factory", "m": 3, "ena": true, "nlvl": 5},
            {"n": "TestRange", "m": 3, "ena": false}])"));
    }

    static std::shared_ptr<ServerConfig> Server() {
        GameLogic::JSON::JSON_SrvItem item;
        item.i = 4;
        item.h = "10.0.0.7";
        item.udp = 5056;
        return std::make_shared<ServerConfig>(item, "EU", ServerNetworkType::Battle);
    }
};

// [SECTION] Room list rows

TEST_F(ResponseRoomTest, ListedRoomFromItsRow) {
    // Column order: map, lowest level, highest level, mode, minutes, frags, online, capacity,
    // friendly fire, password. The mode is a number in text form, here 64 for ZOMBIE, and the
    // flags are read in either letter case.
    const Row row{"Harbour", "1", "30", "64", "7", "100", "5", "12", "True", "FALSE"};
    const ResponseRoom room(Server(), "Red Wolf Valley", row, 3);
    EXPECT_EQ(room.Name(), "Red Wolf Valley");
    EXPECT_EQ(room.Host, "10.0.0.7");
    ASSERT_NE(room.Server, nullptr);
    EXPECT_EQ(room.MapSystemName(), "Harbour");
    EXPECT_EQ(room.MapName, "Maps/map_Harbour_name");
    EXPECT_EQ(room.UserLvlMin, 1);
    EXPECT_EQ(room.UserLvlMax, 30);
    EXPECT_EQ(room.GameMode(), MODE::ZOMBIE);
    EXPECT_EQ(room.TimeLimit(), 7);
    EXPECT_EQ(room.FragLimit, 100);
    EXPECT_EQ(room.UserOnline, 5);
    EXPECT_EQ(room.UserMax, 12);
    EXPECT_TRUE(room.FriendlyFire);
    EXPECT_FALSE(room.IsPassword);
    EXPECT_EQ(room.GameModeWeight(), 2);
    // A fraction, not a percentage: 5 of 12 gives about 0.417.
    EXPECT_FLOAT_EQ(room.CapacityPercent(), 5.0f / 12.0f);
}

TEST_F(ResponseRoomTest, PasswordFlagIsReadOnlyWhenTheRowHasIt) {
    ResponseRoom room;
    room.IsPassword = true;
    // Nine fields, so the password column is absent and the flag set by hand must survive. The
    // later rows have the tenth field and overwrite it.
    room.UpdateRoomData(Row{"Harbour", "1", "30", "2", "5", "50", "0", "8", "false"});
    EXPECT_TRUE(room.IsPassword);
    room.UpdateRoomData(Row{"Harbour", "1", "30", "2", "5", "50", "0", "8", "false", "tRuE"});
    EXPECT_TRUE(room.IsPassword);
    room.UpdateRoomData(Row{"Harbour", "1", "30", "2", "5", "50", "0", "8", "false", "False"});
    EXPECT_FALSE(room.IsPassword);
}

TEST_F(ResponseRoomTest, RowsThatCannotBeReadChangeNothing) {
    const Row good{"Harbour", "1", "30", "2", "5", "50", "3", "8", "True"};
    // Each pair puts one unreadable text into one column of the good row: words, numbers out of
    // range such as 70000 or 256, an empty text, a fraction, a leading space, hex, and a flag that
    // is neither true nor false.
    for (const auto& [field, text] : std::vector<std::pair<size_t, std::string>>{{1, "one"},
                                                                                 {2, "70000"},
                                                                                 {3, "256"},
                                                                                 {3, "-1"},
                                                                                 {4, ""},
                                                                                 {5, "5.5"},
                                                                                 {6, " 3"},
                                                                                 {7, "0x10"},
                                                                                 {8, "yes"}}) {
        SCOPED_TRACE(std::to_string(field) + " \"" + text + "\"");
        Row bad = good;
        bad[field] = text;
        ResponseRoom room;
        // The good row goes in first, so the checks after the throw have known values to find
        // again.
        room.UpdateRoomData(good);
        EXPECT_THROW(room.UpdateRoomData(bad), RoomDataError);
        EXPECT_EQ(room.UserLvlMax, 30);
        EXPECT_EQ(room.GameMode(), MODE::TEAM_DEATHMATCH);
        EXPECT_EQ(room.UserOnline, 3);
        EXPECT_TRUE(room.FriendlyFire);
    }
    ResponseRoom room;
    // Eight fields are one short of the required nine. The constructor applies the same rule as
    // the update.
    EXPECT_THROW(room.UpdateRoomData(Row(good.begin(), good.end() - 1)), RoomDataError);
    EXPECT_THROW(ResponseRoom(Server(), "r", Row{"Harbour"}, 1), RoomDataError);
}

// [SECTION] A friend's room

TEST_F(ResponseRoomTest, FriendsRoomTakesTheHostBeforeTheFirstColon) {
    const RoomInfo friends("Blue Eagle Canyon", "10.1.2.3:5055", 2, 9, "Factory");
    const ResponseRoom room(friends);
    EXPECT_EQ(room.Name(), "Blue Eagle Canyon");
    EXPECT_EQ(room.ServerIP, "10.1.2.3:5055");
    EXPECT_EQ(room.Host, "10.1.2.3");
    EXPECT_EQ(room.UserLvlMin, 2);
    EXPECT_EQ(room.UserLvlMax, 9);
    EXPECT_EQ(room.MapSystemName(), "Factory");
    EXPECT_EQ(room.MapName, "Maps/map_Factory_name");
    // Without a colon there is no host at all, rather than the whole text being taken as the host.
    EXPECT_EQ(ResponseRoom(RoomInfo("n", "10.1.2.3", 0, 0, "")).Host, std::nullopt);
    EXPECT_EQ(ResponseRoom(RoomInfo("n", "", 0, 0, "")).Host, std::nullopt);
}

// [SECTION] Derived

TEST_F(ResponseRoomTest, ARoomWithoutCapacity) {
    ResponseRoom room;
    room.UserMax = 0;
    room.UserOnline = 0;
    // Zero capacity must not lead to a division of 0 by 0; the result is defined as 0, while the
    // room still counts as full.
    EXPECT_FLOAT_EQ(room.CapacityPercent(), 0.0f);
    EXPECT_TRUE(room.IsRoomFull());
}

TEST_F(ResponseRoomTest, ARoomIsFullFromItsCapacityOn) {
    struct Case {
        int16_t online, max;
        bool full;
    };
    for (const Case c : {Case{9, 10, false}, Case{10, 10, true}, Case{12, 10, true},
                         Case{1, 0, true}, Case{0, 1, false}}) {
        ResponseRoom room;
        room.UserOnline = c.online;
        room.UserMax = c.max;
        EXPECT_EQ(room.IsRoomFull(), c.full) << c.online << " of " << c.max;
        // Only one direction is checked: a full room is never available, but a room with space may
        // still be closed to the player by its level range.
        if (c.full) {
            EXPECT_FALSE(room.IsAvail()) << c.online << " of " << c.max;
        }
    }
}

TEST_F(ResponseRoomTest, AvailabilityByLevelAndMap) {
    ResponseRoom room;
    room.UserLvlMin = 3;
    room.UserLvlMax = 6;
    room.UserMax = 10;
    room.SetMapSystemName("Factory");
    // Columns are player level, allowed by the room's range 3 to 6, and allowed by Factory's level
    // 5. At level 3 the room is available although the map is not, so IsAvail leaves the map's
    // level out.
    for (const auto& [lvl, byLevel, map] : std::vector<std::tuple<int16_t, bool, bool>>{
             {2, false, false}, {3, true, false}, {5, true, true}, {7, false, true}}) {
        SetLevel(lvl);
        EXPECT_EQ(room.IsRoomAvailByLevel(), byLevel) << lvl;
        EXPECT_EQ(room.IsAvail(), byLevel) << lvl;
        EXPECT_EQ(room.IsRoomMapAvailByLevel(), map) << lvl;
    }
    room.UserOnline = 10;
    EXPECT_FALSE(room.IsAvail());
    // Level 50 rules out the map's level as the reason, so the refusals below come from the map
    // being disabled or not in the catalogue.
    SetLevel(50);
    room.SetMapSystemName("TestRange");
    EXPECT_FALSE(room.IsRoomMapAvailByLevel());
    room.SetMapSystemName("Nowhere");
    EXPECT_FALSE(room.IsRoomMapAvailByLevel());
}

}  // namespace
