// [SECTION] instance      the hub's clan client and the relay slots
// [SECTION] life cycle
// [SECTION] connection    server choice, connect, room join, reconnect
// [SECTION] sending
// [SECTION] clan events   one handler per event kind

#include "game/social/clan_network_manager.h"
#include "game/foundation/wiring.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/log_routing.h"
#include "engine/core/statics.h"
#include "engine/core/utf8.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/utils.h"
#include "game/net/auth.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/profile/duration_manager.h"
#include "game/shop/shop_manager.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_profile.h"
#include "game/social/clan_server_relay.h"
#include "game/social/clans_ajax_manager.h"
#include "game/ui/popup_manager.h"

namespace rt = engine::realtime;
namespace Ev = Torva::Network::Netlink::Clan::Event;
namespace Op = Torva::Network::Netlink::Clan::Operations;
using ClansLogic::ClanBlueprintDonation;
using Torva::Network::Config::ServerConfigManager;
using Torva::Network::Config::ServerConf::ServerNetworkType;
using Torva::Network::Netlink::Clan::EventBase;
using Torva::Network::Netlink::Clan::OperationCode;

// [SECTION] instance

namespace {

// The list stays with ServerConfigManager and is asked for at each use. Callers treat a null list
// and an empty one alike.
const ClanNetworkManager::ServerList* ClanServers() {
    return ServerConfigManager::Instance()->GetServers(ServerNetworkType::Clan);
}

}  // namespace

// Null while the hub has no clan client, because dynamic_cast passes a null pointer through, and
// also when the slot holds another type. Callers have to test the result.
ClanNetworkManager* ClanNetworkManager::Instance() {
    return dynamic_cast<ClanNetworkManager*>(
        ConnectionManager::Client(ConnectionManager::ClientSlot::ClanNetworkManager));
}

// Hands the hub a factory for this component and fills the two relay slots. The slot lambdas look
// up Instance() at each call instead of keeping a pointer, so they can be set before the client
// exists and follow it when it is replaced. Without a client the request is dropped with a warning
// that leaves out the signed text.
void ClanNetworkManager::RegisterWithHub() {
    ConnectionManager::RegisterClient(
        ConnectionManager::ClientSlot::ClanNetworkManager,
        [](engine::GameObject& object) { return object.AddComponent<ClanNetworkManager>(); });
    // The clan web API relays through the hub's clan client, once it has one.
    ClanServerRelay::SendRequestSlot() = [](OperationCode code, int32_t clanId,
                                            const std::string& req) {
        if (ClanNetworkManager* clan = Instance())
            clan->SendRequest(code, clanId, req);
        else
            engine::Log::Warning("[ClanServerRelay] no clan session for {} of clan {}",
                                 Torva::Network::Netlink::Clan::ToString(code), clanId);
    };
    ClanServerRelay::SendSetClanSlot() = [](const std::string& sig) {
        if (ClanNetworkManager* clan = Instance())
            clan->SendSetClan(sig);
        else
            engine::Log::Warning(
                "[ClanServerRelay] no clan session for the game-logic clan signature");
    };
}

std::function<std::optional<std::pair<uint32_t, uint32_t>>()>&
ClanNetworkManager::BattleWhereaboutsSlot() {
    // Filled from outside with a function that gives the room id and the server's IPv4 value of
    // the player's current battle, or nothing when there is none. The reset registered on the
    // first call empties the slot again, so callers must test it before calling it.
    static std::function<std::optional<std::pair<uint32_t, uint32_t>>()> slot;
    static const engine::StaticReset reset{"ClanNetworkManager.BattleWhereabouts",
                                           [] { slot = {}; }};
    return slot;
}

namespace {
// The constant exists only for its initialiser, which declares the slot to Wiring at program
// start. The lambda lets Wiring ask later whether the slot has been filled.
[[maybe_unused]] const bool kDeclared = Wiring::DeclareSlot(
    "ClanNetworkManager::BattleWhereaboutsSlot", "battle",
    [] { return static_cast<bool>(ClanNetworkManager::BattleWhereaboutsSlot()); });
}  // namespace

std::shared_ptr<ClanExtended> ClanNetworkManager::Clan() {
    return ClanMembership::Clan();
}

