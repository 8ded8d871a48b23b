// Sections: hub, life cycle, connection, dispatch, friends, chat, requests, queries.

#include "game/matchmaking/master_server_network_controller.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "game/foundation/error_info.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/master_server_monitor.h"
#include "game/net/auth.h"
#include "game/net/realtime/connection_manager.h"
#include "game/profile/local_user.h"

namespace {

using engine::realtime::Table;
using engine::realtime::Value;
using Torva::Network::Config::ServerConfigManager;
using Torva::Network::Config::ServerConf::ServerNetworkType;
using Torva::Network::Netlink::MasterPeerListener;
using ZarvoCommon::Social::ChatList;
using ZarvoCommon::Social::ChatMessage;
using ZarvoCommon::Social::UserState;
using Slot = ConnectionManager::ClientSlot;

constexpr uint8_t Code(MasterEventCode code) {
    return static_cast<uint8_t>(code);
}
constexpr uint8_t kKeyTarget = static_cast<uint8_t>(ZarvoMasterParameterCode::TargetID);
constexpr uint8_t kKeyText = 77;
constexpr uint8_t kKeyType = 80;
// Chat lines carry the other user under this key, while friend events and game state updates use
// kKeyTarget.
constexpr uint8_t kKeyAddressee = 68;

// Can be null as well as empty, so callers check both.
const MasterServerNetworkController::ServerList* MasterServers() {
    return ServerConfigManager::Instance()->GetServers(ServerNetworkType::Master);
}

// For text of spaces only, the forward search ends at the end and the backward one at the
// beginning, so begin < end fails and the result is empty. The unsigned char parameter matters:
// std::isspace is undefined for negative values.
std::string Trimmed(const std::string& text) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), space);
    auto end = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string LocalName() {
    const auto& name = LocalUser::Name();
    return name ? *name : std::string();
}

}  // namespace

// [SECTION] Hub

void MasterServerNetworkController::Install() {
    RegisterWithHub();
    // The lambda goes through the static IsFriend, which looks the controller up on each call, so
    // the slot holds no pointer that could outlive the component. Without a controller the answer
    // is false.
    LastBattleFriendsManager::FriendListSlot() = [](int32_t userId) { return IsFriend(userId); };
}

void MasterServerNetworkController::RegisterWithHub() {
    // Only a factory is handed over here; the component is made when that factory is run.
    ConnectionManager::RegisterClient(
        Slot::MasterServerNetworkController, [](engine::GameObject& object) {
            return object.AddComponent<MasterServerNetworkController>();
        });
}

// Null without a hub, and also when the slot is empty or holds another type. Callers have to check
// the result, or go through IsSessionConnected first.
MasterServerNetworkController* MasterServerNetworkController::Instance() {
    auto* hub = engine::PersistentComponentIfExists<ConnectionManager>();
    return hub ? dynamic_cast<MasterServerNetworkController*>(
                     ConnectionManager::Client(Slot::MasterServerNetworkController))
               : nullptr;
}

// [SECTION] Life cycle

void MasterServerNetworkController::Init() {
    // A second call keeps the existing listener, because the subscriptions made in Restart are
    // bound to it.
    if (_listener) {
        engine::Log::Error("[MasterServerNetworkController] Init. Listener is not null!");
        return;
    }
    // _friendList is not made here. It stays null until the master sends the list, and many
    // handlers below use that as the sign that the session is not ready.
    _listener = std::make_unique<MasterPeerListener>(engine::realtime::TransportKind::Udp);
    _chatList =
        std::make_shared<ZarvoCommon::Social::ChatList>(static_cast<int32_t>(Auth::UserID()));
}

