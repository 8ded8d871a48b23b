#pragma once
// The server side of realtime connections, for the local backend. A host
// listens on one address, reads each new connection's application id and
// connect data and admits or refuses it, receives operations, and sends
// answers and events to one peer or many.
//
// Thread-safe: the backend services it on its own thread while the game's
// peers run on the main thread, and any thread may send or disconnect.
// Callbacks run inside Service, on the thread that calls it, with no lock
// held, so they may call back into the host. Call Service from one thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/realtime/message.h"
#include "engine/realtime/peer_listener.h"
#include "engine/realtime/transport.h"

namespace engine::realtime {

// Ids are never reused within a host.
using PeerId = uint32_t;

enum class PeerEndCause : uint8_t {
    Left,      // the peer disconnected
    TimedOut,  // nothing heard for the time-out
    DisconnectedByHost,
    LinkFailed,
    ProtocolError,  // a malformed or out-of-place message
};

// The answer to a connect request.
struct Admission {
    enum class Verdict : uint8_t { Accept, Refuse, Defer };
    Verdict verdict = Verdict::Accept;
    DisconnectReason reason = DisconnectReason::ServerLogic;
    std::string message;  // shown to the client in a debug message on refusal

    static Admission Accept() { return {}; }
    static Admission Refuse(DisconnectReason reason, std::string message) {
        return {Verdict::Refuse, reason, std::move(message)};
    }
    // Decided later with Host::AcceptPeer or Host::RefusePeer, within the time-out.
    static Admission Defer() { return {Verdict::Defer, DisconnectReason::ServerLogic, {}}; }
};

class HostListener {
public:
    virtual ~HostListener() = default;
    virtual Admission OnConnectRequest(PeerId peer, const ConnectRequest& request) {
        (void)peer;
        (void)request;
        return Admission::Accept();
    }
    virtual void OnPeerConnected(PeerId peer) { (void)peer; }
    virtual void OnOperationRequest(PeerId peer, const OperationRequest& request, Delivery delivery,
                                    uint8_t channel) {
        (void)peer;
        (void)request;
        (void)delivery;
        (void)channel;
    }
    // Only for peers that were admitted.
    virtual void OnPeerDisconnected(PeerId peer, PeerEndCause cause) {
        (void)peer;
        (void)cause;
    }
    virtual void DebugReturn(DebugLevel level, const std::string& message) {
        (void)level;
        (void)message;
    }
};

struct HostSettings {
    ClockSource* clock = nullptr;  // a system clock when null
    // The time a peer's silence is judged on; `clock` when null. A host on a
    // sped-up clock judges silence on the system's, so that a stall of a
    // few wall seconds is not taken for a dead peer.
    ClockSource* silenceClock = nullptr;
    int32_t disconnectTimeoutMs = 10000;
    // Admitted peers at most; 0 for no limit. Further ones are refused with
    // the user-limit reason.
    uint32_t maxPeers = 0;
    DebugLevel debugOut = DebugLevel::Warning;
};

class Host {
public:
    Host(HostListener& listener, std::shared_ptr<Transport> transport, HostSettings settings = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // [SECTION] Lifetime
    // "host:port"; port 0 picks a free one (see LocalEndpoint).
    bool Listen(std::string_view address, std::string* error = nullptr);
    std::optional<Endpoint> LocalEndpoint() const;
    // Disconnects every peer (by the server) and stops listening.
    void Close();
    void Service();

    // [SECTION] Admission decided later (after Admission::Defer)
    bool AcceptPeer(PeerId peer);
    bool RefusePeer(PeerId peer, DisconnectReason reason, std::string_view message);

    // [SECTION] Sending
    bool SendOperationResponse(PeerId peer, const OperationResponse& response, bool reliable = true,
                               uint8_t channel = 0);
    bool SendEvent(PeerId peer, const EventData& event, bool reliable, uint8_t channel = 0);
    // Encodes once; returns how many peers took it.
    size_t SendEvent(std::span<const PeerId> peers, const EventData& event, bool reliable,
                     uint8_t channel = 0);
    size_t Broadcast(const EventData& event, bool reliable, uint8_t channel = 0);
    // The client reports 1041, 1042 or 1043 with the message in a debug line.
    bool DisconnectPeer(PeerId peer, DisconnectReason reason, std::string_view message = {});

    // [SECTION] Read-outs
    std::vector<PeerId> ConnectedPeers() const;
    size_t PeerCount() const;
    // Milliseconds on the host's clock; what peers estimate as server time.
    int64_t ServerTimeMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::realtime
