/*
 * Checks the hub that owns the realtime clients, queues errors for popups and publishes the battle
 * ping. Recording clients stand in for the real subsystems and write their calls into one shared
 * list, which shows the order across clients. Errors go in through AddError, wait in the hub's
 * queue while game time runs, and come out as popups whose OK button may request leaving the
 * battle, a restart or quitting. Time comes from a manual clock, so waits are counted in frames.
 */
#include "game/net/realtime/connection_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/realtime/host.h"
#include "engine/realtime/loopback.h"
#include "engine/ui/ui_localize.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/realtime/listener.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "tests/support/fresh_engine.h"

namespace {

using Code = ErrorInfo::CODE;
using Slot = ConnectionManager::ClientSlot;

// A client of another subsystem as the hub sees it: it records each call.
class RecordingClient : public RealtimeClient {
public:
    void Init() override { Record("Init"); }
    void Restart() override { Record("Restart"); }
    void Connect() override {
        // Recorded before the throw, so a failed attempt still appears in the list.
        Record("Connect");
        if (failConnect)
            throw std::runtime_error("[" + name + "] Connect list is empty");
    }
    bool Connected() const override { return connected; }
    void Dispose() override { Record("Dispose"); }
    Torva::Network::Netlink::Listener* GetListener() const override { return listener; }

    void Record(const char* what) { calls->push_back(name + "." + what); }

    std::string name;
    // Points at the fixture's list and is not owned. Record uses it unchecked, so the factory has
    // to set it before the hub calls Init.
    std::vector<std::string>* calls = nullptr;
    bool failConnect = false;
    bool connected = false;
    Torva::Network::Netlink::Listener* listener = nullptr;
};

class ConnectionManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // Registers a recording client for the slot; it exists once the hub does.
    void Register(Slot slot, const std::string& name) {
        // The factory may run long after Register has returned, so the name is captured by value.
        ConnectionManager::RegisterClient(slot, [this, name](engine::GameObject& object) {
            auto* c = object.AddComponent<RecordingClient>();
            c->name = name;
            c->calls = &calls;
            return c;
        });
    }
    static RecordingClient* Recorded(Slot slot) {
        // Null both for an empty slot and for a client of another type.
        return dynamic_cast<RecordingClient*>(ConnectionManager::Client(slot));
    }

    // The error popups queued, oldest first, by their title's term.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        // Looking must not bring a popup manager into being, so no manager simply means no popups.
        if (auto* popups = GameUI::PopupManager::InstanceIfExists())
            for (GameUI::PopupInfo* p : popups->Popups())
                if (auto* e = dynamic_cast<GameUI::GameErrorPopup*>(p))
                    out.push_back(e->_titleLocLabel->term());
        return out;
    }

    static std::string Term(Code code) {
        // Works only for codes that have a localization term, since the result is dereferenced
        // directly.
        return "ErrorsInfoTitles/" + std::string(*ErrorInfoHelper::GetLocalizationTerm(code));
    }

    std::vector<std::string> calls;
};

// [SECTION] Clients

