/*
 * Turns the clan server's raw events and answers into typed records, and the client's clan
 * operations into parameter tables. An incoming event passes through OnEvent, which picks the
 * callback by code, then Deliver, which stops if nobody listens, then Hand, which builds the
 * record and calls the listeners. Answers with a record go the same way through
 * OnOperationResponse and Answer, which also stops refused ones. Outgoing operations go through
 * Send. Connect and OnStatusChanged share _endReported, so that the several statuses one lost
 * connection can raise become a single disconnected event.
 */
#include "game/social/clan_listener.h"

#include "engine/core/log.h"

namespace Torva::Network::Netlink {

namespace rt = engine::realtime;
using Clan::OperationCode;
using Clan::ToString;
using rt::StatusCode;
namespace Ev = Clan::Event;
namespace Op = Clan::Operations;

ClanListener::ClanListener(rt::TransportKind transport, rt::PeerSettings settings)
    : Listener(transport, std::move(settings)) {}

bool ClanListener::Connect(const std::string& host, const std::string& appId,
                           std::optional<rt::Value> customData) {
    // Cleared before the attempt starts, so an attempt that fails without ever reaching the
    // Connect status still reports its end, even right after an earlier connection's end was
    // reported. Otherwise the session would hear nothing and would not schedule its next
    // reconnect.
    _endReported = false;
    return Listener::Connect(host, appId, std::move(customData));
}

// [SECTION] Operations

bool ClanListener::Send(OperationCode code, const rt::Table& parameters) {
    // With no peer the operation counts as not sent. True means the peer took it, not that the
    // server accepted it: a refusal comes later, as a return code in OnOperationResponse.
    return Peer && Peer->SendOperation(static_cast<uint8_t>(code), parameters, true, 0);
}

// One method relays every kind of signed request, since the caller picks the operation code. The
// signed text goes out as given and is not parsed here.
bool ClanListener::OperationRequest(OperationCode operation, int32_t clan_id,
                                    const std::string& sig) {
    // The signed text never shows in a table's text form.
    return Send(operation, rt::Table{{rt::Key(static_cast<uint8_t>(Clan::ParameterCode::ClanId)),
                                      rt::Value(clan_id)},
                                     {rt::Key(static_cast<uint8_t>(Clan::ParameterCode::Signature)),
                                      rt::Value::Secret(rt::Value(sig))}});
}

bool ClanListener::OperationChatMessage(const std::string& message) {
    return Send(OperationCode::ChatMsg,
                rt::Table{{rt::Key(static_cast<uint8_t>(Clan::ParameterCode::Message)),
                           rt::Value(message)}});
}

bool ClanListener::OperationChangeState(int32_t roomId, int32_t ipv4) {
    return Send(
        OperationCode::ChangeState,
        rt::Table{
            {rt::Key(static_cast<uint8_t>(Clan::ParameterCode::RoomId)), rt::Value(roomId)},
            {rt::Key(static_cast<uint8_t>(Clan::ParameterCode::ServerIpV4)), rt::Value(ipv4)}});
}

// The request carries no parameters; its answer comes back through OnOperationResponse as
// OnGetStates.
bool ClanListener::OperationGetStates() {
    return Send(OperationCode::GetStates, rt::Table{});
}

// [SECTION] Events

namespace {

// Builds the record from the table and hands it over; a table the record
// cannot be built from is dropped with the key named, never the values.
template <class Record>
void Hand(const engine::Event<const Record&>& callback, const rt::Table& table,
          std::string_view where, uint8_t code) {
    // The optional lets the record be built inside the try while the listeners run outside it, so
    // a ClanProtocolError thrown by a listener is not taken for a bad table.
    std::optional<Record> record;
    try {
        record.emplace(table);
    } catch (const Clan::ClanProtocolError& e) {
        engine::Log::Error("{0}={1} dropped: {2}", where,
                           ToString(static_cast<OperationCode>(code)), e.what());
        return;
    }
    callback(*record);
}

}  // namespace

template <class Record>
void ClanListener::Deliver(const engine::Event<const Record&>& callback,
                           const rt::EventData& event) {
    if (!callback.Empty())
        Hand(callback, event.parameters, "[ClanListener.OnEvent(...)] event", event.code);
}

void ClanListener::OnEvent(const rt::EventData& event) {
    // A new event kind needs its own case here, or it ends in the error line below. Returning the
    // void call is what skips that line.
    switch (static_cast<OperationCode>(event.code)) {
        case OperationCode::Join:
            return Deliver(OnJoin, event);
        case OperationCode::AddInvite:
            return Deliver(OnAddInvite, event);
        case OperationCode::AcceptInvite:
            return Deliver(OnAcceptInvite, event);
        case OperationCode::DeclineInvite:
            return Deliver(OnDeclineInvite, event);
        case OperationCode::Remove:
            return Deliver(OnRemove, event);
        case OperationCode::ChangeMemberLevel:
            return Deliver(OnChangeMemberLevel, event);
        case OperationCode::Leave:
            return Deliver(OnLeave, event);
        case OperationCode::ChangeNameTag:
            return Deliver(OnChangeNameTag, event);
        case OperationCode::ChangeDescription:
            return Deliver(OnChangeDescription, event);
        case OperationCode::BlueprintRequest:
            return Deliver(OnBlueprintRequest, event);
        case OperationCode::BlueprintDonate:
            return Deliver(OnDonateBlueprint, event);
        case OperationCode::ChangeAccess:
            return Deliver(OnChangeAccess, event);
        case OperationCode::ChangeState:
            return Deliver(OnChangeState, event);
        case OperationCode::ChatMsg:
            return Deliver(OnChatMessage, event);
        case OperationCode::UnJoin:
            return Deliver(OnUnjoin, event);
        default:
            break;
    }
    // Codes and sizes only: an unknown event's data may hold anything.
    engine::Log::Error(
        "[ClanListener.OnStatusChanged(...)] Unprocessed event={0}, fullData={1} entries",
        ToString(static_cast<OperationCode>(event.code)), event.parameters.Size());
}

template <class Record>
void ClanListener::Answer(const engine::Event<const Record&>& callback,
                          const rt::OperationResponse& response) {
    // Tested before the return code, so a refusal nobody waits for is not logged either.
    if (callback.Empty())
        return;
    // A refused operation's answer tells nothing about the clan.
    if (response.returnCode != 0) {
        engine::Log::Error(
            "[ClanListener.OnOperationResponse(...)] operation={0} refused, return code {1}",
            ToString(static_cast<OperationCode>(response.code)), response.returnCode);
        return;
    }
    Hand(callback, response.parameters, "[ClanListener.OnOperationResponse(...)] operation",
         response.code);
}

void ClanListener::OnOperationResponse(const rt::OperationResponse& response) {
    switch (static_cast<OperationCode>(response.code)) {
        case OperationCode::DebugStats:
            // Kept as the raw table, with no record and no callback; the next such answer replaces
            // it.
            DebugStats = response.parameters;
            return;
        case OperationCode::AcceptInvite:
            // The same code means two things: as an event it tells of some member's accepted
            // invitation, as an answer it tells the player that the own entrance request was
            // accepted.
            return Answer(OnLocalUserJoinRequestAcceptedEvent, response);
        case OperationCode::GetStates:
            return Answer(OnGetStates, response);
        default:
            engine::Log::Error(
                "[ClanListener.OnOperationResponse(...)] Unprocessed operation={0}. fullData={1} "
                "entries, return code {2}",
                ToString(static_cast<OperationCode>(response.code)), response.parameters.Size(),
                response.returnCode);
            return;
    }
}

void ClanListener::OnStatusChanged(int32_t statusCode) {
    switch (statusCode) {
        case StatusCode::Connect:
            _endReported = false;
            DispacthOnConnectedEvent();
            return;
        case StatusCode::Disconnect:
        case StatusCode::TimeoutDisconnect:
        case StatusCode::DisconnectByServer:
        case StatusCode::DisconnectByServerUserLimit:
        case StatusCode::DisconnectByServerLogic:
            // For example, a TimeoutDisconnect followed by a Disconnect: the first sets the flag
            // and is dispatched, the second returns here. If both got through, the session would
            // count two failures and change servers after a single loss.
            if (_endReported)
                return;
            _endReported = true;
            DispacthOnDisconnectEvent(ZarvoEventCode::Disconnected);
            return;
        default:
            engine::Log::Error("[ClanListener.OnStatusChanged(...)] Unprocessed status={0}",
                               statusCode);
            return;
    }
}

}  // namespace Torva::Network::Netlink
