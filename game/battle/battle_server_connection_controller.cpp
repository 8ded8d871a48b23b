// [SECTION] instance      the hub's battle client and the hooks it fills
// [SECTION] life cycle
// [SECTION] connection
// [SECTION] listener      reactions to the listener's events
// [SECTION] rooms         join, create, checks
// [SECTION] leaving

#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/progression/achievement_manager.h"
#include "game/social/comrades_manager.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/battle/kick_manager.h"
#include "game/battle/player_manager.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/service_hooks.h"
#include "game/matchmaking/access_limiter.h"
#include "game/matchmaking/battle_connection.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/response_room.h"
#include "game/matchmaking/room_info.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement_manager.h"
#include "game/social/clan_network_manager.h"
#include "game/social/comrades_manager.h"

namespace rt = engine::realtime;
using Code = ErrorInfo::CODE;
using Torva::Network::Netlink::Listener;

// [SECTION] instance

namespace {

BattleServerConnectionController* Battle() {
    return BattleServerConnectionController::Instance();
}

}  // namespace

BattleServerConnectionController* BattleServerConnectionController::Instance() {
    // The cast gives null both for an empty slot and for a client of another type, so callers have
    // a single case to check.
    return dynamic_cast<BattleServerConnectionController*>(
        ConnectionManager::Client(ConnectionManager::ClientSlot::BattleServerConnectionController));
}

// Fills the slots through which other parts of the game reach the battle session. Most are
// assigned, but the leave request is added with +=, so this must run only once or a single request
// would call LeaveRoom twice.
void BattleServerConnectionController::Install() {
    ConnectionManager::RegisterClient(
        ConnectionManager::ClientSlot::BattleServerConnectionController,
        [](engine::GameObject& object) {
            return object.AddComponent<BattleServerConnectionController>();
        });
    ConnectionManager::OnLeaveBattleRoomRequested() += [] {
        // The session is looked up when the hook is called and is not captured at installation, so
        // the hook stays valid if the controller is created later or is already gone.
        if (BattleServerConnectionController* battle = Battle())
            battle->LeaveRoom();
    };
    ServiceHooks::battleLeaveRoomByUser = [] {
        if (BattleServerConnectionController* battle = Battle())
            battle->LeaveRoomByUser();
    };
    ClanNetworkManager::BattleWhereaboutsSlot() =
        []() -> std::optional<std::pair<uint32_t, uint32_t>> {
        // A place is reported only while the player is in a game, with both room and server known.
        // Any gap gives an empty optional, not a pair with zeros in it.
        BattleServerConnectionController* battle = Battle();
        if (!battle || !battle->CurrentRoom() || !battle->ServerConfig() ||
            battle->ListenerState() != ServerListenerState::JoinedToGame)
            return std::nullopt;
        const ResponseRoom& room = *battle->CurrentRoom();
        // An id of 0 means the room came without one. The id is then worked out from the name, the
        // same way as in OnBattleSceneLoaded, so both reports name the same room.
        const uint32_t id =
            room.RoomID() != 0 ? room.RoomID() : RoomInfo::NameToRoomID(room.Name());
        return std::pair{id, battle->ServerConfig()->HostIPV4Integer};
    };

    // Discovery and the room connectors reach the session through
    // matchmaking's slot; without the hub's session each call does nothing.
    BattleConnection::Session& session = BattleConnection::SessionSlot();
    session.connect = [](const ServerPtr& server) {
        if (BattleServerConnectionController* battle = Battle())
            battle->Connect(server);
    };
    session.joinLobby = [] {
        if (BattleServerConnectionController* battle = Battle())
            battle->JoinLobby();
    };
    session.disconnect = [] {
        if (BattleServerConnectionController* battle = Battle())
            battle->Disconnect();
    };
    session.state = [] {
        BattleServerConnectionController* battle = Battle();
        // The cast carries the number across unchanged, so the two state enums must keep equal
        // values for equal states. SetListenerState relies on the same match.
        return static_cast<BattleConnection::State>(battle ? battle->ListenerState()
                                                           : ServerListenerState::Disconnected);
    };
    session.server = []() -> ServerPtr {
        BattleServerConnectionController* battle = Battle();
        return battle ? battle->ServerConfig() : nullptr;
    };
    session.joinRoom = [](const std::shared_ptr<ResponseRoom>& room, bool isGuest) {
        BattleServerConnectionController* battle = Battle();
        return battle && battle->JoinRoom(room, isGuest);
    };
    session.createRoom = [](const std::shared_ptr<MyRoomSetting>& settings) {
        if (BattleServerConnectionController* battle = Battle())
            battle->CreateRoom(settings);
    };
}

