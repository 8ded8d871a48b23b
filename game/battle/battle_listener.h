#pragma once
// The realtime listener of a battle server: the lobby, room and leave
// operations, the wrapper of every outgoing battle event, and the unwrapping
// of incoming events into (event code, actor number, table). It keeps the
// join data of the room last joined. Everything runs inside Service, in the
// owner's fixed step.

#include <any>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/realtime/value.h"
#include "game/net/realtime/listener.h"

namespace Torva::Network::Netlink {

class BattleListener : public Listener {
public:
    struct LiteLobbyOpKey {
        static constexpr uint8_t LobbyName = 242;
        static constexpr uint8_t ActorProperties = 249;
        static constexpr uint8_t RoomName = 255;
    };
    static constexpr const char* APP_NAME = "ZarvoApplication";
    static constexpr const char* LOBBY_NAME = "ZarvoApplication_lobby";

    explicit BattleListener(engine::realtime::TransportKind transport,
                            engine::realtime::PeerSettings settings = {});

    // [SECTION] Connection.
    // With the application id and the connect data {241: user id, 240: key}.
    bool Connect(const std::string& address);
    bool Connect(const std::string& host, const std::string& appId,
                 std::optional<engine::realtime::Value> customData = std::nullopt) override;
    void OnStatusChanged(int32_t statusCode) override;
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override;
    void OnEvent(const engine::realtime::EventData& event) override;
    // Services the peer once a connect has been accepted.
    void Update();

    // [SECTION] Lobby and rooms.
    // {241 user id, 240 session key, 239 team -1, 31 game-logic host}.
    static engine::realtime::Table ActorProperties();
    bool JoinLobby();
    bool JoinLobby(const engine::realtime::Table* actorProperties);
    bool JoinRoom(const engine::realtime::Table& roomProperties,
                  const engine::realtime::Table& actorProperties);
    bool CreateRoom(const engine::realtime::Table& roomProperties,
                    const engine::realtime::Table& actorProperties) {
        return JoinRoom(roomProperties, actorProperties);
    }
    bool OpJoinFromLobby(const std::string& gameName, const std::string& lobbyName,
                         const engine::realtime::Table& roomProperties,
                         const engine::realtime::Table* actorProperties,
                         bool broadcastActorProperties);
    bool LeaveRoom();

    // [SECTION] Battle events.
    bool SendRequest(ZarvoEventCode code) { return OpRaiseEvent(code, nullptr, true); }
    bool SendRequest(ZarvoEventCode code, const engine::realtime::Table& data) {
        return OpRaiseEvent(code, &data, true);
    }
    bool SendRequest(ZarvoEventCode code, const engine::realtime::Table& data, bool reliable) {
        return OpRaiseEvent(code, &data, reliable);
    }
    bool OpRaiseEvent(ZarvoEventCode code, const engine::realtime::Table* data, bool reliable);
    bool OperationRequest(uint8_t code, const engine::realtime::Table& parameters);
    // JoinRoomSettings (100) raises JoinRoomSettings (107) at once with the
    // local actor number and the whole join data; other keys do nothing.
    void Request(ZarvoParameterKeys key);

    // [SECTION] Times, ms.
    int32_t Ping() const { return Peer ? Peer->RoundTripTime() : 0; }
    int64_t GetServerTimestamp() const { return Peer ? Peer->ServerTimeInMilliSeconds() : 0; }
    int64_t GetLocalTimestamp() const { return Peer ? Peer->LocalTimeInMilliSeconds() : 0; }

    // [SECTION] State.
    std::string RoomName;
    bool IsJoinedToLobby() const { return _joiningToLobbyData.has_value(); }
    const std::optional<engine::realtime::Table>& JoinData() const { return _joiningToLobbyData; }
    int32_t ActorNr() const { return _actorNrReturnedForOpJoin; }
    bool GameRuns() const { return _gameRuns; }
    const std::string& Address() const { return _ipPort; }
    engine::realtime::Table DebugStats;

private:
    void ProcessServerConnectionError();

    std::string _ipPort;
    std::string _appName = APP_NAME;
    std::string _lobbyName = LOBBY_NAME;
    bool _gameRuns = false;
    std::optional<engine::realtime::Table> _joiningToLobbyData;
    int32_t _actorNrReturnedForOpJoin = -1;
    engine::realtime::Table _tempWrap;
};

}  // namespace Torva::Network::Netlink
