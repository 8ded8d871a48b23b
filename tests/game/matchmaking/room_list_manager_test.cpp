// The room list: merging, updates, quick-battle suitability and order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/matchmaking/room_list_manager.h"
#include "game/net/server_config.h"
#include "tests/game/matchmaking/matchmaking_fixture.h"

namespace {

using MODE = MapMode::MODE;
using Rows = RoomListManager::RoomRows;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

// The constructor loads four maps and sets the player to level 12. With that, Harbour and Desert
// are open, Snow is switched off, and Factory asks for level 20. The suitability cases depend on
// these values, so a change here can flip their expected results.
class RoomListTest : public test::MatchmakingTest {
protected:
    RoomListTest() {
        Catalogue().InitBaseList(nlohmann::json::parse(R"([
            {"i": 1, "n": "Harbour", "m": 67, "p": "4,8,16", "dp": 1, "ena": true},
            {"i": 2, "n": "Desert", "m": 3, "p": "8,16", "dp": 1, "ena": true},
            {"i": 3, "n": "Snow", "m": 3, "p": "8", "dp": 0, "ena": false},
            {"i": 4, "n": "Factory", "m": 3, "p": "8", "dp": 0, "ena": true, "nlvl": 20}])"));
        SetLevel(12);
    }

    // Builds a server without any network traffic. The one port argument fills both port fields of
    // the item, and tests that list several servers give each its own id and port.
    static std::shared_ptr<ServerConfig> Server(int32_t id, int32_t ping, int32_t port = 5056) {
        auto s = std::make_shared<ServerConfig>(
            GameLogic::JSON::JSON_SrvItem{id, 2, "127.0.0.1", "", port, port}, "eu",
            ServerNetworkType::Battle);
        // The ping is written straight into the server's info, so the tests choose the order and
        // the cut-off of servers by number instead of measuring.
        s->AdditionalInfo().NetlinkPing = ping;
        return s;
    }

    // map, min, max, mode, minutes, frags, online, capacity, friendly fire, password
    static std::vector<std::string> Row(const std::string& map, MODE mode, int online, int capacity,
                                        bool password = false, int minLevel = 0,
                                        int maxLevel = 99) {
        // The field order is what CreateRoom and ParseRooms read, and it differs from the
        // parameter order: the levels are the last arguments but the second and third fields.
        // Row("Harbour", mode, 3, 16) gives Harbour, 0, 99, the mode's number, 5, 30, 3, 16,
        // False, False.
        return {map,
                std::to_string(minLevel),
                std::to_string(maxLevel),
                std::to_string(static_cast<int>(mode)),
                "5",
                "30",
                std::to_string(online),
                std::to_string(capacity),
                "False",
                password ? "True" : "False"};
    }

    // Keeps the order of the rooms, so one comparison checks both which rooms are present and how
    // they are sorted.
    static std::vector<std::string> Names(const RoomListManager::RoomList& rooms) {
        std::vector<std::string> out;
        for (const auto& r : rooms)
            out.push_back(r->Name());
        return out;
    }