// Needs Init first and opens no connection itself. Clearing the old subscriptions keeps a repeated
// call from handling each notice twice, and lowering _cloned allows reconnects again after a clone
// alert.
void MasterServerNetworkController::Restart() {
    if (!_listener) {
        engine::Log::Error("[MasterServerNetworkController] Subcribe. Listener is null!");
        return;
    }
    _subscriptions.Clear();
    _cloned = false;
    _subscriptions += _listener->OnConnectedEvent.Subscribe(
        engine::Bind(this, &MasterServerNetworkController::OnConnected));
    _subscriptions += _listener->OnDisconnectedEvent.Subscribe(
        engine::Bind(this, &MasterServerNetworkController::OnDisconnected));
    _subscriptions +=
        _listener->OnOperationErrorEvent.Subscribe([](BattleReturnCode, const std::any&) {});
    _subscriptions += _listener->OnEventActionEvent.Subscribe(
        engine::Bind(this, &MasterServerNetworkController::OnMasterEvent));
}

void MasterServerNetworkController::Dispose() {
    if (!_listener)
        engine::Log::Error("[MasterServerNetworkController] Unsubcribe. Listener is null!");
    // Must come before Disconnect: a disconnect notice that still reached OnDisconnected would
    // start a new reconnect. The waiting task is stopped for the same reason, as it would call
    // Connect after the wait. The listener itself is kept, so Restart can follow.
    _subscriptions.Clear();
    StopTask(_reconnectTask);
    _reconnectTask = {};
    Disconnect();
}

void MasterServerNetworkController::Disconnect() {
    if (_listener)
        _listener->Disconnect();
}

void MasterServerNetworkController::FixedUpdate() {
    if (_listener && !_listener->IsDisconnected())
        _listener->Update();
    // The lobby's display list follows the lobby at most every ten seconds.
    if (_chatList)
        _chatList->TryRefreshDisplayList();
}

// [SECTION] Connection

void MasterServerNetworkController::Connect() {
    const ServerList* servers = MasterServers();
    // A missing list throws here, while the overload below returns without a word when the
    // listener or the server is null. Callers of this one need the server configuration loaded
    // first.
    if (!servers || servers->empty())
        throw std::runtime_error("[MasterServerNetworkManager] Connect Master list is empty");
    Connect(servers->front());
}

void MasterServerNetworkController::Connect(ServerPtr server) {
    if (!_listener || !server)
        return;
    Table connectData{
        {static_cast<uint8_t>(ZarvoParameterKeys::AuthID), static_cast<int32_t>(Auth::UserID())},
        {static_cast<uint8_t>(ZarvoParameterKeys::AuthKey), Value::Secret(Auth::Key())},
    };
    // The port has to match the transport the peer uses. Without a peer yet the UDP port is taken,
    // as Init makes a UDP listener.
    const bool tcp =
        _listener->Peer && _listener->Peer->UsedTransport() == engine::realtime::TransportKind::Tcp;
    const std::string address = Torva::Network::Netlink::HostAddress(
        server->Host(), std::to_string(tcp ? server->TcpPort : server->UdpPort));
    // The current server changes only when the listener accepts the attempt. After a refusal
    // TryReconnect still counts from the previous one. The pointer is moved on success, hence the
    // log there reads the member and the other branch reads the parameter.
    if (_listener->Connect(address, MasterPeerListener::APP_NAME, Value(std::move(connectData)))) {
        _currentServerInfo = std::move(server);
        engine::Log::Info("[MasterServerNetworkController] Connect to {0}",
                          _currentServerInfo->Name());
    } else {
        engine::Log::Error("[MasterServerNetworkController] Connect to {0} refused",
                           server->Name());
    }
}

void MasterServerNetworkController::OnConnected() {
    // Runs as soon as the transport is up, before the lobby join is answered, so even a connection
    // that ends before joining starts the counting anew.
    _disconnectCounter = 0;
    _totalDisconnectCounter = 0;
}

void MasterServerNetworkController::OnDisconnected(ZarvoEventCode code) {
    // A connect that failed outright is shown to the player as an error and leaves the retry
    // counters alone.
    if (code == ZarvoEventCode::ServerConnectionError) {
        ConnectionManager::AddError(ErrorInfo::CODE::SERVER_CONNECTION_ERROR);
        return;
    }
    if (code != ZarvoEventCode::Disconnected)
        return;
    // The clone alert closes the connection itself, and the notice of that closing arrives here;
    // without this check it would bring the session straight back.
    if (_cloned) {
        engine::Log::Warning(
            "[MasterServerNetworkController] same account elsewhere; no reconnect");
        return;
    }
    TryReconnect();
}