// [SECTION] life cycle

void ClanNetworkManager::Init() {
    // A second Init keeps the first listener, since replacing it would drop its connection and
    // leave the subscriptions attached to an object that is gone.
    if (_listener) {
        engine::Log::Error("[ClanNetworkManager] Init. Listener is not null!");
        return;
    }
    _listener = std::make_unique<Torva::Network::Netlink::ClanListener>(rt::TransportKind::Udp);
}

// The counterpart of Dispose, which detaches the handlers but keeps the listener. Attaching them
// again is enough, and no new Init is needed.
void ClanNetworkManager::Restart() {
    Subscribe();
}

// Needs the listener made by Init. Until this has run, the clan events have no handler from this
// class, and the listener drops events nobody listens to.
void ClanNetworkManager::Subscribe() {
    if (!_listener) {
        engine::Log::Error("[ClanNetworkManager.Subscribe()] Listener is null!");
        return;
    }
    using Self = ClanNetworkManager;
    auto& l = *_listener;
    // Attaching twice would apply every event twice.
    _listenerSubscriptions.Clear();
    _listenerSubscriptions += l.OnConnectedEvent.Subscribe(engine::Bind(this, &Self::OnConnected));
    _listenerSubscriptions += l.OnJoin.Subscribe(engine::Bind(this, &Self::OnJoinedToClan));
    _listenerSubscriptions +=
        l.OnUnjoin.Subscribe(engine::Bind(this, &Self::OnMemberBecomeOffline));
    _listenerSubscriptions +=
        l.OnDisconnectedEvent.Subscribe(engine::Bind(this, &Self::OnDisconnect));
    _listenerSubscriptions +=
        l.OnChatMessage.Subscribe(engine::Bind(this, &Self::OnChatMessageReceived));
    _listenerSubscriptions +=
        l.OnBlueprintRequest.Subscribe(engine::Bind(this, &Self::OnBlueprintRequestReceived));
    _listenerSubscriptions +=
        l.OnDonateBlueprint.Subscribe(engine::Bind(this, &Self::OnBlueprintDonated));
    _listenerSubscriptions += l.OnAddInvite.Subscribe(engine::Bind(this, &Self::OnInviteAdded));
    _listenerSubscriptions +=
        l.OnAcceptInvite.Subscribe(engine::Bind(this, &Self::OnInviteAccepted));
    _listenerSubscriptions +=
        l.OnDeclineInvite.Subscribe(engine::Bind(this, &Self::OnInviteRejected));
    _listenerSubscriptions +=
        l.OnChangeNameTag.Subscribe(engine::Bind(this, &Self::OnChangeNameTag));
    _listenerSubscriptions +=
        l.OnChangeDescription.Subscribe(engine::Bind(this, &Self::OnChangeDescription));
    _listenerSubscriptions +=
        l.OnChangeMemberLevel.Subscribe(engine::Bind(this, &Self::OnChangeMemberLevel));
    _listenerSubscriptions += l.OnRemove.Subscribe(engine::Bind(this, &Self::OnMemberRemoved));
    _listenerSubscriptions += l.OnLeave.Subscribe(engine::Bind(this, &Self::OnMemberLeft));
    _listenerSubscriptions += l.OnChangeState.Subscribe(engine::Bind(this, &Self::OnStateChanged));
    _listenerSubscriptions +=
        l.OnGetStates.Subscribe(engine::Bind(this, &Self::OnMemberStatesUpdated));
    _listenerSubscriptions += l.OnLocalUserJoinRequestAcceptedEvent.Subscribe(
        engine::Bind(this, &Self::OnLocalUserJoinRequestAccepted));
    _listenerSubscriptions +=
        l.OnChangeAccess.Subscribe(engine::Bind(this, &Self::OnChangeAccessRulesChanged));
}

void ClanNetworkManager::Unsibscribe() {
    if (!_listener) {
        engine::Log::Error("[ClanNetworkManager.Unsibscribe()] Listener is null!");
        return;
    }
    _listenerSubscriptions.Clear();
}

void ClanNetworkManager::Dispose() {
    _notificationManager.Clean();
    // Detached before Disconnect below, so the end of the connection does not reach OnDisconnect,
    // which would start a new reconnect in the middle of the shutdown.
    Unsibscribe();
    // A reconnect still waiting would connect again after the restart.
    StopTask(_reconnectTask);
    _reconnectTask = {};
    Disconnect();
}