BattleServerConnectionController::BattleServerConnectionController() = default;
BattleServerConnectionController::~BattleServerConnectionController() = default;

// [SECTION] life cycle

void BattleServerConnectionController::Init() {
    if (!_battleSceneLoader)
        _battleSceneLoader = std::make_unique<BattleSceneLoader>(this);
    // A second Init keeps the listener it finds, since replacing it would throw away its
    // connection and the events the handlers are attached to.
    if (_listener) {
        engine::Log::Error("[BattleServerConnectionController] Init. Listener is not null!");
        return;
    }
    engine::Log::Info("[BattleServerConnectionController] Init");
    // The transport matches Connect, which builds its address from the server's UDP port.
    _listener = std::make_unique<Listener>(rt::TransportKind::Udp);
}

void BattleServerConnectionController::Restart() {
    // Init must have made the listener first, because the handlers attach to its events. Without
    // one the method logs and leaves the old subscriptions alone.
    if (!_listener) {
        engine::Log::Error("[BattleServerConnectionController] Subcribe. Listener is null!");
        return;
    }
    engine::Log::Info("[BattleServerConnectionController] Subsribe");
    using Self = BattleServerConnectionController;
    // Attaching twice would handle every answer twice.
    _subscriptions.Clear();
    _subscriptions += _listener->OnConnectedEvent.Subscribe(engine::Bind(this, &Self::OnConnected));
    _subscriptions +=
        _listener->OnDisconnectedEvent.Subscribe(engine::Bind(this, &Self::OnDisconnected));
    _subscriptions += _listener->OnJoinedEvent.Subscribe(engine::Bind(this, &Self::OnJoined));
    _subscriptions +=
        _listener->OnOperationErrorEvent.Subscribe(engine::Bind(this, &Self::OnOperationError));
}

void BattleServerConnectionController::Unsibscribe() {
    if (!_listener)
        engine::Log::Error("[BattleServerConnectionController] Unsubcribe. Listener is null!");
    else
        engine::Log::Info("[BattleServerConnectionController] Unsubsribe");
    // Both lines run with or without a listener, so afterwards no handler is attached and the
    // session reads as disconnected, with the state event raised if that is a change.
    _subscriptions.Clear();
    SetListenerState(ServerListenerState::Disconnected);
}

void BattleServerConnectionController::Dispose() {
    // The handlers go first, so the disconnection that follows cannot reach OnDisconnected and
    // neither shows an error nor sends a message to the clan.
    Unsibscribe();
    Disconnect();
    // No handler is left to hear the peer's disconnection.
    _isManagedDisconnection = false;
    // Needed a second time: with the peer still up, Disconnect has just moved the state on to
    // Disconnecting, and no handler remains to take it from there to Disconnected.
    SetListenerState(ServerListenerState::Disconnected);
}

void BattleServerConnectionController::FixedUpdate() {
    UpdateBattleListener();
}

void BattleServerConnectionController::UpdateBattleListener() {
    if (_listener)
        _listener->Update();
}

// [SECTION] connection

rt::PeerState BattleServerConnectionController::PeerState() const {
    return _listener ? _listener->State() : rt::PeerState::Disconnected;
}

bool BattleServerConnectionController::IsConnected() const {
    // The order counts, as the peer is tested for null before the listener is asked about its
    // connection.
    return _listener && _listener->Peer && _listener->IsConnected();
}

// The state is written only here. Setting the state it already has raises no event, so callers may
// repeat themselves freely, as Dispose does.
void BattleServerConnectionController::SetListenerState(ServerListenerState state) {
    if (state == _listenerState)
        return;
    // Stored before the two events are raised, so a subscriber that asks for the state gets the
    // new one.
    _listenerState = state;
    OnListenerStateChangedEvent(_serverConfig, state);
    BattleConnection::OnListenerStateChangedEvent()(_serverConfig,
                                                    static_cast<BattleConnection::State>(state));
}