    RoomListManager& List() { return *RoomListManager::Instance(); }
};

// Rooms are made with the static CreateRoom and judged one by one, so nothing is put in the shared
// list. The wanted mode and map are the quick battle's request; the level comes from the player.
TEST_F(RoomListTest, SuitabilityForAQuickBattle) {
    struct Case {
        const char* why;
        std::vector<std::string> row;
        MODE mode;
        const char* map;
        bool suits;
    };
    // Each refused row breaks one condition, so a failure points at one rule. The password case
    // asks for exactly the room's own mode and map, which leaves the password as its sole reason.
    // The level case needs 13 to 20 against a player of 12. With 0 of 0, a plain "online >=
    // capacity" test would call the room full, so zero capacity has to be handled apart.
    const Case cases[] = {
        {"any mode, any map", Row("Harbour", MODE::TEAM_DEATHMATCH, 3, 16), MODE::NONE, "Default",
         true},
        {"the empty name is any map too", Row("Desert", MODE::DEATHMATCH, 3, 16), MODE::NONE, "",
         true},
        {"15 of 16", Row("Harbour", MODE::TEAM_DEATHMATCH, 15, 16), MODE::NONE, "Default", true},
        {"16 of 16", Row("Harbour", MODE::TEAM_DEATHMATCH, 16, 16), MODE::NONE, "Default", false},
        {"no capacity counts as not full", Row("Harbour", MODE::TEAM_DEATHMATCH, 0, 0), MODE::NONE,
         "Default", true},
        {"a password", Row("Harbour", MODE::TEAM_DEATHMATCH, 1, 16, true), MODE::TEAM_DEATHMATCH,
         "Harbour", false},
        {"another mode", Row("Harbour", MODE::DEATHMATCH, 1, 16), MODE::TEAM_DEATHMATCH, "Default",
         false},
        {"another map", Row("Desert", MODE::TEAM_DEATHMATCH, 1, 16), MODE::NONE, "Harbour", false},
        {"above the player's level", Row("Harbour", MODE::TEAM_DEATHMATCH, 1, 16, false, 13, 20),
         MODE::NONE, "Default", false},
        {"zombie is open at level 12", Row("Harbour", MODE::ZOMBIE, 1, 16), MODE::NONE, "Default",
         true},
        {"a disabled map", Row("Snow", MODE::TEAM_DEATHMATCH, 1, 8), MODE::NONE, "Default", false},
        {"a map above the player's level", Row("Factory", MODE::TEAM_DEATHMATCH, 1, 8), MODE::NONE,
         "Default", false},
        {"a map the catalogue lacks", Row("Moon", MODE::TEAM_DEATHMATCH, 1, 8), MODE::NONE,
         "Default", false},
    };
    for (const Case& c : cases) {
        const auto room = RoomListManager::CreateRoom(Server(1, 10), "Red Fox Den", c.row);
        EXPECT_EQ(RoomListManager::IsRoomSuitable(*room, c.mode, c.map), c.suits) << c.why;
    }
    // The same zombie row suited at level 12. Its own range of 0 to 99 admits level 5 as well, so
    // the refusal comes from a level bound to the mode, not to the room.
    SetLevel(5);
    const auto zombie = RoomListManager::CreateRoom(Server(1, 10), "Red Fox Den",
                                                    Row("Harbour", MODE::ZOMBIE, 1, 16));
    EXPECT_FALSE(RoomListManager::IsRoomSuitable(*zombie, MODE::NONE, "Default"));
}

// Three sort rules are checked together: servers by rising ping, rooms by the weight of their
// mode, and then by the share of places taken. The slow server is added first, so the order of
// adding cannot produce the expected result.
TEST_F(RoomListTest, RoomsComeHeavierModeFirstThenFullerAndServersByPing) {
    const auto slow = Server(1, 200, 5001);
    const auto fast = Server(2, 50, 5002);
    List().UpdateRoomInfo(slow, Rows{{"Slow Room", Row("Harbour", MODE::TEAM_DEATHMATCH, 1, 16)}});
    // Fullness is a share, not a head count: Tdm Half has 4 of 8, or 0.5, and goes before Tdm
    // Quarter with 4 of 16, or 0.25. Tdm Quarter Too has 2 of 8, also 0.25. Dm Full at 15 of 16
    // and Zombie at 7 of 8 still come later, as mode is compared before fullness.
    List().UpdateRoomInfo(fast,
                          Rows{{"Dm Full", Row("Harbour", MODE::DEATHMATCH, 15, 16)},
                               {"Tdm Half", Row("Harbour", MODE::TEAM_DEATHMATCH, 4, 8)},
                               {"Zombie", Row("Harbour", MODE::ZOMBIE, 7, 8)},
                               {"Tdm Quarter", Row("Harbour", MODE::TEAM_DEATHMATCH, 4, 16)},
                               {"Tdm Quarter Too", Row("Desert", MODE::TEAM_DEATHMATCH, 2, 8)}});
    const auto avail = List().GetAvailRooms(MODE::NONE, "Default", 1000);
    ASSERT_EQ(avail.size(), 2u);
    EXPECT_EQ(avail[0].first, fast);
    // Equal weight and fullness keep their listed order.
    EXPECT_EQ(Names(avail[0].second),
              (std::vector<std::string>{"Tdm Half", "Tdm Quarter", "Tdm Quarter Too", "Dm Full",
                                        "Zombie"}));
    EXPECT_EQ(avail[1].first, slow);
}

// The limit itself is excluded: with 300 as the limit, a ping of 300 is dropped and 299 is kept.
TEST_F(RoomListTest, AServerAtThePingLimitIsSkippedAndOneWithoutSuitableRoomsStaysEmpty) {
    const auto atLimit = Server(1, 300, 5001);
    const auto below = Server(2, 299, 5002);
    const auto empty = Server(3, 10, 5003);
    List().UpdateRoomInfo(atLimit, Rows{{"A", Row("Harbour", MODE::TEAM_DEATHMATCH, 1, 16)}});
    List().UpdateRoomInfo(below, Rows{{"B", Row("Harbour", MODE::TEAM_DEATHMATCH, 1, 16)}});
    // The one room here is full, so the server passes the ping check but has nothing to offer. It
    // still gets an entry, and a caller must check the room list before taking a room from the
    // first server.
    List().UpdateRoomInfo(empty, Rows{{"C", Row("Harbour", MODE::TEAM_DEATHMATCH, 16, 16)}});
    const auto avail = List().GetAvailRooms(MODE::NONE, "Default", 300);
    ASSERT_EQ(avail.size(), 2u);
    EXPECT_EQ(avail[0].first, empty);
    EXPECT_TRUE(avail[0].second.empty());
    EXPECT_EQ(avail[1].first, below);
    EXPECT_EQ(Names(avail[1].second), std::vector<std::string>{"B"});
    EXPECT_TRUE(log.Contains("has been ignored"));
}

// Add and UpdateRoomInfo treat a known name differently: Add leaves the listed room as it was,
// while UpdateRoomInfo writes the new values into it.
TEST_F(RoomListTest, AddKeepsListedRoomsAndUpdatesChangeAppendOrRemove) {
    const auto server = Server(1, 10);
    int changes = 0;
    auto sub = List().OnRoomsListChanged.Subscribe([&] {
        ++changes;
        // Handlers read the list again under the same lock.
        EXPECT_FALSE(List().Rooms().empty());
    });
    auto first = RoomListManager::ParseRooms(
        server, Rows{{"Red Fox Den", Row("Harbour", MODE::TEAM_DEATHMATCH, 2, 16)}});
    // ParseRooms only builds the rooms; they become visible to GetByName and to handlers once Add
    // has listed them.
    List().Add(server, first);
    auto again = RoomListManager::ParseRooms(
        server, Rows{{"Red Fox Den", Row("Harbour", MODE::TEAM_DEATHMATCH, 9, 16)},
                     {"Blue Eagle Canyon", Row("Desert", MODE::DEATHMATCH, 1, 8)}});
    List().Add(server, again);
    EXPECT_EQ(changes, 2);
    auto listed = List().GetByName(server, "Red Fox Den");
    // The comparison is by pointer. Code that holds a room keeps seeing the listed one, and the 9
    // players of the second parse are dropped in favour of the first 2.
    EXPECT_EQ(listed, first.front()) << "the listed object stays";
    EXPECT_EQ(listed->UserOnline, 2);
    EXPECT_TRUE(List().ContainsThisName(server, "Blue Eagle Canyon"));

    List().UpdateRoomInfo(server,
                          Rows{{"Red Fox Den", Row("Harbour", MODE::TEAM_DEATHMATCH, 5, 16)},
                               {"Blue Eagle Canyon", std::nullopt},
                               {"Never Listed", std::nullopt}});
    // Three rows in one call raise one event, taking the count from 2 to 3. A row without a value
    // removes the room, and for a name that is not listed it does nothing.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(listed->UserOnline, 5) << "updated in place";
    EXPECT_FALSE(List().ContainsThisName(server, "Blue Eagle Canyon"));
    // The count is taken just before the lookups, so the next checks measure only what GetByName
    // itself reports.
    const size_t reports = Reports();
    EXPECT_EQ(List().GetByName(server, "Blue Eagle Canyon"), nullptr);
    EXPECT_EQ(Reports(), reports + 1) << "a listed server lacks the room";
    EXPECT_EQ(List().GetByName(Server(9, 10, 6000), "Red Fox Den"), nullptr);
    EXPECT_EQ(Reports(), reports + 1) << "a server never listed is no report";

    // A null row for a name not listed still raises the change event.
    List().UpdateRoomInfo(server, Rows{{"Nobody", std::nullopt}});
    // The event therefore means that an update was handled, not that the list differs from before.
    EXPECT_EQ(changes, 4);
}

TEST_F(RoomListTest, AnUnreadableRowIsReportedAndKeepsWhatWasAppliedBeforeIt) {
    const auto server = Server(1, 10);
    // The bad row has two fields, with "x" where the minimum level belongs. The test fixes that
    // Good is kept and Bad is not listed; it makes no check on Later.
    List().UpdateRoomInfo(server, Rows{{"Good", Row("Harbour", MODE::TEAM_DEATHMATCH, 2, 16)},
                                       {"Bad", std::vector<std::string>{"Harbour", "x"}},
                                       {"Later", Row("Harbour", MODE::TEAM_DEATHMATCH, 2, 16)}});
    EXPECT_TRUE(List().ContainsThisName(server, "Good"));
    EXPECT_FALSE(List().ContainsThisName(server, "Bad"));
    EXPECT_GE(Reports(), 1u);
    // Parsing a whole list leaves out only the unreadable row.
    const auto parsed = RoomListManager::ParseRooms(
        server, Rows{{"Good", Row("Harbour", MODE::TEAM_DEATHMATCH, 2, 16)},
                     {"Bad", std::vector<std::string>{"Harbour"}},
                     {"Later", Row("Harbour", MODE::TEAM_DEATHMATCH, 2, 16)}});
    // Unlike a break at the first bad row, parsing goes on after it: three rows give two rooms, in
    // their given order.
    EXPECT_EQ(Names(parsed), (std::vector<std::string>{"Good", "Later"}));
}

}  // namespace
