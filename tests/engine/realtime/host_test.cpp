#include "engine/realtime/host.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/realtime/codec.h"
#include "tests/engine/realtime/realtime_fixture.h"

namespace engine::realtime::testing {
namespace {

using S = StatusCode;

TEST_F(RealtimeTest, AHostAtItsPeerLimitRefusesWith1042) {
    RecordingHostListener limitedListener;
    Host limited(limitedListener, net, HostSettings{.clock = &clock, .maxPeers = 1});
    ASSERT_TRUE(limited.Listen("limited:1"));
    RecordingPeerListener firstListener, secondListener;
    Peer first(firstListener, TransportKind::Udp, PeerSettings{.clock = &clock, .transport = net});
    Peer second(secondListener, TransportKind::Udp,
                PeerSettings{.clock = &clock, .transport = net});
    ASSERT_TRUE(first.Connect("limited:1", "App"));
    ASSERT_TRUE(second.Connect("limited:1", "App"));
    for (int i = 0; i < 10; ++i) {
        clock.Advance(0.01);
        first.Service();
        second.Service();
        limited.Service();
    }
    EXPECT_EQ(firstListener.statuses, (std::vector<int32_t>{S::Connect}));
    EXPECT_EQ(secondListener.statuses,
              (std::vector<int32_t>{S::DisconnectByServerUserLimit, S::Disconnect}));
    EXPECT_EQ(limited.PeerCount(), 1u);
}

TEST_F(RealtimeTest, AdmissionCanBeDecidedLater) {
    std::vector<PeerId> waiting;
    hostListener.admit = [&](PeerId id, const ConnectRequest&) {
        waiting.push_back(id);
        return Admission::Defer();
    };
    ASSERT_TRUE(peer.Connect(kAddress, "App"));
    StepFor(500);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(peer.State(), PeerState::Connecting);
    EXPECT_FALSE(host.SendEvent(waiting[0], {1, {}}, true));  // not admitted yet
    ASSERT_TRUE(host.AcceptPeer(waiting[0]));
    EXPECT_FALSE(host.AcceptPeer(waiting[0]));
    StepFor(50);
    EXPECT_EQ(peer.State(), PeerState::Connected);
    EXPECT_EQ(hostListener.connected, waiting);

    peer.Disconnect();
    StepFor(50);
    ASSERT_TRUE(peer.Connect(kAddress, "App"));
    StepFor(50);
    ASSERT_EQ(waiting.size(), 2u);
    ASSERT_TRUE(host.RefusePeer(waiting[1], DisconnectReason::ByServer, "maintenance"));
    StepFor(50);
    EXPECT_EQ(listener.statuses.back(), S::Disconnect);
    EXPECT_EQ(listener.statuses[listener.statuses.size() - 2], S::DisconnectByServer);
    EXPECT_TRUE(listener.DebugContains("maintenance"));
}

TEST_F(RealtimeTest, EventsGoToOnePeerOrMany) {
    RecordingPeerListener otherListener;
    Peer other(otherListener, TransportKind::Udp, PeerSettings{.clock = &clock, .transport = net});
    ConnectPeer();
    ASSERT_TRUE(other.Connect(kAddress, "App"));
    for (int i = 0; i < 5; ++i) {
        other.Service();
        host.Service();
    }
    ASSERT_EQ(host.ConnectedPeers().size(), 2u);
    PeerId ids[] = {hostListener.connected[0], hostListener.connected[1], 999};
    EXPECT_EQ(host.SendEvent(ids, {1, {{uint8_t{1}, "both"}}}, true), 2u);
    EXPECT_TRUE(host.SendEvent(ids[1], {2, {}}, false));
    EXPECT_EQ(host.Broadcast({3, {}}, true), 2u);
    Step();
    other.Service();
    std::vector<int> mine, theirs;
    for (const auto& e : listener.events)
        mine.push_back(e.code);
    for (const auto& e : otherListener.events)
        theirs.push_back(e.code);
    EXPECT_EQ(mine, (std::vector<int>{1, 3}));
    EXPECT_EQ(theirs, (std::vector<int>{1, 2, 3}));
}

// A client that speaks raw bytes, to send what a Peer never would.
class RawClient {
public:
    RawClient(LoopbackNetwork& net, const char* address) {
        std::string error;
        link = net.Connect(*Endpoint::Parse(address), error);
    }
    void Send(const Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeMessage(m, bytes));
        link->Send(bytes, Delivery::Reliable, 0);
    }
    std::unique_ptr<Link> link;
};

TEST_F(RealtimeTest, TheHostDropsPeersThatBreakTheProtocol) {
    struct Case {
        const char* name;
        std::function<void(RawClient&)> send;
    };
    const Case cases[] = {
        {"garbage first",
         [](RawClient& c) {
             uint8_t junk[] = {0xEE, 0x01};
             c.link->Send(junk, Delivery::Reliable, 0);
         }},
        {"operation before the connect request",
         [](RawClient& c) {
             c.Send(OperationRequest{1, {}});
         }},
        {"old protocol version",
         [](RawClient& c) {
             c.Send(ConnectRequest{0, "App", std::nullopt, 0});
         }},
        {"malformed after admission",
         [this](RawClient& c) {
             c.Send(ConnectRequest{kProtocolVersion, "App", std::nullopt, 0});
             Step();
             uint8_t truncated[] = {wire::kOperationRequest, 1, wire::kString, 9, 'x'};
             c.link->Send(truncated, Delivery::Reliable, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hostListener.operations.clear();
        RawClient client(*net, kAddress);
        c.send(client);
        StepFor(50);
        client.link->Update();
        EXPECT_EQ(client.link->State(), LinkState::Closed);
        EXPECT_TRUE(hostListener.operations.empty());
        EXPECT_EQ(host.PeerCount(), 0u);
    }
    ASSERT_EQ(hostListener.ended.size(), 1u);
    EXPECT_EQ(hostListener.ended[0].second, PeerEndCause::ProtocolError);
}

TEST_F(RealtimeTest, CloseDisconnectsEveryPeerByTheServer) {
    ConnectPeer();
    host.Close();
    EXPECT_FALSE(host.LocalEndpoint());
    StepFor(50);
    EXPECT_EQ(listener.statuses,
              (std::vector<int32_t>{S::Connect, S::DisconnectByServer, S::Disconnect}));
    ASSERT_TRUE(peer.Connect(kAddress, "App"));
    StepFor(50);
    EXPECT_EQ(listener.statuses.back(), S::Disconnect);
    EXPECT_EQ(listener.statuses[listener.statuses.size() - 2], S::ExceptionOnConnect);
}

TEST_F(RealtimeTest, ListenRefusesBadOrBusyAddresses) {
    RecordingHostListener otherListener;
    Host other(otherListener, net, HostSettings{.clock = &clock});
    std::string error;
    EXPECT_FALSE(other.Listen("no-port", &error));
    EXPECT_NE(error.find("malformed"), std::string::npos);
    EXPECT_FALSE(other.Listen(kAddress, &error));
    EXPECT_NE(error.find("in use"), std::string::npos);
    ASSERT_TRUE(other.Listen("any:0", &error));
    EXPECT_NE(other.LocalEndpoint()->port, 0);
    EXPECT_FALSE(other.Listen("any:0", &error));
}

// The backend services its host on its own thread while the peer runs on
// the main thread. Real time here: waits are bounded by a deadline.
TEST(HostThreadTest, AHostServicedOnAnotherThreadAnswersPeers) {
    SystemClock clock;
    auto net = std::make_shared<LoopbackNetwork>(clock);
    RecordingHostListener hostListener;
    Host host(hostListener, net, HostSettings{.clock = &clock});
    std::atomic<int> answered{0};
    hostListener.onOperation = [&](PeerId id, const OperationRequest& op) {
        host.SendOperationResponse(id, {op.code, 0, "", op.parameters});
        ++answered;
    };
    ASSERT_TRUE(host.Listen("backend:9000"));
    std::atomic<bool> stop{false};
    std::thread backend([&] {
        while (!stop) {
            host.Service();
            std::this_thread::yield();
        }
    });

    RecordingPeerListener listener;
    Peer peer(listener, TransportKind::Udp, PeerSettings{.clock = &clock, .transport = net});
    ASSERT_TRUE(peer.Connect("backend:9000", "App"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int sent = 0;
    while (listener.responses.size() < 200 && std::chrono::steady_clock::now() < deadline) {
        peer.Service();
        if (peer.State() == PeerState::Connected && sent < 200) {
            ASSERT_TRUE(peer.SendOperation(3, {{uint8_t{1}, int32_t{sent}}}, true));
            ++sent;
            // Sending from this thread while the host thread services it.
            host.Broadcast({4, {}}, false);
        }
        std::this_thread::yield();
    }
    stop = true;
    backend.join();
    ASSERT_EQ(listener.responses.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(listener.responses[i].parameters.Get<int32_t>(uint8_t{1}), i);
    }
    EXPECT_EQ(answered, 200);
}

}  // namespace
}  // namespace engine::realtime::testing
