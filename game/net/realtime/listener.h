#pragma once
// The base of every realtime listener (game logic, clan, master, battle,
// the battle-server probes, the staff monitors). A listener owns one peer and
// is its callback receiver; it forwards connect, disconnect and service, and
// reports what happened to the component that owns the connection through
// five events. The base interprets nothing: its peer callbacks are empty and
// each derived listener maps status codes, answers and events onto the five
// events with the dispatch operations.
//
// Every callback, and so every handler of the five events, runs inside
// Service, which the owner calls in its fixed step.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/realtime/peer.h"
#include "engine/realtime/value.h"
#include "game/net/realtime/zarvo_codes.h"

namespace Torva::Network::Netlink {

// "host:port", with an IPv6 literal in brackets ("[fd00::1]:5055"): the
// unbracketed form is ambiguous and the transports refuse it.
std::string HostAddress(std::string_view host, std::string_view port);

// A debug message of the realtime client into the engine log by its level:
// errors as errors, warnings as warnings, INFO and ALL as information; any
// other level is dropped.
void RouteDebugMessage(engine::realtime::DebugLevel level, const std::string& message);

// The realtime client's peer with two pass-throughs of the system's own.
class QORDPeer : public engine::realtime::Peer {
public:
    QORDPeer(engine::realtime::PeerListener& listener, engine::realtime::TransportKind transport,
             engine::realtime::PeerSettings settings = {});

    using engine::realtime::Peer::Connect;
    // The estimate of the server's clock in ms.
    int32_t GetServerTime() const { return ServerTimeInMilliSeconds(); }
};

class Listener : public engine::realtime::PeerListener {
public:
    enum class JoinType : uint8_t { None = 0, JoinedToLobby = 1, JoinedToRoom = 2 };

    explicit Listener(engine::realtime::TransportKind transport,
                      engine::realtime::PeerSettings settings = {});
    ~Listener() override;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // [SECTION] The peer: created by the constructor, readable and replaceable.
    std::unique_ptr<QORDPeer> Peer;

    // [SECTION] What happened, for the owner of the connection.
    engine::Event<> OnConnectedEvent;
    engine::Event<ZarvoEventCode> OnDisconnectedEvent;
    // The join kind and the answer record.
    engine::Event<JoinType, const std::any&> OnJoinedEvent;
    // Event code, actor number, the event's values.
    engine::Event<ZarvoEventCode, int32_t, const engine::realtime::Table&> OnEventActionEvent;
    // The refused operation's return code and detail.
    engine::Event<BattleReturnCode, const std::any&> OnOperationErrorEvent;

    // [SECTION] Connection, in the system's slot order.
    // "host:port" (an IPv6 literal in brackets). With connect data the
    // connect-with-data form; false when the client refused the request or
    // threw. The outcome arrives later as a status.
    virtual bool Connect(const std::string& host, const std::string& appId,
                         std::optional<engine::realtime::Value> customData = std::nullopt);
    virtual void Disconnect();
    void DebugReturn(engine::realtime::DebugLevel level, const std::string& message) override;
    void OnEvent(const engine::realtime::EventData& event) override { (void)event; }
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override {
        (void)response;
    }
    void OnStatusChanged(int32_t statusCode) override { (void)statusCode; }

    // Sends what is queued and delivers what arrived; nothing without a peer.
    void Service();
    // Operation 249 without parameters, reliably.
    bool OperationPing();

    // The peer's state, Disconnected without a peer.
    engine::realtime::PeerState State() const;
    bool IsConnected() const { return State() == engine::realtime::PeerState::Connected; }

protected:
    // [SECTION] Dispatch: each raises its event when it has subscribers.
    void DispacthOnConnectedEvent();
    void DispacthOnDisconnectEvent(ZarvoEventCode code);
    void DispacthOnJoinEvent(JoinType type, const std::any& answer);
    void DispacthOnEventActionEvent(ZarvoEventCode code, int32_t actor,
                                    const engine::realtime::Table& data);
    void DispacthOnOperationErrorEvent(BattleReturnCode code, const std::any& detail);

    // A debug hook that writes nothing.
    template <class... A>
    void Log(std::string_view /*format*/, const A&... /*args*/) {}
};

}  // namespace Torva::Network::Netlink
