/*
 * Drives the master server with recording clients and checks lobby presence, the battle server
 * list, friend links, private lines, staff commands and sessions. Clients, network and backend
 * share one manual clock, and RunUntil is the only thing that moves it: it services the clients,
 * then the backend, then adds a millisecond. Online takes a client as far as the lobby, while
 * Client only creates one. Many refused requests bring the client no event, so tests take the
 * server's Refused() count beforehand and wait for it to grow.
 */
#include "backend/master/master_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "engine/realtime/loopback.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/recording_client.h"

namespace {

using engine::realtime::EventData;
using engine::realtime::StatusCode;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;

class MasterServerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    void SetUp() override {
        backend::LocalBackendOptions options;
        options.udp = net;
        options.tcp = net;
        options.serviceThread = false;
        // The backend must run on the same manual clock as the network and the clients, or its
        // time would move on while theirs stands still.
        options.clock = &clock;
        std::string error;
        ASSERT_TRUE(local.Start(options, &error)) << error;
        // These are the accounts the tests can address. A friend request to an id without an
        // account, such as 1000, is refused.
        for (int32_t user : {7, 8, 9}) {
            local.Web().Sessions().Open(user, "key-" + std::to_string(user));
            local.Api().State().SetPlayerName(user, "Player-" + std::to_string(user));
        }
    }
    void TearDown() override { local.Stop(); }

    std::string Address(backend::ServerRole role, size_t index = 0) {
        for (const auto& e : local.Endpoints())
            if (e.role == role && e.index == index && e.transport == TransportKind::Udp)
                return e.address;
        return {};
    }

    // Creates the client without connecting it, so a test can still change its key. The list holds
    // pointers, so references returned earlier stay valid when it grows. Calling it twice for one
    // user gives two clients with the same session.
    test::RecordingClient& Client(int32_t user) {
        clients.push_back(std::make_unique<test::RecordingClient>(clock, net, user,
                                                                  "key-" + std::to_string(user)));
        return *clients.back();
    }

    // Services every client and the servers, a millisecond of time a round,
    // until the condition holds.
    bool RunUntil(const std::function<bool()>& done, int rounds = 5000) {
        // Up to 5000 rounds are 5 seconds of manual time. The condition is tested before each
        // round, so one that already holds costs no time, and once more after the last.
        for (int i = 0; i < rounds; ++i) {
            if (done())
                return true;
            for (auto& c : clients)
                c->Service();
            local.Service();
            clock.AdvanceNanos(1000000);
        }
        return done();
    }

    // Returns once event 214, the lobby's user list, has come. The friend list is sent ahead of
    // it, so both are in the client's record by then. It uses EXPECT because a function returning
    // a reference cannot use ASSERT, so after a failure the test goes on.
    test::RecordingClient& Online(int32_t user) {
        auto& c = Client(user);
        EXPECT_TRUE(c.Connect(Address(backend::ServerRole::Master)));
        EXPECT_TRUE(RunUntil([&] { return c.Connected(); }));
        c.JoinLobby();
        EXPECT_TRUE(RunUntil([&] { return c.Count(214) > 0; }));
        return c;
    }

    // Null when the event has no table under 213; tests assert on it where a missing table is a
    // possible outcome.
    static const Table* Data(const EventData& e) { return e.parameters.GetIf<Table>(uint8_t{213}); }
    // The id of the user the event is about, or -1 when it is missing or not an int32, which
    // matches none of the users here.
    static int32_t Actor(const EventData& e) {
        const int32_t* a = e.parameters.GetIf<int32_t>(uint8_t{225});
        return a ? *a : -1;
    }

    engine::ManualClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> net =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;
    // Declared last and so destroyed first, while the clock and the network handed to the clients
    // still exist.
    std::vector<std::unique_ptr<test::RecordingClient>> clients;
};