void ClanNetworkManager::Disconnect() {
    engine::LogRouting::ExpectedError("[ClanNetworkManager] Disconnect listener is {0}",
                                      _listener ? "set" : "null");
    if (_listener)
        _listener->Disconnect();
}

bool ClanNetworkManager::Connected() const {
    return _listener && _listener->IsConnected();
}

// No other method here calls the listener's Service, so the connection is worked only while this
// component gets its fixed updates.
void ClanNetworkManager::FixedUpdate() {
    if (_listener)
        _listener->Service();
}

// [SECTION] connection

void ClanNetworkManager::Connect() {
    // Below the level needed for clans, no connection is opened and nothing is logged, as this is
    // a normal state.
    if (ClanProfile::Level() < Configuration::MinLevelToEnterClan())
        return;
    const ServerList* servers = ClanServers();
    if (!servers || servers->empty()) {
        engine::Log::Error("[ClanNetworkManager] Connect GM list is empty");
        return;
    }
    // By the user id, so a player always starts on the same server of a list.
    const auto user = static_cast<uint32_t>(ClanProfile::UserID());
    // With three servers, user 10007 gives 10007 % 3 = 2, the third entry. The unsigned cast above
    // keeps the remainder from being negative, so the index stays within the list.
    Connect((*servers)[servers->size() == 1 ? 0 : user % servers->size()]);
}

// True means the listener took the attempt, not that the server answered; success comes later
// through OnConnected and failure through OnDisconnect. A null server or a missing listener gives
// false.
bool ClanNetworkManager::Connect(ServerPtr srvInfo) {
    if (!_listener || !srvInfo)
        return false;
    // The player's id and key travel as the connect data. The key is wrapped as a secret so that
    // the table's text form does not show it.
    rt::Table connectData{
        {rt::Key(static_cast<uint8_t>(Torva::Network::Netlink::Clan::ParameterCode::AuthID)),
         rt::Value(static_cast<int32_t>(Auth::UserID()))},
        {rt::Key(static_cast<uint8_t>(Torva::Network::Netlink::Clan::ParameterCode::AuthKey)),
         rt::Value::Secret(rt::Value(Auth::Key()))},
    };
    // The port must match the transport of the peer in use. With no peer yet, the UDP port is
    // taken, which fits the UDP listener made in Init.
    const bool tcp = _listener->Peer && _listener->Peer->UsedTransport() == rt::TransportKind::Tcp;
    const std::string address = Torva::Network::Netlink::HostAddress(
        srvInfo->Host(), std::to_string(tcp ? srvInfo->TcpPort : srvInfo->UdpPort));
    if (!_listener->Connect(address, APP_ID, rt::Value(std::move(connectData)))) {
        engine::Log::Error("[ClanNetworkManager] Connect to {0} refused", srvInfo->Name());
        return false;
    }
    // Recorded only after the listener took the attempt, so after a refusal OnDisconnect still
    // counts from the server used before.
    _currentServerInfo = std::move(srvInfo);
    return true;
}

void ClanNetworkManager::OnConnected() {
    // A working connection ends the series of failures: the next loss first retries this same
    // server, and the limit in OnDisconnect counts from zero again.
    _disconnectCounter = 0;
    _totalDisconnectCounter = 0;
    const auto clan = ClanMembership::Clan();
    // The connection alone does not place the player in the clan's room; the web API arranges
    // that. Only when the join has succeeded are the player's state sent and the other members'
    // states requested.
    ClansAjaxManager::Instance()->JoinRoom(clan.get(), [this](bool joined) {
        if (!joined)
            return;
        // Zeros stand for no battle room and no battle server.
        SendMemberChangedState(0, 0);
        SendGetMembersStates();
    });
}

