/*
 * Wraps the peer a listener owns: connect, disconnect, service and ping calls go down to it, and
 * derived listeners pass outcomes up through the dispatch helpers to the subscribers of the
 * listener's events. The peer pointer is public and replaceable, so each call tests it first and
 * degrades to a no-op, false or Disconnected. The free helpers build host addresses and route the
 * peer's debug messages into the engine log.
 */
#include "game/net/realtime/listener.h"

#include <exception>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/log_routing.h"
#include "engine/core/object.h"

namespace Torva::Network::Netlink {

using engine::realtime::DebugLevel;
using engine::realtime::PeerState;

// A colon in the host marks an IPv6 literal, since names and IPv4 addresses have none. "fd00::1"
// with "5055" gives "[fd00::1]:5055"; a host that already starts with a bracket is left as it is.
std::string HostAddress(std::string_view host, std::string_view port) {
    const bool v6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
    std::string out;
    // The 3 spare characters are the two brackets and the colon.
    out.reserve(host.size() + port.size() + 3);
    if (v6)
        out.append("[").append(host).append("]");
    else
        out.append(host);
    return out.append(":").append(port);
}

QORDPeer::QORDPeer(engine::realtime::PeerListener& listener,
                   engine::realtime::TransportKind transport,
                   engine::realtime::PeerSettings settings)
    : engine::realtime::Peer(listener, transport, std::move(settings)) {}

// The peer keeps its callback target from here on, before any derived constructor body has run.
Listener::Listener(engine::realtime::TransportKind transport,
                   engine::realtime::PeerSettings settings)
    : Peer(std::make_unique<QORDPeer>(*this, transport, std::move(settings))) {}

Listener::~Listener() = default;

// [SECTION] Connection

bool Listener::Connect(const std::string& host, const std::string& appId,
                       std::optional<engine::realtime::Value> customData) {
    if (!Peer)
        return false;
    // Exceptions become false, so the caller has a single failure path for a request that never
    // started.
    try {
        if (customData)
            return Peer->Connect(host, appId, std::move(customData));
        return Peer->Connect(host, appId);
    } catch (const std::exception& e) {
        engine::Log::Error("[Listener] Connect failed: {}", e.what());
    } catch (...) {
        engine::Log::Error("[Listener] Connect failed");
    }
    return false;
}

void Listener::Disconnect() {
    // typeid of the object gives the derived listener's type, so the log line tells which
    // connection was closed. It is written even when there is no peer.
    engine::LogRouting::ExpectedError("[Listener] Disconnect type:{0}",
                                      engine::DemangledTypeName(typeid(*this)));
    if (Peer)
        Peer->Disconnect();
}

void Listener::DebugReturn(DebugLevel level, const std::string& message) {
    RouteDebugMessage(level, message);
}

void RouteDebugMessage(DebugLevel level, const std::string& message) {
    switch (level) {
        case DebugLevel::Error:
            engine::Log::Error(message);
            break;
        case DebugLevel::Warning:
            engine::Log::Warning(message);
            break;
        case DebugLevel::Info:
        case DebugLevel::All:
            engine::Log::Info(message);
            break;
        case DebugLevel::Off:
            break;
    }
}

void Listener::Service() {
    if (Peer)
        Peer->Service();
}

bool Listener::OperationPing() {
    // Without a peer this short-circuits to false; otherwise it returns the peer's own answer.
    return Peer && Peer->SendOperation(static_cast<uint8_t>(ZarvoOperationCode::Ping), {}, true);
}

PeerState Listener::State() const {
    return Peer ? Peer->State() : PeerState::Disconnected;
}

// [SECTION] Dispatch

void Listener::DispacthOnConnectedEvent() {
    if (!OnConnectedEvent.Empty())
        OnConnectedEvent();
}

void Listener::DispacthOnDisconnectEvent(ZarvoEventCode code) {
    if (!OnDisconnectedEvent.Empty())
        OnDisconnectedEvent(code);
}

void Listener::DispacthOnJoinEvent(JoinType type, const std::any& answer) {
    if (!OnJoinedEvent.Empty())
        OnJoinedEvent(type, answer);
}

void Listener::DispacthOnEventActionEvent(ZarvoEventCode code, int32_t actor,
                                          const engine::realtime::Table& data) {
    if (!OnEventActionEvent.Empty())
        OnEventActionEvent(code, actor, data);
}

void Listener::DispacthOnOperationErrorEvent(BattleReturnCode code, const std::any& detail) {
    if (!OnOperationErrorEvent.Empty())
        OnOperationErrorEvent(code, detail);
}

}  // namespace Torva::Network::Netlink
