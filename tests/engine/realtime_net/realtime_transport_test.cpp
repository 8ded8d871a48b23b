// Peers and hosts of the realtime layer over real sockets: UDP (QUIC) and TCP
// (TLS), IPv4 and IPv6 loopback, with the status codes a peer reports.
#include "engine/realtime_net/realtime_transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/realtime/host.h"
#include "engine/realtime/peer.h"
#include "engine/transport/address.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/link_fixture.h"
#include "tests/support/lossy_relay.h"
#include "tests/support/realtime_listeners.h"

namespace {

using namespace engine::realtime;
using engine::transport::RealtimeTransport;
using engine::transport::RealtimeTransportSettings;
using test::realtime::RecordingHostListener;
using test::realtime::RecordingPeerListener;
using S = StatusCode;
using namespace std::chrono_literals;

// One transport kind on one loopback address; name becomes the end of the test's name.
struct NetCase {
    TransportKind kind;
    const char* host;
    const char* name;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const NetCase& c, std::ostream* os) {
    *os << c.name;
}

// The client half expects the pinned identity while the server half presents TestIdentity. Pinning
// any other identity therefore gives a client that must reject this host.
RealtimeTransportSettings SettingsFor(const engine::transport::ServerIdentity& pinned) {
    RealtimeTransportSettings settings;
    settings.client = test::ClientSettingsFor(pinned);
    settings.server = test::ServerSettingsFor(test::TestIdentity());
    return settings;
}

// Runs one host and one peer on a single transport of the parameter's kind. The order of the
// members matters: the transport is built before the host and peer that take it, and each listener
// is declared before its user, so it is destroyed after it.
class RealtimeOverNetworkTest : public ::testing::TestWithParam<NetCase> {
protected:
    void SetUp() override {
        // The skip returns before anything listens, and GoogleTest then leaves out the test body.
        if (test::Ipv6LoopbackMissingFor(GetParam().host))
            GTEST_SKIP() << "no IPv6 loopback on this machine";
        listener.peer = &peer;
        std::string error;
        // Port 0 lets the system choose a free port, so tests running side by side don't collide.
        ASSERT_TRUE(host.Listen(engine::transport::HostPort{GetParam().host, 0}.ToString(), &error))
            << error;
    }

    // Gives the port that was really bound. The endpoint is dereferenced unchecked, so call this
    // while the host is listening.
    std::string Address() const { return host.LocalEndpoint()->ToString(); }

    // The flag is up only during Service, which lets the listener count callbacks that arrive at
    // any other time.
    void ServicePeer() {
        listener.inService = true;
        peer.Service();
        listener.inService = false;
    }

    // Services peer and host until `done` or the limit (real time: real sockets).
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            ServicePeer();
            // Cleared when another thread services the host, so that the two don't both drive it.
            if (serviceHost)
                host.Service();
            if (done())
                return true;
            std::this_thread::yield();
        }
        return done();
    }

    bool ConnectPeer(std::optional<Value> data = std::nullopt) {
        if (!peer.Connect(Address(), "TestApplication", std::move(data)))
            return false;
        // Waits for the attempt to end either way, so a refused connection returns false at once
        // and doesn't run out the limit.
        return Pump([&] { return peer.State() != PeerState::Connecting; }) &&
               peer.State() == PeerState::Connected;
    }

    bool Ended() { return peer.State() == PeerState::Disconnected; }

    test::FreshEngine fresh;
    std::shared_ptr<RealtimeTransport> transport =
        std::make_shared<RealtimeTransport>(GetParam().kind, SettingsFor(test::TestIdentity()));
    RecordingHostListener hostListener;
    Host host{hostListener, transport};
    RecordingPeerListener listener;
    Peer peer{listener, GetParam().kind,
              PeerSettings{.transport = transport, .debugOut = DebugLevel::All}};
    bool serviceHost = true;
};

