/*
 * Runs a signed-in player's session against the backend's game-logic servers and compares both
 * ends: what the session holds or raises, and what the servers received. A test signs in first,
 * because the helpers look up traffic by the current user id, then connects the hub and drives
 * frames until a condition holds. The cases follow a connection's life: the lobby join, change
 * reports queued while down, reconnects that rotate over the servers, and requests while
 * connected. The last ones keep the session key out of the log and repeat a short session over
 * real sockets.
 */
#include "game/net/realtime/gm_network_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/realtime/value.h"
#include "game/net/profile_changes.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_listener.h"
#include "game/net/realtime/operations.h"
#include "game/net/server_config_manager.h"
#include "game/net/web_urls.h"
#include "tests/game/net/realtime/game_logic_fixture.h"

namespace {

using engine::realtime::Int32Array;
using engine::realtime::Table;
using engine::realtime::Value;
using Torva::Network::Config::ServerConfigManager;
using Torva::Network::Config::ServerConf::ServerNetworkType;
using JoinResponce = Torva::Network::Netlink::GM::Operations::JoinResponce;
using JoinType = Torva::Network::Netlink::Listener::JoinType;

// 207 is an event code that travels inside operation 253, while 255 is an operation of its own.
// Traffic unwraps the first kind, so both can stand in one list.
constexpr uint8_t kChange = 207;
constexpr uint8_t kRaiseEvent = 253;
constexpr uint8_t kJoin = 255;

class GMNetworkManagerTest : public test::GameLogicTest {
protected:
    // Each operation from the player: the join as 255, a raised event by its event code.
    std::vector<int> Traffic() {
        // Two reports followed by the lobby join read {207, 207, 255}.
        std::vector<int> out;
        for (const auto& r : Server().Received(Auth::UserID()))
            out.push_back(r.request.code == kRaiseEvent ? r.EventCode() : r.request.code);
        return out;
    }

    // Ends the connection by the server and waits until the session has
    // handled it and connected again.
    bool Reconnect() {
        // The joins are counted before the disconnect, so the wait ends on a new join and not on
        // an old one. NextDisconnect may subscribe after DisconnectUser, because the session
        // handles the end in a later frame. It has to come first in the condition, so that the
        // join awaited belongs to the next connection.
        const size_t joins = Joins();
        Server().DisconnectUser(Auth::UserID());
        return NextDisconnect() && Drive([&] { return Joins() > joins; });
    }
};

// [SECTION] Connect data and lobby join

TEST_F(GMNetworkManagerTest, ConnectsWithTheSessionAndJoinsTheLobby) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    std::vector<std::string> joined;
    auto* session = Session();
    // Subscribed before the connect, as the answer could otherwise pass unseen.
    auto sub = session->Listener()->OnJoinedEvent.Subscribe([&](JoinType type, const std::any& a) {
        EXPECT_EQ(type, JoinType::JoinedToRoom);
        joined.push_back(std::any_cast<JoinResponce>(a).ToString());
    });
    ASSERT_TRUE(ConnectHub());
    // ConnectHub returns once the server has the join; the answer still has to travel back, so it
    // needs its own wait.
    ASSERT_TRUE(Drive([&] { return !joined.empty(); }));

    const auto connects = Server().Connects();
    ASSERT_EQ(connects.size(), 1u);
    // The first server is the user id modulo the server count: 7 % 3 = 1. The session's current
    // server info at the end must be the same entry of the configured list.
    EXPECT_EQ(connects[0].server, 1u);  // user 7 of three servers
    EXPECT_EQ(connects[0].transport, engine::realtime::TransportKind::Udp);
    EXPECT_EQ(connects[0].appId, "ZarvoApplication");
    const Table connectData{{uint8_t{241}, int32_t{7}}, {uint8_t{240}, Auth::Key()}};
    ASSERT_TRUE(connects[0].connectData.has_value());
    EXPECT_EQ(*connects[0].connectData, Value(connectData));
    EXPECT_TRUE(connects[0].connectData->As<Table>().Find(uint8_t{240})->IsSecret());
    EXPECT_TRUE(connects[0].validSession);