// Returns the state the session is in after the attempt, not a success flag. A null server or a
// missing listener changes nothing and returns the state as it was.
ServerListenerState BattleServerConnectionController::Connect(const ServerPtr& server) {
    GMNetworkManager* gm = ConnectionManager::GMNetworkManager();
    // The game logic connection must be up before a battle connection is tried.
    if (!gm || !gm->Connected()) {
        engine::Log::Error(
            "[BattleServerConnectionController.Connect(ServerItem)] Must connect to game logic "
            "server before.");
        // The session takes over the peer's own state instead of claiming a connection attempt.
        // The cast needs the peer's states to have the same numbers as the session's.
        SetListenerState(static_cast<ServerListenerState>(PeerState()));
        return _listenerState;
    }
    if (!server || !_listener)
        return _listenerState;
    const std::string address =
        Torva::Network::Netlink::HostAddress(server->Host(), std::to_string(server->UdpPort));
    if (_listener->Connect(address)) {
        // A new connection: no earlier leave may hide its loss.
        _isManagedDisconnection = false;
        // The server is stored before the state changes, because the state events pass
        // _serverConfig along and would otherwise name the previous server.
        _serverConfig = server;
        SetListenerState(ServerListenerState::Connecting);
    } else if (PeerState() == rt::PeerState::Disconnected) {
        SetListenerState(ServerListenerState::Disconnected);
    }
    // A refused second connect leaves the running session's state alone.
    return _listenerState;
}

// Ends the connection in one step when the peer is already down. Otherwise it only starts the end,
// and OnDisconnected completes it when the peer reports back.
void BattleServerConnectionController::Disconnect() {
    if (!_listener)
        return;
    // A peer that is already down sends no word of its end: waiting for one
    // would leave the session Disconnecting, and the flag would hide the
    // loss of the next connection.
    if (PeerState() == rt::PeerState::Disconnected) {
        _isManagedDisconnection = false;
        _listener->Disconnect();
        SetListenerState(ServerListenerState::Disconnected);
        return;
    }
    // The flag and the state are set before the call. If the peer's answer came during the call
    // itself, OnDisconnected would find the flag in place, and its Disconnected state would not be
    // overwritten by Disconnecting afterwards.
    _isManagedDisconnection = true;
    SetListenerState(ServerListenerState::Disconnecting);
    _listener->Disconnect();
}

void BattleServerConnectionController::JoinLobby() {
    // Set before the request for the same reason: an answer must not be overwritten by the state
    // of waiting for it.
    SetListenerState(ServerListenerState::JoiningToLobby);
    if (_listener)
        _listener->JoinLobby();
}

// [SECTION] listener

void BattleServerConnectionController::TellClan(uint32_t roomId, uint32_t serverIpv4) {
    // A pair of zeros, as sent by OnDisconnected, stands for a member who is in no battle.
    if (ClanNetworkManager* clan = ClanNetworkManager::Instance())
        clan->SendMemberChangedState(roomId, serverIpv4);
}

void BattleServerConnectionController::OnConnected() {
    SetListenerState(ServerListenerState::Connected);
    // The lobby follows straight on the connection, because IsJoiningValid accepts a room only in
    // the state JoinedToLobby.
    JoinLobby();
}

void BattleServerConnectionController::OnDisconnected(ZarvoEventCode code) {
    // The peer reports an end's cause and then the end itself; the second
    // word of one end is no new loss to show.
    const bool failed = _listenerState == ServerListenerState::ServerConnectionError;
    // Both flags are read before the branches change the state. In a failure the first word shows
    // SERVER_CONNECTION_ERROR and sets ServerConnectionError; when Disconnected follows, failed
    // and so ended are true, and no second error is added.
    const bool ended = failed || _listenerState == ServerListenerState::Disconnected;
    if (code == ZarvoEventCode::ServerConnectionError) {
        if (!failed)
            ConnectionManager::AddError(Code::SERVER_CONNECTION_ERROR);
        SetListenerState(ServerListenerState::ServerConnectionError);
    } else if (code == ZarvoEventCode::Disconnected) {
        // Only an end that nobody asked for and that has not been reported yet is shown to the
        // player. A call to Disconnect has set the flag beforehand and so stays silent.
        if (!_isManagedDisconnection && !ended)
            ConnectionManager::AddError(Code::SERVER_DISCONNECTED);
        // The flag covers one disconnection. Left set, it would hide a real loss later on.
        _isManagedDisconnection = false;
        SetListenerState(ServerListenerState::Disconnected);
    }
    // Runs for any code that arrives here, so the clan stops showing the player in a battle
    // whatever the cause of the end.
    TellClan(0, 0);
}

