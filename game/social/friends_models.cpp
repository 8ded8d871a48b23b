#include "game/social/friends_models.h"

#include "engine/core/statics.h"
#include "game/net/auth.h"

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

template <class T>
void Read(const Table& table, uint8_t key, T& out) {
    if (const T* v = table.GetIf<T>(key))
        out = *v;
}

int64_t& LastSend() {
    static int64_t ticks = 0;
    static engine::StaticReset reset("ChatList.LastMessageTime", [] { ticks = 0; });
    return ticks;
}

}  // namespace

// [SECTION] Users

SocialPlayer::SocialPlayer(int32_t userId, const Table& user, UserState state) : State(state) {
    const std::string* name = user.GetIf<std::string>(kName);
    const int16_t* level = user.GetIf<int16_t>(kLevel);
    SetPlayer(userId, level ? *level : 0, name ? *name : std::string());
    Read(user, kDate, Date);
    UpdateFrom(user);
}

void SocialPlayer::UpdateFrom(const Table& user) {
    if (const uint8_t* status = user.GetIf<uint8_t>(kStatus);
        status && *status >= 1 && *status <= 3)
        Status = static_cast<UserStatus>(*status);
    Read(user, kServer, RoomInfo.serverAddress);
    Read(user, kRoom, RoomInfo.roomName);
    Read(user, kMap, RoomInfo.mapSystemName);
    Read(user, kLvlMin, RoomInfo.levelMin);
    Read(user, kLvlMax, RoomInfo.levelMax);
    if (Status != UserStatus::Fighting)
        RoomInfo = {};
}

// [SECTION] Friend list

FriendlyList::FriendlyList(int32_t userId, const Table& list) : _userId(userId) {
    for (const auto& entry : list) {
        const Table* user = entry.value.If<Table>();
        if (entry.key.Type() != engine::realtime::KeyType::Int32 || !user)
            continue;
        const int32_t id = entry.key.AsInt32();
        const uint8_t* state = user->GetIf<uint8_t>(kState);
        const UserState s =
            state && *state <= 3 ? static_cast<UserState>(*state) : UserState::NotFriend;
        auto item = std::make_shared<Friend>(id, *user, s);
        if (s == UserState::Friend)
            _friends[id] = item;
        else if (s == UserState::Request)
            _requests[id] = item;
        else if (s == UserState::NotConfirm)
            _notConfirmed[id] = item;
    }
}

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

void FriendlyList::OnConfirmRequest(int32_t sender, int32_t target) {
    std::lock_guard lock(_mutex);
    const int32_t other = Other(sender, target);
    for (auto* map : {&_requests, &_notConfirmed}) {
        auto it = map->find(other);
        if (it == map->end())
            continue;
        it->second->State = UserState::Friend;
        _friends[other] = it->second;
        map->erase(it);
    }
}

void FriendlyList::OnDeclineRequest(int32_t sender, int32_t target) {
    std::lock_guard lock(_mutex);
    const int32_t other = Other(sender, target);
    _requests.erase(other);
    _notConfirmed.erase(other);
}

void FriendlyList::OnRemoveFriend(int32_t sender, int32_t target) {
    std::lock_guard lock(_mutex);
    const int32_t other = Other(sender, target);
    _friends.erase(other);
    _requests.erase(other);
    _notConfirmed.erase(other);
}

// [SECTION] Chat

ChatMessage::ChatMessage(int32_t senderId, std::string senderName, std::string text, uint8_t type)
    : SenderID(senderId),
      SenderName(std::move(senderName)),
      Text(std::move(text)),
      Type(type),
      ReceiveTime(Auth::ServerTime()) {}

void Conversation::Add(ChatMessage message, const std::string& localName) {
    if (message.SenderName != localName)
        _new = true;
    Messages.push_back(std::move(message));
}

void Conversation::TryRefreshDisplayMessages() {
    const size_t from =
        Messages.size() > MAX_DISPLAY_MESSAGES ? Messages.size() - MAX_DISPLAY_MESSAGES : 0;
    DisplayMessages.assign(Messages.begin() + static_cast<ptrdiff_t>(from), Messages.end());
}

std::vector<std::shared_ptr<SocialPlayer>> ChatList::DisplayList() const {
    std::vector<std::shared_ptr<SocialPlayer>> out;
    for (const auto& [id, user] : _list)
        if (id != _userId)
            out.push_back(user);
    return out;
}

bool ChatList::AddUser(int32_t userId, const Table& user, UserState state) {
    if (_list.count(userId))
        return false;
    _list[userId] = std::make_shared<SocialPlayer>(userId, user, state);
    return true;
}

void ChatList::RemoveUser(int32_t userId) {
    _list.erase(userId);
}

std::shared_ptr<SocialPlayer> ChatList::GetUser(int32_t userId) const {
    auto it = _list.find(userId);
    return it == _list.end() ? nullptr : it->second;
}

std::shared_ptr<SocialPlayer> ChatList::OnUserUpdateState(int32_t userId, const Table& user) {
    std::shared_ptr<SocialPlayer> found = GetUser(userId);
    auto& conversations = PrivateConversations();
    if (!found)
        if (auto it = conversations.find(userId); it != conversations.end())
            found = it->second.User;
    if (found)
        found->UpdateFrom(user);
    return found;
}

std::map<int32_t, Conversation>& ChatList::PrivateConversations() {
    static std::map<int32_t, Conversation> conversations;
    static engine::StaticReset reset("ChatList.PrivateConversations",
                                     [] { conversations.clear(); });
    return conversations;
}

Conversation& ChatList::AddPrivateConversation(const std::shared_ptr<SocialPlayer>& user) {
    auto& conversations = PrivateConversations();
    auto it = conversations.find(user->UserID());
    if (it == conversations.end())
        it = conversations.emplace(user->UserID(), Conversation(user)).first;
    return it->second;
}

void ChatList::UpdateLastMessageTime() {
    LastSend() = static_cast<int64_t>(Auth::ServerTime());
}

int64_t ChatList::LastMessageTime() {
    return LastSend();
}

}  // namespace ZarvoCommon::Social

// [SECTION] Badge counter

void FriendsNotificationsManager::ProcessMasterServerNetworkControllerEvent(uint8_t code,
                                                                            const EventData& data,
                                                                            int32_t localUserId) {
    bool changed = false;
    if (code == 222 && data.size() == 2) {
        const int32_t* target = std::any_cast<int32_t>(&data[1]);
        if (target && *target == localUserId) {
            ++_newRequests;
            changed = true;
        }
    } else if (code == 217 && data.size() == 1) {
        const auto* message = std::any_cast<ZarvoCommon::Social::ChatMessage>(&data[0]);
        if (message && message->SenderID != localUserId) {
            ++_unseen[message->SenderID];
            changed = true;
        }
    }
    if (changed)
        OnChanged();
}

int32_t FriendsNotificationsManager::UnseenMessages(int32_t userId) const {
    auto it = _unseen.find(userId);
    return it == _unseen.end() ? 0 : it->second;
}

void FriendsNotificationsManager::ClearRequests() {
    _newRequests = 0;
    OnChanged();
}

void FriendsNotificationsManager::ClearMessages(int32_t userId) {
    _unseen.erase(userId);
    OnChanged();
}
