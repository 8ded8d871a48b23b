#pragma once
// The one battle-server session of the run: a client of the connection hub
// on its persistent object. It connects, joins the server's lobby, joins or
// creates a room, loads the room's map once joined, leaves and disconnects,
// and turns every failure into an error code for the hub's popup queue. The
// room connectors and the battle loading window follow its state event.

#include <cstdint>
#include <memory>

#include "engine/core/event.h"
#include "game/battle/battle_listener.h"
#include "game/foundation/battle_scene_loader.h"
#include "game/foundation/error_info.h"
#include "game/net/realtime/game_logic_codes.h"
#include "game/net/realtime/realtime_client.h"
#include "game/net/server_config.h"

class ResponseRoom;
class MyRoomSetting;

enum class ServerListenerState : int32_t {
    Disconnected = 0,
    Connecting = 1,
    Connected = 3,
    Disconnecting = 4,
    JoiningToLobby = 5,
    JoinedToLobby = 6,
    JoiningToGame = 7,
    JoinedToGame = 8,
    ServerConnectionError = 9,
};

class BattleServerConnectionController : public RealtimeClient {
public:
    using ServerPtr = std::shared_ptr<Torva::Network::Config::ServerConf::ServerConfig>;
    using Listener = Torva::Network::Netlink::BattleListener;

    // Takes the hub's battle-session slot and fills the hooks of the layers
    // below that ask where the player plays.
    static void Install();
    static BattleServerConnectionController* Instance();

    BattleServerConnectionController();
    ~BattleServerConnectionController() override;
    BattleServerConnectionController(const BattleServerConnectionController&) = delete;

    engine::Event<const ServerPtr&, ServerListenerState> OnListenerStateChangedEvent;
    engine::Event<ErrorInfo::CODE, ErrorInfo::CODE> OnListenerOperationErrorEvent;

    // [SECTION] Life cycle, driven by the hub.
    void Init() override;
    void Restart() override;
    // Detaches, then disconnects: ends in Disconnected.
    void Dispose() override;
    virtual void Unsibscribe();
    void Connect() override {}
    bool Connected() const override { return IsConnected(); }
    Torva::Network::Netlink::Listener* GetListener() const override { return _listener.get(); }

    // [SECTION] State.
    Listener* BattleListener() const { return _listener.get(); }
    const ServerPtr& ServerConfig() const { return _serverConfig; }
    const std::shared_ptr<ResponseRoom>& CurrentRoom() const { return _currentRoom; }
    void SetCurrentRoom(std::shared_ptr<ResponseRoom> room) { _currentRoom = std::move(room); }
    ServerListenerState ListenerState() const { return _listenerState; }
    engine::realtime::PeerState PeerState() const;
    bool IsConnected() const;
    bool IsUserNowInBattle() const { return _currentRoom != nullptr; }

    // [SECTION] Connection and rooms.
    ServerListenerState Connect(const ServerPtr& server);
    void Disconnect();
    void JoinLobby();
    bool JoinRoom(const std::shared_ptr<ResponseRoom>& room, bool isGuest);
    ErrorInfo::CODE IsJoiningValid(const ResponseRoom* room, bool isGuest) const;
    // At least as many online as seats counts as full; a guest never finds a
    // room full.
    static bool IsRoomFull(const ResponseRoom& room, bool isGuest);
    void CreateRoom(const std::shared_ptr<MyRoomSetting>& settings);
    void LeaveRoomByUser();
    void LeaveRoom();
    void OnRestartGame() { LeaveRoomByUser(); }
    void UpdateBattleListener();

    // The codes a room operation failure maps to (error, additional).
    static std::pair<ErrorInfo::CODE, ErrorInfo::CODE> MapOperationError(BattleReturnCode code,
                                                                         const std::any& detail);
    static ErrorInfo::CODE ProcessGMReturnCodeToErrorInfo(GameLogicOperationReturnCode code);

    void FixedUpdate() override;

protected:
    virtual void SendCreateRoomOnBattleServer(const engine::realtime::Table& roomProperties,
                                              const engine::realtime::Table& actorProperties);

private:
    void SetListenerState(ServerListenerState state);
    void OnConnected();
    void OnDisconnected(ZarvoEventCode code);
    void OnJoined(Torva::Network::Netlink::Listener::JoinType type, const std::any& data);
    void OnOperationError(BattleReturnCode code, const std::any& data);
    void ProcessOperationError(ErrorInfo::CODE errorCode, ErrorInfo::CODE additionalCode);
    void OnJoinRoom(const std::shared_ptr<ResponseRoom>& room);
    void OnBattleSceneLoaded();
    void ClearBattleData() { _currentRoom.reset(); }
    static void TellClan(uint32_t roomId, uint32_t serverIpv4);

    std::unique_ptr<Listener> _listener;
    ServerPtr _serverConfig;
    std::shared_ptr<ResponseRoom> _currentRoom;
    ServerListenerState _listenerState = ServerListenerState::Disconnected;
    bool _isManagedDisconnection = false;
    std::unique_ptr<BattleSceneLoader> _battleSceneLoader;
    engine::Subscriptions _subscriptions;
};