void BattleServerConnectionController::OnJoined(Listener::JoinType type, const std::any&) {
    if (type == Listener::JoinType::JoinedToLobby) {
        SetListenerState(ServerListenerState::JoinedToLobby);
        return;
    }
    if (type != Listener::JoinType::JoinedToRoom)
        return;
    SetListenerState(ServerListenerState::JoinedToGame);
    // JoinRoom or CreateRoom must have stored the room before this answer comes, since the map and
    // mode to load are taken from it and not from the event.
    if (!_currentRoom || !_battleSceneLoader) {
        engine::Log::Error("[BattleServerConnectionController] joined a room without a room");
        return;
    }
    BattleRoom room{_currentRoom->MapSystemName(), static_cast<int32_t>(_currentRoom->GameMode())};
    // The scene is built in two steps: the loader brings in the map, and its callback then adds
    // the battle's own objects.
    _battleSceneLoader->LoadScene(std::move(room), [this] { OnBattleSceneLoaded(); });
}

void BattleServerConnectionController::OnBattleSceneLoaded() {
    // The room may have been given up while the scene was loading. Nothing is built then, and the
    // clan is told nothing.
    if (!_currentRoom)
        return;
    // The map scene's roster, then its event hub and battle clock: the hub's
    // start hands the join data to the roster.
    engine::GameObject* roster = engine::GameObject::Create("PlayerManager");
    roster->AddComponent<PlayerManager>();
    roster->AddComponent<KickManager>();
    // The overview camera, on before the first spawn and after each round.
    engine::GameObject::Create(std::string(KXPlayerManager::kAreaCamera), roster->transform())
        ->AddComponent<engine::Camera>();
    engine::GameObject* hub = engine::GameObject::Create("BattleNetworkManager");
    // The clock goes onto the same object as the hub, because it finds the hub with GetComponent
    // on its own object.
    hub->AddComponent<TimeManager>();
    hub->AddComponent<BattleNetworkManager>();
    uint32_t id = _currentRoom->RoomID();
    if (id == 0)
        id = RoomInfo::NameToRoomID(_currentRoom->Name());
    // Without a known server the address is sent as 0, while the room id still goes out.
    TellClan(id, _serverConfig ? _serverConfig->HostIPV4Integer : 0);
}

ErrorInfo::CODE BattleServerConnectionController::ProcessGMReturnCodeToErrorInfo(
    GameLogicOperationReturnCode code) {
    // Only codes from QueueNoConnectionToGL to OperationDoesNotPair, both included, have an error
    // of their own. Anything outside gives NONE, which the callers read as no further detail.
    const auto value = static_cast<int32_t>(code);
    if (value < static_cast<int32_t>(GameLogicOperationReturnCode::QueueNoConnectionToGL) ||
        value > static_cast<int32_t>(GameLogicOperationReturnCode::OperationDoesNotPair))
        return Code::NONE;
    // The two enums run in step at a distance of 1108, so a code of value 5 within the range would
    // become error 1113. Inserting or reordering a value in one enum requires the same change in
    // the other.
    return static_cast<Code>(value + 1108);
}

std::pair<Code, Code> BattleServerConnectionController::MapOperationError(BattleReturnCode code,
                                                                          const std::any& detail) {
    // The pair holds the general error first and the finer cause second. Only GameLogicError can
    // fill the second.
    switch (code) {
        case BattleReturnCode::MaxPlayers:
            return {Code::ROOM_IS_FULL, Code::NONE};
        case BattleReturnCode::InvalidPassword:
            return {Code::SERVER_INVALID_PASSWORD, Code::NONE};
        case BattleReturnCode::MapNotAllowed:
            return {Code::SERVER_MAP_NOT_ALLOWED, Code::NONE};
        case BattleReturnCode::PlayerIsKicked:
            return {Code::SERVER_PLAYER_KICKED, Code::NONE};
        case BattleReturnCode::GameLogicError: {
            Code additional = Code::NONE;
            // The pointer form of any_cast gives null for another type instead of throwing. If the
            // detail is not a value, or the value is not a byte, the cause stays NONE and the
            // general error is reported alone.
            if (const auto* value = std::any_cast<rt::Value>(&detail))
                if (const uint8_t* byte = value->If<uint8_t>())
                    additional = ProcessGMReturnCodeToErrorInfo(
                        static_cast<GameLogicOperationReturnCode>(*byte));
            return {Code::SERVER_SERVERLOGIC_ERROR, additional};
        }
        default:
            return {Code::SERVER_UNKNOWN_ERROR, Code::NONE};
    }
}

