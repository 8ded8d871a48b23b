/*
 * Starts a backend with two game-logic servers on an in-process loopback network and checks how
 * they treat connects, lobby joins, change reports, unserved operations and saves. The backend has
 * no service thread, so the realtime traffic advances only while a test pumps the peer and the
 * backend in turn. A test connects with credentials, usually joins or reports, and then compares
 * what the client's listener recorded with what the server kept. The save tests also read the
 * account store, which must already be updated before the client has received anything.
 */
#include "backend/game_logic/game_logic_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/peer.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::realtime::EventData;
using engine::realtime::OperationResponse;
using engine::realtime::StatusCode;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;

// Keeps every callback in arrival order, so tests can compare whole sequences. The peer takes this
// object by reference, so a test declares it before the peer and it is destroyed after it.
struct Client : engine::realtime::PeerListener {
    void OnStatusChanged(int32_t code) override { statuses.push_back(code); }
    void OnOperationResponse(const OperationResponse& r) override { answers.push_back(r); }
    void OnEvent(const EventData& e) override { events.push_back(e); }
    std::vector<int32_t> statuses;
    std::vector<OperationResponse> answers;
    std::vector<EventData> events;
};

class GameLogicServerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    void SetUp() override {
        backend::LocalBackendOptions options;
        // Both transports share the one loopback network, and the peers built in Connect must use
        // the same object to reach these servers.
        options.udp = net;
        options.tcp = net;
        // The realtime servers then run inside Pump, on the test's own thread, so state read
        // between two pumps holds still.
        options.serviceThread = false;
        options.gameLogicServers = 2;
        std::string error;
        ASSERT_TRUE(local.Start(options, &error)) << error;
        // The session pairs user 7 with this key. Both must match: another key for 7 fails, and so
        // does this key for user 8.
        local.Web().Sessions().Open(7, "the-key");
    }
    void TearDown() override { local.Stop(); }

    std::string Address(size_t index) {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::GameLogic && e.index == index &&
                e.transport == TransportKind::Udp)
                return e.address;
        return {};
    }

    // The peer goes first in a round, so an answer the servers produce in one round reaches the
    // client in the next at the earliest. Traffic that needs more than six rounds has to be pumped
    // in a loop by the test itself.
    void Pump(engine::realtime::Peer& peer, int rounds = 6) {
        for (int i = 0; i < rounds; ++i) {
            peer.Service();
            local.Service();
        }
    }

    // The same table serves twice: as the data of the connect, and nested under 249 in the lobby
    // join.
    static Value Credentials(int32_t user, const std::string& key) {
        return Table{{uint8_t{241}, user}, {uint8_t{240}, Value::Secret(key)}};
    }

    // Returns the peer after six rounds without checking that it got in; the caller reads that
    // from the client's statuses. Passing nullopt connects with no data at all, which is not the
    // same as data of the wrong shape.
    std::unique_ptr<engine::realtime::Peer> Connect(Client& client, std::optional<Value> data,
                                                    const char* appId = "ZarvoApplication",
                                                    size_t server = 0) {
        auto peer = std::make_unique<engine::realtime::Peer>(
            client, TransportKind::Udp,
            engine::realtime::PeerSettings{.clock = &clock, .transport = net});
        // True means only that the attempt began. A server's refusal arrives later as status
        // codes, so this expectation also holds in the test of refused connects.
        EXPECT_TRUE(peer->Connect(Address(server), appId, std::move(data)));
        Pump(*peer);
        return peer;
    }

    void Join(engine::realtime::Peer& peer, int32_t user, const std::string& key) {
        peer.SendOperation(
            255,
            Table{{uint8_t{255}, "ZarvoApplication_lobby"}, {uint8_t{249}, Credentials(user, key)}},
            true);
        Pump(peer);
    }

    // What goes in under 51 and 213 comes back as the kind and data of an entry in Changes(user),
    // provided the connection has a valid session.
    void Report(engine::realtime::Peer& peer, uint8_t kind, Value data) {
        peer.SendOperation(253,
                           Table{{uint8_t{245}, Table{{uint8_t{51}, kind}, {uint8_t{213}, data}}},
                                 {uint8_t{244}, uint8_t{207}}},
                           true);
        Pump(peer);
    }

    // Members are built in this order and destroyed in reverse: the network is constructed from
    // the clock, so the clock has to come first.
    engine::SystemClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> net =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;
};

