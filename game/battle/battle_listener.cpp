/*
 * Connects to a battle server through the inherited peer, joins lobbies and rooms, and turns
 * incoming statuses, answers and events into calls of the Dispacth methods. An accepted Connect
 * lets Update service the peer, which drives the On... callbacks. A successful join answer fills
 * _joiningToLobbyData and the own actor number; later Joined and Leave events edit that table, and
 * Request hands it to the event handlers. JoinRoom clears both first, so they are valid only after
 * the answer. Battle events leave through OpRaiseEvent, the other operations through
 * OperationRequest.
 */
#include "game/battle/battle_listener.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/log_routing.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/auth.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/server_config.h"

namespace Torva::Network::Netlink {

namespace {

using engine::realtime::PeerState;
using engine::realtime::StatusCode;
using engine::realtime::Table;
using engine::realtime::Value;

// Gives the key as a byte. Tables tell byte keys from integer keys, so an entry set with a plain
// integer would not be found under K().
constexpr uint8_t K(ZarvoParameterKeys key) {
    return static_cast<uint8_t>(key);
}
constexpr uint8_t kActorNrKey = 254;
// Sent with the room properties on a room join. In a join answer its presence is what tells a room
// from a lobby.
constexpr uint8_t kGamePropertiesKey = 248;
constexpr uint8_t kBroadcastKey = 250;
// Holds the event's own table in both directions: OpRaiseEvent wraps it under this key and OnEvent
// unwraps it.
constexpr uint8_t kDataKey = 245;
constexpr uint8_t kCodeKey = 244;
constexpr uint8_t kErrorDetailKey = 14;
constexpr uint8_t kServerLogicKey = 31;

// Logs the text and also hands it to the exception reporter if there is one. The text is passed as
// an argument of "{}", so braces inside it are not read as a format.
void Report(const char* text) {
    engine::Log::Error("{}", text);
    if (ExceptionAnalytic* reporter = ExceptionAnalytic::Instance())
        reporter->AddException(text);
}

}  // namespace

BattleListener::BattleListener(engine::realtime::TransportKind transport,
                               engine::realtime::PeerSettings settings)
    : Listener(transport, std::move(settings)) {}

// [SECTION] Connection

bool BattleListener::Connect(const std::string& address) {
    // The session key travels in the connect data only: actor properties
    // are shared with the room.
    Table data{{K(ZarvoParameterKeys::AuthID), static_cast<int32_t>(Auth::UserID())},
               {K(ZarvoParameterKeys::AuthKey), Value::Secret(Value(Auth::Key()))}};
    // Uses the application id of the latest Connect with an explicit id, or APP_NAME if there was
    // none, because the overload below overwrites _appName.
    return Connect(address, _appName, Value(std::move(data)));
}

bool BattleListener::Connect(const std::string& host, const std::string& appId,
                             std::optional<Value> customData) {
    // Only a fully disconnected listener may connect. In any other state the call is refused
    // before the stored address and application id are touched.
    if (State() != PeerState::Disconnected) {
        engine::Log::Error(
            "[BattleListener.Connect(string, string)] Already connected to server {0}. Trying to "
            "connect to server {1}",
            _ipPort, host);
        return false;
    }
    // Both are stored before the attempt and stay even if it fails, so Address() names the server
    // last tried. appId may refer to _appName itself when called from the short overload; that
    // assignment changes nothing.
    _ipPort = host;
    _appName = appId;
    bool accepted = false;
    try {
        // A missing peer counts as a refused connect.
        accepted = Peer && Peer->Connect(host, appId, std::move(customData));
    } catch (const std::exception& e) {
        engine::Log::Error("[BattleListener] Security Exception (check policy file): {}", e.what());
        // An exception raises ServerConnectionError here, while a plain refusal further down is
        // only logged and returns false. A caller that waits for events must therefore check the
        // result as well.
        DispacthOnDisconnectEvent(ZarvoEventCode::ServerConnectionError);
        return false;
    }
    if (!accepted) {
        engine::Log::Error(
            "[BattleListener] Not connected. Should generated ServerConnectionError from "
            "peerStatus");
        return false;
    }
    // Nothing in this class sets the flag back, so after the first accepted connect Update goes on
    // servicing the peer, also during and after a disconnect. That is how the closing statuses
    // still arrive.
    _gameRuns = true;
    return true;
}

void BattleListener::Update() {
    if (_gameRuns)
        Service();
}

void BattleListener::OnStatusChanged(int32_t statusCode) {
    const int state = static_cast<int>(State());
    switch (statusCode) {
        case StatusCode::Connect:
            DispacthOnConnectedEvent();
            break;
        case StatusCode::Disconnect:
        case StatusCode::TimeoutDisconnect:
        case StatusCode::DisconnectByServer:
        case StatusCode::DisconnectByServerUserLimit:
        case StatusCode::DisconnectByServerLogic: {
            const std::string line = fmt::format(
                "[BattleListener.OnStatusChanged(StatusCode)] Disconnect... peer.state={0}, "
                "returnCode={1}",
                state, statusCode);
            // Every connection ends with a plain disconnect, after its cause
            // if it had one: alone it is the end we asked for.
            if (statusCode == StatusCode::Disconnect)
                engine::LogRouting::ExpectedError(line);
            else
                engine::Log::Error(line);
            // Raised for each status of this group. A timeout followed by the plain disconnect
            // raises Disconnected twice, so handlers must cope with a repeat.
            DispacthOnDisconnectEvent(ZarvoEventCode::Disconnected);
            break;
        }
        case StatusCode::ExceptionOnConnect:
        case StatusCode::SecurityExceptionOnConnect:
        case StatusCode::Exception:
            engine::Log::Error(
                "[BattleListener.OnStatusChanged(StatusCode)] Exception. peer.state={0}, "
                "returnCode={1}",
                state, statusCode);
            // Does not raise an event directly: whether one follows now or only after a disconnect
            // depends on the peer's state.
            ProcessServerConnectionError();
            break;
        // A failed send is logged only; the connection is left alone and no event is raised.
        case StatusCode::SendError:
            engine::Log::Error(
                "[BattleListener.OnStatusChanged(StatusCode)] SendError. peer.state={0}, "
                "returnCode={1}",
                state, statusCode);
            break;
        default:
            engine::Log::Error(
                "[BattleListener.OnStatusChanged(StatusCode)] Unknown PeerStatusCallback. "
                "peer.state={0}, returnCode={1}",
                state, statusCode);
            break;
    }
}

// Ends a failed connection with one of two events. If the peer is still up, it is told to
// disconnect and Disconnected follows from OnStatusChanged; if it is already down or closing,
// ServerConnectionError is raised at once.
void BattleListener::ProcessServerConnectionError() {
    const PeerState state = State();
    if (state != PeerState::Disconnected && state != PeerState::Disconnecting) {
        // The disconnection arrives as a status and ends as Disconnected.
        Peer->Disconnect();
        return;
    }
    DispacthOnDisconnectEvent(ZarvoEventCode::ServerConnectionError);
}

// [SECTION] Answers

void BattleListener::OnOperationResponse(const engine::realtime::OperationResponse& response) {
    // A negative code means failure for any operation, a join included. The join data and actor
    // number are not touched here, so after a failed JoinRoom they stay cleared.
    if (response.returnCode < 0) {
        engine::Log::Error("[BattleListener] Error Response opCode:{0} returnCode:{1} message:{2}",
                           response.code, response.returnCode, response.debugMessage);
        const Value* detail = response.parameters.Find(kErrorDetailKey);
        // The detail value is optional; without it the handlers get an empty std::any.
        DispacthOnOperationErrorEvent(static_cast<BattleReturnCode>(response.returnCode),
                                      detail ? std::any(*detail) : std::any());
        return;
    }
    if (response.code == static_cast<uint8_t>(ZarvoOperationCode::Join)) {
        const int32_t* actor = response.parameters.GetIf<int32_t>(kActorNrKey);
        // Without a number in the answer this becomes -1, the same value as before any join.
        _actorNrReturnedForOpJoin = actor ? *actor : -1;
        Table data;
        const Value* settings = response.parameters.Find(kGamePropertiesKey);
        // The answer's byte keys are translated into the game's own parameter keys. Settings and
        // actors are copied only if present, while the actor number is always set.
        if (settings)
            data.Set(K(ZarvoParameterKeys::JoinRoomSettings), *settings);
        if (const Value* actors = response.parameters.Find(LiteLobbyOpKey::ActorProperties))
            data.Set(K(ZarvoParameterKeys::JoinRoomActors), *actors);
        data.Set(K(ZarvoParameterKeys::ActorID), _actorNrReturnedForOpJoin);
        // Stored before the join event is raised, so a handler that calls Request or JoinData sees
        // the new data.
        _joiningToLobbyData = std::move(data);
        DispacthOnJoinEvent(settings ? JoinType::JoinedToRoom : JoinType::JoinedToLobby,
                            std::any(response.returnCode));
    } else if (response.code == 10) {
        // Replaces the whole table with the latest answer; nothing is merged.
        DebugStats = response.parameters;
    }
}

// [SECTION] Events

void BattleListener::OnEvent(const engine::realtime::EventData& event) {
    const int32_t* nr = event.parameters.GetIf<int32_t>(kActorNrKey);
    if (!nr) {
        // Taken as actor 0 it would reach a real player (a Leave would
        // remove one): reported and dropped.
        Report(
            "[BattleListener] KXM-1022 netlinkEvent.Parameters does not contain key "
            "ZarvoEventKey.ActorNr");
        return;
    }
    const int32_t actor = *nr;
    const auto code = static_cast<ZarvoEventCode>(event.code);
    if (code == ZarvoEventCode::Leave) {
        // Points into the stored join data, so the removal below changes what JoinData and Request
        // give out later. It is null if there is no join data or it has no actor list.
        Value* actors = _joiningToLobbyData
                            ? _joiningToLobbyData->Find(K(ZarvoParameterKeys::JoinRoomActors))
                            : nullptr;
        if (Table* table = actors ? actors->If<Table>() : nullptr)
            table->Remove(actor);
        else
            Report(
                "[BattleListener] KXM-1022 _joiningToLobbyData does not contain key "
                "ZarvoParameterKeys.JoinRoomActors");
        // Raised even when the stored list was missing, so handlers still learn that the actor
        // left.
        DispacthOnEventActionEvent(ZarvoEventCode::ActorLeft, actor, Table());
        return;
    }
    if (code == ZarvoEventCode::Joined) {
        const Table* properties = event.parameters.GetIf<Table>(LiteLobbyOpKey::ActorProperties);
        // The own entry is recognised by the number from the join answer, so that answer must be
        // handled first. While the number is still -1, a Joined event for actor 5 would be passed
        // on as another player.
        if (actor == _actorNrReturnedForOpJoin) {
            if (!properties) {
                Report(
                    "[BattleListener] KXM-1022 netlinkEvent.Parameters does not contain key "
                    "ZarvoOperationKey.ActorProperties (1)");
                return;
            }
            // The own properties are kept under ActorData and no ActorJoined is raised for them.
            if (_joiningToLobbyData)
                _joiningToLobbyData->Set(K(ZarvoParameterKeys::ActorData), *properties);
            return;
        }
        if (!properties) {
            Report(
                "[BattleListener] KXM-1022 netlinkEvent.Parameters does not contain key "
                "ZarvoOperationKey.ActorProperties (2)");
            return;
        }
        DispacthOnEventActionEvent(ZarvoEventCode::ActorJoined, actor, *properties);
        return;
    }
    // Every event other than Leave and Joined must carry a table here; without one it is reported
    // and dropped.
    const Table* data = event.parameters.GetIf<Table>(kDataKey);
    if (!data) {
        Report(
            "[BattleListener] KXM-1022 netlinkEvent.Parameters does not contain key "
            "ZarvoEventKey.Data");
        return;
    }
    // The code is passed on unchanged, so deciding what it means is left to the handlers.
    DispacthOnEventActionEvent(code, actor, *data);
}

// [SECTION] Lobby and rooms

Table BattleListener::ActorProperties() {
    // Stays empty when there is no GM network manager or it has no current server; the key is sent
    // all the same.
    std::string host;
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
        if (gm->CurrentServerInfo())
            host = gm->CurrentServerInfo()->HostV4();
    // No session key here: the room shares actor properties with every
    // player, and the connect data already carries it.
    return Table{{K(ZarvoParameterKeys::AuthID), static_cast<int32_t>(Auth::UserID())},
                 {K(ZarvoParameterKeys::Team), int16_t{-1}},
                 {kServerLogicKey, host}};
}

bool BattleListener::JoinLobby() {
    const Table actor = ActorProperties();
    return JoinLobby(&actor);
}

bool BattleListener::JoinLobby(const Table* actorProperties) {
    // The lobby is joined under its own name as the room name, without a lobby key or room
    // properties. A null actorProperties leaves that key out altogether.
    Table op{{LiteLobbyOpKey::RoomName, _lobbyName}};
    if (actorProperties)
        op.Set(LiteLobbyOpKey::ActorProperties, *actorProperties);
    return OperationRequest(static_cast<uint8_t>(ZarvoOperationCode::Join), op);
}

bool BattleListener::JoinRoom(const Table& roomProperties, const Table& actorProperties) {
    // The room name is the string under byte key 1 of the room properties; without it an empty
    // name is used. It is kept in RoomName because LeaveRoom sends it later.
    const std::string* name = roomProperties.GetIf<std::string>(uint8_t{1});
    RoomName = name ? *name : std::string();
    // Cleared before the request, so nobody takes the previous room's data for the new one. They
    // stay cleared if sending fails, and IsJoinedToLobby() is false until a join answer arrives.
    _actorNrReturnedForOpJoin = -1;
    _joiningToLobbyData.reset();
    // True means that the request was accepted for sending, not that the room was joined; that is
    // known only from the answer.
    return OpJoinFromLobby(RoomName, _lobbyName, roomProperties, &actorProperties, true);
}

bool BattleListener::OpJoinFromLobby(const std::string& gameName, const std::string& lobbyName,
                                     const Table& roomProperties, const Table* actorProperties,
                                     bool broadcastActorProperties) {
    Table op{{LiteLobbyOpKey::RoomName, gameName},
             {LiteLobbyOpKey::LobbyName, lobbyName},
             {kGamePropertiesKey, roomProperties}};
    if (actorProperties) {
        op.Set(LiteLobbyOpKey::ActorProperties, *actorProperties);
        // The flag goes out only together with actor properties and is left out when false.
        if (broadcastActorProperties)
            op.Set(kBroadcastKey, true);
    }
    return OperationRequest(static_cast<uint8_t>(ZarvoOperationCode::Join), op);
}

// Only sends the request: RoomName, the join data and the actor number stay until a later join
// replaces them.
bool BattleListener::LeaveRoom() {
    return OperationRequest(static_cast<uint8_t>(ZarvoOperationCode::Leave),
                            Table{{LiteLobbyOpKey::RoomName, RoomName}});
}

// [SECTION] Battle events

bool BattleListener::OpRaiseEvent(ZarvoEventCode code, const Table* data, bool reliable) {
    // Events of a battle whose connection is gone have nobody to reach: the
    // last moves and states of a battle being left are dropped quietly.
    if (!Peer || !IsConnected())
        return false;
    // The wrapper table is a member reused by every call. Without clearing, an event sent with no
    // data would carry the table of the event before it.
    _tempWrap.Clear();
    if (data)
        _tempWrap.Set(kDataKey, *data);
    _tempWrap.Set(kCodeKey, static_cast<uint8_t>(code));
    return Peer->SendOperation(static_cast<uint8_t>(ZarvoOperationCode::RaiseEvent), _tempWrap,
                               reliable, 0);
}

// Always sends reliably, unlike OpRaiseEvent, where the caller chooses. Returns false without a
// peer, but leaves the connection state unchecked.
bool BattleListener::OperationRequest(uint8_t code, const Table& parameters) {
    return Peer && Peer->SendOperation(code, parameters, true, 0);
}

void BattleListener::Request(ZarvoParameterKeys key) {
    if (key != ZarvoParameterKeys::JoinRoomSettings)
        return;
    // Runs the handlers before returning and asks the server nothing. Before a join answer they
    // get actor number -1 and an empty table.
    DispacthOnEventActionEvent(ZarvoEventCode::JoinRoomSettings, _actorNrReturnedForOpJoin,
                               _joiningToLobbyData ? *_joiningToLobbyData : Table());
}

}  // namespace Torva::Network::Netlink
