#pragma once
// The listener of the master-server connection. It joins the master's lobby
// once the transport is up, and maps the peer's statuses onto the owner's
// notices: one disconnect notice (104) per ended connection, a connection
// error (82) for a connect that failed outright. Events arrive with their
// actor (225, -1 when absent) and data (213).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/realtime/value.h"
#include "game/net/realtime/listener.h"

namespace Torva::Network::Netlink {

class MasterPeerListener : public Listener {
public:
    static constexpr const char* APP_NAME = "ZarvoApplication";
    static constexpr const char* LOBBY_NAME = "ZarvoApplication_lobby";
    static constexpr uint8_t OP_JOIN_LOBBY = 255;
    static constexpr uint8_t OP_RAISE_EVENT = 253;
    static constexpr uint8_t OP_DEBUG_STATS = 10;

    explicit MasterPeerListener(engine::realtime::TransportKind transport,
                                engine::realtime::PeerSettings settings = {});

    void Update() { Service(); }
    // The transport is up and the lobby join was answered.
    bool IsConnected() const { return Listener::IsConnected() && isConnected; }
    bool IsDisconnected() const { return State() == engine::realtime::PeerState::Disconnected; }

    // Operation 255 {255: lobby, 249: properties when given}, reliably.
    bool JoinLobby(std::optional<engine::realtime::Table> actorProperties);
    // Operation 253 {245: data (null when none), 244: code}.
    virtual bool OpRaiseEvent(uint8_t code, std::optional<engine::realtime::Value> data,
                              bool reliable);
    bool SendRequest(uint8_t code) { return OpRaiseEvent(code, std::nullopt, true); }
    bool SendRequest(uint8_t code, engine::realtime::Value data) {
        return OpRaiseEvent(code, std::move(data), true);
    }
    bool OperationRequest(uint8_t code, const engine::realtime::Table& parameters);

    int32_t getServerTimestamp() const { return Peer ? Peer->GetServerTime() : 0; }
    int32_t getAveragePing() const;

    void OnEvent(const engine::realtime::EventData& event) override;
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override;
    void OnStatusChanged(int32_t statusCode) override;

    engine::realtime::Table DebugStats;
    bool isConnected = false;

protected:
    virtual void OnConnectSuccess();

private:
    void ProcessServerConnectionError(int32_t statusCode);

    // The end of this connection was reported already (as 82).
    bool _endReported = false;
};

}  // namespace Torva::Network::Netlink
