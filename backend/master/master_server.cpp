// [SECTION] handler     the host callbacks of one transport
// [SECTION] admission   connect data against the open web sessions
// [SECTION] operations  lobby join and raised events
// [SECTION] friends     requests, confirmations, declines, removals
// [SECTION] chat        private lines and staff commands
// [SECTION] tables      user tables, friend list, server list
// [SECTION] read-outs

#include "backend/master/master_server.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "engine/core/log.h"

namespace backend {
namespace {

namespace rt = engine::realtime;
using rt::Admission;
using rt::DisconnectReason;
using rt::Table;
using rt::Value;

// Operation codes, parameter keys and event codes are separate number spaces, so a value is read
// by its place: 255 is both the join operation and the key of the lobby name, and 213 is both the
// join event and the key of an outgoing payload.
constexpr uint8_t kOpJoinLobby = 255;
constexpr uint8_t kOpRaiseEvent = 253;
constexpr uint8_t kKeyLobby = 255;
constexpr uint8_t kKeyActorProperties = 249;
constexpr uint8_t kKeyEventData = 245;
constexpr uint8_t kKeyEventCode = 244;
constexpr uint8_t kKeyAuthId = 241;
constexpr uint8_t kKeyAuthKey = 240;
// Return code of a refused lobby join; an accepted join answers with 0.
constexpr int16_t kInvalidAuth = -2;

// Master event codes and keys.
constexpr uint8_t kEvFriendList = 224;
constexpr uint8_t kEvServerList = 223;
constexpr uint8_t kEvFriendRequest = 222;
constexpr uint8_t kEvFriendConfirm = 221;
constexpr uint8_t kEvFriendDecline = 220;
constexpr uint8_t kEvFriendRemove = 219;
constexpr uint8_t kEvChat = 217;
constexpr uint8_t kEvFriendListRefresh = 216;
constexpr uint8_t kEvChatList = 214;
constexpr uint8_t kEvUserJoinLobby = 213;
constexpr uint8_t kEvUserLeaveLobby = 212;
constexpr uint8_t kEvUserUpdateGameState = 211;
constexpr uint8_t kEvServerListRefresh = 210;
constexpr uint8_t kEvServerStateRequest = 206;
constexpr uint8_t kEvUserCloneAlert = 75;

// Envelope keys of outgoing events: the actor goes under 225 and the payload under 213. Incoming
// events carry their payload under kKeyEventData (245) instead, so the two must not be swapped.
constexpr uint8_t kKeyUserId = 225;
constexpr uint8_t kKeyEventDataOut = 213;
constexpr uint8_t kKeyTarget = 207;
constexpr uint8_t kKeyUserName = 212;
constexpr uint8_t kKeyUserStatus = 211;
constexpr uint8_t kKeyUserLevel = 205;
constexpr uint8_t kKeyUserState = 208;
constexpr uint8_t kKeyUserDate = 192;
constexpr uint8_t kKeyUserServer = 210;
constexpr uint8_t kKeyUserRoom = 209;
constexpr uint8_t kKeyUserMap = 191;
constexpr uint8_t kKeyUserLvlMin = 204;
constexpr uint8_t kKeyUserLvlMax = 203;
constexpr uint8_t kKeyPeerCount = 214;
constexpr uint8_t kKeyLag = 199;
constexpr uint8_t kKeyPing = 202;
constexpr uint8_t kKeyReconnects = 198;
constexpr uint8_t kKeyMemory = 200;
constexpr uint8_t kKeyCpu = 201;
constexpr uint8_t kKeyCapacity = 28;
constexpr uint8_t kKeyGameLogicLoads = 196;
constexpr uint8_t kKeyGameLogicCpu = 195;
constexpr uint8_t kKeyGameLogicRam = 194;

// Chat table keys and message types.
constexpr uint8_t kKeyText = 77;
constexpr uint8_t kKeyType = 80;
constexpr uint8_t kKeyAddressee = 68;
constexpr uint8_t kTypePublic = 253;
constexpr uint8_t kTypePrivate = 250;
constexpr uint8_t kTypeCommand = 248;

constexpr uint8_t kStatusOnline = 1;
constexpr uint8_t kStatusOffline = 2;
constexpr uint8_t kStatusFighting = 3;
// A link has a state for each side. A request stores kAsked for its sender and kReceived for its
// target, and only the kReceived side may confirm or decline. kNotFriend is never stored here; it
// stands for "no link" in user tables.
constexpr int32_t kNotFriend = 0;
constexpr int32_t kFriend = 1;
constexpr int32_t kAsked = 2;     // this account sent the request
constexpr int32_t kReceived = 3;  // the other account sent it

// Yields nothing when the value is absent, is no table, lacks a key or holds another type. The
// sign is checked before the cast because the id arrives signed: -1 would otherwise turn into user
// 4294967295. Whether the key fits the id is left to the caller.
std::optional<std::pair<uint32_t, std::string>> Credentials(const Value* value) {
    const Table* table = value ? value->If<Table>() : nullptr;
    const int32_t* id = table ? table->GetIf<int32_t>(kKeyAuthId) : nullptr;
    const std::string* key = table ? table->GetIf<std::string>(kKeyAuthKey) : nullptr;
    if (!id || !key || *id <= 0)
        return std::nullopt;
    return std::pair{static_cast<uint32_t>(*id), *key};
}

// Strips white space at both ends, so "  hi " gives "hi". The lambdas take unsigned char because
// std::isspace is undefined for negative values, which bytes above 127 would be where char is
// signed.
std::string Trimmed(const std::string& text) {
    auto begin =
        std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    // base() of the reverse iterator points one past the last character kept, which makes it a
    // normal end iterator.
    auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) {
                   return std::isspace(c);
               }).base();
    // In a text of blanks only, the first search stops at the end and the second at the start, so
    // begin lies past end; building a string from that range would be undefined.
    return begin < end ? std::string(begin, end) : std::string();
}

}  // namespace