    const auto received = Server().Received(7);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].request.code, kJoin);
    // The id and key of the connect data are repeated under 249. Comparing the whole table also
    // shows that the join carries no other parameter.
    const Table join{
        {uint8_t{255}, "ZarvoApplication_lobby"},
        {uint8_t{249}, Table{{uint8_t{241}, int32_t{7}}, {uint8_t{240}, Auth::Key()}}}};
    EXPECT_EQ(received[0].request.parameters, join);
    EXPECT_EQ(joined, std::vector<std::string>{"[JoinResponce] State:Valid"});

    const auto* servers = ServerConfigManager::Instance()->GetServers(ServerNetworkType::GameLogic);
    ASSERT_NE(servers, nullptr);
    ASSERT_EQ(servers->size(), 3u);
    EXPECT_EQ(session->CurrentServerInfo(), (*servers)[1]);
}

TEST_F(GMNetworkManagerTest, AJoinWithASessionTheWebApiNoLongerHoldsIsAnAuthorisationError) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    // The client keeps its key while the web API forgets the session, so the sign-in looks good on
    // this side only.
    local.Web().Sessions().Close(7);
    // Restart is called directly, since ConnectHub waits for a join and the server lists none for
    // this player.
    ConnectionManager::Instance()->Restart();
    auto* hub = ConnectionManager::Instance();
    ASSERT_TRUE(Drive([&] { return !hub->QueuedErrors().empty(); }));
    EXPECT_EQ(hub->QueuedErrors(), std::deque<ErrorInfo::CODE>{ErrorInfo::CODE::GM_AUTH});
    EXPECT_FALSE(Server().Connects().back().validSession);
    EXPECT_TRUE(Server().Received(7).empty());
}

// [SECTION] The not-sent queue

TEST_F(GMNetworkManagerTest, ReportsQueuedWhileDownGoOutOnceInOrderBeforeTheJoin) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    auto* session = Session();
    session->SendChange(GameLogicChangeType::Weapon, Int32Array{12, 1});
    session->SendChange(GameLogicChangeType::ChangeName);
    session->SendChange(GameLogicChangeType::Add2Inventory, "signed-req");
    EXPECT_EQ(GMNetworkManager::NotSentCount(), 3u);
    using Queued = GMNetworkManager::QueuedChange;
    EXPECT_EQ(GMNetworkManager::NotSentChanges(),
              (std::vector<Queued>{
                  {2, Value(Int32Array{12, 1})}, {11, Value()}, {1, Value("signed-req")}}));

    // The session's connected handler sends them, inside the connect and
    // before the join; it raises its state change when done.
    std::vector<int> atConnect;
    auto sub = session->OnChangeConnectionState.Subscribe([&] {
        if (session->Connected())
            atConnect.push_back(static_cast<int>(GMNetworkManager::NotSentCount()));
    });
    ASSERT_TRUE(ConnectHub());
    EXPECT_EQ(atConnect, std::vector<int>{0});
    // Emptied so that the later check sees the second connect alone; its single 0 shows that
    // nothing was queued again.
    atConnect.clear();
    EXPECT_EQ(GMNetworkManager::NotSentCount(), 0u);
    EXPECT_TRUE(GMNetworkManager::NotSentChanges().empty());
    EXPECT_EQ(Traffic(), (std::vector<int>{kChange, kChange, kChange, kJoin}));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], std::pair(uint8_t{2}, Value(Int32Array{12, 1})));
    EXPECT_EQ(reports[1], std::pair(uint8_t{11}, Value()));
    EXPECT_EQ(reports[2], std::pair(uint8_t{1}, Value("signed-req")));

    // Sent once: the next connect has nothing to repeat.
    ASSERT_TRUE(Reconnect());
    EXPECT_EQ(atConnect, std::vector<int>{0});
    // The reconnect adds one join and no report. A report repeated from the queue would show up as
    // a further 207 before it.
    EXPECT_EQ(Traffic(), (std::vector<int>{kChange, kChange, kChange, kJoin, kJoin}));
    // And while connected a report goes out at once.
    session->SendChange(GameLogicChangeType::Taunt, Int32Array{3, 0});
    ASSERT_TRUE(Drive([&] { return Reports().size() == 4u; }));
}

