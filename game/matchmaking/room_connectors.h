#pragma once
// The roads from a menu button into a battle room. Each connector loads the
// battle loading scene, waits there for the game-logic server, has the
// battle servers refreshed, hands a server and a room to the battle session
// and follows its state until the room is joined: quick battle (best rooms
// server by server, else a new room on the best server), a listed room, a
// new room from the player's settings, a friend's room, a clan member's
// room. The room's RoomMode tells the session and the loading window which
// road it is.
//
// A connector keeps itself alive while its road runs (its handlers and its
// wait hold it), so the window that made it may end with the menu scene.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/scenes.h"
#include "engine/core/task.h"
#include "game/matchmaking/battle_connection.h"
#include "game/matchmaking/battle_server_info_listener.h"
#include "game/matchmaking/loading_battle_view.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/room_list_manager.h"

namespace RoomConnectionTactics {

using RoomPtr = std::shared_ptr<ResponseRoom>;
using ServerPtr = BattleConnection::ServerPtr;

class BaseRoomConnector : public std::enable_shared_from_this<BaseRoomConnector> {
public:
    virtual ~BaseRoomConnector() = default;
    // Keeps the room; true.
    virtual bool Connect(RoomPtr room);

    const RoomPtr& Room() const { return _room; }
    // The loading window of the scene loaded for this road; null before it
    // loaded or once it ended.
    LoadingBattleView* LoadingWindow() const;

    // Calls back with true at once when the game-logic server is up, else
    // polls once a second (a task on the hub's object, so it survives scene
    // changes) until it is up or its connection failed.
    static void WaitConnectionToGameLogicServer(std::function<void(bool)> onConnectedHandler);
    static LoadingBattleView* FindLoadingBattleWindowCompInScene(const engine::Scene& scene);

protected:
    // Sets the room's mode, loads the loading scene, inits its window, waits
    // for the game-logic server, then OnGameLogicConnected.
    void StartRoad(RoomMode mode);
    virtual void OnGameLogicConnected() = 0;
    void InitFirstLoadingWindow(const engine::Scene& scene);
    void ShowMap(const ResponseRoom& room);
    template <class T>
    std::shared_ptr<T> Self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    // Asks discovery for a fresh pass; `onRefreshed` hears each pass's outcome.
    void QueryServers(std::function<void(bool ok)> onRefreshed);

    RoomPtr _room;
    engine::Ref<engine::Component> _loadingBattleWindow;
    engine::Subscriptions _subscriptions;
};

// The rooms of one server, tried best first until one joins.
class ServerRoomsConnectingHelper
    : public std::enable_shared_from_this<ServerRoomsConnectingHelper> {
public:
    using RoomChanged = std::function<void(ServerRoomsConnectingHelper&, const RoomPtr&)>;
    using WorkDone = std::function<void(ServerRoomsConnectingHelper&, bool joined)>;

    ServerRoomsConnectingHelper(RoomListManager::RoomList rooms, RoomChanged onRoomChanged,
                                WorkDone onWorkDone);
    virtual ~ServerRoomsConnectingHelper() = default;
    void Connect();
    virtual void Dispose();
    // Reading it records the room's server.
    RoomPtr FirstRoom();
    ServerPtr Server;

private:
    void OnStateChanged(const ServerPtr& server, BattleConnection::State state);
    void OnOperationError(ErrorInfo::CODE error, ErrorInfo::CODE additional);
    void JoinCurrentRoom();
    void RemoveFirstRoom();

    RoomListManager::RoomList _rooms;
    RoomChanged _onRoomChanged;
    WorkDone _onWorkDone;
    engine::Subscription _stateSub;
    engine::Subscription _errorSub;
};

// A new room from a setting on the best server.
class ServerRoomCreatingHelper : public std::enable_shared_from_this<ServerRoomCreatingHelper> {
public:
    using RoomChanged = std::function<void(ServerRoomCreatingHelper&, const RoomPtr&)>;
    using WorkDone = std::function<void(ServerRoomCreatingHelper&, bool joined)>;