int16_t ResidentMemoryMb() {
    // The first two fields of statm are the total and the resident size, both in pages; the first
    // is read only to reach the second.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    // With 4096-byte pages, 25600 resident pages give 100 MB. The result is capped at 32767 so
    // that the narrowing cast can't turn it negative.
    const long mb = resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
    return static_cast<int16_t>(std::min<long>(mb, 32767));
}

// [SECTION] handler

class MasterServer::Handle final : public rt::HostListener {
public:
    // Holds a plain reference, so the server must outlive each handler it gave out. The transport
    // kind is joined to the peer id in every call, which keeps equal ids on two transports apart
    // in connections_.
    Handle(MasterServer& server, rt::TransportKind kind) : server_(server), kind_(kind) {}
    Admission OnConnectRequest(rt::PeerId peer, const rt::ConnectRequest& request) override {
        return server_.OnConnectRequest({kind_, peer}, request);
    }
    void OnOperationRequest(rt::PeerId peer, const rt::OperationRequest& request, rt::Delivery,
                            uint8_t) override {
        server_.OnOperation({kind_, peer}, request);
    }
    void OnPeerDisconnected(rt::PeerId peer, rt::PeerEndCause) override {
        server_.OnDisconnected({kind_, peer});
    }

private:
    MasterServer& server_;
    rt::TransportKind kind_;
};

// Neither the sessions nor the store is owned; both must outlive the server. A null store is
// allowed: friend events are then refused, friend lists are empty and names and levels take
// default values. A null clock selects the server's own system clock.
MasterServer::MasterServer(const SessionRegistry& sessions, Store* store,
                           engine::ClockSource* clock)
    : sessions_(sessions), store_(store), clock_(clock ? clock : &systemClock_) {}

MasterServer::~MasterServer() = default;

std::shared_ptr<rt::HostListener> MasterServer::Handler(rt::TransportKind kind) {
    return std::make_shared<Handle>(*this, kind);
}

// The host is not owned. Pass null before it is destroyed, or later sends would go through a
// dangling pointer. Until a host is attached, events for its transport are dropped.
void MasterServer::Attach(rt::TransportKind kind, rt::Host* host) {
    std::lock_guard lock(mutex_);
    if (host) {
        hosts_[kind] = host;
        return;
    }
    hosts_.erase(kind);
    // Detaching forgets the connections of this transport at once, without leave events to the
    // rest of the lobby.
    std::erase_if(connections_, [&](const auto& c) { return c.first.first == kind; });
}