TEST_F(GameLogicServerTest, ASessionOfTheWebApiJoinsAndReportsChanges) {
    Client client;
    // Server 1 rather than the default 0, so the server number in the connect record proves which
    // one was reached.
    auto peer = Connect(client, Credentials(7, "the-key"), "ZarvoApplication", 1);
    EXPECT_EQ(client.statuses, std::vector<int32_t>{StatusCode::Connect});
    Join(*peer, 7, "the-key");
    ASSERT_EQ(client.answers.size(), 1u);
    EXPECT_EQ(client.answers[0].code, 255);
    EXPECT_EQ(client.answers[0].returnCode, 0);
    EXPECT_EQ(client.answers[0].parameters, (Table{{uint8_t{3}, uint8_t{2}}}));

    // The leading null checks that an empty element keeps its place in the array on the way to the
    // server.
    Report(*peer, 2, engine::realtime::ObjectArray{Value(), int32_t{1}});
    const auto changes = local.GameLogic().Changes(7);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, 2);
    EXPECT_EQ(changes[0].data, Value(engine::realtime::ObjectArray{Value(), int32_t{1}}));
    EXPECT_EQ(local.GameLogic().Connects().back().server, 1u);
    EXPECT_EQ(local.GameLogic().LivePlayers(), 1u);

    // Events carry the player and their data.
    ASSERT_TRUE(local.GameLogic().SendError(7, 34, "save failed"));
    Pump(*peer);
    ASSERT_EQ(client.events.size(), 1u);
    EXPECT_EQ(client.events[0].code, 204);
    EXPECT_EQ(
        client.events[0].parameters,
        (Table{{uint8_t{241}, int32_t{7}},
               {uint8_t{213}, Table{{uint8_t{53}, uint8_t{34}}, {uint8_t{54}, "save failed"}}}}));
    EXPECT_FALSE(local.GameLogic().SendError(8, 34, "nobody"));
}

// Bad connect data does not stop the connect itself: each case still gets the Connect status. The
// refusal comes as -2 on the join, although that join carries the right credentials, so the
// session is judged by the connect data and a later join cannot repair it. Reports sent afterwards
// are dropped.
TEST_F(GameLogicServerTest, AWrongOrMissingSessionIsAnsweredWithInvalidAuthAndNotServed) {
    const std::optional<Value> wrong[] = {Credentials(7, "another-key"), Credentials(8, "the-key"),
                                          std::nullopt, Value(int32_t{7})};
    for (const auto& data : wrong) {
        Client client;
        auto peer = Connect(client, data);
        ASSERT_EQ(client.statuses, std::vector<int32_t>{StatusCode::Connect});
        Join(*peer, 7, "the-key");
        ASSERT_EQ(client.answers.size(), 1u);
        EXPECT_EQ(client.answers[0].returnCode, -2);
        Report(*peer, 11, Value());
        EXPECT_FALSE(local.GameLogic().Connects().back().validSession);
    }
    // The joins above all named user 7, yet nothing may be filed under 7, and no connection counts
    // as a live one for it.
    EXPECT_TRUE(local.GameLogic().Changes(7).empty());
    EXPECT_TRUE(local.GameLogic().Received(7).empty());
    EXPECT_FALSE(local.GameLogic().SendError(7, 34, "no valid connection"));
}

// Two separate reasons to refuse: an unknown application id on a willing server, and the right id
// on a server set to refuse. Neither client sees a Connect first, and both attempts are still
// recorded, with admitted false.
TEST_F(GameLogicServerTest, RefusedConnectsEndByTheServersLogic) {
    struct Case {
        const char* appId;
        bool refusing;
    };
    for (const Case& c : {Case{"Other", false}, Case{"ZarvoApplication", true}}) {
        // Set in each case, so the first one can fail only because of its application id. Server 0
        // is the one Connect uses by default.
        local.GameLogic().SetRefusing(0, c.refusing);
        Client client;
        auto peer = Connect(client, Credentials(7, "the-key"), c.appId);
        EXPECT_EQ(client.statuses, (std::vector<int32_t>{StatusCode::DisconnectByServerLogic,
                                                         StatusCode::Disconnect}))
            << c.appId;
        EXPECT_FALSE(local.GameLogic().Connects().back().admitted);
    }
}

}  // namespace

namespace {

TEST_F(GameLogicServerTest, ASavesGainsGoIntoTheAccountsWalletBeforeItIsSent) {
    backend::Store& accounts = local.Api().State();
    accounts.CreateAccount(7, backend::Wallet{.money = 100, .gems = 5, .exp = 10}, {});
    Client client;
    auto peer = Connect(client, Credentials(7, "the-key"));
    // Field 3 is added to the experience, 10 + 250 = 260, and field 4 to the money, 100 + 50 =
    // 150. Field 5 is not credited, so the gems stay at 5.
    const Table save{{uint8_t{1}, Table{{uint8_t{2}, int16_t{1}},
                                        {uint8_t{3}, int32_t{250}},
                                        {uint8_t{4}, int16_t{50}},
                                        {uint8_t{5}, int32_t{9}}}}};
    ASSERT_TRUE(local.GameLogic().SendSave(7, save));
    // Read before the pump on purpose: the credit has to be in the store by the time SendSave
    // returns, not when the client gets the event.
    const backend::Wallet wallet = accounts.GetWallet(7);
    EXPECT_EQ(wallet.money, 150);
    EXPECT_EQ(wallet.gems, 5);  // hard currency is not a gain of the save
    EXPECT_EQ(wallet.exp, 260);
    Pump(*peer);
    ASSERT_EQ(client.events.size(), 1u);
    EXPECT_EQ(client.events[0].code, 205);

    // An account without state gets none from a save.
    EXPECT_FALSE(local.GameLogic().SendSave(8, save));
    EXPECT_FALSE(accounts.HasAccount(8));
}

}  // namespace