TEST_F(MasterServerTest, LobbyJoinIsAnsweredThenFriendListThenLobbyUsersAndTheLobbyHearsOfIt) {
    auto& a = Online(7);
    ASSERT_NE(a.LastAnswer(255), nullptr);
    EXPECT_EQ(a.LastAnswer(255)->returnCode, 0);
    // The friend list comes before the lobby's users.
    size_t friendList = 0, chatList = 0;
    for (size_t i = 0; i < a.events.size(); ++i) {
        if (a.events[i].code == 224)
            friendList = i + 1;
        if (a.events[i].code == 214)
            chatList = i + 1;
    }
    ASSERT_GT(friendList, 0u);
    EXPECT_LT(friendList, chatList);

    auto& b = Online(8);
    // Exactly one 213 is expected, and it must name 8. If 7 were told of its own join too, either
    // this count or the actor below would be wrong.
    ASSERT_TRUE(RunUntil([&] { return a.Count(213) == 1; }));
    const EventData& joined = *a.Last(213);
    EXPECT_EQ(Actor(joined), 8);
    ASSERT_NE(Data(joined), nullptr);
    EXPECT_EQ(*Data(joined)->GetIf<std::string>(uint8_t{212}), "Player-8");
    EXPECT_EQ(*Data(joined)->GetIf<uint8_t>(uint8_t{211}), 1);  // online
    EXPECT_NE(Data(joined)->GetIf<int16_t>(uint8_t{205}), nullptr);
    // The newcomer's lobby list holds both users.
    const Table* users = Data(*b.Last(214));
    ASSERT_NE(users, nullptr);
    EXPECT_TRUE(users->Contains(int32_t{7}));
    EXPECT_TRUE(users->Contains(int32_t{8}));
    EXPECT_EQ(local.Master().LobbyUsers(), (std::set<uint32_t>{7, 8}));

    b.peer.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return a.Count(212) == 1; }));
    EXPECT_EQ(Actor(*a.Last(212)), 8);
    EXPECT_EQ(*Data(*a.Last(212))->GetIf<uint8_t>(uint8_t{211}), 2);  // offline
}