TEST_F(ConnectionManagerTest, ClientsAreWalkedInTheirOrdersAndOneFailingConnectStopsNoOther) {
    Register(Slot::MasterServerNetworkController, "Master");
    Register(Slot::ClanNetworkManager, "Clan");
    Register(Slot::BattleServersManager, "Servers");
    Register(Slot::BattleServerConnectionController, "Battle");
    // Registering before the hub exists only keeps the factories; Instance() below runs them.
    EXPECT_TRUE(calls.empty());
    auto* hub = ConnectionManager::Instance();
    RecordingClient* master = Recorded(Slot::MasterServerNetworkController);
    ASSERT_NE(master, nullptr);
    // The order is the hub's own: Clan was registered second but comes after Battle. Servers gets
    // no Init here, and later no Restart or Connect; it takes part in Disconnect alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"Master.Init", "Battle.Init", "Clan.Init"}));
    // The game-logic manager was not registered by the test; the hub provides it itself.
    EXPECT_NE(ConnectionManager::GMNetworkManager(), nullptr);
    EXPECT_NE(ConnectionManager::GMNetworkManager()->Listener(), nullptr);

    // The master's list is empty and the game-logic list too: the clan still connects.
    master->failConnect = true;
    calls.clear();
    hub->Restart();
    // All restarts come before the first connect. Battle is restarted but not connected, and the
    // exception from Master is logged without keeping Clan from its turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"Master.Restart", "Battle.Restart", "Clan.Restart",
                                               "Master.Connect", "Clan.Connect"}));
    EXPECT_TRUE(log.Contains("[Master] Connect list is empty"));
    EXPECT_TRUE(log.Contains("[GMNetworkManager] Connect GM list is empty"));

    // A second menu start without a game restart connects nothing.
    calls.clear();
    hub->Restart();
    EXPECT_TRUE(calls.empty());

    // After a restart: a client that is connected already is left alone.
    master->connected = true;
    // Restart works once and then does nothing until SetRestart arms it again.
    hub->SetRestart();
    hub->Restart();
    // Being connected spares Master only the Connect; its Restart still runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"Master.Restart", "Battle.Restart", "Clan.Restart",
                                               "Clan.Connect"}));
    EXPECT_TRUE(log.Contains(
        "[ConnectionManager] StartWork. MasterServerNetworkController is already Connected"));

    calls.clear();
    hub->Disconnect();
    // Dispose also reaches Servers, between Battle and Clan.
    EXPECT_EQ(calls, (std::vector<std::string>{"Master.Dispose", "Battle.Dispose",
                                               "Servers.Dispose", "Clan.Dispose"}));
}

TEST_F(ConnectionManagerTest, AClientRegisteredLaterJoinsTheHubAtOnce) {
    auto* hub = ConnectionManager::Instance();
    EXPECT_EQ(ConnectionManager::Client(Slot::ClanNetworkManager), nullptr);
    Register(Slot::ClanNetworkManager, "Clan");
    RecordingClient* clan = Recorded(Slot::ClanNetworkManager);
    ASSERT_NE(clan, nullptr);
    // With the hub already there, registration runs the factory at once and puts the component on
    // the hub's own object.
    EXPECT_EQ(clan->gameObject(), hub->gameObject());
    EXPECT_EQ(calls, std::vector<std::string>{"Clan.Init"});
    hub->Restart();
    // Clan.Init is still from the registration, as the list was not cleared; Restart does not
    // initialise a second time.
    EXPECT_EQ(calls, (std::vector<std::string>{"Clan.Init", "Clan.Restart", "Clan.Connect"}));
}

// [SECTION] The error queue

TEST_F(ConnectionManagerTest, ABurstOfErrorsShowsOneSecondAfterTheLastInOrderOnePerFrame) {
    ConnectionManager::AddError(Code::SERVER_DISCONNECTED);
    runtime.RunFor(0.5);
    ConnectionManager::AddError(Code::GM_SAVE);
    runtime.RunFor(0.5);
    ConnectionManager::AddError(Code::NO_AVAILABLE_SERVERS);
    const double last = engine::Time::time();
    // Each AddError starts the one-second wait anew. The first error is now about 1.95 s old and
    // would have been shown long ago if it had its own timer, but the last is only 0.95 s old.
    runtime.RunFor(0.95);
    EXPECT_TRUE(Shown().empty());

    std::vector<size_t> shownPerFrame;
    // About three frames complete the second, and the rest leave room for three popups and for
    // frames in which nothing more may appear.
    while (shownPerFrame.size() < 8) {
        runtime.Step();
        shownPerFrame.push_back(Shown().size());
        if (shownPerFrame.back() == 1) {
            // Accepts a delay from 1 s to 1 s plus two frames, because the wait is only noticed on
            // frame boundaries.
            EXPECT_NEAR(engine::Time::time() - last, 1.0 + 1.0 / 60, 1.0 / 60 + 1e-6);
        }
    }
    // One frame after the wait each, then nothing more.
    std::vector<size_t> grows;
    // Keeps each new count once: 0, 0, 1, 2, 3, 3 becomes 1, 2, 3. Two popups in one frame would
    // leave a gap in the numbers.
    for (size_t n : shownPerFrame)
        if (n > 0 && (grows.empty() || grows.back() != n))
            grows.push_back(n);
    EXPECT_EQ(grows, (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{Term(Code::SERVER_DISCONNECTED), Term(Code::GM_SAVE),
                                        Term(Code::NO_AVAILABLE_SERVERS)}));
    EXPECT_TRUE(ConnectionManager::Instance()->QueuedErrors().empty());
}

