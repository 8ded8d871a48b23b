/*
 * Turns the statuses, answers and events of a realtime peer into the notices its owner subscribes
 * to. A Connect status raises the connected notice and sends the lobby join with the user's id and
 * key; isConnected rises only when that join is answered, and falls again on the statuses that end
 * the connection. _endReported links a failed connect to a Disconnect status that comes after it,
 * so the same end is not announced twice. Answers are sorted by return code before their operation
 * code is looked at.
 */
#include "game/matchmaking/master_peer_listener.h"

#include "engine/core/log.h"
#include "game/net/auth.h"

namespace Torva::Network::Netlink {
namespace {

using engine::realtime::PeerState;
using engine::realtime::StatusCode;
using engine::realtime::Table;
using engine::realtime::Value;

constexpr uint8_t kKeyLobby = 255;
constexpr uint8_t kKeyActorProperties = 249;
constexpr uint8_t kKeyEventData = 245;
constexpr uint8_t kKeyEventCode = 244;
constexpr uint8_t kKeyActor = static_cast<uint8_t>(ZarvoMasterParameterCode::UserId);
constexpr uint8_t kKeyMasterData = static_cast<uint8_t>(ZarvoMasterParameterCode::MasterEventData);
// A lobby join answered with this code leaves isConnected as it was.
constexpr int16_t kReturnIgnored = -1;
constexpr int16_t kReturnCloned = -4;

}  // namespace

MasterPeerListener::MasterPeerListener(engine::realtime::TransportKind transport,
                                       engine::realtime::PeerSettings settings)
    : Listener(transport, std::move(settings)) {}

// Also 0 while there is no peer, so 0 alone does not prove a fast link.
int32_t MasterPeerListener::getAveragePing() const {
    return Peer ? Peer->RoundTripTime() : 0;
}

bool MasterPeerListener::JoinLobby(std::optional<Table> actorProperties) {
    Table parameters{{kKeyLobby, LOBBY_NAME}};
    if (actorProperties)
        parameters.Set(kKeyActorProperties, std::move(*actorProperties));
    return OperationRequest(OP_JOIN_LOBBY, parameters);
}

bool MasterPeerListener::OpRaiseEvent(uint8_t code, std::optional<Value> data, bool reliable) {
    if (!Peer)
        return false;
    // Key 245 is sent even without data, then holding a null value, so the table has the same two
    // keys for each event.
    Table parameters{{kKeyEventData, data ? std::move(*data) : Value()}, {kKeyEventCode, code}};
    return Peer->SendOperation(OP_RAISE_EVENT, parameters, reliable, 0);
}

bool MasterPeerListener::OperationRequest(uint8_t code, const Table& parameters) {
    return Peer && Peer->SendOperation(code, parameters, true, 0);
}

void MasterPeerListener::OnConnectSuccess() {
    // The same two parameter keys as in the connect data that
    // MasterServerNetworkController::Connect sends.
    JoinLobby(Table{
        {static_cast<uint8_t>(ZarvoParameterKeys::AuthID), static_cast<int32_t>(Auth::UserID())},
        {static_cast<uint8_t>(ZarvoParameterKeys::AuthKey), Value::Secret(Auth::Key())}});
}

// [SECTION] Statuses

void MasterPeerListener::OnStatusChanged(int32_t statusCode) {
    switch (statusCode) {
        case StatusCode::Connect:
            // A mark left by an earlier failed connect would swallow this connection's own
            // disconnect notice.
            _endReported = false;
            // Subscribers run before the join is sent, while the lobby is not yet entered.
            DispacthOnConnectedEvent();
            OnConnectSuccess();
            break;
        case StatusCode::Disconnect:
            isConnected = false;
            // A connect that failed outright was reported as a connection
            // error already; it starts no reconnect.
            if (_endReported) {
                // Used up by this one status: the next connection's end must be announced again.
                _endReported = false;
                break;
            }
            DispacthOnDisconnectEvent(ZarvoEventCode::Disconnected);
            break;
        case StatusCode::DisconnectByServer:
        case StatusCode::DisconnectByServerUserLimit:
        case StatusCode::DisconnectByServerLogic:
            // The cause; the Disconnect status that follows reports the end once.
            isConnected = false;
            engine::Log::Warning("[MasterPeerListener] disconnected by the server, status {0}",
                                 statusCode);
            break;
        case StatusCode::TimeoutDisconnect:
            isConnected = false;
            // No notice here either; of the statuses in this switch, only Disconnect raises code
            // 104.
            engine::Log::Error("[MasterPeerListener] OnStatusChanged: TimeoutDisconnect");
            break;
        case StatusCode::SecurityExceptionOnConnect:
        case StatusCode::ExceptionOnConnect:
        case StatusCode::Exception:
            engine::Log::Error("[MasterPeerListener] OnStatusChanged: {0}, peer state {1}",
                               statusCode, static_cast<int>(State()));
            ProcessServerConnectionError(statusCode);
            break;
        case StatusCode::SendError:
            engine::Log::Error("[MasterPeerListener] OnStatusChanged: SendError");
            break;
        default:
            engine::Log::Error(
                "[MasterPeerListener] OnStatusChanged: Unknown PeerStatusCallback: {0}",
                statusCode);
            break;
    }
}

void MasterPeerListener::ProcessServerConnectionError(int32_t statusCode) {
    isConnected = false;
    // An error while the peer is still up takes the first branch and closes it. With the peer
    // already down, ExceptionOnConnect goes on to report 82, while Exception stops short of it.
    const PeerState state = State();
    if (state != PeerState::Disconnected && state != PeerState::Disconnecting) {
        // Its Disconnect status follows and reports the end.
        Disconnect();
        return;
    }
    // Only a connect that never came up is a connection error; a live
    // connection that broke ends with the usual disconnect notice.
    if (statusCode == StatusCode::Exception)
        return;
    _endReported = true;
    DispacthOnDisconnectEvent(ZarvoEventCode::ServerConnectionError);
}

// [SECTION] Answers and events

void MasterPeerListener::OnOperationResponse(const engine::realtime::OperationResponse& response) {
    if (response.returnCode == kReturnIgnored)
        return;
    if (response.returnCode == kReturnCloned) {
        // Raised whatever the operation was; the owner answers it by giving up its reconnects.
        DispacthOnEventActionEvent(ZarvoEventCode::UserCloneAlert, -1, Table{});
        return;
    }
    switch (response.code) {
        case OP_DEBUG_STATS:
            DebugStats = response.parameters;
            break;
        case OP_JOIN_LOBBY:
            // From here IsConnected() can hold, which the master list and friend requests wait
            // for.
            isConnected = true;
            break;
        default:
            engine::Log::Error("[MasterPeerListener] OnOperationResponse: unknown operation {0}",
                               response.code);
    }
}

void MasterPeerListener::OnEvent(const engine::realtime::EventData& event) {
    const int32_t* actor = event.parameters.GetIf<int32_t>(kKeyActor);
    const Table* data = event.parameters.GetIf<Table>(kKeyMasterData);
    static const Table kNone;
    // Both branches name a living const table, so the choice itself copies nothing.
    DispacthOnEventActionEvent(static_cast<ZarvoEventCode>(event.code), actor ? *actor : -1,
                               data ? *data : kNone);
}

}  // namespace Torva::Network::Netlink