TEST_P(RealtimeOverNetworkTest, ConnectsExchangesOperationsAndEventsAndDisconnects) {
    // Runs inside host.Service() and answers each operation with one response and two events: code
    // 99 unreliable, code 100 reliable. Later counts of responses and events rest on this.
    hostListener.onOperation = [&](PeerId id, const OperationRequest& request) {
        OperationResponse answer{request.code, 0, "ok", Table{{uint8_t{1}, std::string("back")}}};
        host.SendOperationResponse(id, answer);
        host.SendEvent(id, EventData{99, Table{{uint8_t{2}, int16_t{-5}}}}, /*reliable=*/false);
        host.SendEvent(id, EventData{100, Table{{uint8_t{3}, true}}}, /*reliable=*/true);
    };
    Table data{{uint8_t{241}, int32_t{4711}}, {uint8_t{240}, std::string("session")}};
    ASSERT_TRUE(ConnectPeer(data));
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect}));
    ASSERT_EQ(hostListener.requests.size(), 1u);
    EXPECT_EQ(hostListener.requests[0].appId, "TestApplication");
    ASSERT_TRUE(hostListener.requests[0].connectData);
    // The connect data has to arrive with its types and entry order intact, as both count in the
    // comparison.
    EXPECT_EQ(*hostListener.requests[0].connectData, Value(data));
    EXPECT_EQ(peer.ServerAddress(), Address());
    EXPECT_EQ(peer.UsedTransport(), GetParam().kind);

    ASSERT_TRUE(peer.SendOperation(7, Table{{uint8_t{1}, std::string("hi")}}, true));
    ASSERT_TRUE(
        Pump([&] { return listener.responses.size() == 1 && listener.events.size() == 2; }));
    EXPECT_EQ(listener.responses[0].code, 7);
    EXPECT_EQ(listener.responses[0].debugMessage, "ok");
    EXPECT_EQ(listener.responses[0].parameters.Get<std::string>(uint8_t{1}), "back");
    ASSERT_EQ(hostListener.operations.size(), 1u);
    EXPECT_EQ(hostListener.operations[0].delivery, Delivery::Reliable);
    // The unreliable event may overtake the reliable one; both arrive on loopback.
    int moves = 0;
    // Counts by code because the order is open. With two events in hand, a count of 1 shows that
    // the unreliable one arrived once.
    for (const EventData& e : listener.events)
        moves += e.code == 99;
    EXPECT_EQ(moves, 1);

    // An unreliable operation travels as a datagram over UDP; TCP has only
    // reliable delivery.
    ASSERT_TRUE(peer.SendOperation(8, Table{}, false));
    ASSERT_TRUE(Pump([&] { return hostListener.operations.size() == 2; }));
    EXPECT_EQ(hostListener.operations[1].delivery,
              GetParam().kind == TransportKind::Udp ? Delivery::Unreliable : Delivery::Reliable);
    // The host records the operation before its answer has travelled back, so the response needs a
    // wait of its own.
    ASSERT_TRUE(Pump([&] { return listener.responses.size() == 2; }));
    EXPECT_EQ(listener.callbacksOutsideService, 0);

    peer.Disconnect();
    // Each side learns of the end by itself, so the wait covers both before either record is read.
    ASSERT_TRUE(Pump([&] { return Ended() && !hostListener.ended.empty(); }));
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect, S::Disconnect}));
    EXPECT_EQ(hostListener.ended[0].second, PeerEndCause::Left);

    // The same peer connects again.
    listener.statuses.clear();
    // The recorded statuses were cleared, so the list below shows this second connection alone.
    ASSERT_TRUE(ConnectPeer());
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect}));
}

// The stranger pins a newly generated identity, but the host presents TestIdentity. The peer gives
// up while securing the link, so no connect request ever reaches the host's listener.
TEST_P(RealtimeOverNetworkTest, WrongPinnedKeyIs1022) {
    std::string error;
    auto other = engine::transport::GenerateServerIdentity(&error);
    ASSERT_TRUE(other) << error;
    Peer stranger{listener, GetParam().kind,
                  PeerSettings{.transport = std::make_shared<RealtimeTransport>(
                                   GetParam().kind, SettingsFor(*other))}};
    // The fixture's listener now records for the stranger, so it has to point at that peer.
    listener.peer = &stranger;
    ASSERT_TRUE(stranger.Connect(Address(), "TestApplication"));
    // Pump services the fixture's own peer, which stays idle here, so the stranger is serviced
    // from inside the condition.
    ASSERT_TRUE(Pump([&] {
        stranger.Service();
        return stranger.State() == PeerState::Disconnected;
    }));
    EXPECT_EQ(listener.statuses,
              (std::vector<int32_t>{S::SecurityExceptionOnConnect, S::Disconnect}));
    EXPECT_TRUE(hostListener.requests.empty());
}

TEST_P(RealtimeOverNetworkTest, NobodyListeningIs1023) {
    // Taken before Close, while the host still has an endpoint to report.
    std::string address = Address();
    host.Close();
    ASSERT_TRUE(peer.Connect(address, "TestApplication"));
    ASSERT_TRUE(Pump([&] { return Ended(); }));
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::ExceptionOnConnect, S::Disconnect}));
}