// Picks the server for the next attempt and starts the delayed connect. Below the per-server limit
// it stays with the current server. From the limit on, each further end moves one server along the
// list, because an accepted Connect makes the new server the current one while _disconnectCounter
// keeps growing.
void MasterServerNetworkController::TryReconnect() {
    ServerPtr target = _currentServerInfo;
    if (_disconnectCounter >= MAX_CONNECTING_ATTEMPTS_TO_CURRENT_SERVER) {
        const ServerList* servers = MasterServers();
        const size_t count = servers ? servers->size() : 0;
        // The limit scales with the list: with three servers the report comes when the total
        // passes three times the per-server constant. Both counters then restart, but this call
        // still moves on to the next server.
        if (MAX_CONNECTING_ATTEMPTS_TO_EACH_OF_OTHERS_SERVERS * static_cast<int64_t>(count) <
            _totalDisconnectCounter) {
            ExceptionAnalytic::Instance()->AddException(
                "[MasterServerNetworkConroller.TryReconnect()] All Master servers are not avail "
                "totalDisconnectCounter: " +
                std::to_string(_totalDisconnectCounter));
            _disconnectCounter = 0;
            _totalDisconnectCounter = 0;
        }
        if (count > 0) {
            auto it = std::find_if(servers->begin(), servers->end(), [&](const ServerPtr& s) {
                return _currentServerInfo && *s == *_currentServerInfo;
            });
            // Wraps around: with servers A, B and C, after B comes C and after C comes A. A
            // current server that is unset or no longer listed also leads to A, and a list of one
            // gives the same server again.
            target = it == servers->end() || std::next(it) == servers->end() ? servers->front()
                                                                             : *std::next(it);
        }
    }
    // At most one reconnect may wait at a time; a second would open another attempt on the same
    // listener.
    StopTask(_reconnectTask);
    _reconnectTask = StartTask(Reconnect(RECONNECT_TIMEOUT_SEC, std::move(target)));
    ++_disconnectCounter;
    ++_totalDisconnectCounter;
}

// The server is taken by value, so the coroutine holds its own pointer through the wait, whatever
// happens to the server list meanwhile.
engine::Task MasterServerNetworkController::Reconnect(float seconds, ServerPtr server) {
    co_await engine::Seconds(seconds);
    Connect(std::move(server));
}

// [SECTION] Dispatch

void MasterServerNetworkController::OnMasterEvent(ZarvoEventCode event, int32_t actor,
                                                  const Table& data) {
    const uint8_t code = static_cast<uint8_t>(event);
    if (event == ZarvoEventCode::UserCloneAlert) {
        // Reconnecting would knock the other device off in turn.
        _cloned = true;
        // A reconnect already waiting does not look at _cloned, which is read only in
        // OnDisconnected, so it has to be stopped here.
        StopTask(_reconnectTask);
        ConnectionManager::AddError(ErrorInfo::CODE::GM_MULTIJOIN);
        Disconnect();
        return;
    }
    switch (static_cast<MasterEventCode>(code)) {
        // State and list reports are passed on only once the friend list has arrived, the same
        // condition the requests for them are sent under.
        case MasterEventCode::ServerStateRequest:
            if (_friendList)
                MasterServerMonitor::Instance()->OnReportState(data);
            return;
        case MasterEventCode::ServerList:
            if (_friendList)
                MasterServerMonitor::Instance()->OnReport(data);
            return;
        case MasterEventCode::RandomRoomRequest:
            if (OnMasterRoomRequest)
                OnMasterRoomRequest(data);
            return;
        case MasterEventCode::FriendList:
            OnFriendList(data);
            return;
        case MasterEventCode::ChatList:
            OnChatList(data);
            return;
        case MasterEventCode::UserJoinLobby:
            OnUserJoinLobby(actor, data);
            return;
        case MasterEventCode::UserLeaveLobby:
            OnUserLeaveLobby(actor, data);
            return;
        case MasterEventCode::UserUpdateGameState:
            OnUserUpdateGameState(actor, data);
            return;
        case MasterEventCode::FriendRequest:
        case MasterEventCode::FriendConfirm:
        case MasterEventCode::FriendDecline:
        case MasterEventCode::FriendRemove:
            OnFriendEvent(code, actor, data);
            return;
        case MasterEventCode::Chat:
            OnChat(actor, data);
            return;
        // Codes not named above are dropped without a log line.
        default:
            return;
    }
}