// Picks the server for the next attempt. The first loss retries the same server, and each further
// one without a connection in between moves to the next. With servers A, B and C and a start on A,
// the attempts go A, B, C, then A again.
void ClanNetworkManager::OnDisconnect(ZarvoEventCode reason) {
    ++_disconnectCounter;
    ++_totalDisconnectCounter;
    ServerPtr target = _currentServerInfo;
    if (_disconnectCounter > 1) {
        engine::Log::Error("[ClanNetworkManager] OnDisconnect {0}", ZarvoEventCodeName(reason));
        const ServerList* servers = ClanServers();
        const size_t count = servers ? servers->size() : 0;
        // The limit is three rounds of the list: with two servers the seventh loss in a row passes
        // 3 * 2 = 6. The failure is then reported once and both counters restart, so another
        // report needs another full series. Reconnecting goes on all the same.
        if (count > 0 && _totalDisconnectCounter > 3 * static_cast<int64_t>(count)) {
            ExceptionAnalytic::Instance()->AddException(
                "[ClanNetworkManager] All clan servers not avail totalDisconnectCounter: " +
                std::to_string(_totalDisconnectCounter));
            _disconnectCounter = 0;
            _totalDisconnectCounter = 0;
            ConnectionManager::AddError(ErrorInfo::CODE::GM_InitNoConnectionToGL);
        }
        if (count > 0) {
            // Servers are compared by value, not by pointer, so the current one is still found
            // when the list holds other objects for the same servers.
            const auto it = std::find_if(servers->begin(), servers->end(), [&](const ServerPtr& s) {
                return _currentServerInfo && *s == *_currentServerInfo;
            });
            // Wraps from the last server to the first. A current server that is unset or no longer
            // in the list also leads to the first. With an empty list this is skipped and the
            // target stays the current server.
            target = it == servers->end() || std::next(it) == servers->end() ? servers->front()
                                                                             : *std::next(it);
        }
    }
    // Only one reconnect may wait at a time; a second one would open another connection over the
    // first.
    StopTask(_reconnectTask);
    _reconnectTask = StartTask(Reconnect(std::move(target)));
}

// The pause keeps a dead server from being tried in a tight loop, and as a coroutine it does not
// block the main thread. The target was chosen before the pause and is not chosen again after it.
engine::Task ClanNetworkManager::Reconnect(ServerPtr target) {
    co_await engine::Seconds(CONNECT_TIMEOUT);
    Connect(std::move(target));
}

// [SECTION] sending

void ClanNetworkManager::SendRequest(OperationCode requestCode, int32_t clanID,
                                     const std::string& req) {
    // The code and the clan only: the signed text stays out of the log.
    engine::Log::Debug("[ClanNetworkManager] SendRequest {0} for clan {1}",
                       Torva::Network::Netlink::Clan::ToString(requestCode), clanID);
    if (_listener)
        _listener->OperationRequest(requestCode, clanID, req);
}

// Goes over the game-logic connection, not the clan server's, and does nothing when that
// connection's manager is absent.
void ClanNetworkManager::SendSetClan(const std::string& sig) {
    if (auto* gameLogic = ConnectionManager::GMNetworkManager())
        gameLogic->SendSetClanRequest(sig);
}

// A text of nothing but spaces is refused, and a text that is too long is shortened and still
// sent. The result is false when nothing was handed to the peer.
bool ClanNetworkManager::SendChatMessage(const std::string& message) {
    if (!Utils::DoesStringContainAnyCharacterExceptOfSpaces(message)) {
        engine::Log::Error("[ClanNetworkManager] SendChatMessage: nothing to send");
        return false;
    }
    std::string text = message;
    // The limit counts UTF-16 units, not bytes: a Cyrillic letter is two bytes in UTF-8 but one
    // unit, while an emoji outside the basic plane is two units.
    const size_t units = engine::utf8::Utf16Length(message);
    if (units > static_cast<size_t>(MAX_CHAT_MESSAGE_LENGTH)) {
        engine::Log::Error("[ClanNetworkManager] SendChatMessage: {0} characters cut to {1}", units,
                           MAX_CHAT_MESSAGE_LENGTH);
        text = std::string(engine::utf8::Utf16Prefix(message, MAX_CHAT_MESSAGE_LENGTH));
    }
    return _listener && _listener->OperationChatMessage(text);
}

bool ClanNetworkManager::SendMemberChangedState(uint32_t roomID, uint32_t serverIPV4) {
    // Without a clan connection (no clan, or not connected yet) nobody
    // would hear it.
    return Connected() && _listener->OperationChangeState(static_cast<int32_t>(roomID),
                                                          static_cast<int32_t>(serverIPV4));
}

