/*
 * Translates the raw callbacks of the game-logic peer into the typed events that the session
 * subscribes to. A connect status leads to the lobby join, the answer to that join comes back
 * through OnOperationResponse, and later pushes arrive in OnEvent. A push must pass
 * GameLogicEvent::From and then the player check before its code is looked at. A refused login and
 * a server error event both leave through OnError, which is replaced by a log line while nobody is
 * subscribed.
 */
#include "game/net/realtime/gm_listener.h"

#include <any>

#include "engine/core/log.h"
#include "game/net/auth.h"
#include "game/net/realtime/operations.h"

namespace Torva::Network::Netlink {

namespace {

using engine::realtime::StatusCode;
using engine::realtime::Table;
using engine::realtime::Value;

constexpr uint8_t Key(GameLogicClientParameterCode code) {
    return static_cast<uint8_t>(code);
}

}  // namespace

std::optional<GameLogicEvent> GameLogicEvent::From(const engine::realtime::EventData& event) {
    const int32_t* player =
        event.parameters.GetIf<int32_t>(Key(GameLogicClientParameterCode::AuthID));
    const Table* data = event.parameters.GetIf<Table>(Key(GameLogicClientParameterCode::Data));
    if (!player || !data)
        return std::nullopt;
    // Both values are copied out of the event, so the result can be kept after the event is gone.
    return GameLogicEvent{*player, *data};
}

GMListener::GMListener(engine::realtime::TransportKind transport,
                       engine::realtime::PeerSettings settings)
    : Listener(transport, std::move(settings)) {}

Table GMListener::LobbyJoinParameters(int32_t userId, const std::string& key) {
    using Operations::ParameterKey;
    // The braces keep 240 a byte like the other keys; GameLogicClientParameterCode has no member
    // for it.
    Table actor{{Key(GameLogicClientParameterCode::AuthID), userId},
                {uint8_t{240}, Value::Secret(key)}};
    return Table{{ParameterKey::RoomId, _lobbyName},
                 {ParameterKey::PlayerProperties, std::move(actor)}};
}

bool GMListener::SendLobbyJoin() {
    if (!Peer)
        return false;
    // Id and key are read at each send, so a join after a reconnect uses the account signed in by
    // then. The cast turns ids from 2^31 up negative: 4294967295 is sent as -1.
    const Table join = LobbyJoinParameters(static_cast<int32_t>(Auth::UserID()), Auth::Key());
    return Peer->SendOperation(static_cast<uint8_t>(GameLogicOperationCode::JoinLobby), join, true,
                               0);
}

// [SECTION] Statuses

void GMListener::OnStatusChanged(int32_t statusCode) {
    switch (statusCode) {
        case StatusCode::Connect:
            // The session's handler sends the queued reports before the join.
            DispacthOnConnectedEvent();
            SendLobbyJoin();
            break;
        case StatusCode::Disconnect:
            DispacthOnDisconnectEvent(ZarvoEventCode::Disconnected);
            break;
        case StatusCode::DisconnectByServer:
        case StatusCode::DisconnectByServerUserLimit:
        case StatusCode::DisconnectByServerLogic:
            // 1025 follows and reports the end once.
            engine::Log::Error("[GMListener] disconnected by the server, status {0}", statusCode);
            break;
        default:
            break;
    }
}

// [SECTION] Answers

void GMListener::OnOperationResponse(const engine::realtime::OperationResponse& response) {
    if (response.code == static_cast<uint8_t>(GameLogicOperationCode::JoinLobby)) {
        if (response.returnCode == 0) {
            DispacthOnJoinEvent(JoinType::JoinedToRoom,
                                std::any(GM::Operations::JoinResponce(response)));
        } else if (response.returnCode == static_cast<int16_t>(BattleReturnCode::InvalidAuth)) {
            // A join refused for its login takes the same way out as a server AuthError event, so
            // the session needs one handler for both. The text is empty because this path passes
            // on no message.
            if (OnError.Empty())
                engine::Log::Error("[GMListener] Join operation return invalid auth");
            else
                OnError(GameLogicErrorType::AuthError, std::string());
        }
    } else if (response.code == static_cast<uint8_t>(GameLogicOperationCode::DebugStats)) {
        DebugStats = response.parameters;
    }
}

// [SECTION] Events

void GMListener::OnEvent(const engine::realtime::EventData& event) {
    auto gm = GameLogicEvent::From(event);
    if (!gm) {
        engine::Log::Error("[GMListener] OnEvent {0} without a player id and data: ignored",
                           event.code);
        return;
    }
    // The same cast as in the join, so an id from 2^31 up, negative on both sides, still compares
    // equal.
    if (gm->PlayerAuthID != static_cast<int32_t>(Auth::UserID())) {
        engine::Log::Error(
            "[GMListener] OnEvent {0} for player {1}, not the signed-in one: ignored", event.code,
            gm->PlayerAuthID);
        return;
    }
    switch (static_cast<GameLogicEventCode>(event.code)) {
        case GameLogicEventCode::OnError: {
            // Kind and text sit inside the data table, not beside it. The kind is required because
            // handlers choose by it; a missing text only becomes an empty string.
            const uint8_t* type =
                gm->Data.GetIf<uint8_t>(Key(GameLogicClientParameterCode::ErrorType));
            if (!type) {
                engine::Log::Error("[GMListener] OnEvent=OnError without an error type: ignored");
                return;
            }
            const std::string* text =
                gm->Data.GetIf<std::string>(Key(GameLogicClientParameterCode::ErrorMessage));
            const std::string message = text ? *text : std::string();
            if (OnError.Empty())
                engine::Log::Error("[GMListener] OnEvent=OnError errorType:{0} msg:{1}", *type,
                                   message);
            else
                OnError(static_cast<GameLogicErrorType>(*type), message);
            return;
        }
        case GameLogicEventCode::OnSave:
            OnSave(gm->Data);
            return;
        case GameLogicEventCode::ServerListRefresh:
            OnServerStats(gm->Data);
            return;
        // Known codes without work here end quietly. A code not listed, such as Clan (209), falls
        // to the default and is logged.
        case GameLogicEventCode::OnReconnectInGame:
        case GameLogicEventCode::GameChange:
        case GameLogicEventCode::Change:
        case GameLogicEventCode::Console:
            return;
        default:
            engine::Log::Error("[GMListener] OnEvent {0}", event.code);
            return;
    }
}

}  // namespace Torva::Network::Netlink