    ServerRoomCreatingHelper(std::shared_ptr<MyRoomSetting> roomSettings,
                             RoomChanged onRoomChangedHandler, WorkDone onWorkDone);
    virtual ~ServerRoomCreatingHelper() = default;
    void Create();
    virtual void Dispose();

private:
    void OnRefreshed(bool ok);
    void OnStateChanged(const ServerPtr& server, BattleConnection::State state);

    WorkDone _onWorkDone;
    RoomChanged _onRoomChangedHandler;
    std::shared_ptr<MyRoomSetting> _roomSettings;
    bool _created = false;
    engine::Subscription _refreshSub;
    engine::Subscription _stateSub;
};

// Quick battle with a mode and map (NONE and "Default" for any).
class RoomFastConnector : public BaseRoomConnector {
public:
    void Connect(const MyRoomSetting& roomSettings);
    // The candidates still to try, for tests and the loading window's logs.
    const RoomListManager::ServerRooms& AvailServers() const { return _availServers; }

private:
    void OnGameLogicConnected() override;
    void OnBattleServersRefreshed(bool ok);
    void ChooseServer();
    void OnRoomsWorkDone(ServerRoomsConnectingHelper& helper, bool joined);
    void OnCreationRoomWorkDone(ServerRoomCreatingHelper& helper, bool joined);

    std::shared_ptr<MyRoomSetting> _roomSettings;
    RoomListManager::ServerRooms _availServers;
    // Weak: a helper's subscriptions keep it, and its handlers keep this
    // connector, so a road cut off at exit frees both.
    std::weak_ptr<ServerRoomsConnectingHelper> _roomsHelper;
    std::weak_ptr<ServerRoomCreatingHelper> _creatingHelper;
};

// The room checks shared by the roads into a room someone picked: the
// code of the last check that refuses, NONE when the room may be tried.
// Level range (too high / too low), then the map (missing, disabled,
// closed at the player's level); withMode adds the mode's level gate,
// which beats both.
ErrorInfo::CODE CheckRoom(const ResponseRoom& room, bool withCapacity, bool withMode);

// A room picked from the room list.
class RoomConnector : public BaseRoomConnector {
public:
    // False (with the error popup) when a check refuses the room.
    bool Connect(RoomPtr room) override;

private:
    void OnGameLogicConnected() override;
    void OnBattleServersRefreshed(bool ok);
};

// A room made from the player's settings.
class RoomCreator : public BaseRoomConnector {
public:
    void Create(const std::shared_ptr<MyRoomSetting>& roomSettings);
    // Where the menu reopens after the battle: the modes window on its
    // create-room tab, whatever the creation gave.
    static void RestoreCreateRoomTab();

private:
    void OnGameLogicConnected() override;

    // Weak, as the quick battle's helpers.
    std::weak_ptr<ServerRoomCreatingHelper> _helper;
};

// A friend's room as the master reported it.
class FriendRoomConnector : public BaseRoomConnector {
public:
    bool Connect(RoomPtr room) override;

private:
    void OnGameLogicConnected() override;
    void OnBattleServersRefreshed(bool ok);
    void OnStateChanged(const ServerPtr& server, BattleConnection::State state);

    ServerPtr _server;
};

// A clan member's room: only its server's address and the room's name are
// known, so that one server is probed for its rooms first.
class ClanMembersRoomConnector : public BaseRoomConnector {
public:
    // False when no known battle server has that address or none could be
    // probed (nothing is shown).
    bool Connect(const std::string& serverIP, const std::string& roomName);
    // The second stage, with the room the probe found.
    bool Connect(RoomPtr room) override;
    bool IsWaiting() const { return _isWaiting; }

private:
    void OnGameLogicConnected() override;
    void OnSuccessHandler(BattleServerInfoListener& probe);
    void OnErrorHandler(int16_t code, BattleServerInfoListener& probe);
    void StopProbe();
    engine::Task ServiceProbe();

    std::string _roomName;
    ServerPtr _srv;
    std::unique_ptr<BattleServerInfoListener> _serverInfo;
    engine::TaskHandle _updateTask;
    bool _isWaiting = false;
};

// A failed road that would leave the player in the loading scene: an error
// popup whose OK goes back to the menu.
void ShowRoadFailed(ErrorInfo::CODE code);

}  // namespace RoomConnectionTactics