// The function is called from OnOperation without mutex_ held, on the thread that delivers the
// request, so it must do its own locking.
void MasterServer::SetBattleLoads(std::function<std::vector<BattleServerLoad>()> loads) {
    std::lock_guard lock(mutex_);
    loads_ = std::move(loads);
}

void MasterServer::SetGameLogicLoads(std::function<std::vector<GameLogicLoad>()> loads) {
    std::lock_guard lock(mutex_);
    glLoads_ = std::move(loads);
}

// Takes effect on the next request, since staff_ is looked up each time and no right is kept in
// the connection.
void MasterServer::SetStaff(uint32_t userId, bool staff) {
    std::lock_guard lock(mutex_);
    if (staff)
        staff_.insert(userId);
    else
        staff_.erase(userId);
}

// The clock counts ticks from an earlier epoch; the Unix epoch's tick count is taken off before
// the division into whole seconds. The result becomes the date of a friend link.
int64_t MasterServer::UnixNow() const {
    return (clock_->UtcTicks() - engine::kUnixEpochTicks) / engine::kTicksPerSecond;
}

// [SECTION] admission

Admission MasterServer::OnConnectRequest(const PeerKey& key, const rt::ConnectRequest& request) {
    const auto credentials = Credentials(request.connectData ? &*request.connectData : nullptr);
    if (request.appId != kAppId)
        return Admission::Refuse(DisconnectReason::ServerLogic, "unknown application");
    // The session is checked before mutex_ is taken, so the registry's work never runs under the
    // master's lock.
    if (!credentials || !sessions_.Check(credentials->first, credentials->second))
        return Admission::Refuse(DisconnectReason::ServerLogic, "no valid session");
    std::lock_guard lock(mutex_);
    // Runs before the new entry is stored, or the new connection would mark itself as superseded.
    // It covers all transports, so an account has at most one live connection afterwards.
    for (auto& [other, connection] : connections_) {
        if (connection.userId != credentials->first || connection.superseded)
            continue;
        // The account connected elsewhere: the older connection is told and
        // gets nothing more.
        connection.superseded = true;
        // Goes straight to the old peer's key, because SendToUserLocked skips superseded
        // connections. The old entry stays in the map until its host reports the disconnect or is
        // detached.
        SendLocked(other, kEvUserCloneAlert, -1, std::nullopt);
        engine::Log::Info("[Master] user {} connected again; clone alert sent", connection.userId);
    }
    // Overwrites whatever the key held before, so the connection starts outside the lobby. The
    // session key is kept to compare with the actor properties of the lobby join.
    connections_[key] = Connection{credentials->first, credentials->second};
    return Admission::Accept();
}

void MasterServer::OnDisconnected(const PeerKey& key) {
    std::lock_guard lock(mutex_);
    auto it = connections_.find(key);
    if (it == connections_.end())
        return;
    // Copied because the entry is erased next but still needed. The erase has to come before
    // OnlineLocked, which would otherwise count the connection that just ended.
    const Connection gone = it->second;
    connections_.erase(it);
    // Only the loss of a live lobby connection is announced. If user 7 connects again and the old
    // peer then drops, that peer is superseded: nobody hears of a leave and the whereabouts stay.
    if (!gone.inLobby || gone.superseded || OnlineLocked(gone.userId))
        return;
    whereabouts_.erase(gone.userId);
    for (const auto& [other, connection] : connections_) {
        if (!connection.inLobby || connection.superseded)
            continue;
        SendLocked(other, kEvUserLeaveLobby, static_cast<int32_t>(gone.userId),
                   Value(UserTableLocked(gone.userId, kNotFriend, 0)));
    }
}

// [SECTION] operations

