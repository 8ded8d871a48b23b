#pragma once
// A listener of the game against a bare host on a loopback network, both on
// the test's manual clock: the host records what arrives and the test
// answers by hand.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/realtime/host.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/peer.h"
#include "tests/support/fresh_engine.h"

namespace test {

class RecordingHost : public engine::realtime::HostListener {
public:
    engine::realtime::Admission OnConnectRequest(
        engine::realtime::PeerId peer, const engine::realtime::ConnectRequest& request) override {
        requests.push_back(request);
        lastPeer = peer;
        return engine::realtime::Admission::Accept();
    }
    void OnOperationRequest(engine::realtime::PeerId, const engine::realtime::OperationRequest& r,
                            engine::realtime::Delivery delivery, uint8_t) override {
        operations.push_back(r);
        reliable.push_back(delivery == engine::realtime::Delivery::Reliable);
    }

    std::vector<engine::realtime::ConnectRequest> requests;
    std::vector<engine::realtime::OperationRequest> operations;
    std::vector<bool> reliable;
    engine::realtime::PeerId lastPeer = 0;
};

class ListenerTest : public ::testing::Test {
protected:
    static constexpr const char* kAddress = "gm.local:5055";

    void SetUp() override { ASSERT_TRUE(host.Listen(kAddress)); }

    engine::realtime::PeerSettings Settings() {
        return engine::realtime::PeerSettings{.clock = &clock, .transport = net};
    }

    // One round: time moves on, the listener and then the host are serviced.
    template <class L>
    void Step(L& listener, int ms = 10) {
        clock.Advance(ms / 1000.0);
        listener.Service();
        host.Service();
    }
    template <class L>
    bool StepUntil(L& listener, const std::function<bool()>& done, int steps = 200) {
        for (int i = 0; i < steps && !done(); ++i)
            Step(listener);
        return done();
    }

    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> net =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock, 3);
    RecordingHost recorder;
    engine::realtime::Host host{recorder, net, engine::realtime::HostSettings{.clock = &clock}};
};

}  // namespace test