bool ClanNetworkManager::SendGetMembersStates() {
    // The answer arrives later in OnMemberStatesUpdated.
    return _listener && _listener->OperationGetStates();
}

// [SECTION] clan events

bool ClanNetworkManager::IsEventTimeSuitable(const EventBase& e) {
    const auto clan = ClanMembership::Clan();
    // The comparison is strict: with LastUpdateTime 100, an event of time 100 is passed over as
    // already part of the model and one of time 101 is applied. Without this test a donation
    // already counted could change the blueprint stock again.
    return clan && e.Time > clan->LastUpdateTime;
}

// The common first step of the event handlers. It returns a shared pointer, so the model lives
// until the handler ends even if the handler removes the player's clan. On null it has already
// logged the error, and the caller just returns.
std::shared_ptr<ClanExtended> ClanNetworkManager::ClanFor(const char* handler,
                                                          const EventBase& data) {
    auto clan = ClanMembership::Clan();
    if (!clan)
        engine::Log::Error("[ClanNetworkManager.{0}] Local user clan is null. {1}={2}", handler,
                           std::string_view(handler) == "OnChatMessageReceived" ? "msg" : "data",
                           data.ToString());
    return clan;
}

void ClanNetworkManager::OnChatMessageReceived(const Ev::EvChatMessage& data) {
    const auto clan = ClanFor("OnChatMessageReceived", data);
    if (!clan)
        return;
    const auto sender = clan->GetMember(data.UserID);
    // The name is fixed when the message arrives. A sender who is not in the member list is shown
    // by number, as in "Sender ID = 42".
    std::string name = sender ? sender->Name : "Sender ID = " + std::to_string(data.UserID);
    auto message = std::make_shared<ClansLogic::ClanChatMessage>(data, std::move(name));
    // Added to the clan before the event fires, so listeners that read the clan's feed find the
    // message there.
    clan->AddChatMessage(message);
    _notificationManager.ProcessChatMsgAdded(data);
    OnMessageReceivedEvent(message);
}

void ClanNetworkManager::OnBlueprintRequestReceived(const Ev::EvBlueprintRequest& data) {
    const auto clan = ClanFor("OnBlueprintRequestReceived", data);
    if (!clan || !IsEventTimeSuitable(data))
        return;
    const auto request = clan->AddBlueprintRequest(data);
    _notificationManager.ProcessBlueprintRequestAdded(data);
    // The player's own request starts the waiting time until the next one may be made. The
    // duration is set on the clan first, because the clan is what DurationManager is then given to
    // track.
    if (request->IsLocalUserRequest()) {
        clan->SetDuration(
            std::make_shared<Duration>(Configuration::MinSecBetweenBlueprintsRequestsInClan()));
        DurationManager::Add(clan);
    }
    OnBlueprintRequestedEvent(request);
}

void ClanNetworkManager::OnBlueprintDonated(const Ev::EvDonateBlueprint& data) {
    const auto clan = ClanFor("OnBlueprintDonated", data);
    if (!clan || !IsEventTimeSuitable(data))
        return;
    const ClanBlueprintDonation donation(data);
    // Null when the clan has no request this donation belongs to. The stock then stays as it is
    // and the case is reported, but the notification and the event still follow.
    const auto request = clan->ProcessBlueprintDonation(donation);
    if (request) {
        // The player's own stock follows what the player gave and got.
        if (auto stock = ShopManager::Instance()->GetBlueprintByID(request->BlueprintID())) {
            // With 10 blueprints in stock, giving 2 leaves 8, while getting 2 for the player's own
            // request makes 12. Without a stock entry for the blueprint nothing is counted.
            if (donation.IsDonatorALocalUser())
                stock->SetCurrentCount(stock->CurrentCount() - donation.DonatedBPCount);
            if (request->IsLocalUserRequest())
                stock->SetCurrentCount(stock->CurrentCount() + donation.DonatedBPCount);
        }
    } else {
        if (donation.IsDonatorALocalUser())
            ExceptionAnalytic::Instance()->AddException(
                "[ClanNetworkManager.OnBlueprintDonated] r is null (donation.IsDonatorALocalUser "
                "is true). data={0}",
                data.ToString());
        ExceptionAnalytic::Instance()->AddException(
            "[ClanNetworkManager.OnBlueprintDonated] r is null. data={0}", data.ToString());
    }
    _notificationManager.ProcessBlueprintDonated(data);
    // The request may be null here, so listeners must test it.
    OnBlueprintDonatedEvent(donation, request);
}