TEST_F(MasterServerTest, BattleServerListKeysEveryServerByHostAndPortWithItsLoad) {
    auto& a = Online(7);
    // The request has no answer of its own to wait for here; the list comes back as event 223, and
    // each further request adds one to that count.
    a.Raise(210, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return a.Count(223) == 1; }));
    const Table* list = Data(*a.Last(223));
    ASSERT_NE(list, nullptr);
    std::set<std::string> listed;
    for (const auto& entry : *list) {
        listed.insert(entry.key.AsString());
        const Table* state = entry.value.If<Table>();
        ASSERT_NE(state, nullptr);
        EXPECT_NE(state->GetIf<int32_t>(uint8_t{214}), nullptr);  // players
        EXPECT_NE(state->GetIf<int16_t>(uint8_t{199}), nullptr);  // lag
        EXPECT_NE(state->GetIf<int16_t>(uint8_t{198}), nullptr);
        EXPECT_NE(state->GetIf<int16_t>(uint8_t{200}), nullptr);
        EXPECT_NE(state->GetIf<uint8_t>(uint8_t{201}), nullptr);
        EXPECT_GT(*state->GetIf<int32_t>(uint8_t{28}), 0);  // capacity
        EXPECT_EQ(state->Find(uint8_t{196}), nullptr);      // game-logic loads: staff only
    }
    std::set<std::string> battle;
    // Every server has an endpoint on each transport, so taking only UDP counts it once. The list
    // must use these same addresses as its keys.
    for (const auto& e : local.Endpoints())
        if (e.role == backend::ServerRole::Battle && e.transport == TransportKind::Udp)
            battle.insert(e.address);
    EXPECT_EQ(listed, battle);
    EXPECT_EQ(battle.size(), 3u);  // several servers on one host, told apart by port

    // A player on a battle server shows in its figures.
    test::RecordingClient& p = Client(8);
    // Any battle server would do; this is the first in string order. The player connects to it
    // directly, without joining the lobby.
    p.Connect(*battle.begin());
    ASSERT_TRUE(RunUntil([&] { return p.Connected(); }));
    a.Raise(210, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return a.Count(223) == 2; }));
    EXPECT_EQ(*Data(*a.Last(223))->GetIf<Table>(*battle.begin())->GetIf<int32_t>(uint8_t{214}), 1);

    // The master's own state and the game-logic loads are for the staff.
    a.Raise(206, std::nullopt);
    // Nothing is sent back for this refusal, so the counter is the only sign that the request was
    // handled. Without this wait, the zero count below would hold even if the event were still on
    // its way.
    ASSERT_TRUE(RunUntil([&] { return local.Master().Refused() == 1; }));
    EXPECT_EQ(a.Count(206), 0u);
    // Takes effect on the open connection: the next request from the same client already gets the
    // fuller list.
    local.Master().SetStaff(7, true);
    a.Raise(210, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return a.Count(223) == 3; }));
    std::set<std::string> gameLogic;
    for (const auto& e : local.Endpoints())
        if (e.role == backend::ServerRole::GameLogic && e.transport == TransportKind::Udp)
            gameLogic.insert(e.address);
    // Every battle server's entry carries the loads of all game-logic servers, so the set of names
    // is compared anew for each entry.
    for (const auto& entry : *Data(*a.Last(223))) {
        const Table* loads = entry.value.If<Table>()->GetIf<Table>(uint8_t{196});
        ASSERT_NE(loads, nullptr);
        std::set<std::string> named;
        for (const auto& gl : *loads) {
            named.insert(gl.key.AsString());
            EXPECT_NE(gl.value.If<Table>()->GetIf<float>(uint8_t{195}), nullptr);
            EXPECT_NE(gl.value.If<Table>()->GetIf<int16_t>(uint8_t{194}), nullptr);
        }
        EXPECT_EQ(named, gameLogic);
    }
    a.Raise(206, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return a.Count(206) == 1; }));
    const Table* own = Data(*a.Last(206));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->GetIf<int32_t>(uint8_t{214}), nullptr);
    EXPECT_NE(own->GetIf<int16_t>(uint8_t{199}), nullptr);
}

TEST_F(MasterServerTest, FriendRequestAndConfirmReachBothAndAreKeptInTheStore) {
    auto& a = Online(7);
    auto& b = Online(8);
    // Both sides get the same event, with the asker as the actor and the one asked under 207. Only
    // the stored links differ between the two.
    a.Raise(222, Value(Table{{uint8_t{207}, int32_t{8}}}));
    ASSERT_TRUE(RunUntil([&] { return a.Count(222) == 1 && b.Count(222) == 1; }));
    for (auto* c : {&a, &b}) {
        EXPECT_EQ(Actor(*c->Last(222)), 7);
        EXPECT_EQ(*Data(*c->Last(222))->GetIf<int32_t>(uint8_t{207}), 8);
    }
    // The asker sees a sent request, the other a received one.
    EXPECT_EQ(local.Api().State().FriendLinkOf(7, 8)->state, 2);
    EXPECT_EQ(local.Api().State().FriendLinkOf(8, 7)->state, 3);

    // Only the one asked can confirm.
    const size_t refusedBefore = local.Master().Refused();
    a.Raise(221, Value(Table{{uint8_t{207}, int32_t{8}}}));
    ASSERT_TRUE(RunUntil([&] { return local.Master().Refused() == refusedBefore + 1; }));
    b.Raise(221, Value(Table{{uint8_t{207}, int32_t{7}}}));
    ASSERT_TRUE(RunUntil([&] { return a.Count(221) == 1 && b.Count(221) == 1; }));
    EXPECT_EQ(Actor(*a.Last(221)), 8);
    // State 1 means friends. The link started as 2 on this side and changed only after the other
    // side confirmed.
    EXPECT_EQ(local.Api().State().FriendLinkOf(7, 8)->state, 1);

    b.Raise(216, std::nullopt);
    // Taken after the request but before any round has run, so the answer cannot be in it yet.
    const size_t lists = b.Count(224);
    ASSERT_TRUE(RunUntil([&] { return b.Count(224) == lists + 1; }));
    const Table* friends = Data(*b.Last(224));
    ASSERT_NE(friends, nullptr);
    const Table* seven = friends->GetIf<Table>(int32_t{7});
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(*seven->GetIf<uint8_t>(uint8_t{208}), 1);  // friend
    EXPECT_EQ(*seven->GetIf<std::string>(uint8_t{212}), "Player-7");

    a.Raise(219, Value(Table{{uint8_t{207}, int32_t{8}}}));
    ASSERT_TRUE(RunUntil([&] { return b.Count(219) == 1; }));
    // One side's removal also deletes the link stored for the other.
    EXPECT_FALSE(local.Api().State().FriendLinkOf(8, 7).has_value());
}