namespace {

// The save tells the levels the account's experience now reaches, and the
// store keeps the new level.
TEST_F(GameLogicServerTest, ASavesLevelsFollowTheStoredExperience) {
    // level and exp are the account's state before the save, gain is the experience the save adds,
    // and levels is how many levels that should bring.
    struct Case {
        int32_t level;
        int64_t exp;
        int32_t gain;
        int16_t levels;
    };
    // Reaching a level's start exactly is enough, as the second row shows. The last row begins 100
    // short of level 5 and gains 300, so it ends 200 into level 5 and expects one level, which
    // needs level 5 to span more than 200.
    const Case cases[] = {
        {1, 10, 250, 0},                               // short of level 2
        {1, backend::LevelStartExp(2) - 1, 1, 1},      // exactly reaches it
        {1, 0, backend::LevelStartExp(3), 2},          // two at once
        {4, backend::LevelStartExp(4), 0, 0},          // no gain, no level
        {4, backend::LevelStartExp(5) - 100, 300, 1},  // from a higher level
    };
    backend::Store& accounts = local.Api().State();
    uint32_t user = 20;
    for (const Case& c : cases) {
        // Each case gets its own account, 21 to 25, so no stored experience or level carries over
        // to the next.
        ++user;
        SCOPED_TRACE(user);
        accounts.CreateAccount(user, backend::Wallet{.money = 0, .gems = 0, .exp = c.exp}, {});
        backend::ProfileRecord profile = accounts.Profile(user);
        profile.level = c.level;
        accounts.SetProfile(user, profile);
        local.Web().Sessions().Open(user, "key-" + std::to_string(user));
        Client client;
        auto peer =
            Connect(client, Credentials(static_cast<int32_t>(user), "key-" + std::to_string(user)));
        // Field 2 goes in as 0. The save that reaches the client has the levels gained there,
        // filled in by the server.
        const Table save{{uint8_t{1}, Table{{uint8_t{2}, int32_t{0}}, {uint8_t{3}, c.gain}}}};
        ASSERT_TRUE(local.GameLogic().SendSave(user, save));
        EXPECT_EQ(accounts.Profile(user).level, c.level + c.levels);
        Pump(*peer);
        ASSERT_EQ(client.events.size(), 1u);
        // The save is nested in the event: 213 holds the data, 52 in it the save, and 1 in that
        // the table with the level count. Each step is null if the key is missing or the type
        // differs, hence the assert before every use.
        const Table* data = client.events[0].parameters.GetIf<Table>(uint8_t{213});
        ASSERT_NE(data, nullptr);
        const Table* sent = data->GetIf<Table>(uint8_t{52});
        ASSERT_NE(sent, nullptr);
        const Table* main = sent->GetIf<Table>(uint8_t{1});
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->At(uint8_t{2}).ToNumber<int32_t>(), c.levels);
        peer->Disconnect();
    }
}

TEST_F(GameLogicServerTest, ASessionsRequestsAreKeptOnlyWhenServedAndOnlyTheLatest) {
    Client client;
    auto peer = Connect(client, Credentials(7, "the-key"));
    Join(*peer, 7, "the-key");
    const size_t answers = client.answers.size();
    // Operations nobody serves, 64 KB each: refused, nothing kept.
    for (int i = 0; i < 40; ++i)
        peer->SendOperation(77, Table{{uint8_t{1}, std::string(64 * 1024, 'x')}}, true);
    // The 40 requests carry 2.5 MB together, so this pumps round by round until all answers are
    // in. The limit of 400 rounds turns a lost answer into a failed assert instead of a hang.
    for (int i = 0; i < 400 && client.answers.size() < answers + 40; ++i)
        Pump(*peer, 1);
    ASSERT_EQ(client.answers.size(), answers + 40);
    EXPECT_EQ(client.answers.back().returnCode, -1);
    EXPECT_EQ(local.GameLogic().Refused(), 40u);
    EXPECT_EQ(local.GameLogic().Received(7).size(), 1u);  // the lobby join
    // Change reports past the bound keep the latest; the honest one is applied.
    const size_t reports = backend::kKeptPerSession * 2;
    for (size_t i = 0; i < reports; ++i)
        peer->SendOperation(
            253,
            Table{{uint8_t{245}, Table{{uint8_t{51}, uint8_t{40}}, {uint8_t{213}, int32_t(i)}}},
                  {uint8_t{244}, uint8_t{207}}},
            true);
    // The empty check has to come first, because back() on an empty vector is undefined.
    for (int i = 0; i < 2000 && (local.GameLogic().Changes(7).empty() ||
                                 local.GameLogic().Changes(7).back().data !=
                                     Value(static_cast<int32_t>(reports - 1)));
         ++i)
        Pump(*peer, 1);
    const auto changes = local.GameLogic().Changes(7);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().data, Value(static_cast<int32_t>(reports - 1)));
    EXPECT_LE(changes.size(), backend::kKeptPerSession);
    EXPECT_LE(local.GameLogic().Received(7).size(), backend::kKeptPerSession);
}

}  // namespace