TEST_F(ConnectionManagerTest, SilenceDropsWhatIsQueued) {
    ConnectionManager::AddError(Code::SERVER_DISCONNECTED);
    ConnectionManager::AddError(Code::GM_SAVE);
    auto* hub = ConnectionManager::Instance();
    hub->SetSilenceMode(true);
    EXPECT_TRUE(hub->QueuedErrors().empty());
    // Well past the second after which the two errors would otherwise have appeared.
    runtime.RunFor(3.0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ConnectionManagerTest, AnErrorDuringSilenceWaitsForTheNextAddErrorAfterIt) {
    auto* hub = ConnectionManager::Instance();
    hub->SetSilenceMode(true);
    // Silence empties the queue when it starts but does not refuse later errors: this one is
    // queued without a wait being started for it.
    ConnectionManager::AddError(Code::GM_InitNoConnectionToGL);
    runtime.RunFor(0.9);
    // Silence ends by itself, somewhere between 0.9 s and 1.1 s after it began.
    EXPECT_TRUE(hub->IsSilenceActive);
    runtime.RunFor(0.2);
    EXPECT_FALSE(hub->IsSilenceActive);
    runtime.RunFor(2.0);
    EXPECT_TRUE(Shown().empty());
    // The end of silence does not start the wait either, so the error stays queued although two
    // more seconds have passed.
    EXPECT_EQ(hub->QueuedErrors().size(), 1u);

    // This call starts the wait for the whole queue, and the older error is shown first.
    ConnectionManager::AddError(Code::SERVER_CONNECTION_ERROR);
    runtime.RunFor(1.2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Term(Code::GM_InitNoConnectionToGL),
                                                 Term(Code::SERVER_CONNECTION_ERROR)}));
}

// [SECTION] The OK actions

struct OkCase {
    Code code;
    // What pressing OK must cause: the number of leave requests, the number of restart requests,
    // and whether the runtime is quitting afterwards.
    int leaves;
    int restarts;
    bool quits;
};

// Adds the parameter to the hub fixture, so the test body runs once for each OkCase with a hub and
// popups of its own.
class ErrorOkActionTest : public ConnectionManagerTest,
                          public ::testing::WithParamInterface<OkCase> {};

TEST_P(ErrorOkActionTest, TheOkOfAShownErrorActsOnItsCode) {
    int leaves = 0;
    int restarts = 0;
    auto leave = ConnectionManager::OnLeaveBattleRoomRequested().Subscribe([&] { ++leaves; });
    auto restart = ConnectionManager::OnGameRestartRequested().Subscribe([&] { ++restarts; });
    ConnectionManager::AddError(GetParam().code);
    // Just over the one-second wait, so the single error has become a popup.
    runtime.RunFor(1.1);
    auto* popups = GameUI::PopupManager::Instance();
    ASSERT_EQ(popups->Popups().size(), 1u);
    auto* popup = dynamic_cast<GameUI::GameErrorPopup*>(popups->Popups()[0]);
    ASSERT_NE(popup, nullptr);
    // Showing the error must not act by itself; the requests belong to the button.
    EXPECT_EQ(leaves + restarts, 0);
    popup->OnOkBtnClicked();
    EXPECT_EQ(leaves, GetParam().leaves);
    EXPECT_EQ(restarts, GetParam().restarts);
    EXPECT_EQ(runtime.quitting(), GetParam().quits);
    // OK closes the popup whatever the code, also for codes with no further action.
    EXPECT_TRUE(popups->Popups().empty());
}