// Handlers call this last, after their changes to the friend and chat lists, so whoever receives
// the event reads the new state. The notifications manager runs before the outside subscribers.
// The user id comes from the friend list when there is one, otherwise from Auth.
void MasterServerNetworkController::Notify(uint8_t code, const EventData& data) {
    const int32_t local =
        _friendList ? _friendList->UserID() : static_cast<int32_t>(Auth::UserID());
    _notificationsManager.ProcessMasterServerNetworkControllerEvent(code, data, local,
                                                                    _friendList.get());
    OnNewNetlinkEventProcessed(code, data);
}

// [SECTION] Friends

void MasterServerNetworkController::OnFriendList(const Table& data) {
    // Each list from the master replaces the old object whole, including changes that friend
    // events made to it locally. Pointers taken from the former list no longer follow the current
    // one.
    _friendList = std::make_shared<ZarvoCommon::Social::FriendlyList>(
        static_cast<int32_t>(Auth::UserID()), data);
    engine::Log::Info("[MasterServerNetworkController] friend list: {0} friends, {1} requests",
                      _friendList->FriendsList().size(), _friendList->Requests().size());
    Notify(Code(MasterEventCode::FriendList), {});
}

void MasterServerNetworkController::OnChatList(const Table& data) {
    // Relations in the chat list are looked up in the friend list, so a chat list that comes first
    // is dropped.
    if (!_friendList)
        return;
    // Filled aside and put in place at the end, so _chatList never shows a half-read lobby.
    auto chat =
        std::make_shared<ZarvoCommon::Social::ChatList>(static_cast<int32_t>(Auth::UserID()));
    for (const auto& entry : data) {
        const Table* user = entry.value.If<Table>();
        if (entry.key.Type() != engine::realtime::KeyType::Int32 || !user)
            continue;
        const int32_t id = entry.key.AsInt32();
        const auto known = _friendList->GetFriend(id);
        // In the lobby, so not offline whatever the friend list said.
        if (known && known->Status == UserStatus::Offline)
            known->Status = UserStatus::Online;
        chat->AddUser(id, *user, known ? known->State : UserState::NotFriend);
        if (auto listed = chat->GetUser(id); listed && listed->Status == UserStatus::Offline)
            listed->Status = UserStatus::Online;
    }
    _chatList = std::move(chat);
    Notify(Code(MasterEventCode::ChatList), {});
}

void MasterServerNetworkController::OnUserJoinLobby(int32_t actor, const Table& data) {
    if (!_friendList)
        return;
    // Comes before AddUser because it returns the relation that the chat entry is stored with.
    const UserState state = _friendList->OnFriendUpdateStatus(actor, UserStatus::Online);
    if (_chatList)
        _chatList->AddUser(actor, data, state);
    Notify(Code(MasterEventCode::UserJoinLobby), {_friendList->GetFriend(actor)});
}

void MasterServerNetworkController::OnUserLeaveLobby(int32_t actor, const Table& data) {
    if (!_chatList)
        return;
    // The pointer is held until the end: RemoveUser takes the entry out of the list, yet the
    // notice still has to carry the user, already marked offline.
    auto user = _chatList->OnUserUpdateState(actor, data);
    if (user)
        user->Status = UserStatus::Offline;
    if (_friendList)
        _friendList->OnFriendUpdateStatus(actor, UserStatus::Offline);
    _chatList->RemoveUser(actor);
    Notify(Code(MasterEventCode::UserLeaveLobby), {user});
}

