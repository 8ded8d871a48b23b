#pragma once
// A host and a peer on one loopback network, both on a manual clock, with
// listeners that record every callback. Shared by the peer and host tests.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/realtime/host.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/peer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/realtime_listeners.h"

namespace engine::realtime::testing {

using test::realtime::RecordingHostListener;
using test::realtime::RecordingPeerListener;

class RealtimeTest : public ::testing::Test {
protected:
    static constexpr const char* kAddress = "game.local:5055";

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.Listen(kAddress, &error)) << error;
        listener.peer = &peer;
    }

    void ServicePeer() {
        listener.inService = true;
        peer.Service();
        listener.inService = false;
    }

    // One frame: time moves on, the peer and then the host are serviced.
    void Step(int ms = 10) {
        clock.Advance(ms / 1000.0);
        ServicePeer();
        host.Service();
    }

    void StepFor(int totalMs, int stepMs = 10) {
        for (int t = 0; t < totalMs; t += stepMs)
            Step(stepMs);
    }

    bool StepUntil(const std::function<bool()>& done, int maxSteps = 500) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done())
                return true;
            Step();
        }
        return done();
    }

    void ConnectPeer(std::optional<Value> data = std::nullopt) {
        ASSERT_TRUE(peer.Connect(kAddress, "ZarvoApplication", std::move(data)));
        ASSERT_TRUE(StepUntil([&] { return peer.State() == PeerState::Connected; }));
    }

    PeerId LastPeer() const { return hostListener.connected.back(); }

    test::FreshEngine fresh;
    ManualClock clock;
    std::shared_ptr<LoopbackNetwork> net = std::make_shared<LoopbackNetwork>(clock, 11);
    RecordingHostListener hostListener;
    Host host{hostListener, net, HostSettings{.clock = &clock}};
    RecordingPeerListener listener;
    Peer peer{listener, TransportKind::Udp,
              PeerSettings{.clock = &clock, .transport = net, .debugOut = DebugLevel::All}};
};

}  // namespace engine::realtime::testing