void MasterServer::OnOperation(const PeerKey& key, const rt::OperationRequest& request) {
    // The battle servers' figures are read before the lock: they have locks of their own.
    const uint8_t* raised =
        request.code == kOpRaiseEvent ? request.parameters.GetIf<uint8_t>(kKeyEventCode) : nullptr;
    std::vector<BattleServerLoad> loads;
    std::vector<GameLogicLoad> glLoads;
    // Only the server-list request needs the figures; for other requests both vectors stay empty
    // and the sources are not called.
    if (raised && *raised == kEvServerListRefresh) {
        std::function<std::vector<BattleServerLoad>()> source;
        std::function<std::vector<GameLogicLoad>()> glSource;
        {
            std::lock_guard lock(mutex_);
            // The functions are copied under the lock and called after its release. Calling them
            // with mutex_ held could deadlock if a source takes a lock whose holder is waiting for
            // the master.
            source = loads_;
            glSource = glLoads_;
        }
        if (source)
            loads = source();
        if (glSource)
            glLoads = glSource();
    }
    std::lock_guard lock(mutex_);
    auto it = connections_.find(key);
    // Looked up only now, as the connection may have ended or been superseded while the lock was
    // free. Such requests are dropped without an answer.
    if (it == connections_.end() || it->second.superseded)
        return;
    switch (request.code) {
        case kOpJoinLobby:
            JoinLobbyLocked(key, request);
            return;
        case kOpRaiseEvent: {
            const uint8_t* code = request.parameters.GetIf<uint8_t>(kKeyEventCode);
            if (!code) {
                ++refused_;
                return;
            }
            // Answered here and not in OnEventLocked, because the loads gathered before the lock
            // exist only in this method.
            if (*code == kEvServerListRefresh) {
                // The game-logic servers' loads are for the staff only.
                const bool staff = staff_.count(it->second.userId) != 0;
                SendLocked(key, kEvServerList, -1,
                           Value(ServerList(loads, staff ? &glLoads : nullptr)));
                return;
            }
            OnEventLocked(key, it->second.userId, *code, request.parameters.Find(kKeyEventData));
            return;
        }
        default:
            engine::Log::Warning("[Master] unknown operation {} from user {}", request.code,
                                 it->second.userId);
    }
}

// The caller holds mutex_ and has already found the key, so at() does not throw. The joiner gets
// the answer first, then the friend list, then the lobby's users; the others are told last.
void MasterServer::JoinLobbyLocked(const PeerKey& key, const rt::OperationRequest& request) {
    Connection& connection = connections_.at(key);
    const std::string* lobby = request.parameters.GetIf<std::string>(kKeyLobby);
    const Value* properties = request.parameters.Find(kKeyActorProperties);
    // Properties that are present but malformed give no actor and so fail the check below, whereas
    // absent properties pass.
    const auto actor = properties ? Credentials(properties) : std::nullopt;
    // Actor properties are optional, but when sent they must name this account.
    const bool valid = lobby && *lobby == kLobbyName &&
                       (!properties || (actor && actor->first == connection.userId &&
                                        actor->second == connection.key));
    // Without an attached host the answer is dropped, but a valid join still changes the
    // connection's state.
    rt::Host* host = hosts_.count(key.first) ? hosts_.at(key.first) : nullptr;
    if (!valid) {
        if (host)
            host->SendOperationResponse(key.second,
                                        {kOpJoinLobby, kInvalidAuth, "invalid auth", {}});
        return;
    }
    if (host)
        host->SendOperationResponse(key.second, {kOpJoinLobby, 0, {}, {}});
    // A repeated join sends both lists again but doesn't announce the player a second time.
    const bool wasInLobby = connection.inLobby;
    // Set before the user list is built, so the joiner finds himself in it.
    connection.inLobby = true;
    const uint32_t userId = connection.userId;

    SendLocked(key, kEvFriendList, -1, Value(FriendListLocked(userId)));
    Table lobbyUsers;
    std::set<uint32_t> listed;
    for (const auto& [other, c] : connections_) {
        if (!c.inLobby || c.superseded || !listed.insert(c.userId).second)
            continue;
        // The link is read from the joiner's side. If 7 asked 9, then 7 sees 9 as kAsked here.
        const auto link = store_ ? store_->FriendLinkOf(userId, c.userId) : std::nullopt;
        lobbyUsers.Set(
            static_cast<int32_t>(c.userId),
            UserTableLocked(c.userId, link ? link->state : kNotFriend, link ? link->since : 0));
    }
    SendLocked(key, kEvChatList, -1, Value(std::move(lobbyUsers)));
    if (wasInLobby)
        return;
    for (const auto& [other, c] : connections_) {
        if (other == key || !c.inLobby || c.superseded || c.userId == userId)
            continue;
        // The arguments are turned round, since each receiver needs the link from his own side: in
        // the same example 9 is told of 7 with kReceived. The table therefore has to be built anew
        // for each receiver.
        const auto link = store_ ? store_->FriendLinkOf(c.userId, userId) : std::nullopt;
        SendLocked(other, kEvUserJoinLobby, static_cast<int32_t>(userId),
                   Value(UserTableLocked(userId, link ? link->state : kNotFriend,
                                         link ? link->since : 0)));
    }
}