void ClanNetworkManager::OnInviteAdded(const Ev::EvAddInvite& data) {
    const auto clan = ClanFor("OnInviteAdded", data);
    if (!clan)
        return;
    // A reference to the clan's own list, so the changes below reach the model.
    auto& requests = clan->GetRequests();
    const auto it = std::find_if(requests.begin(), requests.end(),
                                 [&](const auto& r) { return r->InvitedUserID == data.InvitedId; });
    ClanExtended::RequestPtr request;
    // One entry is kept per invited user: a repeated invitation updates the existing request
    // instead of adding a second, and pointers to it that others hold stay valid.
    if (it != requests.end()) {
        request = *it;
        request->UpdateRequest(data);
    } else {
        request = std::make_shared<ClansLogic::ClanRequest>(data);
        requests.push_back(request);
    }
    _notificationManager.ProcessInvitationAdded(data);
    OnInviteAddedEvent(request);
}

void ClanNetworkManager::OnInviteAccepted(const Ev::EvAcceptInvite& data) {
    const auto clan = ClanFor("OnInviteAccepted", data);
    if (!clan)
        return;
    auto& requests = clan->GetRequests();
    const auto it = std::find_if(requests.begin(), requests.end(),
                                 [&](const auto& r) { return r->InvitedUserID == data.MemberID; });
    // Without an open request for this member, the acceptance is logged and changes neither the
    // member list nor the feed.
    if (it == requests.end()) {
        engine::Log::Error(
            "[ClanNetworkManager.OnInviteAccepted] Cant find request. UserID={0}, MemberID={1}, "
            "Name={2}, Trophies={3}, Time={4}",
            data.UserID, data.MemberID, data.Name, data.Trophies, data.Time);
        return;
    }
    // Copied out before the erase, which invalidates the iterator and drops the list's own
    // reference; the event below still needs the request.
    const ClanExtended::RequestPtr request = *it;
    requests.erase(it);
    const auto member = clan->AddMember(data);
    auto accepted = std::make_shared<ClansLogic::ClanInvitationAcceptedEvent>(data);
    clan->AddInvitationAcceptedEvent(accepted);
    _notificationManager.ProcessInvitationAccepted(data);
    OnInviteAcceptedEvent(request, member, accepted);
}

void ClanNetworkManager::OnInviteRejected(const Ev::EvDeclineInvite& data) {
    const auto clan = ClanFor("OnInviteRejected", data);
    if (!clan)
        return;
    auto& requests = clan->GetRequests();
    const auto it = std::find_if(requests.begin(), requests.end(), [&](const auto& r) {
        // Both the invited user and the inviter must match, which is narrower than in
        // OnInviteAccepted, where the invited user alone decides.
        return r->InvitedUserID == data.InvitedId && r->InviterID == data.InviterId;
    });
    if (it == requests.end()) {
        engine::Log::Error(
            "[ClanNetworkManager.OnInviteRejected] Cant find request. UserID={0}, InvitedId={1}, "
            "InviterId={2}, Time={3}",
            data.UserID, data.InvitedId, data.InviterId, data.Time);
        return;
    }
    const ClanExtended::RequestPtr request = *it;
    requests.erase(it);
    OnInviteRejectedEvent(request);
}

void ClanNetworkManager::OnChangeNameTag(const Ev::EvChangeNameTag& data) {
    const auto clan = ClanFor("OnChangeNameTag", data);
    if (!clan)
        return;
    // The model is changed first because the event carries no data; listeners read the new name
    // and tag from the clan. OnChangeDescription follows the same order.
    clan->UpdateNameAndTag(data.Name, data.Tag);
    OnNameAndTagChangedEvent();
}

void ClanNetworkManager::OnChangeDescription(const Ev::EvChangeDescription& data) {
    const auto clan = ClanFor("OnChangeDescription", data);
    if (!clan)
        return;
    clan->UpdateDesc(data.Description);
    OnDescChangedEvent();
}

