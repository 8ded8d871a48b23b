// Sections: base, rooms helper, creating helper, quick battle, checks,
// listed room, creation, friend's room, clan member's room.

#include "game/matchmaking/room_connectors.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/access_limiter.h"
#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/modes_window.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/waiting_popup.h"
#include "game/ui/windows_manager.h"

namespace RoomConnectionTactics {
namespace {

using State = BattleConnection::State;
using Code = ErrorInfo::CODE;

// Callers use this for refusals that come before the loading scene is requested, so a plain popup
// is enough. A road that has already left the menu needs ShowRoadFailed instead. Without a popup
// manager nothing is shown.
void ShowError(Code code) {
    if (GameUI::PopupManager* popups = GameUI::PopupManager::Instance())
        popups->ShowErrorPopup(code);
}

// May return null after logging, and callers simply stop there. No popup and no callback follows,
// so code built on a helper's or query's outcome must not count on hearing one in that case.
BattleServersManager* Discovery() {
    BattleServersManager* manager = BattleServersManager::Instance();
    if (!manager)
        engine::Log::Error("[RoomConnector] the connection hub has no battle-server discovery");
    return manager;
}

// The callback is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could dangle after the first suspension. The failure flag is shared with the event
// handler, which may run between two polls.
engine::Task WaitGameLogic(std::function<void(bool)> done) {
    auto failed = std::make_shared<bool>(false);
    engine::Subscription onFailed;
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
        onFailed = gm->OnConnectionFailed.Subscribe([failed] { *failed = true; });
    for (;;) {
        // Fetched again on each pass, since the manager may go away during the one-second wait. A
        // missing manager ends the wait with false.
        GMNetworkManager* gm = ConnectionManager::GMNetworkManager();
        if (!gm || *failed || gm->Connected()) {
            // A failure heard at any time during the wait wins over a later connection: if it
            // fails at 0.4 s and is connected again at 0.9 s, the check at 1.0 s still reports
            // false.
            done(gm && !*failed && gm->Connected());
            co_return;
        }
        co_await engine::Seconds(1.0);
    }
}

}  // namespace

void ShowRoadFailed(Code code) {
    GameUI::PopupManager* popups = GameUI::PopupManager::Instance();
    if (!popups)
        return;
    popups->ShowErrorPopup(code, [](const std::any&) {
        if (CustomSceneManager* scenes = CustomSceneManager::Instance())
            scenes->LoadScene(ScenesNames::Menu, nullptr, false);
    });
}

// [SECTION] Base

bool BaseRoomConnector::Connect(RoomPtr room) {
    // StartRoad dereferences this room without a null check, so a connector has to call this
    // first, after its own null test and checks.
    _room = std::move(room);
    return true;
}

LoadingBattleView* BaseRoomConnector::LoadingWindow() const {
    return dynamic_cast<LoadingBattleView*>(_loadingBattleWindow.Get());
}

// The callback may run before this returns: with true when already connected, with false when
// there is no hub to run the polling task. Callers must have finished their own setup before
// calling.
void BaseRoomConnector::WaitConnectionToGameLogicServer(std::function<void(bool)> onConnected) {
    GMNetworkManager* gm = ConnectionManager::GMNetworkManager();
    if (gm && gm->Connected()) {
        onConnected(true);
        return;
    }
    ConnectionManager* hub = ConnectionManager::Instance();
    if (!hub) {
        onConnected(false);
        return;
    }
    hub->StartTask(WaitGameLogic(std::move(onConnected)));
}

// The scene argument is not used: the search covers the root objects the engine reports and
// returns the first match. Components are fetched by their base type and cast one by one, so any
// component that also implements the view is found.
LoadingBattleView* BaseRoomConnector::FindLoadingBattleWindowCompInScene(const engine::Scene&) {
    for (engine::GameObject* root : engine::Scenes::RootObjects())
        for (engine::Component* c : root->GetComponentsInChildren<engine::Component>(true))
            if (auto* view = dynamic_cast<LoadingBattleView*>(c))
                return view;
    return nullptr;
}

// Marks the room, then runs in stages: scene load, window setup, wait for game logic,
// OnGameLogicConnected. The mode goes in first because the loading window reads it during setup.
// It is written into the shared room object, so other holders of that room see it too.
void BaseRoomConnector::StartRoad(RoomMode mode) {
    _room->RoomMode = mode;
    // Both nested callbacks copy this pointer, which keeps the connector alive through the scene
    // change and the wait, when the window that created it may be gone.
    auto self = shared_from_this();
    CustomSceneManager* scenes = CustomSceneManager::Instance();
    if (!scenes) {
        engine::Log::Error("[BaseRoomConnector] no scene switcher");
        return;
    }
    scenes->LoadScene(
        ScenesNames::LoadingBattle,
        [self](const engine::Scene& scene) {
            // The window must be set up before the wait starts, because the wait can call back at
            // once and the next stage may already want to show a map in it.
            self->InitFirstLoadingWindow(scene);
            WaitConnectionToGameLogicServer([self](bool connected) {
                if (connected)
                    self->OnGameLogicConnected();
                else
                    engine::Log::Error(
                        "[BaseRoomConnector] the game-logic server failed; the hub handles it");
            });
        },
        false);
}

void BaseRoomConnector::InitFirstLoadingWindow(const engine::Scene& scene) {
    LoadingBattleView* view = FindLoadingBattleWindowCompInScene(scene);
    // Casting a null view gives null, so a scene without the window also clears the reference.
    // LoadingWindow then returns null, ShowMap does nothing, and the road goes on without a
    // window.
    _loadingBattleWindow = dynamic_cast<engine::Component*>(view);
    if (!view) {
        engine::Log::Error("[BaseRoomConnector] the scene {0} has no loading window", scene.name);
        return;
    }
    view->Init(_room->MapSystemName(), _room->MapName, _room->RoomMode, _room->GameMode());
}

void BaseRoomConnector::QueryServers(std::function<void(bool ok)> onRefreshed) {
    BattleServersManager* manager = Discovery();
    if (!manager)
        return;
    // Subscribes before asking, so a pass that finishes at once is still heard. The handler stays
    // subscribed after a pass; receivers clear _subscriptions on the first good one, or a later
    // refresh would start their next stage a second time.
    _subscriptions += manager->OnRefreshServers.Subscribe(std::move(onRefreshed));
    manager->QueryBattleServers(false);
}

void BaseRoomConnector::ShowMap(const ResponseRoom& room) {
    if (LoadingBattleView* view = LoadingWindow())
        view->FillMapInfo(room.MapSystemName(), room.MapName);
}

// [SECTION] Rooms helper

ServerRoomsConnectingHelper::ServerRoomsConnectingHelper(RoomListManager::RoomList rooms,
                                                         RoomChanged onRoomChanged,
                                                         WorkDone onWorkDone)
    : _rooms(std::move(rooms)),
      _onRoomChanged(std::move(onRoomChanged)),
      _onWorkDone(std::move(onWorkDone)) {}

// When the list is empty, Server keeps the value from the last room read. The quick battle relies
// on this: after all rooms have been refused it still learns which server to strike off.
RoomPtr ServerRoomsConnectingHelper::FirstRoom() {
    if (_rooms.empty())
        return nullptr;
    Server = _rooms.front()->Server;
    return _rooms.front();
}

// Expects at least one room, which ChooseServer ensures by skipping empty lists. With none it
// returns before subscribing, so the done handler is not called.
void ServerRoomsConnectingHelper::Connect() {
    RoomPtr first = FirstRoom();
    if (!first) {
        BattleConnection::Disconnect();
        return;
    }
    auto self = shared_from_this();
    // The handler holds this helper, and the helper holds the subscription. That cycle keeps it
    // alive while its owner has only a weak pointer; resetting the subscription breaks it.
    // Subscribing comes before connecting so that early states are not missed.
    _stateSub = BattleConnection::OnListenerStateChangedEvent().Subscribe(
        [self](const ServerPtr& server, State state) { self->OnStateChanged(server, state); });
    if (BattleServersManager* manager = Discovery())
        manager->Connect(first->Server);
}

// JoinedToLobby can arrive several times, once for the first arrival and again after a refused
// room, and each time the room now at the front is tried. Disconnected and JoinedToGame end the
// helper.
void ServerRoomsConnectingHelper::OnStateChanged(const ServerPtr&, State state) {
    // Dropping the subscription below may drop the last hold on this helper.
    auto self = shared_from_this();
    switch (state) {
        case State::JoinedToLobby: {
            _errorSub = BattleConnection::OnListenerOperationErrorEvent().Subscribe(
                [self](Code error, Code additional) { self->OnOperationError(error, additional); });
            JoinCurrentRoom();
            break;
        }
        case State::Disconnected:
        case State::JoinedToGame: {
            // Listening stops before the outcome is reported, because the done handler may start
            // at once on another server. This helper would otherwise take that connection's states
            // for its own.
            _stateSub.Reset();
            _errorSub.Reset();
            WorkDone done = _onWorkDone;
            if (done)
                done(*this, state == State::JoinedToGame);
            break;
        }
        default:
            break;
    }
}

// Tries rooms until one attempt gets under way; its result comes later as a state or an error.
// With rooms A, B and C, if JoinRoom returns false for A, B is tried in the same loop. If B is
// then refused by an error, it is removed and C waits for the next JoinedToLobby. With no rooms
// left it disconnects, and the Disconnected state reports failure.
void ServerRoomsConnectingHelper::JoinCurrentRoom() {
    for (;;) {
        RoomPtr room = FirstRoom();
        if (!room) {
            BattleConnection::Disconnect();
            return;
        }
        // The listed room carries its own mode, separate from the player's setting. Fast has to be
        // set on it before joining, since it is what makes the session return to the lobby after a
        // refusal.
        room->RoomMode = RoomMode::Fast;
        if (BattleConnection::JoinRoom(room, false))
            return;
        RemoveFirstRoom();
    }
}

void ServerRoomsConnectingHelper::OnOperationError(Code, Code) {
    // Dropped first so that one attempt removes one room, even if more errors follow. The next
    // JoinedToLobby subscribes again. The codes are ignored: any error moves on to the next room.
    _errorSub.Reset();
    // The session goes back to its lobby for a quick-battle room, which
    // brings the next room.
    RemoveFirstRoom();
}

// Announces the new front room, and stays silent when the list has run out. The very first room is
// never announced here, which is why ChooseServer shows it itself.
void ServerRoomsConnectingHelper::RemoveFirstRoom() {
    if (_rooms.empty())
        return;
    _rooms.erase(_rooms.begin());
    if (RoomPtr next = FirstRoom())
        if (_onRoomChanged)
            _onRoomChanged(*this, next);
}

// Ends listening without calling the done handler, and releases the hold that the subscriptions'
// handlers have on this helper.
void ServerRoomsConnectingHelper::Dispose() {
    _stateSub.Reset();
    _errorSub.Reset();
}

// [SECTION] Creating helper

ServerRoomCreatingHelper::ServerRoomCreatingHelper(std::shared_ptr<MyRoomSetting> roomSettings,
                                                   RoomChanged onRoomChangedHandler,
                                                   WorkDone onWorkDone)
    : _onWorkDone(std::move(onWorkDone)),
      _onRoomChangedHandler(std::move(onRoomChangedHandler)),
      _roomSettings(std::move(roomSettings)) {}

// The road is refresh, connect to the best server, then create on reaching its lobby. The
// subscription's handler keeps the helper alive between these steps.
void ServerRoomCreatingHelper::Create() {
    BattleServersManager* manager = Discovery();
    if (!manager)
        return;
    auto self = shared_from_this();
    _refreshSub = manager->OnRefreshServers.Subscribe([self](bool ok) { self->OnRefreshed(ok); });
    manager->QueryBattleServers(false);
}

// A failed pass leaves the subscription in place, so a later good pass can still carry on.
void ServerRoomCreatingHelper::OnRefreshed(bool ok) {
    if (!ok)
        return;
    // Taken before the reset below, which drops the refresh handler and with it possibly the last
    // hold on this helper. After the reset, further passes cannot start a second connection.
    auto self = shared_from_this();
    _refreshSub.Reset();
    _stateSub = BattleConnection::OnListenerStateChangedEvent().Subscribe(
        [self](const ServerPtr& server, State state) { self->OnStateChanged(server, state); });
    if (BattleServersManager* manager = Discovery())
        manager->ConnectBestServer();
}

void ServerRoomCreatingHelper::OnStateChanged(const ServerPtr&, State state) {
    // Dropping the subscription below may drop the last hold on this helper.
    auto self = shared_from_this();
    switch (state) {
        case State::JoinedToLobby:
            // Back in the lobby after a creation: the server refused it. A
            // quick battle's refusal returns the session here, and creating
            // again would loop for ever.
            if (_created) {
                // The Disconnected state then takes the branch below and reports failure, so a
                // refusal and a lost connection end the same way.
                BattleConnection::Disconnect();
                break;
            }
            // Set before the call, so that a lobby state arriving while CreateRoom runs is already
            // taken as a refusal.
            _created = true;
            BattleConnection::CreateRoom(_roomSettings);
            if (_onRoomChangedHandler)
                _onRoomChangedHandler(*this, _roomSettings);
            break;
        case State::Disconnected:
        case State::JoinedToGame: {
            _stateSub.Reset();
            WorkDone done = _onWorkDone;
            if (done)
                done(*this, state == State::JoinedToGame);
            break;
        }
        default:
            break;
    }
}

void ServerRoomCreatingHelper::Dispose() {
    _refreshSub.Reset();
    _stateSub.Reset();
}

// [SECTION] Quick battle

void RoomFastConnector::Connect(const MyRoomSetting& roomSettings) {
    // A private copy, so the caller's settings may change or go away during the road, and the Fast
    // mode is not written into them.
    _roomSettings = std::make_shared<MyRoomSetting>(roomSettings);
    // The qualified name is needed because this class's Connect hides the base one. _room and
    // _roomSettings now share one object, so the mode StartRoad sets also reaches the room that
    // may be created later.
    BaseRoomConnector::Connect(_roomSettings);
    StartRoad(RoomMode::Fast);
}

void RoomFastConnector::OnGameLogicConnected() {
    QueryServers(
        [self = Self<RoomFastConnector>()](bool ok) { self->OnBattleServersRefreshed(ok); });
}

void RoomFastConnector::OnBattleServersRefreshed(bool ok) {
    // A failed pass is followed by another; the last one queues its error.
    if (!ok)
        return;
    // Stops listening to refreshes; another pass would replace the candidates and start a second
    // helper beside the running one.
    _subscriptions.Clear();
    _availServers = RoomListManager::Instance()->GetAvailRooms(_roomSettings->GameMode(),
                                                               _roomSettings->MapSystemName());
    ChooseServer();
}

// Works on one server at a time and is called again after each failure. With S1 holding two rooms,
// S2 none and S3 one, it tries S1, then passes over S2 to S3, and creates a new room once S3 has
// failed too.
void RoomFastConnector::ChooseServer() {
    auto self = Self<RoomFastConnector>();
    for (auto& [server, rooms] : _availServers) {
        if (rooms.empty())
            continue;
        // The helper takes its room list by value, so the rooms it removes do not disturb the
        // candidates being walked here.
        auto helper = std::make_shared<ServerRoomsConnectingHelper>(
            rooms,
            [self](ServerRoomsConnectingHelper&, const RoomPtr& room) { self->ShowMap(*room); },
            [self](ServerRoomsConnectingHelper& h, bool joined) {
                self->OnRoomsWorkDone(h, joined);
            });
        _roomsHelper = helper;
        helper->Connect();
        if (RoomPtr first = helper->FirstRoom())
            ShowMap(*first);
        return;
    }
    auto helper = std::make_shared<ServerRoomCreatingHelper>(
        _roomSettings,
        [self](ServerRoomCreatingHelper&, const RoomPtr& room) { self->ShowMap(*room); },
        [self](ServerRoomCreatingHelper& h, bool joined) {
            self->OnCreationRoomWorkDone(h, joined);
        });
    // Only a weak pointer is kept; the local pointer holds the helper until Create has subscribed,
    // and from then on the subscription does.
    _creatingHelper = helper;
    helper->Create();
}

void RoomFastConnector::OnRoomsWorkDone(ServerRoomsConnectingHelper& helper, bool joined) {
    helper.Dispose();
    _roomsHelper.reset();
    if (joined)
        return;
    // The helper is still alive here, since its state handler holds it while calling. Server names
    // the server of the last room it read.
    const ServerPtr server = helper.Server;
    // Matches by pointer or by value, because equal server configurations may be separate objects.
    // Removing the entry is what moves the search on; if it stayed, ChooseServer would pick the
    // same rooms again.
    std::erase_if(_availServers, [&](const auto& entry) {
        return entry.first == server || (entry.first && server && *entry.first == *server);
    });
    ChooseServer();
}

void RoomFastConnector::OnCreationRoomWorkDone(ServerRoomCreatingHelper& helper, bool joined) {
    helper.Dispose();
    _creatingHelper.reset();
    if (joined)
        return;
    ExceptionAnalytic::Instance()->AddException(
        "[RoomFastConnector.OnCreationRoomWorkDone(...)] Some trouble with creation of room. Fast "
        "battle.");
    // Without a way back the player would wait in the loading scene for ever.
    ShowRoadFailed(Code::NO_AVAILABLE_SERVERS);
}

// [SECTION] Checks

ErrorInfo::CODE CheckRoom(const ResponseRoom& room, bool withCapacity, bool withMode) {
    // The checks run in a fixed order and later ones overwrite earlier codes, so the order decides
    // what the player is told. At level 5, a room for levels 10 to 20 on a disabled map first
    // gives YOUR_LEVEL_IS_TOO_LOW and ends as MAP_IS_DISABLED.
    const int16_t level = LocalUserAccess::Level();
    Code code = Code::NONE;
    // Once the level is known to be out of range, comparing with the minimum tells which side. For
    // levels 5 to 10, level 12 passes the minimum and is too high, while level 3 is too low.
    // Fullness is looked at only when the level fits.
    if (!room.IsRoomAvailByLevel())
        code =
            level >= room.UserLvlMin ? Code::YOUR_LEVEL_IS_TOO_HIGH : Code::YOUR_LEVEL_IS_TOO_LOW;
    else if (withCapacity && room.IsRoomFull())
        code = Code::ROOM_IS_FULL;
    const auto map = MapList::Instance()->GetMap(room.MapSystemName());
    if (!map)
        code = Code::MAP_CANT_BE_FOUND;
    else if (!map->Enabled())
        code = Code::MAP_IS_DISABLED;
    else if (!AccessLimiter::IsMapAccessible(*map, level, LocalUserAccess::IsAdmin()))
        code = Code::YOUR_LEVEL_IS_NOT_ENOUGH;
    // Runs last, so its refusal replaces any earlier code. It gives the same code as a map closed
    // at this level, so the popup does not tell the two apart.
    if (withMode && !AccessLimiter::IsGameModeAccessible(room.GameMode(), level))
        code = Code::YOUR_LEVEL_IS_NOT_ENOUGH;
    return code;
}

// [SECTION] Listed room

bool RoomConnector::Connect(RoomPtr room) {
    if (!room)
        return false;
    // A listed room carries player counts, so fullness is checked; the mode's level gate is not. A
    // true result means that the road has started, not that the room was joined.
    const Code code = CheckRoom(*room, true, false);
    if (code != Code::NONE) {
        ShowError(code);
        return false;
    }
    BaseRoomConnector::Connect(std::move(room));
    StartRoad(RoomMode::Join);
    return true;
}

void RoomConnector::OnGameLogicConnected() {
    QueryServers([self = Self<RoomConnector>()](bool ok) { self->OnBattleServersRefreshed(ok); });
}

void RoomConnector::OnBattleServersRefreshed(bool ok) {
    if (!ok)
        return;
    // Ends the refresh listening and frees the same container for the state subscription below.
    _subscriptions.Clear();
    if (!_room) {
        engine::Log::Error("[RoomConnector.OnBattleServersRefreshed(bool)] _room is null");
        return;
    }
    BattleServersManager* manager = Discovery();
    if (!manager)
        return;
    auto self = Self<RoomConnector>();
    _subscriptions += BattleConnection::OnListenerStateChangedEvent().Subscribe(
        [self](const ServerPtr&, State s) {
            if (s != State::JoinedToLobby)
                return;
            // Cleared on the first lobby arrival, so the room is tried once and a later return to
            // the lobby does not join again.
            self->_subscriptions.Clear();
            if (!BattleConnection::JoinRoom(self->_room, false))
                engine::Log::Error(
                    "[RoomConnector.BattleServerConnectionController_OnServerStateChangedEvent("
                    "ServerListenerState)] BattleServerConnectionController.Instance.JoinRoom "
                    "result is false. room={0}",
                    self->_room->ToString());
        });
    manager->Connect(manager->GetServer(*_room));
}

// [SECTION] Creation

void RoomCreator::RestoreCreateRoomTab() {
    GameUI::WindowsManager::QueueForRestoringAfterHome = std::make_shared<
        GameUI::WindowsManager::QueueForRestoringTab<GameUI::ModesTabs::CreateRoomTab>>(
        GameUI::WindowType::Modes);
}

// Unlike the quick battle, the setting is shared rather than copied, so the Create mode is written
// into the caller's object. No room checks are made here.
void RoomCreator::Create(const std::shared_ptr<MyRoomSetting>& roomSettings) {
    BaseRoomConnector::Connect(roomSettings);
    StartRoad(RoomMode::Create);
}

// Does not query the servers itself, because the helper does its own refresh. The downcast holds
// because only Create starts this road, and it stores a MyRoomSetting.
void RoomCreator::OnGameLogicConnected() {
    auto self = Self<RoomCreator>();
    auto helper = std::make_shared<ServerRoomCreatingHelper>(
        std::static_pointer_cast<MyRoomSetting>(_room), nullptr,
        [self](ServerRoomCreatingHelper& helper, bool) {
            // The outcome is ignored on purpose of the tab: it is queued both after a joined game
            // and after a failed creation.
            helper.Dispose();
            self->_helper.reset();
            RestoreCreateRoomTab();
        });
    _helper = helper;
    helper->Create();
}

// [SECTION] Friend's room

bool FriendRoomConnector::Connect(RoomPtr room) {
    if (!room)
        return false;
    // Capacity is left out because a room built from a friend's report has no player counts: 0
    // online of 0 seats satisfies 0 >= 0 and would count as full.
    const Code code = CheckRoom(*room, false, true);
    if (code != Code::NONE) {
        ShowError(code);
        return false;
    }
    BaseRoomConnector::Connect(std::move(room));
    StartRoad(RoomMode::Friend);
    return true;
}

void FriendRoomConnector::OnGameLogicConnected() {
    QueryServers(
        [self = Self<FriendRoomConnector>()](bool ok) { self->OnBattleServersRefreshed(ok); });
}

void FriendRoomConnector::OnBattleServersRefreshed(bool ok) {
    if (!ok)
        return;
    _subscriptions.Clear();
    if (!_room) {
        engine::Log::Error("[FriendRoomConnector.OnBattleServersRefreshed(bool)] _room is null");
        return;
    }
    BattleServersManager* manager = Discovery();
    if (!manager)
        return;
    // Kept in a member because the lobby handler needs the same server to look the room up in its
    // list.
    _server = manager->GetServer(*_room);
    if (!_server) {
        ShowRoadFailed(Code::FRIEND_ROOM_CONNECT);
        return;
    }
    auto self = Self<FriendRoomConnector>();
    _subscriptions += BattleConnection::OnListenerStateChangedEvent().Subscribe(
        [self](const ServerPtr& server, State s) { self->OnStateChanged(server, s); });
    manager->Connect(_server);
}

void FriendRoomConnector::OnStateChanged(const ServerPtr&, State state) {
    if (state != State::JoinedToLobby)
        return;
    _subscriptions.Clear();
    // _room is only the master's report. The entry in the server's own list is looked up by name
    // and joined instead, which also shows whether the room still exists.
    RoomPtr room = RoomListManager::Instance()->GetByName(_server, _room->Name());
    if (!room) {
        engine::Log::Error(
            "[FriendRoomConnector.BattleServerConnectionController_OnServerStateChangedEvent("
            "ServerListenerState)] _room is null");
        // The room ended since the master told of it.
        ShowRoadFailed(Code::FRIEND_ROOM_CONNECT);
        return;
    }
    // StartRoad marked _room, but this is a different object, so the mode has to be set again
    // before joining.
    room->RoomMode = RoomMode::Friend;
    if (BattleConnection::JoinRoom(room, false))
        return;
    _subscriptions += BattleConnection::OnListenerOperationErrorEvent().Subscribe(
        [](Code error, Code additional) {
            if (error != Code::NONE || additional != Code::NONE)
                BattleConnection::Disconnect();
        });
    engine::Log::Error(
        "[FriendRoomConnector.BattleServerConnectionController_OnServerStateChangedEvent("
        "ServerListenerState)] BattleServerConnectionController.Instance.JoinRoom result is false. "
        "room={0}",
        room->ToString());
}

// [SECTION] Clan member's room

bool ClanMembersRoomConnector::Connect(const std::string& serverIP, const std::string& roomName) {
    engine::Log::Info(
        "[ClanMembersRoomConnector.Connect(string, string)] serverIP={0}, roomName={1}", serverIP,
        roomName);
    _roomName = roomName;
    const auto servers = BattleServersManager::GetAllBattleServers();
    if (!servers)
        return false;
    auto self = Self<ClanMembersRoomConnector>();
    bool started = false;
    for (const ServerPtr& server : *servers) {
        // The address may come as a bare host or with the UDP port: for host alpha and port 9000,
        // alpha:9000 matches as well.
        const bool matches = server->IsEqualsHost(serverIP) ||
                             serverIP == server->Host() + ":" + std::to_string(server->UdpPort);
        if (!matches)
            continue;
        // Stored for each match, so when probing stops at the first listener that starts, this is
        // the server being probed. A match that cannot start gives way to the next one.
        _srv = server;
        _serverInfo = std::make_unique<BattleServerInfoListener>(
            server, engine::realtime::TransportKind::Udp);
        started = _serverInfo->Start(
            false, [self](BattleServerInfoListener& p) { self->OnSuccessHandler(p); },
            [self](int16_t code, BattleServerInfoListener& p) { self->OnErrorHandler(code, p); });
        if (started)
            break;
    }
    if (!started) {
        _serverInfo.reset();
        return false;
    }
    // Must be true before the popup is shown, since the popup stays only while its condition
    // holds. That condition also keeps the connector alive.
    _isWaiting = true;
    GameUI::WaitingPopup::ShowPopupWhile([self] { return self->_isWaiting; });
    if (ConnectionManager* hub = ConnectionManager::Instance())
        _updateTask = hub->StartTask(ServiceProbe());
    return true;
}

// The pointer lives in the coroutine's frame, so the connector lasts as long as the task. The
// listener is serviced once a frame, and the loop ends when it is gone.
engine::Task ClanMembersRoomConnector::ServiceProbe() {
    auto self = Self<ClanMembersRoomConnector>();
    for (;;) {
        co_await engine::NextFrame();
        if (!self->_serverInfo)
            co_return;
        self->_serverInfo->Update();
    }
}

// Stops only the servicing task. The listener itself stays in place, because the handlers that
// call this go on using it through their reference.
void ClanMembersRoomConnector::StopProbe() {
    if (ConnectionManager* hub = ConnectionManager::Instance())
        hub->StopTask(_updateTask);
    _updateTask = {};
}

void ClanMembersRoomConnector::OnSuccessHandler(BattleServerInfoListener& probe) {
    engine::Log::Error(
        "[ClanMembersRoomConnector.OnSuccessHandler(BattleServerInfoListener)] "
        "server={0}",
        probe.ServerConfig() ? probe.ServerConfig()->Name() : std::string("null"));
    StopProbe();
    // Its handlers hold this connector; the probe's work is done.
    probe.Dispose();
    RoomPtr found;
    if (probe.Rooms())
        for (const RoomPtr& r : *probe.Rooms())
            if (r->Name() == _roomName) {
                found = r;
                break;
            }
    // Lets the waiting popup go before the second stage starts or an error is shown.
    _isWaiting = false;
    if (found) {
        Connect(found);
        return;
    }
    ShowError(Code::SERVER_UNKNOWN_ERROR);
    ExceptionAnalytic::Instance()->AddException(
        "[ClanMembersRoomConnector.OnSuccessHandler(...)] Cant find room on server HostV4={0}, "
        "_roomName={1}, server rooms count={2}",
        _srv ? _srv->HostV4() : std::string("null"), _roomName, probe.RoomsCount());
}

void ClanMembersRoomConnector::OnErrorHandler(int16_t code, BattleServerInfoListener& probe) {
    engine::Log::Info("[ClanMembersRoomConnector.OnErrorHandler(...)] errorCode={0}, server={1}",
                      code, probe.ServerConfig() ? probe.ServerConfig()->Name() : std::string());
    StopProbe();
    probe.Dispose();
    _isWaiting = false;
}

bool ClanMembersRoomConnector::Connect(RoomPtr room) {
    if (!room) {
        ShowError(Code::SERVER_UNKNOWN_ERROR);
        return false;
    }
    // Fullness is not tested, so a full room still goes on to the join attempt; the mode's level
    // gate is applied.
    const Code code = CheckRoom(*room, false, true);
    if (code != Code::NONE) {
        ShowError(code);
        return false;
    }
    BaseRoomConnector::Connect(std::move(room));
    StartRoad(RoomMode::Friend);
    return true;
}

// Needs no server refresh, since the first stage already settled on _srv. It subscribes before
// connecting, so the lobby state cannot be missed.
void ClanMembersRoomConnector::OnGameLogicConnected() {
    auto self = Self<ClanMembersRoomConnector>();
    if (!_room) {
        engine::Log::Error(
            "[ClanMembersRoomConnector.OnBattleServersRefreshed(bool)] _room is null");
        return;
    }
    _subscriptions += BattleConnection::OnListenerStateChangedEvent().Subscribe(
        [self](const ServerPtr&, State s) {
            if (s != State::JoinedToLobby)
                return;
            self->_subscriptions.Clear();
            if (BattleConnection::JoinRoom(self->_room, false))
                return;
            self->_subscriptions += BattleConnection::OnListenerOperationErrorEvent().Subscribe(
                [](Code error, Code additional) {
                    if (error != Code::NONE || additional != Code::NONE)
                        BattleConnection::Disconnect();
                });
            engine::Log::Error(
                "[ClanMembersRoomConnector.BattleServerConnectionController_"
                "OnServerStateChangedEvent(ServerListenerState)] "
                "BattleServerConnectionController.Instance.JoinRoom result is false. room={0}",
                self->_room->ToString());
        });
    if (BattleServersManager* manager = Discovery())
        manager->Connect(_srv);
}

}  // namespace RoomConnectionTactics