// Called with mutex_ held and a live connection. data is null when the event had no payload; the
// handlers that use it check for that themselves.
void MasterServer::OnEventLocked(const PeerKey& key, uint32_t userId, uint8_t code,
                                 const Value* data) {
    switch (code) {
        case kEvServerStateRequest: {
            if (!staff_.count(userId)) {
                ++refused_;
                engine::Log::Warning("[Master] state request from user {} refused: no staff right",
                                     userId);
                return;
            }
            // The peer count takes in every tracked connection, including superseded ones and
            // those outside the lobby. Memory is measured; lag, ping, reconnects and CPU are sent
            // as a constant 0.
            Table state{{kKeyPeerCount, static_cast<int32_t>(connections_.size())},
                        {kKeyLag, int16_t{0}},
                        {kKeyPing, int16_t{0}},
                        {kKeyReconnects, int16_t{0}},
                        {kKeyMemory, ResidentMemoryMb()},
                        {kKeyCpu, uint8_t{0}}};
            SendLocked(key, kEvServerStateRequest, -1, Value(std::move(state)));
            return;
        }
        case kEvFriendListRefresh:
            SendLocked(key, kEvFriendList, -1, Value(FriendListLocked(userId)));
            return;
        case kEvFriendRequest:
        case kEvFriendConfirm:
        case kEvFriendDecline:
        case kEvFriendRemove:
            FriendEventLocked(userId, code, data);
            return;
        case kEvChat:
            ChatLocked(userId, data);
            return;
        // Events that end here are logged but don't count as refused.
        default:
            // Room requests, clan and console events have no service here.
            engine::Log::Info("[Master] event {} from user {} not served", code, userId);
    }
}

// [SECTION] friends

void MasterServer::FriendEventLocked(uint32_t userId, uint8_t code, const Value* data) {
    const Table* table = data ? data->If<Table>() : nullptr;
    const int32_t* target = table ? table->GetIf<int32_t>(kKeyTarget) : nullptr;
    // Without a store each friend event is refused. Targeting oneself is refused as well, so no
    // account gets a link to itself.
    if (!store_ || !target || *target <= 0 || static_cast<uint32_t>(*target) == userId) {
        ++refused_;
        engine::Log::Warning("[Master] friend event {} from user {} refused: no valid target", code,
                             userId);
        return;
    }
    const uint32_t other = static_cast<uint32_t>(*target);
    // The link as the sender sees it, read once before the switch; each case below tests this
    // state.
    const auto link = store_->FriendLinkOf(userId, other);
    const int64_t now = UnixNow();
    bool accepted = false;
    switch (code) {
        case kEvFriendRequest:
            // Only to an account that exists, and not past the asker's cap.
            if (!link && (store_->PlayerName(other) || store_->HasInventory(other)) &&
                store_->FriendLinks(userId).size() < kMaxFriendLinks) {
                // Any existing link blocks a new request, a pending one too: if 7 asked 9, then 9
                // can't ask back but has to confirm. Pending links count toward the cap, so an
                // asker with 199 links may add one and an asker with 200 may not.
                store_->SetFriendLink(userId, other, kAsked, kReceived, now);
                accepted = true;
            }
            break;
        case kEvFriendConfirm:
            // The asker's own side is kAsked, so nobody can confirm his own request.
            if (link && link->state == kReceived) {
                // The request's date is replaced by the moment of confirmation.
                store_->SetFriendLink(userId, other, kFriend, kFriend, now);
                accepted = true;
            }
            break;
        case kEvFriendDecline:
            if (link && link->state == kReceived) {
                store_->RemoveFriendLink(userId, other);
                accepted = true;
            }
            break;
        case kEvFriendRemove:
            // Works in any state, which also lets an asker withdraw a request still pending.
            if (link) {
                store_->RemoveFriendLink(userId, other);
                accepted = true;
            }
            break;
    }
    // The sender gets no event about a refusal; only the counter and the log show it.
    if (!accepted) {
        ++refused_;
        engine::Log::Warning("[Master] friend event {} from user {} about {} refused", code, userId,
                             other);
        return;
    }
    // Both sides hear it with the sender as the actor, the other as the target.
    const Table relay{{kKeyTarget, static_cast<int32_t>(other)}};
    // The echo tells the sender that the change was stored. If the other side is offline, its copy
    // goes nowhere, but the link is in the store and shows in the friend list at its next lobby
    // join.
    SendToUserLocked(userId, code, static_cast<int32_t>(userId), Value(relay));
    SendToUserLocked(other, code, static_cast<int32_t>(userId), Value(relay));
}