void BattleServerConnectionController::OnOperationError(BattleReturnCode code,
                                                        const std::any& data) {
    const auto [error, additional] = MapOperationError(code, data);
    ProcessOperationError(error, additional);
}

void BattleServerConnectionController::ProcessOperationError(Code errorCode, Code additionalCode) {
    // Subscribers hear of the error first, before the state changes or the connection is dropped,
    // and they hear of ignored errors as well.
    OnListenerOperationErrorEvent(errorCode, additionalCode);
    BattleConnection::OnListenerOperationErrorEvent()(errorCode, additionalCode);
    // Without a room (a failed lobby join) there is no quick-battle try to
    // keep alive: the failure is shown and the connection dropped.
    if (additionalCode == Code::NONE && _currentRoom && _currentRoom->RoomMode == RoomMode::Fast) {
        // Back in the lobby state the next JoinRoom passes the check in IsJoiningValid, so another
        // room can be tried over the same connection.
        SetListenerState(ServerListenerState::JoinedToLobby);
        engine::Log::Error(
            "[BattleServerConnectionController.ProcessError(...)] Error has been ignored. "
            "errorCode = {0}, additionalCode = {1}",
            static_cast<int32_t>(errorCode), static_cast<int32_t>(additionalCode));
        return;
    }
    // The finer cause replaces the general error when there is one, so the player sees a single
    // message.
    ConnectionManager::AddError(additionalCode != Code::NONE ? additionalCode : errorCode);
    // Disconnect marks the end as intended, so OnDisconnected does not put a second error on top
    // of this one.
    Disconnect();
}

// [SECTION] rooms

bool BattleServerConnectionController::IsRoomFull(const ResponseRoom& room, bool isGuest) {
    // Guests take no player's place: a room with 8 of 8 is full for a player but open to a guest.
    return !isGuest && room.UserOnline >= room.UserMax;
}

Code BattleServerConnectionController::IsJoiningValid(const ResponseRoom* room,
                                                      bool isGuest) const {
    constexpr const char* tag = "[BattleServerConnectionController.IsJoiningValid(...)]";
    // Checked before the room itself, since no room can be joined outside the lobby.
    if (_listenerState != ServerListenerState::JoinedToLobby) {
        engine::Log::Error("{} the player is not joined to the lobby, state {}", tag,
                           static_cast<int32_t>(_listenerState));
        return Code::SERVER_DISCONNECTED;
    }
    // A missing room is answered like a full one. JoinRoom relies on this, because it uses the
    // room without a null check once the answer is NONE.
    if (!room) {
        engine::Log::Error("{} currentJoiningRoom is null.", tag);
        return Code::ROOM_IS_FULL;
    }
    // Only Friend rooms are tested for level and space here. For other modes a refusal can come
    // only from the server, through OnOperationError.
    if (room->RoomMode != RoomMode::Friend)
        return Code::NONE;
    const int32_t level = LocalUser::Level();
    int32_t needLevel = 0;
    // needLevel is filled in by the call and is used below to tell which way the level misses.
    if (!AccessLimiter::IsGameModeAccessible(room->GameMode(), level, needLevel)) {
        engine::Log::Error("{} game mode {} needs level {}", tag,
                           static_cast<int32_t>(room->GameMode()), needLevel);
        // A refusal at or above the needed level can only mean too high: level 12 with 10 needed
        // gives TOO_HIGH, and level 8 gives TOO_LOW.
        return level >= needLevel ? Code::YOUR_LEVEL_IS_TOO_HIGH_FOR_GM
                                  : Code::YOUR_LEVEL_IS_TOO_LOW_FOR_GM;
    }
    // Both limits belong to the range. For a room of levels 5 to 10, levels 5 and 10 pass, 4 is
    // too low and 11 is too high.
    if (level < room->UserLvlMin || level > room->UserLvlMax) {
        engine::Log::Error("{} levels {}-{}, player level {}", tag, room->UserLvlMin,
                           room->UserLvlMax, level);
        return level >= room->UserLvlMin ? Code::YOUR_LEVEL_IS_TOO_HIGH
                                         : Code::YOUR_LEVEL_IS_TOO_LOW;
    }
    // Space is tested last, so a player who fails on both counts is told about the level.
    if (IsRoomFull(*room, isGuest)) {
        engine::Log::Error("{} Room is full. UserOnline={}, UserMax={}", tag, room->UserOnline,
                           room->UserMax);
        return Code::ROOM_IS_FULL;
    }
    return Code::NONE;
}