// The queue starts as [long, Wear 5]. The connect tries both: the long one is refused and put
// back, Wear 5 goes out, and one entry remains. Wear 6 then queues behind it, and the next connect
// repeats the pattern. A refused entry must not be tried again within the same connect, because it
// would be refused each time and the sending would not end.
TEST_F(GMNetworkManagerTest, AReportRefusedAgainGoesToTheBackAndWaitsForTheNextConnect) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    auto* session = Session();
    // Longer than a message may carry: the realtime client refuses it even when connected.
    const std::string tooLong((1 << 20) + 1, 'r');
    session->SendChange(GameLogicChangeType::Add2Inventory, tooLong);
    session->SendChange(GameLogicChangeType::Wear, Int32Array{5});
    ASSERT_TRUE(ConnectHub());
    // The refused report leaves no trace at the server, so each connect shows one change and one
    // join.
    EXPECT_EQ(Traffic(), (std::vector<int>{kChange, kJoin}));
    EXPECT_EQ(GMNetworkManager::NotSentCount(), 1u);

    // Down again: a new report queues behind it and is not held up by it.
    Server().DisconnectUser(7);
    ASSERT_TRUE(NextDisconnect());
    session->SendChange(GameLogicChangeType::Wear, Int32Array{6});
    EXPECT_EQ(GMNetworkManager::NotSentCount(), 2u);
    // The refused one first, the new one behind it.
    const auto queued = GMNetworkManager::NotSentChanges();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], (GMNetworkManager::QueuedChange{1, Value(tooLong)}));
    EXPECT_EQ(queued[1],
              (GMNetworkManager::QueuedChange{static_cast<uint8_t>(GameLogicChangeType::Wear),
                                              Value(Int32Array{6})}));
    // The session reconnects by itself after its delay; the second join marks the point where the
    // queue has been worked through again.
    ASSERT_TRUE(Drive([&] { return Joins() == 2u; }));
    EXPECT_EQ(Traffic(), (std::vector<int>{kChange, kJoin, kChange, kJoin}));
    EXPECT_EQ(GMNetworkManager::NotSentCount(), 1u);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].second, Value(Int32Array{6}));
}

struct OwnerCase {
    const char* name;
    bool changeUser;  // else the region changes
    friend void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }
};

class NotSentQueueOwnerTest : public GMNetworkManagerTest,
                              public ::testing::WithParamInterface<OwnerCase> {};

// A queued report belongs to the account and region it was made under. After either changes, the
// connect must send the join alone. Changes are looked up for both users, so the report may
// neither arrive late for 7 nor be credited to 8.
TEST_P(NotSentQueueOwnerTest, AnotherAccountOrRegionDropsWhatIsQueued) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    Session()->SendChange(GameLogicChangeType::Weapon, Int32Array{12, 1});
    ASSERT_EQ(GMNetworkManager::NotSentCount(), 1u);
    if (GetParam().changeUser) {
        // The old sign-in is cleared first, then a second account signs in within the same run,
        // while the queue still holds the report of user 7.
        Auth::Clear();
        ASSERT_TRUE(SignInAs(8));
    } else {
        WebUrls::SetCurrentRegion("NA");
    }
    ASSERT_TRUE(ConnectHub());
    EXPECT_EQ(GMNetworkManager::NotSentCount(), 0u);
    EXPECT_TRUE(Server().Changes(7).empty());
    EXPECT_TRUE(Server().Changes(8).empty());
    EXPECT_EQ(Traffic(), std::vector<int>{kJoin});
}