void MasterServerNetworkController::OnUserUpdateGameState(int32_t actor, const Table& data) {
    if (!_friendList)
        return;
    // The user whose state changed is named in the data; the actor is the user the event was sent
    // under, and the two can differ.
    const int32_t* changed = data.GetIf<int32_t>(kKeyTarget);
    if (!changed)
        return;
    ZarvoCommon::Social::FriendPtr entry;
    // The friend list follows only events sent under the local user's own id. For others entry
    // stays null and the notice carries null, while the chat list below is updated in both cases.
    if (actor == _friendList->UserID())
        entry = _friendList->OnFriendUpdateState(*changed, data);
    if (_chatList)
        _chatList->OnUserUpdateState(*changed, data);
    Notify(Code(MasterEventCode::UserUpdateGameState), {entry});
}

// Applies a friend action between two users, one of whom must be the local one. With local user 5,
// sender 5 and target 9 give 9 as the other side, and so do sender 9 and target 5; sender 9 and
// target 8 are logged and dropped.
void MasterServerNetworkController::OnFriendEvent(uint8_t code, int32_t sender, const Table& data) {
    if (!_friendList)
        return;
    const int32_t* targetValue = data.GetIf<int32_t>(kKeyTarget);
    const int32_t local = _friendList->UserID();
    const int32_t target = targetValue ? *targetValue : -1;
    int32_t other = 0;
    if (sender == local)
        other = target;
    else if (target == local)
        other = sender;
    else {
        engine::Log::Error(
            "[MasterServerNetworkController] friend event {0} of {1} about {2} "
            "concerns neither side here",
            code, sender, target);
        // Even a confirmation that matches neither side leads to a fresh list, so the local one
        // catches up with the master.
        if (code == Code(MasterEventCode::FriendConfirm) && _listener)
            _listener->SendRequest(Code(MasterEventCode::FriendListRefresh));
        return;
    }
    auto setState = [&](UserState state) {
        // Touches only the chat entry, and does nothing when the other user is not in the lobby
        // list.
        if (auto user = _chatList ? _chatList->GetUser(other) : nullptr)
            user->State = state;
    };
    auto refresh = [&] {
        if (_listener)
            _listener->SendRequest(Code(MasterEventCode::FriendListRefresh));
    };
    switch (static_cast<MasterEventCode>(code)) {
        case MasterEventCode::FriendRequest:
            // The friend list is not edited for a request; the list asked for here replaces it
            // when it arrives in OnFriendList.
            refresh();
            // The same event gives each side a different state: Request for the one who sent it,
            // NotConfirm for the one who received it.
            setState(sender == local ? UserState::Request : UserState::NotConfirm);
            break;
        case MasterEventCode::FriendConfirm:
            // Changes the local list at once, so the notice below already shows the new friend;
            // the fresh list is asked for after it. A decline is edited locally in the same way
            // but asks for no list.
            _friendList->OnConfirmRequest(sender, target);
            setState(UserState::Friend);
            break;
        case MasterEventCode::FriendDecline:
            _friendList->OnDeclineRequest(sender, target);
            setState(UserState::NotFriend);
            break;
        case MasterEventCode::FriendRemove:
            _friendList->OnRemoveFriend(sender, target);
            refresh();
            setState(UserState::NotFriend);
            break;
        default:
            return;
    }
    Notify(code, {sender, target});
    if (code == Code(MasterEventCode::FriendConfirm))
        refresh();
}

// [SECTION] Chat