// [SECTION] chat

void MasterServer::ChatLocked(uint32_t userId, const Value* data) {
    const Table* table = data ? data->If<Table>() : nullptr;
    const std::string* text = table ? table->GetIf<std::string>(kKeyText) : nullptr;
    // Find is used beside the typed read to tell an absent value, which is allowed here, from one
    // of the wrong type.
    const Value* typeValue = table ? table->Find(kKeyType) : nullptr;
    const Value* targetValue = table ? table->Find(kKeyAddressee) : nullptr;
    const uint8_t* type = typeValue ? typeValue->If<uint8_t>() : nullptr;
    const int32_t* target = targetValue ? targetValue->If<int32_t>() : nullptr;
    // A value of the wrong type refuses the whole line.
    if (!text || (typeValue && !type) || (targetValue && !target) || text->size() > kMaxChatBytes ||
        Trimmed(*text).empty()) {
        ++refused_;
        engine::Log::Warning("[Master] chat line from user {} refused: malformed", userId);
        return;
    }
    // A line without a type counts as public, and public lines are not relayed below.
    const uint8_t kind = type ? *type : kTypePublic;
    const std::string trimmed = Trimmed(*text);
    // The text decides as well as the type, so a line starting with "/ban" is handled as a command
    // even when sent as private, and never reaches an addressee.
    if (kind == kTypeCommand || trimmed.starts_with("/ban") || trimmed.starts_with("/vip")) {
        if (!staff_.count(userId)) {
            ++refused_;
            engine::Log::Warning("[Master] command from user {} refused: no staff right", userId);
            return;
        }
        if (trimmed.starts_with("/ban")) {
            // Drops the four characters of "/ban": "/ban 42" leaves " 42", trimmed to "42".
            const std::string arg = Trimmed(trimmed.substr(4));
            uint32_t banned = 0;
            try {
                // std::stoul throws when the text has no leading number or one too large for its
                // type; both exceptions derive from std::exception and end as a refusal.
                banned = static_cast<uint32_t>(std::stoul(arg));
            } catch (const std::exception&) {
                ++refused_;
                return;
            }
            // Closes the account's current connections on all attached transports, superseded ones
            // too; no ban is stored here. mutex_ is held and the map is being walked, so
            // DisconnectPeer must not call OnPeerDisconnected before it returns.
            for (const auto& [key, c] : connections_) {
                if (c.userId != banned)
                    continue;
                if (auto host = hosts_.find(key.first); host != hosts_.end())
                    host->second->DisconnectPeer(key.second, DisconnectReason::ServerLogic,
                                                 "banned");
            }
            engine::Log::Info("[Master] staff user {} banned user {}", userId, banned);
        } else {
            engine::Log::Info("[Master] staff user {} command '{}'", userId, trimmed);
        }
        return;
    }
    // Checked before the budget is touched, so a line to an offline player costs the sender
    // nothing.
    if (kind != kTypePrivate || !target || *target <= 0 ||
        !OnlineLocked(static_cast<uint32_t>(*target))) {
        ++refused_;
        engine::Log::Info("[Master] chat line of type {} from user {} not relayed", kind, userId);
        return;
    }
    // A sender's lines come at a talker's pace, however fast he sends them.
    ChatBudget& budget = chatBudget_[userId];
    const int64_t nowMs = clock_->MonotonicNanos() / 1000000;
    // 0 marks a budget whose refill clock hasn't started yet.
    if (budget.refilledMs == 0)
        budget.refilledMs = nowMs;
    // Counts whole intervals only. With no lines left, refilledMs at 1000 and the time at 3500,
    // two lines are earned and refilledMs moves to 3000.
    const int64_t earned = (nowMs - budget.refilledMs) / kChatRefillMs;
    if (earned > 0) {
        // Idle time doesn't add up past the burst: 3 lines left after a minute's pause become 5,
        // not 63.
        budget.lines = static_cast<int32_t>(std::min<int64_t>(kChatBurst, budget.lines + earned));
        // Moves on by the intervals paid out and not to the current time, so the 500 ms left over
        // in that example count toward the next line.
        budget.refilledMs += earned * kChatRefillMs;
    }
    if (budget.lines <= 0) {
        ++refused_;
        return;
    }
    --budget.lines;
    // The text goes out as it was sent; the trimmed copy serves only for the checks.
    const Table line{{kKeyText, *text}, {kKeyType, kind}, {kKeyAddressee, *target}};
    SendToUserLocked(static_cast<uint32_t>(*target), kEvChat, static_cast<int32_t>(userId),
                     Value(line));
    SendToUserLocked(userId, kEvChat, static_cast<int32_t>(userId), Value(line));
}