INSTANTIATE_TEST_SUITE_P(Owners, NotSentQueueOwnerTest,
                         ::testing::Values(OwnerCase{"User", true}, OwnerCase{"Region", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Reconnects and rotation

TEST_F(GMNetworkManagerTest, ReconnectsGoToTheSameServerFirstAndThenRotate) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    ASSERT_TRUE(ConnectHub());
    for (size_t s = 0; s < 3; ++s)
        Server().SetRefusing(s, true);
    Server().DisconnectUser(7);
    ASSERT_TRUE(NextDisconnect());

    // 3 s of game time before the reconnect.
    Advance(GMNetworkManager::CONNECT_TIMEOUT - 0.1);
    EXPECT_EQ(ConnectedServers().size(), 1u);
    // Each refused attempt ends in one more disconnect, so three of them cover three retries.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(NextDisconnect());
    EXPECT_EQ(ConnectedServers(), (std::vector<size_t>{1, 1, 2, 0}));
    // The queue of errors stays empty below three failures per server.
    EXPECT_TRUE(ConnectionManager::Instance()->QueuedErrors().empty());

    // A server that takes the player again ends the run of failures.
    for (size_t s = 0; s < 3; ++s)
        Server().SetRefusing(s, false);
    ASSERT_TRUE(Drive([&] { return Session()->Connected(); }));
    // The rotation carries on from server 0, so the attempt that succeeds is at (0 + 1) % 3 = 1.
    EXPECT_EQ(ConnectedServers().back(), 1u);
}

// The session is down with a reconnect waiting when the hub is told to disconnect. Twice the delay
// then passes, ample time for a reconnect that had survived, and the count of connects must stay
// at one.
TEST_F(GMNetworkManagerTest, DisposeDropsAPendingReconnect) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    ASSERT_TRUE(ConnectHub());
    Server().DisconnectUser(7);
    ASSERT_TRUE(NextDisconnect());
    ConnectionManager::Instance()->Disconnect();
    Advance(2 * GMNetworkManager::CONNECT_TIMEOUT);
    EXPECT_EQ(ConnectedServers().size(), 1u);
    EXPECT_FALSE(Session()->Connected());
}

class TwoServersTest : public test::GameLogicTest {
protected:
    TwoServersTest() : GameLogicTest(2) {}
};

// User 8 of two servers starts at 8 % 2 = 0. The attempts go 0, 0, 1, 0, 1, 0, 1, so server 1
// fails for the third time at the 7th disconnect, when server 0 already has four failures. The
// failure is raised there and the counting starts afresh, which puts the next one at 14. A 15th
// connect shows that the attempts do not stop.
TEST_F(TwoServersTest, EveryServerFailingThreeTimesInARowQueues1111AndTheAttemptsGoOn) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(8));
    // Both refuse before the first connect, so that attempt counts as a failure too.
    Server().SetRefusing(0, true);
    Server().SetRefusing(1, true);
    int failed = 0;
    auto sub = Session()->OnConnectionFailed.Subscribe([&] { ++failed; });
    std::vector<int> failedAt;
    ConnectionManager::Instance()->Restart();
    for (int disconnect = 1; disconnect <= 14; ++disconnect) {
        ASSERT_TRUE(NextDisconnect()) << disconnect;
        // Notes the number of the disconnect during which the failure count grew.
        if (failed > static_cast<int>(failedAt.size()))
            failedAt.push_back(disconnect);
    }
    EXPECT_EQ(failedAt, (std::vector<int>{7, 14}));
    ASSERT_TRUE(Drive([&] { return ConnectedServers().size() == 15u; }));
    // The reconnect after the 8th disconnect goes where the 7th went.
    EXPECT_EQ(ConnectedServers(),
              (std::vector<size_t>{0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}));
    auto* hub = ConnectionManager::Instance();
    // An error may still wait in the hub's queue or already be on screen as a popup, so the two
    // places are added up.
    EXPECT_EQ(std::count(hub->QueuedErrors().begin(), hub->QueuedErrors().end(),
                         ErrorInfo::CODE::GM_InitNoConnectionToGL) +
                  static_cast<long>(ShownErrors().size()),
              2);
    EXPECT_EQ(Reports().size(), 0u);
}

