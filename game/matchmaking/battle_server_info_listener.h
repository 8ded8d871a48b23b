#pragma once
// A probe of one battle server: it connects like a player, joins the lobby,
// takes the room list the server sends, asks for the actor count and load,
// and reports success or failure to its owner once per start. With the
// infinite flag it stays connected after the measurement and passes room
// list updates on. The owner pumps it every fixed step.
//
// A connect that is not up within 5 s of unscaled time (whatever the time
// scale) is dropped and reported as a disconnect. Every ended connection is
// reported once, with the first cause seen (82 for a connect that never
// came up or broke, 104 for a disconnect), never again for the Disconnect
// status that closes it. A probe's own disconnect after its measurement
// reports nothing.
//
// Lobby join: operation 255 {255 lobby name, 249 actor properties {241 user
// id, 240 session key, 239 team -1, 31 game-logic host}}. Events: 252 room
// list and 251 update ({245: room name -> row}), 83 actor count ({245: 75
// actors including the probe, 28 capacity, 53 lag, 81 average ping, 26 CPU,
// 27 memory}).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/realtime/value.h"
#include "game/matchmaking/room_list_manager.h"
#include "game/net/realtime/listener.h"
#include "game/net/server_config.h"

class BattleServerInfoListener : public Torva::Network::Netlink::Listener {
public:
    using ServerPtr = std::shared_ptr<Torva::Network::Config::ServerConf::ServerConfig>;
    using SuccessHandler = std::function<void(BattleServerInfoListener&)>;
    using ErrorHandler = std::function<void(int16_t code, BattleServerInfoListener&)>;

    static constexpr float WAIT_FOR_CONNECTION_SEC = 5.0f;
    static constexpr const char* APP_NAME = "ZarvoApplication";
    static constexpr const char* LOBBY_NAME = "ZarvoApplication_lobby";

    enum class BattlePingState : uint8_t {
        None = 1,
        Connecting = 2,
        Connected = 3,
        Ready = 4,
        Disconected = 5
    };

    BattleServerInfoListener(ServerPtr server, engine::realtime::TransportKind transport,
                             engine::realtime::PeerSettings settings = {});

    // False when the connect call was refused (the peer is not disconnected,
    // the address does not parse); nothing is reported then.
    bool Start(bool infiniteUpdate, SuccessHandler onSuccess, ErrorHandler onError);
    // Services the peer and runs the connect time-out.
    void Update();
    void Disconnect() override;
    void Dispose();
    // The load figures the master lists for this server; a state without
    // its players or lag figure changes nothing.
    void ProcessServerStateFromMaster(const engine::realtime::Table& state);

    const ServerPtr& ServerConfig() const { return _serverConfig; }
    const Torva::Network::Config::ServerConf::ServerAdditionalInfo& ServerInfo() const;
    // The measurement completed and the server has a free seat.
    bool IsActive() const;
    bool IsRefreshed() const { return _isRefreshed; }
    bool IsInfiniteUpdate() const { return _isInfiniteUpdate; }
    BattlePingState State() const { return _state; }
    const std::optional<RoomListManager::RoomList>& Rooms() const { return _rooms; }
    size_t RoomsCount() const { return _rooms ? _rooms->size() : 0; }
    // The connection's round-trip time, ms.
    int32_t Ping() const;
    std::string ToString() const;

    void OnEvent(const engine::realtime::EventData& event) override;
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override;
    void OnStatusChanged(int32_t statusCode) override;

    // The room rows of a 252 or 251 event (its 245 table); rows that are not
    // string arrays are null.
    static RoomListManager::RoomRows ParseRoomList(const engine::realtime::Table& parameters);

private:
    void Report(int16_t code);
    void ReadActorCount(const engine::realtime::Table& data);
    bool JoinLobby();

    bool _isActive = false;
    bool _isRefreshed = false;
    ServerPtr _serverConfig;
    std::optional<RoomListManager::RoomList> _rooms;
    bool _isInfiniteUpdate = false;
    BattlePingState _state = BattlePingState::None;
    SuccessHandler _onSuccessHandler;
    ErrorHandler _onErrorHandler;
    double _disconnectAt = 0;  // unscaled time
    bool _endReported = false;
};