// True means that the request has been handed on, not that the room was joined. The outcome comes
// later through OnJoined or OnOperationError.
bool BattleServerConnectionController::JoinRoom(const std::shared_ptr<ResponseRoom>& room,
                                                bool isGuest) {
    const Code code = IsJoiningValid(room.get(), isGuest);
    if (code == Code::NONE) {
        room->IsGuest = isGuest;
        // A room with a password can only be tried with one.
        if (room->IsPassword && !room->ConnectingPassword) {
            ConnectionManager::AddError(Code::SERVER_INVALID_PASSWORD);
            return false;
        }
        // Stored only after the checks, so a refused attempt leaves the earlier room in place. It
        // must be set before the request, because OnJoined and ProcessOperationError both read it.
        _currentRoom = room;
        OnJoinRoom(room);
        return true;
    }
    // A quick battle fails without a message to the player, which leaves the caller free to try
    // another room.
    if (room && room->RoomMode == RoomMode::Fast)
        return false;
    ConnectionManager::AddError(code);
    return false;
}

void BattleServerConnectionController::OnJoinRoom(const std::shared_ptr<ResponseRoom>& room) {
    // The state leaves JoinedToLobby at once, so a second JoinRoom is refused while this one is
    // still unanswered.
    SetListenerState(ServerListenerState::JoiningToGame);
    const rt::Table actor = Listener::ActorProperties();
    rt::Table join = MyRoomSetting::JoinRoomNameToHashtable(room->Name(), room->ConnectingPassword,
                                                            room->IsGuest);
    // No password given: the key stays out rather than travelling as a null.
    if (const rt::Value* password = join.Find(uint8_t{12}); password && password->IsNull())
        join.Remove(uint8_t{12});
    if (_listener)
        _listener->JoinRoom(join, actor);
}

void BattleServerConnectionController::CreateRoom(const std::shared_ptr<MyRoomSetting>& settings) {
    if (!settings)
        return;
    // The settings object itself becomes the current room, not a copy. The mode and map chosen
    // below are therefore what OnJoined later reads to load the scene.
    _currentRoom = settings;
    // The mode is settled before the map, because the random map is drawn from those allowed for
    // that mode.
    if (settings->GameMode() == MapMode::MODE::NONE)
        settings->SetGameMode(MapMode::GetModeWithBiggestWeight());
    // A default map stands for no particular choice and is replaced by a random one. If there is
    // no map list, or it has no allowed map for the mode, the default stays.
    if (settings->Map() && settings->Map()->IsDefault())
        if (MapList* maps = MapList::Instance())
            if (auto map = maps->GetRandomAllowedMap(settings->GameMode()))
                settings->SetMap(std::move(map));
    // The table is made only now, so that it contains the mode and map settled above.
    SendCreateRoomOnBattleServer(settings->ToHashtable(), Listener::ActorProperties());
}

void BattleServerConnectionController::SendCreateRoomOnBattleServer(
    const rt::Table& roomProperties, const rt::Table& actorProperties) {
    if (_listener)
        _listener->CreateRoom(roomProperties, actorProperties);
}

// [SECTION] leaving

void BattleServerConnectionController::LeaveRoomByUser() {
    // What the battle leaves behind for the menu: the achievements done in
    // it and the players met.
    if (KXPlayerManager* roster = PlayerManager::Instance())
        if (::GameScore* score = roster->GameScore())
            if (CombatPlayer* local = roster->LocalPlayer())
                if (ScorePlayer* row = score->GetScore(local->AuthID()))
                    if (AchievementManager* achievements = AchievementManager::Instance())
                        achievements->CollectDoneAchievements(row->TakeableAchievements());
    // The friends met, like the achievements before them, are stored before ClearBattleData runs,
    // while the battle's data is still there.
    if (ComradesManager* comrades = ComradesManager::Instance())
        comrades->LastBattleFriendsManager().Store();
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->LoadScene("UnloadBattleScene", nullptr, true);
    ClearBattleData();
    if (_listener)
        _listener->LeaveRoom();
    // Comes after the leave request, which needs the connection still up. The end then counts as
    // intended and shows no error.
    Disconnect();
}

// The shorter way out, which the hub also takes when its battle starts without a connection. It
// collects no achievements, stores no friends and sends no leave request to the server.
void BattleServerConnectionController::LeaveRoom() {
    ClearBattleData();
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->LoadScene("UnloadBattleScene", nullptr, true);
    // This also works when the peer is already down, because Disconnect then finishes on the spot
    // and does not wait for an answer.
    Disconnect();
}