struct LargeUserCase {
    size_t servers;
    size_t index;
};

class LargeUserIdTest : public test::GameLogicTest,
                        public ::testing::WithParamInterface<LargeUserCase> {
protected:
    // GoogleTest sets the parameter before it builds the fixture, so GetParam can be used in the
    // constructor.
    LargeUserIdTest() : GameLogicTest(GetParam().servers) {}
};

// The id is 2147483653, which does not fit a signed 32-bit number. Unsigned, the remainder is 1
// for two servers and 1 for three. Read as signed it is -2147483643, with remainders -1 and 0: the
// first is no index at all, the second a wrong server.
TEST_P(LargeUserIdTest, AUserIdFrom2To31KeepsToAListedServer) {
    ASSERT_TRUE(started);
    const uint32_t user = (1u << 31) + 5;
    ASSERT_TRUE(SignInAs(user));
    ASSERT_TRUE(ConnectHub());
    const auto connects = Server().Connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].server, GetParam().index);
    EXPECT_EQ(connects[0].userId, user);
    EXPECT_TRUE(connects[0].validSession);
}

INSTANTIATE_TEST_SUITE_P(Servers, LargeUserIdTest,
                         ::testing::Values(LargeUserCase{2, 1}, LargeUserCase{3, 1}),
                         [](const auto& info) {
                             // The names come from the server count alone, so two cases with the
                             // same count would clash.
                             return std::to_string(info.param.servers) + "Servers";
                         });

// [SECTION] Requests

TEST_F(GMNetworkManagerTest, SetClanAndStatisticsRefreshReachTheServer) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    ASSERT_TRUE(ConnectHub());
    std::vector<Table> stats;
    auto sub = GMNetworkManager::OnServerStatsReceived().Subscribe(
        [&](const Table& t) { stats.push_back(t); });
    EXPECT_TRUE(Session()->SendSetClanRequest("clan-signature"));
    // The statistics are for the staff: an ordinary session is refused them.
    EXPECT_TRUE(Session()->SendRequest(GameLogicEventCode::ServerListRefresh));
    // Waits for the refusal itself; checking for missing statistics straight after the send would
    // prove nothing.
    ASSERT_TRUE(Drive([&] { return Server().Refused() == 1; }));
    EXPECT_TRUE(stats.empty());
    // Takes effect on the running session: the same request is answered without a reconnect.
    Server().SetStaff(7, true);
    EXPECT_TRUE(Session()->SendRequest(GameLogicEventCode::ServerListRefresh));
    ASSERT_TRUE(Drive([&] { return !stats.empty(); }));
    EXPECT_EQ(Server().ClanSignatures(7), std::vector<std::string>{"clan-signature"});
    const auto received = Server().Received(7);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1].request.parameters, (Table{{uint8_t{239}, "clan-signature"}}));
    // The refresh raises event 210 with nothing under 245.
    EXPECT_EQ(received[3].request.parameters, (Table{{uint8_t{244}, uint8_t{210}}}));
    ASSERT_NE(stats[0].GetIf<int32_t>(uint8_t{6}), nullptr);
    EXPECT_EQ(*stats[0].GetIf<int32_t>(uint8_t{6}), 1);
    // One table per game-logic server, keyed by its address, every figure there.
    const Table* servers = stats[0].GetIf<Table>(uint8_t{7});
    ASSERT_NE(servers, nullptr);
    int32_t online = 0;
    for (const auto& entry : *servers) {
        const Table* s = entry.value.If<Table>();
        ASSERT_NE(s, nullptr);
        EXPECT_NE(entry.key.AsString().find(':'), std::string::npos);
        // GetIf finds a value only under its exact type, so these two loops check the width of
        // each figure as well as its presence: five are 32-bit, three are 64-bit.
        for (uint8_t k : {6, 1, 2, 10, 11})
            EXPECT_NE(s->GetIf<int32_t>(k), nullptr) << int(k);
        for (uint8_t k : {7, 8, 9})
            EXPECT_NE(s->GetIf<int64_t>(k), nullptr) << int(k);
        EXPECT_LE(*s->GetIf<int64_t>(uint8_t{8}), *s->GetIf<int64_t>(uint8_t{7}));
        online += *s->GetIf<int32_t>(uint8_t{1});
    }
    // One player is connected, so the servers' figures under key 1 must add up to 1, wherever that
    // player sits.
    EXPECT_EQ(online, 1);
}