void MasterServerNetworkController::OnChat(int32_t sender, const Table& data) {
    if (!_friendList)
        return;
    const std::string* text = data.GetIf<std::string>(kKeyText);
    const uint8_t* typeValue = data.GetIf<uint8_t>(kKeyType);
    const int32_t* targetValue = data.GetIf<int32_t>(kKeyAddressee);
    // A line without a type counts as public, matching SendChatMessage, which leaves the type out
    // for public lines. The check below then ends the handling, since only private lines with text
    // are stored here.
    const uint8_t type = typeValue ? *typeValue : MESSAGE_PUBLIC;
    const int32_t target = targetValue ? *targetValue : -1;
    if (type != MESSAGE_PRIVATE || !text)
        return;
    const int32_t local = static_cast<int32_t>(Auth::UserID());
    // The conversation belongs to the other side in both directions. The local user's own lines
    // are stored here too, when the master sends them back, as SendChatMessage adds nothing to the
    // conversation.
    int32_t partner = 0;
    if (target == local)
        partner = sender;
    else if (sender == local)
        partner = target;
    else
        return;
    // Static, so the conversations outlive the chat list objects that OnChatList swaps out.
    auto& conversations = ZarvoCommon::Social::ChatList::PrivateConversations();
    auto it = conversations.find(partner);
    if (it == conversations.end()) {
        // A new conversation needs the partner's entry in the lobby list; without one the line is
        // not stored.
        auto user = _chatList ? _chatList->GetUser(partner) : nullptr;
        if (!user)
            return;
        // Looked up again because the call returns the conversation, while the code below works
        // with an iterator into the map.
        it = conversations.find(
            ZarvoCommon::Social::ChatList::AddPrivateConversation(user).User->UserID());
    }
    const std::string localName = LocalName();
    const std::string senderName = partner == sender ? it->second.User->Name() : localName;
    ChatMessage message(sender, senderName, *text, MESSAGE_PRIVATE);
    // Set to the partner for own lines as well, so both directions land in the same conversation.
    message.ConversationID = partner;
    it->second.Add(message, local);
    it->second.TryRefreshDisplayMessages();
    Notify(Code(MasterEventCode::Chat), {message});
}

// [SECTION] Requests

bool MasterServerNetworkController::IsSessionConnected() {
    MasterServerNetworkController* self = Instance();
    // The listener's IsConnected already requires an answered lobby join; the friend list on top
    // means the master has sent its first data. Init makes the chat list, so in practice the
    // friend list is the last to arrive.
    return self && self->_listener && self->_listener->IsConnected() && self->_friendList &&
           self->_chatList;
}

bool MasterServerNetworkController::SendServerListRequest() {
    // The check on the left proves Instance() non-null for the call on the right.
    // MasterServerMonitor::ListUpdate counts a false result as a refusal.
    return IsSessionConnected() &&
           Instance()->_listener->SendRequest(Code(MasterEventCode::ServerListRefresh));
}

bool MasterServerNetworkController::SendServerStateRequest() {
    return IsSessionConnected() &&
           Instance()->_listener->SendRequest(Code(MasterEventCode::ServerStateRequest));
}

bool MasterServerNetworkController::SendRequestToMasterServer(uint8_t code, int32_t userId) {
    if (!IsSessionConnected())
        return false;
    MasterServerNetworkController* self = Instance();
    // Friend actions on oneself are refused before anything is sent.
    if (userId == self->_friendList->UserID())
        return false;
    return self->_listener->SendRequest(code, Value(Table{{kKeyTarget, userId}}));
}

bool MasterServerNetworkController::SendFriendRequest(int32_t userId) {
    if (!SendRequestToMasterServer(Code(MasterEventCode::FriendRequest), userId))
        return false;
    // Remembered only after the request has gone out, so a refused one can be sent again.
    ComradesManager::Instance()->SentRequestsManager().Add(userId);
    return true;
}

bool MasterServerNetworkController::FriendConfirm(int32_t userId) {
    // Only asks the master. The local list changes when the matching event comes back through
    // OnFriendEvent, and the same holds for a decline and a removal.
    return SendRequestToMasterServer(Code(MasterEventCode::FriendConfirm), userId);
}

bool MasterServerNetworkController::FriendDecline(int32_t userId) {
    return SendRequestToMasterServer(Code(MasterEventCode::FriendDecline), userId);
}

bool MasterServerNetworkController::FriendRemove(int32_t userId) {
    // Forgotten before sending and whatever the result, unlike in SendFriendRequest, so the mark
    // goes even when there is no session.
    ComradesManager::Instance()->SentRequestsManager().Remove(userId);
    return SendRequestToMasterServer(Code(MasterEventCode::FriendRemove), userId);
}