TEST_F(MasterServerTest, PrivateLinesReachTheAddresseeAndMalformedOrUnauthorisedOnesNothing) {
    auto& a = Online(7);
    auto& b = Online(8);
    auto& c = Online(9);
    // 77 is the text, 68 the addressee, and 80 tells the kind of line: 250 for a private one here,
    // 248 for a command further down. The sender gets a copy, which is why both counts are
    // awaited.
    a.Raise(217,
            Value(Table{
                {uint8_t{77}, "hello"}, {uint8_t{80}, uint8_t{250}}, {uint8_t{68}, int32_t{8}}}));
    ASSERT_TRUE(RunUntil([&] { return a.Count(217) == 1 && b.Count(217) == 1; }));
    const Table* line = Data(*b.Last(217));
    EXPECT_EQ(Actor(*b.Last(217)), 7);
    EXPECT_EQ(*line->GetIf<std::string>(uint8_t{77}), "hello");
    EXPECT_EQ(*line->GetIf<int32_t>(uint8_t{68}), 8);

    struct Case {
        const char* name;
        Table line;
    };
    // Types are matched exactly and not converted: an addressee given as int16 8 is refused,
    // although user 8 is online and int32 8 was accepted above.
    const Case refused[] = {
        {"a public line", Table{{uint8_t{77}, "all of you"}}},
        {"a text that is a number",
         Table{{uint8_t{77}, int32_t{5}}, {uint8_t{80}, uint8_t{250}}, {uint8_t{68}, int32_t{8}}}},
        {"an addressee of the wrong type",
         Table{{uint8_t{77}, "hi"}, {uint8_t{80}, uint8_t{250}}, {uint8_t{68}, int16_t{8}}}},
        {"blank text",
         Table{{uint8_t{77}, "   "}, {uint8_t{80}, uint8_t{250}}, {uint8_t{68}, int32_t{8}}}},
        {"a command without the staff right",
         Table{{uint8_t{77}, "/ban 8"}, {uint8_t{80}, uint8_t{248}}}},
        {"an offline addressee",
         Table{{uint8_t{77}, "hi"}, {uint8_t{80}, uint8_t{250}}, {uint8_t{68}, int32_t{99}}}},
    };
    for (const Case& k : refused) {
        // Read anew for each case, so every line has to bring exactly one refusal of its own.
        const size_t before = local.Master().Refused();
        a.Raise(217, Value(k.line));
        EXPECT_TRUE(RunUntil([&] { return local.Master().Refused() == before + 1; })) << k.name;
    }
    // 8 still has only the one valid line and 9 has none, so no refused line was delivered to
    // either of them.
    EXPECT_EQ(b.Count(217), 1u);
    EXPECT_EQ(c.Count(217), 0u);
    EXPECT_TRUE(c.Connected());

    // With the staff right the command acts: the banned player is cut off.
    local.Master().SetStaff(7, true);
    a.Raise(217, Value(Table{{uint8_t{77}, "/ban 9"}, {uint8_t{80}, uint8_t{248}}}));
    EXPECT_TRUE(RunUntil([&] { return !c.Connected(); }));
    EXPECT_TRUE(b.Connected());
}