TEST_P(RealtimeOverNetworkTest, ServerReasonsAre1041To1043) {
    const std::pair<DisconnectReason, int32_t> cases[] = {
        {DisconnectReason::ByServer, S::DisconnectByServer},
        {DisconnectReason::ServerUserLimit, S::DisconnectByServerUserLimit},
        {DisconnectReason::ServerLogic, S::DisconnectByServerLogic},
    };
    // The same peer goes through all the reasons, so each round after the first also shows that it
    // can connect again after being dropped.
    for (const auto& [reason, status] : cases) {
        SCOPED_TRACE(status);
        listener.statuses.clear();
        ASSERT_TRUE(ConnectPeer());
        // The newest entry in connected is this round's peer, as every round adds one.
        ASSERT_TRUE(host.DisconnectPeer(hostListener.connected.back(), reason, "go away"));
        ASSERT_TRUE(Pump([&] { return Ended(); }));
        EXPECT_EQ(listener.statuses, (std::vector<int32_t>{S::Connect, status, S::Disconnect}));
        EXPECT_TRUE(listener.DebugContains("go away"));
    }
}

TEST_P(RealtimeOverNetworkTest, RefusedAdmissionReportsTheReason) {
    // The refusal comes instead of a connection, so the statuses below hold no Connect, unlike
    // those of a peer dropped after it was admitted.
    hostListener.admit = [](PeerId, const ConnectRequest&) {
        return Admission::Refuse(DisconnectReason::ServerUserLimit, "full");
    };
    ASSERT_TRUE(peer.Connect(Address(), "TestApplication"));
    ASSERT_TRUE(Pump([&] { return Ended(); }));
    EXPECT_EQ(listener.statuses,
              (std::vector<int32_t>{S::DisconnectByServerUserLimit, S::Disconnect}));
}

// Either watch can see a silent server first: the link's idle time-out or the
// peer's own; both are a time-out to the listener.
TEST_P(RealtimeOverNetworkTest, SilentServerIs1040WhicheverTimeOutComesFirst) {
    // In each case one limit is 400 ms and the other 20 s. The long one lies beyond the 15 s that
    // pump waits, so only the short one can end the connection in time.
    const struct {
        int32_t linkIdleMs;
        int32_t peerTimeoutMs;
    } cases[] = {{400, 20000}, {20000, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkIdleMs);
        auto settings = SettingsFor(test::TestIdentity());
        // Both ends get the same idle limit, because QUIC applies the smaller of the two and a
        // lower one on either side would decide the case.
        settings.client.idleTimeoutMs = c.linkIdleMs;
        settings.server.idleTimeoutMs = c.linkIdleMs;
        auto quiet = std::make_shared<RealtimeTransport>(GetParam().kind, settings);
        RecordingHostListener quietListener;
        Host quietHost{quietListener, quiet};
        ASSERT_TRUE(quietHost.Listen(engine::transport::HostPort{GetParam().host, 0}.ToString()));
        RecordingPeerListener peerListener;
        // With a ping every 100 ms about four fit into a 400 ms limit, so the connection has
        // traffic to stay up on while the host is still serviced.
        Peer quietPeer{
            peerListener, GetParam().kind,
            PeerSettings{
                .transport = quiet, .disconnectTimeoutMs = c.peerTimeoutMs, .pingIntervalMs = 100}};
        ASSERT_TRUE(quietPeer.Connect(quietHost.LocalEndpoint()->ToString(), "TestApplication"));
        bool serving = true;
        auto pump = [&](auto done) {
            auto deadline = std::chrono::steady_clock::now() + 15s;
            while (std::chrono::steady_clock::now() < deadline && !done()) {
                quietPeer.Service();
                if (serving)
                    quietHost.Service();
                std::this_thread::yield();
            }
            return done();
        };
        ASSERT_TRUE(pump([&] { return quietPeer.State() == PeerState::Connected; }));
        // The host stays open and merely stops being serviced, so the peer meets silence and not a
        // close, which would give another status.
        serving = false;
        ASSERT_TRUE(pump([&] { return quietPeer.State() == PeerState::Disconnected; }));
        EXPECT_EQ(peerListener.statuses,
                  (std::vector<int32_t>{S::Connect, S::TimeoutDisconnect, S::Disconnect}));
    }
}