// The new place is kept even if the player is offline or there is no store; the store is needed
// only to find the friends to tell.
void MasterServer::SetWhereabouts(uint32_t userId, std::optional<PlayerWhereabouts> where) {
    std::lock_guard lock(mutex_);
    if (where)
        whereabouts_[userId] = *where;
    else
        whereabouts_.erase(userId);
    if (!store_)
        return;
    for (const FriendLink& link : store_->FriendLinks(userId)) {
        // Pending requests are passed over: only confirmed friends with a live connection learn
        // where the player is.
        if (link.state != kFriend || !OnlineLocked(link.other))
            continue;
        // Built per friend because the date belongs to that one link.
        Table data = UserTableLocked(userId, kFriend, link.since);
        data.Set(kKeyTarget, static_cast<int32_t>(userId));
        // The actor here is the friend who receives the event and the target key names the player
        // who moved, unlike friend events, where the actor is the sender.
        SendToUserLocked(link.other, kEvUserUpdateGameState, static_cast<int32_t>(link.other),
                         Value(std::move(data)));
    }
}

// [SECTION] tables

void MasterServer::SendLocked(const PeerKey& key, uint8_t code, int32_t actor,
                              std::optional<Value> data) {
    // Events for a transport without a host vanish silently; callers get no sign of it.
    auto host = hosts_.find(key.first);
    if (host == hosts_.end())
        return;
    rt::EventData event{code, {}};
    // An actor of -1 means the event has none, and the key is left out. A missing payload is left
    // out in the same way.
    if (actor != -1)
        event.parameters.Set(kKeyUserId, actor);
    if (data)
        event.parameters.Set(kKeyEventDataOut, std::move(*data));
    host->second->SendEvent(key.second, event, true);
}

void MasterServer::SendToUserLocked(uint32_t userId, uint8_t code, int32_t actor,
                                    std::optional<Value> data) {
    // data is copied for each connection, since SendLocked moves its own copy into the event.
    for (const auto& [key, c] : connections_)
        if (c.userId == userId && !c.superseded)
            SendLocked(key, code, actor, data);
}