TEST_F(MasterServerTest, ASecondConnectionOfAnAccountAlertsTheFirstAndAWrongKeyIsTurnedAway) {
    auto& first = Online(7);
    auto& second = Client(7);
    second.Connect(Address(backend::ServerRole::Master));
    // The newer connection is admitted, and the older one is told by an event that carries no
    // parameters.
    ASSERT_TRUE(RunUntil([&] { return first.Count(75) == 1 && second.Connected(); }));
    EXPECT_EQ(first.Last(75)->parameters.Size(), 0u);

    auto& stranger = Client(8);
    stranger.key = "not-the-key";
    stranger.Connect(Address(backend::ServerRole::Master));
    ASSERT_TRUE(RunUntil([&] {
        // A client that has not begun to connect is also not connected, so the wait needs a first
        // status as well. Without it the loop would end before the server had answered.
        return !stranger.statuses.empty() && !stranger.Connected() &&
               stranger.peer.State() == engine::realtime::PeerState::Disconnected;
    }));
    EXPECT_EQ(stranger.statuses.front(), StatusCode::DisconnectByServerLogic);
}

TEST_F(MasterServerTest, PrivateLinesComeAtATalkersPaceAndFriendRequestsOnlyToAccountsThatExist) {
    using backend::MasterServer;
    auto& a = Online(7);
    auto& b = Online(8);
    auto line = [](const std::string& text) {
        return Value(
            Table{{uint8_t{77}, text}, {uint8_t{80}, uint8_t{250}}, {uint8_t{68}, int32_t{8}}});
    };
    const size_t refused = local.Master().Refused();
    // All 100 lines are raised before any round runs, at one instant of the manual clock, so the
    // pace limit sees them as a single burst. If kChatBurst were 10, for example, 90 would be
    // refused and "spam 9" would be the last to arrive.
    for (int i = 0; i < 100; ++i)
        a.Raise(217, line("spam " + std::to_string(i)));
    ASSERT_TRUE(RunUntil(
        [&] { return local.Master().Refused() == refused + 100 - MasterServer::kChatBurst; }));
    // The refusals can be counted before the accepted lines have reached 8, hence this second
    // wait. Its result is not used, because the next line checks the count and shows the actual
    // number on failure.
    RunUntil([&] { return b.Count(217) == MasterServer::kChatBurst; });
    EXPECT_EQ(b.Count(217), static_cast<size_t>(MasterServer::kChatBurst));
    // What came through is his first lines, in order.
    EXPECT_EQ(*Data(*b.Last(217))->GetIf<std::string>(uint8_t{77}),
              "spam " + std::to_string(MasterServer::kChatBurst - 1));

    // Requests to user ids no account holds store nothing.
    const size_t before = local.Master().Refused();
    // Ids 1000 to 1099 have no account. All 100 requests must be refused one by one and leave no
    // link behind for 7, while the request to 8 that follows still goes through.
    for (int32_t id = 1000; id < 1100; ++id)
        a.Raise(222, Value(Table{{uint8_t{207}, id}}));
    ASSERT_TRUE(RunUntil([&] { return local.Master().Refused() == before + 100; }));
    EXPECT_TRUE(local.Api().State().FriendLinks(7).empty());
    a.Raise(222, Value(Table{{uint8_t{207}, int32_t{8}}}));
    ASSERT_TRUE(RunUntil([&] { return b.Count(222) == 1; }));
    EXPECT_EQ(local.Api().State().FriendLinks(7).size(), 1u);
}

}  // namespace