// Four groups: codes that leave the battle room, GM_AUTH, which restarts the game, GM_MULTIJOIN,
// which quits, and codes whose popup merely closes.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorOkActionTest,
    ::testing::Values(
        OkCase{Code::SERVER_DISCONNECTED, 1, 0, false}, OkCase{Code::ROOM_IS_FULL, 1, 0, false},
        OkCase{Code::SERVER_PLAYER_KICKED, 1, 0, false},
        OkCase{Code::YOUR_LEVEL_IS_TOO_LOW_FOR_GM, 1, 0, false},
        OkCase{Code::YOUR_LEVEL_IS_TOO_HIGH, 1, 0, false},
        OkCase{Code::SERVER_SERVERLOGIC_ERROR, 1, 0, false},
        OkCase{Code::GM_QueueNoConnectionToGL, 1, 0, false},
        OkCase{Code::GM_InitNoConnectionToGL, 1, 0, false},
        OkCase{Code::GM_OperationDoesNotPair, 1, 0, false}, OkCase{Code::GM_AUTH, 0, 1, false},
        OkCase{Code::GM_MULTIJOIN, 0, 0, true}, OkCase{Code::GM_DATAREAD, 0, 0, false},
        OkCase{Code::GM_SAVE, 0, 0, false}, OkCase{Code::SERVERS_IS_DOWN, 0, 0, false},
        OkCase{Code::YOUR_LEVEL_IS_NOT_ENOUGH, 0, 0, false},
        OkCase{Code::NO_NETWORK_CONNECTION, 0, 0, false}, OkCase{Code::MISSING_MONEY, 0, 0, false}),
    [](const auto& info) {
        // Names each test by its code's term. GoogleTest demands unique names made of letters,
        // digits and underscores, so two codes sharing a term could not both be listed.
        return std::string(*ErrorInfoHelper::GetLocalizationTerm(info.param.code));
    });

// [SECTION] The battle ping

TEST_F(ConnectionManagerTest, TheBattlePingIsHalfTheBattleListenersReturnTrip) {
    // Host and listener share this in-memory network and the runtime's manual clock, so the round
    // trip is measured in game time and needs no real sockets.
    auto net = std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    engine::realtime::HostListener admitAll;
    engine::realtime::Host host(admitAll, net, {.clock = &clock});
    ASSERT_TRUE(host.Listen("battle.local:5056"));
    Torva::Network::Netlink::Listener listener(
        engine::realtime::TransportKind::Udp,
        engine::realtime::PeerSettings{.clock = &clock, .transport = net});
    Register(Slot::BattleServerConnectionController, "Battle");
    RecordingClient* battle = Recorded(Slot::BattleServerConnectionController);
    ASSERT_NE(battle, nullptr);
    // The hub asks the client in the battle slot for its listener, so this is how the measured
    // connection reaches the ping.
    battle->listener = &listener;

    std::vector<int32_t> pings;
    runtime.Step();
    EXPECT_TRUE(pings.empty());  // nobody listens: nothing raised
    auto sub = ConnectionManager::OnBattlePing().Subscribe([&](int32_t p) { pings.push_back(p); });
    ASSERT_TRUE(listener.Connect("battle.local:5056", "ZarvoApplication"));
    // Each round moves the clock by 40 ms, lets the listener send, the host answer and the
    // listener take the answer in. The limit of ten rounds turns a connection that never comes up
    // into a failure instead of an endless loop.
    for (int i = 0; i < 10 && !listener.IsConnected(); ++i) {
        clock.Advance(0.04);
        listener.Service();
        host.Service();
        listener.Service();
    }
    ASSERT_TRUE(listener.IsConnected());
    // With a round trip of 0 the halved value would be 0 too, and the check below would prove
    // little.
    ASSERT_GT(listener.Peer->RoundTripTime(), 0);
    // Drops anything raised so far, so exactly one ping from the next frame is expected.
    pings.clear();
    runtime.Step();
    // Integer division: a round trip of 41 would be published as 20.
    EXPECT_EQ(pings, std::vector<int32_t>{listener.Peer->RoundTripTime() / 2});
}

}  // namespace