// A live connection is enough; the player need not have joined the lobby. Chat and the status in
// user tables depend on this.
bool MasterServer::OnlineLocked(uint32_t userId) const {
    for (const auto& [key, c] : connections_)
        if (c.userId == userId && !c.superseded)
            return true;
    return false;
}

// state and since describe the link from the viewer's side and are only passed through; the rest
// depends on the user shown.
Table MasterServer::UserTableLocked(uint32_t userId, int32_t state, int64_t since) const {
    std::optional<std::string> name = store_ ? store_->PlayerName(userId) : std::nullopt;
    const int32_t level = store_ ? store_->Profile(userId).level : 1;
    const auto where = whereabouts_.find(userId);
    const bool online = OnlineLocked(userId);
    // Whereabouts alone don't make a player fighting: being offline wins, even if a place is still
    // recorded for him.
    const uint8_t status = !online                       ? kStatusOffline
                           : where != whereabouts_.end() ? kStatusFighting
                                                         : kStatusOnline;
    // The casts fix the type each field is sent with. A level of 40000 is sent as 32767 rather
    // than wrapping to a negative number.
    Table user{{kKeyUserName, name ? *name : "Player" + std::to_string(userId)},
               {kKeyUserStatus, status},
               {kKeyUserLevel, static_cast<int16_t>(std::clamp(level, 0, 32767))},
               {kKeyUserState, static_cast<uint8_t>(state)},
               {kKeyUserDate, static_cast<int32_t>(since)}};
    // The battle fields are left out entirely otherwise, so a reader must not count on these keys
    // being there.
    if (online && where != whereabouts_.end()) {
        user.Set(kKeyUserServer, where->second.server);
        user.Set(kKeyUserRoom, where->second.room);
        user.Set(kKeyUserMap, where->second.map);
        user.Set(kKeyUserLvlMin, where->second.levelMin);
        user.Set(kKeyUserLvlMax, where->second.levelMax);
    }
    return user;
}

Table MasterServer::FriendListLocked(uint32_t userId) const {
    Table list;
    if (!store_)
        return list;
    // Pending links are listed too; their state, kAsked or kReceived, is what sets them apart from
    // friends.
    for (const FriendLink& link : store_->FriendLinks(userId))
        list.Set(static_cast<int32_t>(link.other),
                 UserTableLocked(link.other, link.state, link.since));
    return list;
}

Table MasterServer::ServerList(const std::vector<BattleServerLoad>& loads,
                               const std::vector<GameLogicLoad>* glLoads) {
    // Separates "not allowed" from "nothing to show": without loads the key is missing from each
    // row, while staff with no game-logic servers get an empty table.
    std::optional<Table> glTable;
    if (glLoads) {
        glTable.emplace();
        for (const GameLogicLoad& gl : *glLoads)
            glTable->Set(gl.address,
                         Table{{kKeyGameLogicCpu, gl.cpuPercent}, {kKeyGameLogicRam, gl.memoryMb}});
    }
    Table list;
    for (const BattleServerLoad& load : loads) {
        Table state{{kKeyPeerCount, load.players}, {kKeyLag, load.lagMs},
                    {kKeyPing, load.pingMs},       {kKeyReconnects, load.reconnects},
                    {kKeyMemory, load.memoryMb},   {kKeyCpu, load.cpuPercent},
                    {kKeyCapacity, load.capacity}};
        // Each battle server's row gets a copy of the same full table, not just the servers tied
        // to it.
        if (glTable)
            state.Set(kKeyGameLogicLoads, *glTable);
        list.Set(load.address, std::move(state));
    }
    return list;
}

// [SECTION] read-outs

std::set<uint32_t> MasterServer::LobbyUsers() const {
    std::lock_guard lock(mutex_);
    std::set<uint32_t> users;
    for (const auto& [key, c] : connections_)
        if (c.inLobby && !c.superseded)
            users.insert(c.userId);
    return users;
}

// Counts superseded connections and those outside the lobby as well, so it can exceed the size of
// LobbyUsers().
size_t MasterServer::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

// Refused connects and failed lobby joins are not part of this count; they are answered directly.
size_t MasterServer::Refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

}  // namespace backend
