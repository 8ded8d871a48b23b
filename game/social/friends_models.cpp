/*
 * Turns the master's tables into shared player objects and keeps them by id: friends and requests
 * in FriendlyList, present users in ChatList, and chat partners in a conversation map common to
 * all ChatList objects. FriendlyList's methods lock and hand out copies of its maps, but the
 * players in those copies stay shared; ChatList takes no lock. New chat lines wait in their
 * conversation until a refresh moves them to the shown ones. The badge counter reads the same
 * conversations, so a line has to be added there before its event reaches the counter.
 */
#include "game/social/friends_models.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/auth.h"
#include "game/social/bad_world_filter.h"

namespace ZarvoCommon::Social {
namespace {

using engine::realtime::Table;

// User table keys of the master.
constexpr uint8_t kName = 212;
constexpr uint8_t kStatus = 211;
constexpr uint8_t kLevel = 205;
constexpr uint8_t kState = 208;
constexpr uint8_t kDate = 192;
constexpr uint8_t kServer = 210;
constexpr uint8_t kRoom = 209;
constexpr uint8_t kMap = 191;
constexpr uint8_t kLvlMin = 204;
constexpr uint8_t kLvlMax = 203;
// Unlike the keys above, this name and the next are compared with the code of an event in the
// badge counter, not looked up in a user table.
constexpr uint8_t kChatMessage = 217;
constexpr uint8_t kFriendRequest = 222;

template <class T>
T Read(const Table& table, uint8_t key, T fallback = {}) {
    // The stored type has to match T exactly, so a missing key and a value of another type both
    // end in the fallback. A level that is not sent as a short reads as 0.
    const T* v = table.GetIf<T>(key);
    return v ? *v : fallback;
}

// A level bound may come as a byte or as a short.
int16_t ReadBound(const Table& table, uint8_t key) {
    // The byte is unsigned, so 200 stays 200 when widened. With neither type present the bound is
    // 0.
    if (const uint8_t* b = table.GetIf<uint8_t>(key))
        return *b;
    return Read<int16_t>(table, key);
}

// Builds a complete room each time: what the table lacks becomes an empty string or 0, so no part
// of an earlier room survives.
FriendRoomInfo ReadRoom(const Table& user) {
    return {Read<std::string>(user, kServer), Read<std::string>(user, kRoom),
            Read<std::string>(user, kMap), ReadBound(user, kLvlMin), ReadBound(user, kLvlMax)};
}

bool ReadStatus(const Table& user, UserStatus& out) {
    const uint8_t* status = user.GetIf<uint8_t>(kStatus);
    // Only 1 to 3 are accepted. For 0, 4 or a missing value the caller's status stays as it was,
    // which keeps the cast below within the checked range.
    if (!status || *status < 1 || *status > 3)
        return false;
    out = static_cast<UserStatus>(*status);
    return true;
}

// The class-wide stamp of the last private line sent; none at first, so
// the first line may go out at once.
int64_t& LastSend() {
    static int64_t ticks = 0;
    // Registers the reset once, on the first call. The lambda needs no capture because ticks is
    // static.
    static engine::StaticReset reset("ChatList.LastMessageTime", [] { ticks = 0; });
    return ticks;
}

}  // namespace

// [SECTION] Users

SocialPlayer::SocialPlayer(int32_t userId, const Table& user, UserState state) : State(state) {
    SetPlayer(userId, Read<int16_t>(user, kLevel),
              BadWorldFilter::CheckLite(Read<std::string>(user, kName)));
    // A date of 0 or less, or no date at all, leaves the default without a word. Only a date of
    // the wrong type is logged.
    if (const int32_t* date = user.GetIf<int32_t>(kDate); date && *date >= 1)
        TimeOfAdditionToFriends = *date;
    else if (user.Find(kDate) && !date)
        engine::Log::Info("[FriendlyList]  FriendlyList Cannot parse {0}", userId);
    UpdateFrom(user);
}

// Takes the name as it is, without the word filter the table constructor applies, so callers
// filter it first, as ChatList::AddUser does.
SocialPlayer::SocialPlayer(int32_t userId, std::string name, int32_t level, UserStatus status,
                           UserState state)
    : Status(status), State(state) {
    SetPlayer(userId, level, std::move(name));
}

// The two fields behave differently when the table is incomplete: a missing status keeps the old
// one, while a missing room clears the room.
void SocialPlayer::UpdateFrom(const Table& user) {
    ReadStatus(user, Status);
    RoomInfo = ReadRoom(user);
}

// [SECTION] Friend list

FriendlyList::FriendlyList(int32_t userId, const Table& list) : _userId(userId) {
    for (const auto& entry : list) {
        const Table* user = entry.value.If<Table>();
        // Skips an entry that is not a user table under an int key, and goes on with the rest of
        // the list.
        if (entry.key.Type() != engine::realtime::KeyType::Int32 || !user)
            continue;
        const int32_t id = entry.key.AsInt32();
        const auto state = static_cast<UserState>(Read<uint8_t>(*user, kState));
        std::map<int32_t, FriendPtr>* into = state == UserState::Friend       ? &_friends
                                             : state == UserState::Request    ? &_requests
                                             : state == UserState::NotConfirm ? &_notConfirmed
                                                                              : nullptr;
        // A state outside the three known ones is dropped. The limit applies to each map
        // separately, so full requests do not keep friends out.
        if (!into || into->size() >= kMaxEntries)
            continue;
        (*into)[id] = std::make_shared<Friend>(id, *user, state);
    }
}

// The copy lets callers loop without holding the lock, even if the list changes meanwhile. It is a
// copy of pointers, so player fields still change under the caller.
std::map<int32_t, FriendPtr> FriendlyList::FriendsList() const {
    std::lock_guard lock(_mutex);
    return _friends;
}
std::map<int32_t, FriendPtr> FriendlyList::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}
std::map<int32_t, FriendPtr> FriendlyList::NotConfirmedRequests() const {
    std::lock_guard lock(_mutex);
    return _notConfirmed;
}

