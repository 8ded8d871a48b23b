#pragma once
// A host and a peer on one loopback network, both on a manual clock, with
// listeners that record every callback.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/realtime/host.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/peer.h"
#include "tests/support/engine_fixture.h"

namespace engine::realtime::testing {

class RecordingPeerListener : public PeerListener {
public:
    void DebugReturn(DebugLevel level, const std::string& message) override {
        Check();
        debug.emplace_back(level, message);
    }
    void OnOperationResponse(const OperationResponse& response) override {
        Check();
        responses.push_back(response);
    }
    void OnStatusChanged(int32_t statusCode) override {
        Check();
        statuses.push_back(statusCode);
        if (peer)
            statesAtStatus.push_back(peer->State());
        if (onStatus)
            onStatus(statusCode);
    }
    void OnEvent(const EventData& event) override {
        Check();
        events.push_back(event);
    }

    bool DebugContains(const std::string& fragment) const {
        for (const auto& [level, text] : debug) {
            if (text.find(fragment) != std::string::npos)
                return true;
        }
        return false;
    }

    // Set by the fixture around Peer::Service.
    bool inService = false;
    int callbacksOutsideService = 0;
    const Peer* peer = nullptr;
    std::function<void(int32_t)> onStatus;

    std::vector<int32_t> statuses;
    std::vector<PeerState> statesAtStatus;
    std::vector<EventData> events;
    std::vector<OperationResponse> responses;
    std::vector<std::pair<DebugLevel, std::string>> debug;

private:
    void Check() {
        if (!inService)
            ++callbacksOutsideService;
    }
};

class RecordingHostListener : public HostListener {
public:
    Admission OnConnectRequest(PeerId peer, const ConnectRequest& request) override {
        requests.push_back(request);
        return admit ? admit(peer, request) : Admission::Accept();
    }
    void OnPeerConnected(PeerId peer) override {
        connected.push_back(peer);
        if (onConnected)
            onConnected(peer);
    }
    void OnOperationRequest(PeerId peer, const OperationRequest& request, Delivery delivery,
                            uint8_t) override {
        operations.push_back({peer, request, delivery});
        if (onOperation)
            onOperation(peer, request);
    }
    void OnPeerDisconnected(PeerId peer, PeerEndCause cause) override {
        ended.emplace_back(peer, cause);
    }

    struct Operation {
        PeerId peer;
        OperationRequest request;
        Delivery delivery;
    };

    std::function<Admission(PeerId, const ConnectRequest&)> admit;
    std::function<void(PeerId)> onConnected;
    std::function<void(PeerId, const OperationRequest&)> onOperation;
    std::vector<ConnectRequest> requests;
    std::vector<PeerId> connected;
    std::vector<Operation> operations;
    std::vector<std::pair<PeerId, PeerEndCause>> ended;
};

class RealtimeTest : public test::EngineTest {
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

    ManualClock clock;
    std::shared_ptr<LoopbackNetwork> net = std::make_shared<LoopbackNetwork>(clock, 11);
    RecordingHostListener hostListener;
    Host host{hostListener, net, HostSettings{.clock = &clock}};
    RecordingPeerListener listener;
    Peer peer{listener, TransportKind::Udp,
              PeerSettings{.clock = &clock, .transport = net, .debugOut = DebugLevel::All}};
};

}  // namespace engine::realtime::testing
