/*
 * Two listeners that append what they are told to public vectors, in order of arrival, for a test
 * to inspect afterwards. Where a callback has a hook, the recording comes first, so the hook
 * already finds its own call in the vectors. Unset hooks are skipped, except that an unset admit
 * accepts the peer.
 */
#pragma once
// Realtime listeners that record every callback: a peer's (checking that
// callbacks arrive only inside Peer::Service) and a host's, with hooks a test
// can set to act on a callback.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/realtime/host.h"
#include "engine/realtime/peer.h"

namespace test::realtime {

using namespace engine::realtime;

// Every callback goes through Check first, so one arriving while inService is false is counted and
// still recorded.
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
        // Reads the state from inside the callback, since it may have changed by the time the test
        // looks. Entries match statuses by index only if peer was set before the first status.
        if (peer)
            statesAtStatus.push_back(peer->State());
        if (onStatus)
            onStatus(statusCode);
    }
    void OnEvent(const EventData& event) override {
        Check();
        events.push_back(event);
    }

    // Matches part of a message at any level; false when nothing was logged.
    bool DebugContains(const std::string& fragment) const {
        for (const auto& [level, text] : debug) {
            if (text.find(fragment) != std::string::npos)
                return true;
        }
        return false;
    }

    // Set by the fixture around Peer::Service.
    bool inService = false;
    // Stays 0 as long as inService is true around every callback; a test compares it after the
    // run.
    int callbacksOutsideService = 0;
    // Not owned; it must outlive the callbacks or be reset to null.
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
        // Recorded before the decision, so refused requests are listed too.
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
        // Keeps the delivery with the request, though the hook receives only the peer and the
        // request. The last argument is ignored.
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

    // Decides each connection request; the other two hooks only react, after the recording.
    std::function<Admission(PeerId, const ConnectRequest&)> admit;
    std::function<void(PeerId)> onConnected;
    std::function<void(PeerId, const OperationRequest&)> onOperation;
    std::vector<ConnectRequest> requests;
    std::vector<PeerId> connected;
    std::vector<Operation> operations;
    // Pairs each ended peer with its cause, so a test can tell how that connection ended.
    std::vector<std::pair<PeerId, PeerEndCause>> ended;
};

}  // namespace test::realtime
