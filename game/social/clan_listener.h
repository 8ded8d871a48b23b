#pragma once
// The clan server's listener: encodes the four kinds of operations the
// client sends (a relayed signed request, a chat line, the player's
// whereabouts, the request for the online states), decodes every clan
// event and the two operation answers the client uses into their records,
// and hands each to its owner, the clan session, through one event per
// kind. An event no one listens to is dropped without decoding; one whose
// table lacks a needed key or holds a wrong type is dropped with an error
// line that names the key, never the values. The two answers it uses count
// only when their return code says the server took the operation.
//
// The connection's end is reported once per connection, whichever status
// tells of it first: a drop, a time-out or one of the server's three
// disconnects; so a time-out reconnects as a drop does.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/net/realtime/listener.h"
#include "game/social/clan_protocol.h"

namespace Torva::Network::Netlink {

class ClanListener : public Listener {
public:
    explicit ClanListener(engine::realtime::TransportKind transport,
                          engine::realtime::PeerSettings settings = {});

    // [SECTION] Events and answers, one callback per kind.
    engine::Event<const Clan::Event::EvJoin&> OnJoin;
    engine::Event<const Clan::Event::EvAddInvite&> OnAddInvite;
    engine::Event<const Clan::Event::EvAcceptInvite&> OnAcceptInvite;
    engine::Event<const Clan::Event::EvDeclineInvite&> OnDeclineInvite;
    engine::Event<const Clan::Event::EvRemove&> OnRemove;
    engine::Event<const Clan::Event::EvChangeMemberLevel&> OnChangeMemberLevel;
    engine::Event<const Clan::Event::EvLeave&> OnLeave;
    engine::Event<const Clan::Event::EvChangeNameTag&> OnChangeNameTag;
    engine::Event<const Clan::Event::EvChangeDescription&> OnChangeDescription;
    engine::Event<const Clan::Event::EvBlueprintRequest&> OnBlueprintRequest;
    engine::Event<const Clan::Event::EvDonateBlueprint&> OnDonateBlueprint;
    engine::Event<const Clan::Event::EvChangeAccess&> OnChangeAccess;
    engine::Event<const Clan::Event::EvChangeState&> OnChangeState;
    engine::Event<const Clan::Event::EvChatMessage&> OnChatMessage;
    engine::Event<const Clan::Event::EvUnjoin&> OnUnjoin;
    engine::Event<const Clan::Operations::GetStatesResponse&> OnGetStates;
    engine::Event<const Clan::Operations::LocalUserJoinRequestAcceptedResponse&>
        OnLocalUserJoinRequestAcceptedEvent;

    // The table of the last debug-statistics answer; none before one.
    std::optional<engine::realtime::Table> DebugStats;

    // [SECTION] Operations, each sent reliably: whether the peer took it.
    bool Connect(const std::string& host, const std::string& appId,
                 std::optional<engine::realtime::Value> customData = std::nullopt) override;
    // The relay of a signed request: {1: clan id, 2: the text}.
    bool OperationRequest(Clan::OperationCode operation, int32_t clan_id, const std::string& sig);
    bool OperationChatMessage(const std::string& message);
    bool OperationChangeState(int32_t roomId, int32_t ipv4);
    bool OperationGetStates();

    // [SECTION] The peer's callbacks.
    void OnEvent(const engine::realtime::EventData& event) override;
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override;
    void OnStatusChanged(int32_t statusCode) override;

private:
    template <class Record>
    void Deliver(const engine::Event<const Record&>& callback,
                 const engine::realtime::EventData& event);
    // An answer the session uses: built and handed over only when someone
    // listens and the server took the operation.
    template <class Record>
    void Answer(const engine::Event<const Record&>& callback,
                const engine::realtime::OperationResponse& response);
    bool Send(Clan::OperationCode code, const engine::realtime::Table& parameters);

    bool _endReported = false;  // for the connection now under way
};

}  // namespace Torva::Network::Netlink