bool FriendlyList::IsFriend(int32_t userId) const {
    std::lock_guard lock(_mutex);
    return _friends.count(userId) > 0;
}

// Takes no lock itself; the caller must already hold _mutex. Should an id be in several maps, a
// sent request wins over a received one, and both win over a friend.
FriendPtr FriendlyList::FindLocked(int32_t userId) const {
    for (const auto* map : {&_notConfirmed, &_requests, &_friends})
        if (auto it = map->find(userId); it != map->end())
            return it->second;
    return nullptr;
}

FriendPtr FriendlyList::GetFriend(int32_t userId) const {
    std::lock_guard lock(_mutex);
    return FindLocked(userId);
}

// Tells the caller which list the player was found in, so one call both stores the status and
// shows whom it concerns. The room is left alone.
UserState FriendlyList::OnFriendUpdateStatus(int32_t userId, UserStatus status) {
    std::lock_guard lock(_mutex);
    FriendPtr f = FindLocked(userId);
    if (!f)
        return UserState::NotFriend;
    f->Status = status;
    return f->State;
}

FriendPtr FriendlyList::OnFriendUpdateState(int32_t userId, const Table& user) {
    std::lock_guard lock(_mutex);
    FriendPtr f = FindLocked(userId);
    if (f)
        f->UpdateFrom(user);
    return f;
}

// The sender is whoever accepted. If the local user 7 accepts player 12, sender is 7, and 12 moves
// from the received requests to the friends. If 12 accepts, sender is 12, and the entry comes from
// the sent requests.
FriendPtr FriendlyList::OnConfirmRequest(int32_t sender, int32_t target) {
    std::lock_guard lock(_mutex);
    const bool localAccepted = sender == _userId;
    const int32_t other = localAccepted ? target : sender;
    auto& from = localAccepted ? _requests : _notConfirmed;
    auto& also = localAccepted ? _notConfirmed : _requests;
    auto it = from.find(other);
    if (it == from.end()) {
        // A missing entry is reported only when the local user accepted. In both cases null tells
        // the caller that nothing moved.
        if (localAccepted)
            ExceptionAnalytic::Instance()->AddException(
                "[FriendlyList.OnConfirmRequest(sender_id={0}, target_id={1}] Exception has been "
                "caught. Msg={2}, StackTrace={3}",
                sender, target, "no such request", "");
        return nullptr;
    }
    // Taken before the erase, which destroys the map's own pointer and could free the player with
    // it.
    FriendPtr entry = it->second;
    from.erase(it);
    // Both players may have asked each other. Clearing the opposite request too keeps the new
    // friend out of the request lists.
    also.erase(other);
    entry->State = UserState::Friend;
    _friends[other] = entry;
    return entry;
}

// Clears both directions, so it does not matter which side declined; an id that is not there is
// ignored.
void FriendlyList::OnDeclineRequest(int32_t sender, int32_t target) {
    std::lock_guard lock(_mutex);
    const int32_t other = sender == _userId ? target : sender;
    _requests.erase(other);
    _notConfirmed.erase(other);
}