// Checks run from cheap to binding: text, command right, transport, then pacing. The result is
// true only when the peer took the line.
bool MasterServerNetworkController::SendChatMessage(const std::string& text, uint8_t type,
                                                    std::optional<int32_t> targetUserId) {
    MasterServerNetworkController* self = Instance();
    // Used for the tests only, so leading spaces do not hide a command; the text is sent as typed.
    const std::string trimmed = Trimmed(text);
    if (!self || !self->_listener || trimmed.empty())
        return false;
    // Overrides the type the caller chose, so the staff check below also applies to a command
    // typed into a public or private chat.
    if (trimmed.starts_with("/ban") || trimmed.starts_with("/vip"))
        type = MESSAGE_COMMAND;
    if (type == MESSAGE_COMMAND && !LocalUserAccess::IsAdmin()) {
        engine::Log::Warning("[MasterServerNetworkController] command line without staff right");
        return false;
    }
    // The qualified call picks the base class check, which leaves out the answered lobby join that
    // the derived one adds. Chat therefore needs neither that answer nor the friend list.
    if (!self->_listener->Listener::IsConnected())
        return false;
    // Private lines at most one per pacing period, whatever the caller.
    if (type == MESSAGE_PRIVATE && !ZarvoCommon::Social::ChatList::CanSendMessage())
        return false;
    Table line{{kKeyText, text}};
    if (type != MESSAGE_PUBLIC)
        line.Set(kKeyType, type);
    if (targetUserId)
        line.Set(kKeyAddressee, *targetUserId);
    if (!self->_listener->OpRaiseEvent(Code(MasterEventCode::Chat), Value(std::move(line)), true))
        return false;
    // Reached only after a successful send, so a failed line costs no waiting time. Public and
    // command lines count as well: a private line right after one of them is paced too.
    ZarvoCommon::Social::ChatList::UpdateLastMessageTime();
    return true;
}

// [SECTION] Queries

bool MasterServerNetworkController::IsFriend(int32_t userId) {
    auto* self = Instance();
    return self && self->_friendList && self->_friendList->IsFriend(userId);
}

// 0 stands both for an empty list and for one that has not arrived yet; the two counts below work
// alike.
int32_t MasterServerNetworkController::FriendCount() {
    auto* self = Instance();
    return self && self->_friendList ? static_cast<int32_t>(self->_friendList->FriendsList().size())
                                     : 0;
}

int32_t MasterServerNetworkController::RequestCount() {
    auto* self = Instance();
    return self && self->_friendList ? static_cast<int32_t>(self->_friendList->Requests().size())
                                     : 0;
}

int32_t MasterServerNetworkController::NotConfirmCount() {
    auto* self = Instance();
    return self && self->_friendList
               ? static_cast<int32_t>(self->_friendList->NotConfirmedRequests().size())
               : 0;
}

bool MasterServerNetworkController::NewEvents() {
    auto* self = Instance();
    // An open friend request is enough by itself; otherwise unread private messages decide.
    // Requests still to be confirmed by the other side are not looked at.
    if (self && self->_friendList && !self->_friendList->Requests().empty())
        return true;
    return NewPrivateMessages();
}

bool MasterServerNetworkController::NewPrivateMessages() {
    // Needs no controller, as the conversations are static, and stops at the first unread one.
    for (const auto& [id, conversation] : ZarvoCommon::Social::ChatList::PrivateConversations())
        if (conversation.HaveNewMessages())
            return true;
    return false;
}

int32_t MasterServerNetworkController::PrivateChatUsers() {
    return static_cast<int32_t>(ZarvoCommon::Social::ChatList::PrivateConversations().size());
}

int32_t MasterServerNetworkController::UserOnline() {
    auto* self = Instance();
    if (!self || !self->_chatList)
        return 0;
    const size_t n = self->_chatList->List().size();
    // One entry is left out of the count: 12 listed users give 11. The test for 0 is needed
    // because n is unsigned and would wrap around instead of giving -1.
    return n == 0 ? 0 : static_cast<int32_t>(n - 1);
}