// [SECTION] Secrets

TEST_F(GMNetworkManagerTest, NoLogLineHoldsTheSessionKey) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    Session()->SendChange(GameLogicChangeType::Weapon, Int32Array{12, 1});
    ASSERT_TRUE(ConnectHub());
    Server().SendSave(7, Table{{uint8_t{1}, Table{{uint8_t{3}, int32_t{10}}}}});
    Server().SendError(7, 32, "read failed");
    ASSERT_TRUE(Reconnect());
    Advance(2.0);
    const std::string key = Auth::Key();
    // An empty key would be found in every line, so the test stops here with the real cause.
    ASSERT_FALSE(key.empty());
    bool sawSave = false;
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
        sawSave = sawSave || line.text.find("COMBAT PLAYER SAVE COMPLETED") != std::string::npos;
    }
    // The search would also pass on an empty log. Finding the line for the save shows that the
    // capture held the session's own output.
    EXPECT_TRUE(sawSave);
}

}  // namespace

namespace {

class RealSocketsTest : public test::GameLogicTest,
                        public ::testing::WithParamInterface<engine::realtime::TransportKind> {
protected:
    RealSocketsTest() : GameLogicTest(RealSockets{}) {}
};

// The report is made while down, so the queue is tested on this transport too, and the save
// afterwards covers the way back from server to client.
TEST_P(RealSocketsTest, TheSessionRunsOverTheEncryptedTransport) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    const auto kind = GetParam();
    auto* listener = Session()->Listener();
    // The session connects over UDP by default, so for TCP the listener gets a new peer. This has
    // to happen before ConnectHub, since the peer opens the connection.
    if (kind == engine::realtime::TransportKind::Tcp)
        listener->Peer = std::make_unique<Torva::Network::Netlink::QORDPeer>(*listener, kind);
    Session()->SendChange(GameLogicChangeType::Wear, Int32Array{5});
    ASSERT_TRUE(ConnectHub());
    const auto connects = Server().Connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].transport, kind);
    EXPECT_TRUE(connects[0].validSession);
    // The servers run on their own thread here, so the report is waited for before it is read.
    ASSERT_TRUE(Drive([&] { return Reports().size() == 1u; }));
    EXPECT_EQ(Reports()[0], std::pair(uint8_t{3}, Value(Int32Array{5})));

    int refreshes = 0;
    // Subscribed before the save is sent, so the refresh it asks for cannot be missed.
    auto sub = ProfileChanges::OnRefreshLiteRequested().Subscribe([&] { ++refreshes; });
    ASSERT_TRUE(Server().SendSave(7, Table{{uint8_t{1}, Table{{uint8_t{3}, int32_t{20}}}}}));
    ASSERT_TRUE(Drive([&] { return refreshes == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Transports, RealSocketsTest,
                         ::testing::Values(engine::realtime::TransportKind::Udp,
                                           engine::realtime::TransportKind::Tcp),
                         [](const auto& info) {
                             return info.param == engine::realtime::TransportKind::Udp ? "Quic"
                                                                                       : "TlsTcp";
                         });

}  // namespace