void ClanNetworkManager::OnChangeMemberLevel(const Ev::EvChangeMemberLevel& data) {
    const auto clan = ClanFor("OnChangeMemberLevel", data);
    if (!clan)
        return;
    const auto member = clan->GetMember(data.MemberId);
    if (member)
        member->ChangeMemberAccess(static_cast<ClansLogic::MemberAccessLevel>(data.MemberLevel));
    // Fires even when the member is not in the list, so the argument may be null.
    OnMemberAccessLevelChangedEvent(member);
}

void ClanNetworkManager::OnMemberLeft(const Ev::EvLeave& data) {
    const auto clan = ClanFor("OnMemberLeft", data);
    if (!clan)
        return;
    // The list and the feed are brought up to date first, whoever left. Only then is it decided
    // whether the player is the one who left, in which case the whole clan goes.
    clan->RemoveMember(data.UserID);
    auto left = std::make_shared<ClansLogic::ClanMemberLeftEvent>(data);
    clan->AddMemberLeftEvent(left);
    if (data.UserID == ClanProfile::UserID()) {
        // True also reports the loss to the game-logic side. The old clan's notifications are then
        // dropped instead of one more being added.
        ClanMembership::RemoveClan(true);
        _notificationManager.Clean();
    } else {
        _notificationManager.ProcessMemberLeft(data);
    }
    // Comes after the player's clan has been removed, so listeners must go by the id and the feed
    // entry passed here and not count on ClanMembership still having a clan.
    OnClanMemberLeftEvent(data.UserID, left);
}

void ClanNetworkManager::OnMemberRemoved(const Ev::EvRemove& data) {
    const auto clan = ClanFor("OnMemberRemoved", data);
    if (!clan)
        return;
    clan->RemoveMember(data.MemberId);
    // Here UserID is the one who removed and MemberId the one removed. If the remover is not in
    // the member list, the feed entry is made without a name.
    const auto remover = clan->GetMember(data.UserID);
    auto removed = std::make_shared<ClansLogic::ClanMemberRemovedEvent>(
        data, remover ? std::optional<std::string>(remover->Name) : std::nullopt);
    clan->AddMemberRemovedEvent(removed);
    if (data.MemberId == ClanProfile::UserID()) {
        // Unlike a leave, a removal is not the player's own choice, so a popup explains it by the
        // clan's name.
        GameUI::PopupManager::Instance()->ShowExcludedFromClanWarningPopup(clan->Name);
        ClanMembership::RemoveClan(true);
        _notificationManager.Clean();
    } else {
        _notificationManager.ProcessMemberRemoved(data);
    }
    OnClanMemberRemovedEvent(data.MemberId, removed);
}

void ClanNetworkManager::OnStateChanged(const Ev::EvChangeState& data) {
    const auto clan = ClanFor("OnStateChanged", data);
    if (!clan)
        return;
    const auto member = clan->GetMember(data.UserID);
    if (!member) {
        engine::Log::Error(
            "[ClanNetworkManager.OnStateChanged] Cant find member with id {0} in "
            "clan {1}",
            data.UserID, clan->ClanID);
        return;
    }
    // A state event is itself proof that the member is online, hence the true. The room and server
    // values get back the unsigned form they had before sending.
    member->UpdateState(data.UserID, true, static_cast<uint32_t>(data.RoomId),
                        static_cast<uint32_t>(data.ServerIpV4));
    OnMemberStateChangedEvent(member);
}

void ClanNetworkManager::OnMemberBecomeOffline(const Ev::EvUnjoin& data) {
    const auto clan = ClanFor("OnMemberBecomeOffline", data);
    if (!clan)
        return;
    const auto member = clan->GetMember(data.UserID);
    // Nothing is logged here, unlike in OnStateChanged: a member who has already left the list
    // needs no offline mark.
    if (!member)
        return;
    member->UpdateState(data.UserID, false, 0, 0);
    OnMemberStateChangedEvent(member);
}

void ClanNetworkManager::OnChangeAccessRulesChanged(const Ev::EvChangeAccess& data) {
    const auto clan = ClanFor("OnChangeAccessRulesChanged", data);
    if (!clan)
        return;
    clan->ChangeClanAccessLevel(data);
    OnClanAccessRulesChangedEvent();
}