void FriendlyList::OnRemoveFriend(int32_t sender, int32_t target) {
    std::lock_guard lock(_mutex);
    const bool local = sender == _userId;
    const int32_t other = local ? target : sender;
    // A request withdrawn by the side that sent it.
    auto& request = local ? _notConfirmed : _requests;
    // An existing friendship is ended first. Only when there was none is the event taken as a
    // withdrawn request, looked up among the sent ones if the local user is the sender and among
    // the received ones otherwise.
    if (!_friends.erase(other))
        request.erase(other);
}

// [SECTION] Conversations

ChatMessage::ChatMessage(int32_t senderId, std::string senderName, std::string text, uint8_t type)
    : SenderID(senderId),
      SenderName(std::move(senderName)),
      Text(std::move(text)),
      Type(type),
      ReceiveTime(Auth::ServerTime()) {}

// One's own line does not mark the conversation as new, but it still asks for a refresh so that it
// appears.
void Conversation::Add(ChatMessage message, int32_t localUserId) {
    if (message.SenderID != localUserId)
        _new = true;
    _pending.push_back(std::move(message));
    _refresh = true;
}

void Conversation::TryRefreshDisplayMessages() {
    if (_refresh)
        RefreshDisplayMessages();
}

void Conversation::RefreshDisplayMessages() {
    _refresh = false;
    // Trims the oldest lines before the waiting ones are added, so the list may exceed kMaxShown
    // by the size of that batch. kTrimCount must not be larger than the list is at this point, or
    // the end iterator would lie outside it.
    if (_shown.size() > kMaxShown)
        _shown.erase(_shown.begin(), _shown.begin() + kTrimCount);
    std::move(_pending.begin(), _pending.end(), std::back_inserter(_shown));
    _pending.clear();
}

// Reading has a side effect: it marks the conversation as seen. Refresh first if waiting lines
// should be included. The reference is to the live list, so iterators into it do not survive the
// next refresh.
const std::vector<ChatMessage>& Conversation::DisplayMessages() {
    _new = false;
    return _shown;
}

// [SECTION] Chat list

ChatList::ChatList(int32_t userId) : _userId(userId), _lastRefresh(engine::Time::localNowTicks()) {}

void ChatList::TryRefreshDisplayList() {
    // The list is built in one call and published in a later one. If call one fills _working,
    // _display receives it at the start of call two, even when no new refresh is due then.
    if (_refreshComplete) {
        _display = _working;
        _refreshComplete = false;
    }
    const int64_t now = engine::Time::localNowTicks();
    // Goes on early only when a refresh was requested; otherwise more than RefreshTime must have
    // passed. The constructor sets the stamp to now, so a new list waits out the full period too.
    if (!_refreshRequested && now - _lastRefresh <= RefreshTime)
        return;
    _refreshComplete = false;
    _lastRefresh = now;
    RefreshDisplayList();
}

void ChatList::RefreshDisplayList() {
    _refreshComplete = false;
    // Leaves before the request flag is cleared, so a request made during a running refresh is not
    // lost.
    if (_refreshing)
        return;
    _refreshRequested = false;
    _refreshing = true;
    _working.clear();
    const int32_t self = static_cast<int32_t>(Auth::UserID());
    // The local user remains in _list and is left out only of what is displayed.
    for (const auto& [id, user] : _list)
        if (id != self)
            _working.push_back(user);
    _refreshComplete = true;
    _refreshing = false;
}

bool ChatList::AddUser(int32_t userId, const Table& user, UserState state) {
    auto& conversations = PrivateConversations();
    std::shared_ptr<SocialPlayer> partner;
    // A known chat partner is reused, so the conversation and the list share one object. The
    // status and state are brought up to date even if the user is already listed and the result is
    // false.
    if (auto it = conversations.find(userId); it != conversations.end()) {
        partner = it->second.User;
        ReadStatus(user, partner->Status);
        partner->State = state;
    }
    if (_list.count(userId) || _list.size() >= kMaxUsers)
        return false;
    if (!partner) {
        // The level is not read here and stays 0. Online is the starting status and gives way to a
        // valid one from the table.
        partner = std::make_shared<SocialPlayer>(
            userId, BadWorldFilter::CheckLite(Read<std::string>(user, kName)), 0,
            UserStatus::Online, state);
        ReadStatus(user, partner->Status);
    }
    _list[userId] = std::move(partner);
    return true;
}

// Takes the user off the list only. A conversation keeps its own pointer, so the partner and the
// lines remain.
bool ChatList::RemoveUser(int32_t userId) {
    return _list.erase(userId) > 0;
}

std::shared_ptr<SocialPlayer> ChatList::GetUser(int32_t userId) const {
    auto it = _list.find(userId);
    return it == _list.end() ? nullptr : it->second;
}

