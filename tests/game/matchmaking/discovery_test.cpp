// Battle-server discovery and its probes against the local backend's battle
// servers and scripted ones: full, silent, normal.

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "game/matchmaking/master_server_monitor.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "tests/game/matchmaking/discovery_fixture.h"

namespace {

using engine::realtime::Table;
using State = BattleServersManager::State;
using PingState = BattleServerInfoListener::BattlePingState;

class BattleDiscoveryTest : public test::DiscoveryTest {
protected:
    // Matches on the IPv4 host and UDP port joined as "host:port", the form the address helpers
    // use. Gives null when no probe matches. The pointer is borrowed from the manager's probe
    // list, so fetch it again after another query.
    const BattleServerInfoListener* ProbeOf(const std::string& address) {
        for (const auto& p : Manager()->Probes())
            if (p->ServerConfig()->HostV4() + ":" + std::to_string(p->ServerConfig()->UdpPort) ==
                address)
                return p.get();
        return nullptr;
    }
};

TEST_F(BattleDiscoveryTest, WithoutTheMasterEveryBackendServerIsProbedAndItsRoomsListed) {
    ASSERT_TRUE(ConnectHub());
    // The owner stays in the room for the whole test, which gives server 1 one player and one room
    // to report.
    RoomOwner(31, 1, "Red Fox Den", 2, 8);
    ASSERT_EQ(BackendServers().size(), 3u);
    EXPECT_EQ(QueryOnce(), std::optional<bool>(true));
    EXPECT_EQ(Manager()->GetState(), State::Ready);
    ASSERT_EQ(Manager()->Probes().size(), 3u);
    for (const auto& p : Manager()->Probes()) {
        EXPECT_TRUE(p->IsRefreshed()) << p->ToString();
        EXPECT_TRUE(p->IsActive()) << p->ToString();
        EXPECT_EQ(p->State(), PingState::Ready);
    }
    // The owner is the one player on server 1: the probe does not count itself.
    EXPECT_EQ(ProbeOf(BattleAddress(1))->ServerInfo().CapacityMin, 1);
    // Nobody but the probe visits server 0, so a probe that counted itself would show 1 here.
    EXPECT_EQ(ProbeOf(BattleAddress(0))->ServerInfo().CapacityMin, 0);
    const auto rooms = RoomListManager::Instance()->Rooms();
    // Counted over all servers, so a room listed twice, or under a second server, would fail the
    // final check.
    size_t listed = 0;
    for (const auto& [server, list] : rooms)
        for (const auto& r : list) {
            ++listed;
            EXPECT_EQ(r->Name(), "Red Fox Den");
            // Compared by value, not by pointer: the room must name the same server, not hold the
            // same object.
            EXPECT_EQ(*r->Server, *ProbeOf(BattleAddress(1))->ServerConfig());
            EXPECT_EQ(r->UserOnline, 1);
        }
    EXPECT_EQ(listed, 1u);
    EXPECT_NE(Manager()->GetBestServer(), nullptr);
}

TEST_F(BattleDiscoveryTest, WithTheMasterItsLoadFiguresComeFirstThenEveryServerIsProbed) {
    // The controller is installed and the master switched on before Restart, so that the
    // connections made anew include the master's. The query waits until that session counts as
    // connected.
    MasterServerNetworkController::Install();
    Configuration::SetEnableMasterRL(true);
    local.Api().State().SetPlayerName(kUser, "Local");
    ConnectionManager::Instance()->Restart();
    ASSERT_TRUE(Run([] { return MasterServerNetworkController::IsSessionConnected(); }));
    std::set<State> seen;
    std::optional<bool> result;
    auto sub = Manager()->OnRefreshServers.Subscribe([&](bool ok) { result = ok; });
    Manager()->QueryBattleServers(false);
    ASSERT_TRUE(Run([&] {
        // Sampled every frame, because the master stage is over by the time the result arrives and
        // a single look at the end would miss it.
        seen.insert(Manager()->GetState());
        return result.has_value();
    }));
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_TRUE(seen.count(State::RefreshWithMasterSystem));
    // The reserve stage is what follows when the master's list fails to come in time, so its
    // absence shows that the list itself started the probes.
    EXPECT_FALSE(seen.count(State::RefreshWithReserveSystem));
    for (const auto& p : Manager()->Probes())
        EXPECT_TRUE(p->IsActive()) << p->ToString();
    // The list request stopped listening once the list came.
    EXPECT_FALSE(MasterServerMonitor::Instance()->OnServerList);
}

TEST_F(BattleDiscoveryTest, WithoutAMasterListInThreeSecondsTheProbesStartByThemselves) {
    // A master that lets the player in and never sends its battle list.
    test::ScriptedBattle master;  // answers the lobby join like any server
    // This host is local to the test and Run doesn't know it, so each wait below has to service
    // it, or the master would fall silent altogether.
    engine::realtime::Host masterHost{master, server.network};
    master.host = &masterHost;
    ASSERT_TRUE(masterHost.Listen("10.7.7.9:5055"));
    using Torva::Network::Config::ServerConfigManager;
    using Torva::Network::Config::ServerConf::ServerNetworkType;
    // Update is given the complete list, so the game-logic and battle entries are copied over and
    // only the master entry is new.
    std::vector<GameLogic::JSON::JSON_SrvItem> items;
    for (ServerNetworkType type : {ServerNetworkType::GameLogic, ServerNetworkType::Battle})
        for (const auto& s : *ServerConfigManager::Instance()->GetServers(type))
            items.push_back(
                {s->ID, static_cast<int32_t>(type), s->HostV4(), "", s->TcpPort, s->UdpPort});
    items.push_back(
        {1, static_cast<int32_t>(ServerNetworkType::Master), "10.7.7.9", "", 5055, 5055});
    ServerConfigManager::Instance()->Update(items, WebUrls::CurrentRegion());
    MasterServerNetworkController::Install();
    Configuration::SetEnableMasterRL(true);
    ConnectionManager::Instance()->Restart();
    // Two waits are needed: first for the bare link, then for the session, which counts as
    // connected only after the friend list sent in between.
    auto* session = MasterServerNetworkController::Instance();
    ASSERT_TRUE(Run([&] {
        masterHost.Service();
        return session->Listener()->IsConnected();
    }));
    // The friend list makes the session count as connected.
    for (auto peer : masterHost.ConnectedPeers())
        masterHost.SendEvent(peer, {224, Table{{uint8_t{213}, Table{}}}}, true);
    ASSERT_TRUE(Run([&] {
        masterHost.Service();
        return MasterServerNetworkController::IsSessionConnected();
    }));

    std::optional<bool> result;
    auto sub = Manager()->OnRefreshServers.Subscribe([&](bool ok) { result = ok; });
    // Taken before the query starts, so the measured time can't come out shorter than the
    // manager's own wait.
    const double start = engine::Time::time();
    Manager()->QueryBattleServers(false);
    // Stops at the first state after Querying. That it is the reserve stage, and no earlier than
    // the time-out, shows that the timer moved it on.
    ASSERT_TRUE(Run([&] {
        masterHost.Service();
        return Manager()->GetState() != State::Querying;
    }));
    EXPECT_EQ(Manager()->GetState(), State::RefreshWithReserveSystem);
    EXPECT_GE(engine::Time::time() - start, BattleServersManager::REFRESH_SERVER_TIMEOUT_SEC);
    ASSERT_TRUE(Run([&] {
        masterHost.Service();
        return result.has_value();
    }));
    EXPECT_EQ(result, std::optional<bool>(true));
}

// The silent server's probe gives up after 5 s of unscaled time, however
// fast or slow game time runs.
TEST_F(BattleDiscoveryTest, ASilentServerTimesOutAfterFiveUnscaledSecondsAtEveryTimeScale) {
    ASSERT_TRUE(ConnectHub());
    // A timer on game time would fail at both ends: five game seconds last 20 unscaled seconds at
    // scale 0.25 and only 1.25 at scale 4, while the checks allow 5 to 5.5.
    for (float scale : {0.25f, 1.0f, 4.0f}) {
        SCOPED_TRACE(scale);
        SetBattleServers({"10.7.7.2:5056"});
        engine::Time::SetTimeScale(scale);
        // The probe is made directly and not by the manager, so the test has to call Update each
        // frame; its time-out is noticed there.
        BattleServerInfoListener probe(BackendServers().front(),
                                       engine::realtime::TransportKind::Udp);
        std::optional<int16_t> error;
        const double start = engine::Time::unscaledTime();
        ASSERT_TRUE(probe.Start(
            false, [](BattleServerInfoListener&) {},
            [&](int16_t code, BattleServerInfoListener&) { error = code; }));
        ASSERT_TRUE(Run([&] {
            probe.Update();
            return error.has_value();
        }));
        const double waited = engine::Time::unscaledTime() - start;
        EXPECT_EQ(*error, 104);
        EXPECT_GE(waited, BattleServerInfoListener::WAIT_FOR_CONNECTION_SEC);
        EXPECT_LT(waited, BattleServerInfoListener::WAIT_FOR_CONNECTION_SEC + 0.5);
        // Refreshed means that the probe has come to an end, with whatever outcome; active means
        // that the server can be used. A time-out gives the first without the second.
        EXPECT_TRUE(probe.IsRefreshed());
        EXPECT_FALSE(probe.IsActive());
        EXPECT_EQ(probe.State(), PingState::Disconected);
    }
    // The time scale is global, so it is set back for the tests that follow.
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(BattleDiscoveryTest, FullSilentAndNormalServersLeaveOnlyTheNormalOneUsable) {
    ASSERT_TRUE(ConnectHub());
    // Filled in before the query, because the scripted server sends its room list along with the
    // answer to the lobby join.
    normal.rooms.Set("Blue Eagle Canyon",
                     engine::realtime::StringArray{"Harbour", "0", "99", "2", "5", "30", "3", "8",
                                                   "False", "False"});
    // The first server reports 9 actors for 8 seats; less the probe that is 8 of 8, so it is full.
    // The second never answers. The third reports only the probe itself against 100 seats, so it
    // is the one left usable, and one usable server is enough for the query to succeed.
    SetBattleServers({"10.7.7.1:5056", "10.7.7.2:5056", "10.7.7.3:5056"});
    EXPECT_EQ(QueryOnce(), std::optional<bool>(true));
    // The pass waits for the silent server's time-out.
    const auto* fullProbe = ProbeOf("10.7.7.1:5056");
    const auto* silentProbe = ProbeOf("10.7.7.2:5056");
    const auto* normalProbe = ProbeOf("10.7.7.3:5056");
    ASSERT_TRUE(fullProbe && silentProbe && normalProbe);
    EXPECT_TRUE(fullProbe->IsRefreshed());
    EXPECT_FALSE(fullProbe->IsActive()) << "eight of eight seats";
    EXPECT_TRUE(silentProbe->IsRefreshed());
    EXPECT_FALSE(silentProbe->IsActive());
    EXPECT_TRUE(normalProbe->IsActive());
    EXPECT_EQ(Manager()->GetBestServer(), normalProbe->ServerConfig());
    EXPECT_EQ(Manager()->GetServer("10.7.7.3:5056"), normalProbe->ServerConfig());
    // The server is known and was probed, yet the lookup by address gives null, so callers must
    // expect null for a listed server too.
    EXPECT_EQ(Manager()->GetServer("10.7.7.1:5056"), nullptr) << "not usable";
    const auto avail = RoomListManager::Instance()->GetAvailRooms(MapMode::MODE::NONE, "Default");
    ASSERT_EQ(avail.size(), 1u);
    ASSERT_EQ(avail.front().second.size(), 1u);
    EXPECT_EQ(avail.front().second.front()->Name(), "Blue Eagle Canyon");
}

TEST_F(BattleDiscoveryTest, ThreeFailedPassesQueueTheErrorAndTheNextQueryIsTakenAgain) {
    ASSERT_TRUE(ConnectHub());
    // With the full server alone, no pass can find a usable one, and the manager repeats the pass
    // by itself until three have failed.
    SetBattleServers({"10.7.7.1:5056"});
    std::vector<bool> results;
    auto sub = Manager()->OnRefreshServers.Subscribe([&](bool ok) { results.push_back(ok); });
    Manager()->QueryBattleServers(false);
    // Waits for the idle state and not for a result, since a result is raised after each pass and
    // the first would end the wait too early.
    ASSERT_TRUE(Run([&] { return Manager()->GetState() == State::None; }));
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    // One lobby join per pass: a retry probes the server again instead of reusing the earlier
    // answer.
    EXPECT_EQ(full.lobbyJoins, 3);
    // Frames have run since the failure, so the error may still be queued or already be on screen;
    // either will do.
    EXPECT_TRUE(Queued(ErrorInfo::CODE::SERVER_CONNECTION_ERROR) || !ShownErrors().empty());
    // Idle again: a new query runs instead of being refused.
    Manager()->QueryBattleServers(false);
    EXPECT_NE(Manager()->GetState(), State::None);
    EXPECT_FALSE(log.Contains("Querying is active"));
}

TEST_F(BattleDiscoveryTest, AQueryOverNoServersEndsAtOnceAsAFailure) {
    ASSERT_TRUE(ConnectHub());
    SetBattleServers({});
    std::vector<bool> results;
    auto sub = Manager()->OnRefreshServers.Subscribe([&](bool ok) { results.push_back(ok); });
    // No frames are run after this call: with nothing to wait for, all three passes fail inside
    // it. A subscriber must therefore be in place before the query, or it hears nothing.
    Manager()->QueryBattleServers(false);
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Manager()->GetState(), State::None);
}

TEST_F(BattleDiscoveryTest, AQueryWhileOneRunsIsRefusedAndTheSubscriberHearsTheRunningPass) {
    ASSERT_TRUE(ConnectHub());
    std::vector<bool> results;
    auto sub = Manager()->OnRefreshServers.Subscribe([&](bool ok) { results.push_back(ok); });
    Manager()->QueryBattleServers(false);
    // Asks for an infinite query on purpose. The refusal must not touch the running one, so
    // IsInfiniteUpdate is still false at the end.
    Manager()->QueryBattleServers(true);
    EXPECT_TRUE(log.Contains("Querying is active"));
    ASSERT_TRUE(Run([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(Manager()->IsInfiniteUpdate());
}

TEST_F(BattleDiscoveryTest, BestServerSkipsPingsAtTheLimitAndTakesTheEarlierOfATie) {
    ASSERT_TRUE(ConnectHub());
    // A query comes first so that the three servers are probed and usable; after that only their
    // pings decide.
    ASSERT_EQ(QueryOnce(), std::optional<bool>(true));
    const auto servers = BackendServers();
    ASSERT_EQ(servers.size(), 3u);
    struct Case {
        std::array<int32_t, 3> pings;
        int32_t maxPing;
        int expected;  // index, -1 for none
    };
    // The limit itself is already too high. With pings 100, 100, 50 and limit 60 only the third
    // qualifies; 80, 80, 90 is a tie that the first wins; 1000 three times at limit 1000 gives
    // none, while 999 in the first place is just low enough.
    const Case cases[] = {
        {{300, 100, 200}, 1000, 1},     {{100, 100, 50}, 60, 2},      {{80, 80, 90}, 1000, 0},
        {{1000, 1000, 1000}, 1000, -1}, {{999, 1000, 1200}, 1000, 0},
    };
    for (const Case& c : cases) {
        // The pings are written into the server objects that the manager itself chooses from, so
        // no new query is needed between cases.
        for (size_t i = 0; i < 3; ++i)
            servers[i]->AdditionalInfo().NetlinkPing = c.pings[i];
        const auto best = Manager()->GetBestServer(c.maxPing);
        if (c.expected < 0)
            EXPECT_EQ(best, nullptr);
        else
            EXPECT_EQ(best, servers[c.expected]) << c.pings[0] << "," << c.pings[1];
    }
    // All at or above the limit: the lowest of all.
    for (size_t i = 0; i < 3; ++i)
        servers[i]->AdditionalInfo().NetlinkPing = 1500 - static_cast<int32_t>(i);
    // Called without an argument, the choice falls back to the lowest ping instead of giving null
    // as it did with an explicit limit. The pings are 1500, 1499 and 1498, all over 1000, so the
    // last server wins.
    Configuration::SetGAME_SRV_MAX_PING(1000);
    EXPECT_EQ(Manager()->GetBestServer(), servers[2]);
}

TEST_F(BattleDiscoveryTest, AMasterStateWithoutKey198LeavesMemoryAndCpuAtZero) {
    SetBattleServers({"10.7.7.3:5056"});
    // The probe is never started: the figures are handed to it directly, so no connection is
    // needed.
    BattleServerInfoListener probe(BackendServers().front(), engine::realtime::TransportKind::Udp);
    const Table figures{{uint8_t{214}, int32_t{5}},
                        {uint8_t{199}, int16_t{7}},
                        {uint8_t{202}, int16_t{40}},
                        {uint8_t{200}, int16_t{300}},
                        {uint8_t{201}, uint8_t{50}}};
    probe.ProcessServerStateFromMaster(figures);
    EXPECT_EQ(probe.ServerInfo().CapacityMin, 5);
    EXPECT_EQ(probe.ServerInfo().Lag, 7);
    EXPECT_EQ(probe.ServerInfo().AveragePing, 40);
    EXPECT_EQ(probe.ServerInfo().Memory, 0);
    EXPECT_EQ(probe.ServerInfo().CPU, 0);
    // The same figures with only key 198 added. The values under 200 and 201, which were ignored
    // before, now come through as 300 and 50.
    Table withCount = figures;
    withCount.Set(uint8_t{198}, int16_t{1});
    probe.ProcessServerStateFromMaster(withCount);
    EXPECT_EQ(probe.ServerInfo().Memory, 300);
    EXPECT_EQ(probe.ServerInfo().CPU, 50);
    // Without the players figure nothing changes.
    probe.ProcessServerStateFromMaster(Table{{uint8_t{199}, int16_t{9}}});
    // The last table has no key 214, so its 9 is dropped and the 7 from the earlier tables stays.
    EXPECT_EQ(probe.ServerInfo().Lag, 7);
}

TEST_F(BattleDiscoveryTest, AnActorCountWithoutItsTableIsError83AndAnEndedLinkIsReportedOnce) {
    ASSERT_TRUE(ConnectHub());
    SetBattleServers({"10.7.7.3:5056"});
    BattleServerInfoListener probe(BackendServers().front(), engine::realtime::TransportKind::Udp);
    std::vector<int16_t> errors;
    ASSERT_TRUE(probe.Start(
        true, [](BattleServerInfoListener&) {},
        [&](int16_t code, BattleServerInfoListener&) { errors.push_back(code); }));
    // Waits until the lobby is joined and the rooms have come, so that the errors collected later
    // stem from what the test sends and not from connecting.
    ASSERT_TRUE(Run([&] {
        probe.Update();
        return normal.lobbyJoins > 0 && probe.Rooms().has_value();
    }));
    // An answer without its table.
    for (auto peer : normalHost.ConnectedPeers())
        normalHost.SendEvent(peer, {83, Table{}}, true);
    ASSERT_TRUE(Run([&] {
        probe.Update();
        return !errors.empty();
    }));
    EXPECT_EQ(errors, std::vector<int16_t>{83});
    // The server ends the link: its cause and the disconnect are one report.
    errors.clear();
    for (auto peer : normalHost.ConnectedPeers())
        normalHost.DisconnectPeer(peer, engine::realtime::DisconnectReason::ServerLogic);
    ASSERT_TRUE(Run([&] {
        probe.Update();
        // The qualified call asks for the link's own state, since the probe's State returns its
        // ping state instead. Waiting for the full disconnect, not for the first error, gives a
        // second report the time to show up.
        return probe.Listener::State() == engine::realtime::PeerState::Disconnected;
    }));
    EXPECT_EQ(errors, std::vector<int16_t>{104});
}

// Uses the fixture's other constructor, which runs the backend on real sockets instead of the
// loopback network.
class RealSocketDiscoveryTest : public test::DiscoveryTest {
protected:
    RealSocketDiscoveryTest() : DiscoveryTest(RealSocketsTag{}) {}
};

TEST_F(RealSocketDiscoveryTest, ProbesOverLoopbackQuicReportTheirConnectionsRoundTrip) {
    ASSERT_TRUE(ConnectHub());
    // The second argument makes game time follow the wall clock, because real sockets take real
    // time however fast frames are stepped.
    ASSERT_EQ(QueryOnce(false, true), std::optional<bool>(true));
    ASSERT_FALSE(Manager()->Probes().empty());
    for (const auto& p : Manager()->Probes()) {
        EXPECT_TRUE(p->IsActive()) << p->ToString();
        // Checks the transport in use, so a probe that got through by another one would not pass.
        EXPECT_EQ(p->Peer->UsedTransport(), engine::realtime::TransportKind::Udp);
        EXPECT_EQ(p->ServerInfo().NetlinkPing, p->Ping()) << "the probe connection's own";
    }
}

TEST_F(BattleDiscoveryTest, TheProbePingIsTheRoundTripOfItsConnection) {
    ASSERT_TRUE(ConnectHub());
    engine::realtime::LoopbackFaults slow;
    // The delay applies to each direction, so a round trip takes at least 40 + 40 = 80 ms. It is
    // set after the hub has connected, which leaves the sign-in at full speed.
    slow.reliableDelayMs = 40;
    server.network->SetFaults(slow);
    // Run in real time, since the delay is counted in real milliseconds and quickly stepped frames
    // would not match it.
    ASSERT_EQ(QueryOnce(false, true), std::optional<bool>(true));
    for (const auto& p : Manager()->Probes()) {
        EXPECT_GE(p->ServerInfo().NetlinkPing, 80) << p->ToString();
        EXPECT_LT(p->ServerInfo().NetlinkPing, 1000) << p->ToString();
    }
}

}  // namespace