// The local backend runs hosts on a thread of their own.
TEST_P(RealtimeOverNetworkTest, HostOnItsOwnThread) {
    // Runs on the server thread and echoes the parameters, so each response carries back the
    // number its operation was sent with.
    hostListener.onOperation = [&](PeerId id, const OperationRequest& request) {
        host.SendOperationResponse(id, OperationResponse{request.code, 0, {}, request.parameters});
    };
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) {
            host.Service();
            std::this_thread::yield();
        }
    });
    // Has to be set before the first Pump, which would otherwise service the host from this thread
    // too.
    serviceHost = false;
    // Results are kept in bools and asserted after the join. A failed ASSERT returns from the test
    // at once, and destroying a std::thread that is still joinable ends the whole program.
    bool connected = ConnectPeer();
    constexpr int kOperations = 200;
    // Even numbers go out reliably and odd ones unreliably; the order check at the end tells them
    // apart by the same rule.
    for (int i = 0; connected && i < kOperations; ++i)
        EXPECT_TRUE(peer.SendOperation(1, Table{{uint8_t{1}, int32_t{i}}}, i % 2 == 0));
    bool answered = Pump([&] { return listener.responses.size() >= kOperations; });
    // A broadcast from the test's thread while the host thread services it.
    host.Broadcast(EventData{5, {}}, true);
    bool broadcast = Pump([&] { return !listener.events.empty(); });
    // Must come before the join, since the server loop ends only when it sees this.
    stop = true;
    server.join();
    ASSERT_TRUE(connected);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(broadcast);
    // Reliable answers come in order; the unreliable ones may have moved.
    int last = -2;
    for (const OperationResponse& r : listener.responses) {
        int n = r.parameters.Get<int32_t>(uint8_t{1});
        // Odd numbers are passed over, as their order is open. For the even ones last starts at
        // -2, below the first number, 0, and a repeated or late answer fails the check.
        if (n % 2 == 0) {
            EXPECT_GT(n, last);
            last = n;
        }
    }
}

// Runs every test above once for each case. The names carry no dots or colons because GoogleTest
// allows only letters, digits and underscores in them, which rules out using the address.
INSTANTIATE_TEST_SUITE_P(Kinds, RealtimeOverNetworkTest,
                         ::testing::Values(NetCase{TransportKind::Udp, "127.0.0.1", "UdpIpv4"},
                                           NetCase{TransportKind::Udp, "::1", "UdpIpv6"},
                                           NetCase{TransportKind::Tcp, "127.0.0.1", "TcpIpv4"},
                                           NetCase{TransportKind::Tcp, "::1", "TcpIpv6"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under loss on a long round trip the peer reports the network's round trip
// as the transport measures it from its acknowledgements, while a battle
// server keeps sending: not the time sync's answers, which wait for their
// resends and for the messages queued before them.
TEST(RealtimeRoundTripTest, UnderLossThePeerReportsTheNetworksRoundTrip) {
    test::FreshEngine fresh;
    auto transport =
        std::make_shared<RealtimeTransport>(TransportKind::Udp, SettingsFor(test::TestIdentity()));
    RecordingHostListener hostListener;
    Host host{hostListener, transport};
    std::string error;
    ASSERT_TRUE(host.Listen("127.0.0.1:0", &error)) << error;
    // 125 ms each way, a fifth of the packets lost in each direction.
    test::LossyRelay relay(host.LocalEndpoint()->port, {0.20, 125ms, 7});
    RecordingPeerListener listener;
    Peer peer{listener, TransportKind::Udp, PeerSettings{.transport = transport}};
    listener.peer = &peer;
    // Like the fixture's Pump, but it also drives the relay between the two ends. The 1 ms sleep
    // is small beside the 250 ms round trip being measured.
    auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            relay.Pump();
            listener.inService = true;
            peer.Service();
            listener.inService = false;
            host.Service();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    // Connects to the relay's port and not the host's, so that the traffic meets the loss and the
    // delay.
    ASSERT_TRUE(peer.Connect("127.0.0.1:" + std::to_string(relay.port()), "TestApplication"));
    // The limit is generous because packets lost while connecting have to be sent again over the
    // long round trip.
    ASSERT_TRUE(pump([&] { return peer.State() == PeerState::Connected; }, 60s));
    // Stops the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(hostListener.connected.empty());
    // Twenty reliable events a second for fifteen seconds, as a room's moves.
    const PeerId client = hostListener.connected.back();
    const EventData move{99, Table{{1, Value(std::string(300, 'm'))}}};
    auto nextSend = std::chrono::steady_clock::now();
    const auto end = nextSend + 15s;
    pump(
        [&] {
            // Sending sits in the condition because pump calls it on every pass. nextSend moves on
            // from its own last value and not from now, so a late pass is caught up by the next
            // ones and the 15 s hold about 300 events.
            if (std::chrono::steady_clock::now() >= nextSend) {
                host.SendEvent(client, move, true);
                nextSend += 50ms;
            }
            return peer.State() != PeerState::Connected || std::chrono::steady_clock::now() >= end;
        },
        20s);
    // The pump also stops early if the connection ends, and its result is not looked at, so this
    // tells a full run from a lost peer.
    ASSERT_EQ(peer.State(), PeerState::Connected) << "the connection ended under loss";
    // The bounds leave 30 ms below the real delay and 150 ms above it. An answer held up by even
    // one resend would take on the order of a second round trip, about 500 ms, and fall outside.
    EXPECT_GE(peer.RoundTripTime(), 220);
    EXPECT_LE(peer.RoundTripTime(), 400) << "the round trip is 250 ms";
}

}  // namespace