std::shared_ptr<SocialPlayer> ChatList::OnUserUpdateState(int32_t userId, const Table& user) {
    auto& conversations = PrivateConversations();
    std::shared_ptr<SocialPlayer> found;
    // The partner's object comes first, so someone who has left the list but still has a
    // conversation is updated as well.
    if (auto it = conversations.find(userId); it != conversations.end())
        found = it->second.User;
    else
        found = GetUser(userId);
    if (found)
        found->UpdateFrom(user);
    return found;
}

std::map<int32_t, Conversation>& ChatList::PrivateConversations() {
    // One map for the whole process: conversations outlive any single ChatList and are emptied by
    // the registered reset.
    static std::map<int32_t, Conversation> conversations;
    static engine::StaticReset reset("ChatList.PrivateConversations",
                                     [] { conversations.clear(); });
    return conversations;
}

// The user must not be null. If a conversation exists, its own player is kept and the one passed
// in is ignored. The reference stays valid while others are added, as a map does not move its
// entries.
Conversation& ChatList::AddPrivateConversation(const std::shared_ptr<SocialPlayer>& user) {
    auto& conversations = PrivateConversations();
    auto it = conversations.find(user->UserID());
    if (it == conversations.end())
        it = conversations.emplace(user->UserID(), Conversation(user)).first;
    return it->second;
}

bool ChatList::CanSendMessage() {
    // The comparison is strict: a line exactly MessageMinPeriod after the last is still too early.
    // Asking does not stamp the time, so the sender must call UpdateLastMessageTime after sending.
    return LastSend() == 0 || LastSend() + MessageMinPeriod < engine::Time::localNowTicks();
}

void ChatList::UpdateLastMessageTime() {
    LastSend() = engine::Time::localNowTicks();
}

}  // namespace ZarvoCommon::Social

// [SECTION] Badge counter

void FriendsNotificationsManager::ProcessMasterServerNetworkControllerEvent(
    uint8_t code, const EventData& data, int32_t localUserId,
    const ZarvoCommon::Social::FriendlyList* friends) {
    if (code == ZarvoCommon::Social::kFriendRequest && data.size() == 2) {
        // The pointer form of any_cast yields null for a wrong type instead of throwing, so a
        // malformed event is simply ignored. The target is checked because only a request to the
        // local user counts.
        const int32_t* target = std::any_cast<int32_t>(&data[1]);
        if (target && *target == localUserId)
            ProcessFriendRequest();
        return;
    }
    if (code != ZarvoCommon::Social::kChatMessage || data.size() != 1 || !friends)
        return;
    // Only the conversation the line belongs to, and only with a friend:
    // a line from anyone else must not light up another friend's row.
    const auto* message = std::any_cast<ZarvoCommon::Social::ChatMessage>(&data[0]);
    if (!message || message->SenderID == localUserId || !friends->IsFriend(message->SenderID))
        return;
    auto& conversations = ZarvoCommon::Social::ChatList::PrivateConversations();
    auto it = conversations.find(message->SenderID);
    // A line counts only while its conversation is still marked new. If DisplayMessages has run
    // since it was added, it has been seen and gets no badge.
    if (it == conversations.end() || !it->second.HaveNewMessages())
        return;
    // Starts from 0 for a friend without an entry. The count goes up before the event, so
    // listeners that ask for totals get the new ones.
    ++_unseen[message->SenderID];
    OnSomeChangesOccurred(EventType::NewMessages, message->SenderID);
}

int32_t FriendsNotificationsManager::GetNewMessagesCount() const {
    int32_t total = 0;
    for (const auto& [id, count] : _unseen)
        total += count;
    return total;
}

int32_t FriendsNotificationsManager::GetNewMessagesCount(int32_t userId) const {
    auto it = _unseen.find(userId);
    // Looks up without the index operator, which would leave a zero entry behind for each player
    // asked about.
    return it == _unseen.end() ? 0 : it->second;
}

void FriendsNotificationsManager::ProcessFriendRequest() {
    ++_newRequests;
    OnSomeChangesOccurred(EventType::NewRequests, 0);
}

void FriendsNotificationsManager::OnFriendsRequestsHaveBeenSeen() {
    _newRequests = 0;
    // Sent even if the count was already 0, and with 0 for the id because requests are not counted
    // per player.
    OnSomeChangesOccurred(EventType::RequestsHaveBeenSeen, 0);
}

void FriendsNotificationsManager::OnChatWithUserHasBeenSeen(int32_t userId) {
    auto it = _unseen.find(userId);
    // Stays silent when nothing was unseen, so opening a read chat causes no badge update.
    if (it == _unseen.end())
        return;
    _unseen.erase(it);
    OnSomeChangesOccurred(EventType::MessagesHaveBeenSeen, userId);
}