void ClanNetworkManager::OnJoinedToClan(const Ev::EvJoin& data) {
    // With a clan in place only the new member is added. Without one the join is the first word of
    // the player's clan, so the full model is fetched and set before the member is added to it.
    if (ClanMembership::Clan()) {
        AddJoinedMember(data);
        return;
    }
    // A copy, because the web answer comes after this handler has returned and the reference may
    // then point to nothing.
    const Ev::EvJoin joined = data;
    ClansAjaxManager::Instance()->GetClanInfo(
        data.ClanID, [this, joined, self = engine::Ref<ClanNetworkManager>(this)](auto clan) {
            // A failed fetch leaves the player without a clan. The self test covers the component
            // being gone by the time the answer comes, before any member is used.
            if (!clan || !self)
                return;
            ClanMembership::SetClan(clan, true);
            AddJoinedMember(joined);
        });
}

void ClanNetworkManager::AddJoinedMember(const Ev::EvJoin& data) {
    const auto clan = ClanMembership::Clan();
    // An unnamed join or one for a known member changes nothing. So when the freshly fetched model
    // already lists the member, no second record, feed entry or event is made.
    if (!clan || data.Name.empty() || clan->GetMember(data.MemberID))
        return;
    const auto member = clan->AddMember(data);
    if (!member)
        return;
    // A join enters the feed as the same kind of entry as an accepted invitation.
    auto joined = std::make_shared<ClansLogic::ClanInvitationAcceptedEvent>(data);
    clan->AddInvitationAcceptedEvent(joined);
    _notificationManager.ProcessUserJoined(data);
    OnNewMemberJoinedEvent(member, joined);
}

// Takes the player into the clan in steps, each waiting for the last: fetch the clan, join its
// room, then set it as the player's own. If a step fails, the rest is skipped, no clan is set and
// the open entrance requests are kept.
void ClanNetworkManager::OnLocalUserJoinRequestAccepted(
    const Op::LocalUserJoinRequestAcceptedResponse& data) {
    // Believed only from a clan the player asked to enter, while in no clan.
    if (ClanMembership::Clan() ||
        !ClansAjaxManager::Instance()->HasOpenEntranceRequest(data.ClanID)) {
        engine::Log::Error(
            "[ClanNetworkManager.OnLocalUserJoinRequestAccepted] ignored for clan "
            "{0}",
            data.ClanID);
        return;
    }
    _notificationManager.Clean();
    ClansAjaxManager::Instance()->GetClanInfo(
        data.ClanID, [this, self = engine::Ref<ClanNetworkManager>(this)](auto clan) {
            if (!clan || !self)
                return;
            ClansAjaxManager::Instance()->JoinRoom(clan.get(), [this, clan, self](bool joined) {
                if (!joined || !self)
                    return;
                // Forgotten only once the room join has succeeded. From then on a late acceptance
                // from another clan finds no open request and is ignored.
                ClansAjaxManager::Instance()->ForgetEntranceRequests();
                ClanMembership::SetClan(clan, true);
                const auto where =
                    BattleWhereaboutsSlot() ? BattleWhereaboutsSlot()() : std::nullopt;
                // The acceptance may arrive in the middle of a battle, so the current room and
                // server are sent rather than plain zeros. Zeros go out when the slot is empty or
                // reports no battle.
                SendMemberChangedState(where ? where->first : 0, where ? where->second : 0);
            });
        });
}

void ClanNetworkManager::OnMemberStatesUpdated(const Op::GetStatesResponse& data) {
    const auto clan = ClanMembership::Clan();
    if (!clan)
        return;
    // A member named in the answer counts as online. Ids not in the member list are skipped, and
    // members the answer does not name keep the state they had.
    for (const auto& item : data.States)
        if (const auto member = clan->GetMember(item.MemberId))
            member->UpdateState(item.MemberId, true, static_cast<uint32_t>(item.RoomId),
                                static_cast<uint32_t>(item.ServerIpv4));
    // One event for the whole answer, so listeners refresh once and not once per member.
    OnMembersStatesUpdatedEvent();
}
