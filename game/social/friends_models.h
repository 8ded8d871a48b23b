#pragma once
// The master session's friends and lobby models: the friend list with its
// received and sent requests, the lobby users with the private
// conversations, and the badge counter of new requests and unseen private
// lines. The master session fills them from its events; the friends
// windows read them. Other users are told apart by their user id only: a
// display name is what someone chose and proves nothing.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/social/comrades_manager.h"
#include "game/social/user_status.h"

namespace ZarvoCommon::Social {

enum class UserState : uint8_t { NotFriend = 0, Friend = 1, NotConfirm = 2, Request = 3 };

// The battle room another user fights in, as the master tells it.
struct FriendRoomInfo {
    std::string serverAddress;
    std::string roomName;
    std::string mapSystemName;
    int16_t levelMin = 0;
    int16_t levelMax = 0;
};

// Another user as the master lists it, read from its user table.
class SocialPlayer : public ::Player {
public:
    SocialPlayer(int32_t userId, const engine::realtime::Table& user, UserState state);
    SocialPlayer(int32_t userId, std::string name, int32_t level, UserStatus status,
                 UserState state);

    UserStatus Status = UserStatus::Offline;
    UserState State = UserState::NotFriend;
    // Unix seconds the friendship or request was made; 0 when not given.
    int64_t TimeOfAdditionToFriends = 0;
    FriendRoomInfo RoomInfo;

    // Status from a newer user table when it has one; the room is replaced
    // by the table's (absent keys give an empty room).
    void UpdateFrom(const engine::realtime::Table& user);
};
using Friend = SocialPlayer;
using FriendPtr = std::shared_ptr<Friend>;

class FriendlyList {
public:
    // Lists the master's list may hold at most, of each kind.
    static constexpr size_t kMaxEntries = 500;

    // From the master's friend list: user id (int32 key) -> user table. An
    // entry of another key type, without a table or of no known state is
    // skipped.
    FriendlyList(int32_t userId, const engine::realtime::Table& list);

    int32_t UserID() const { return _userId; }
    std::map<int32_t, FriendPtr> FriendsList() const;
    std::map<int32_t, FriendPtr> Requests() const;
    std::map<int32_t, FriendPtr> NotConfirmedRequests() const;
    bool IsFriend(int32_t userId) const;
    // Sent request, else received request, else friend, else null.
    FriendPtr GetFriend(int32_t userId) const;
    UserState OnFriendUpdateStatus(int32_t userId, UserStatus status);
    FriendPtr OnFriendUpdateState(int32_t userId, const engine::realtime::Table& user);
    // The entry that became a friend, or null.
    FriendPtr OnConfirmRequest(int32_t sender, int32_t target);
    void OnDeclineRequest(int32_t sender, int32_t target);
    void OnRemoveFriend(int32_t sender, int32_t target);

private:
    FriendPtr FindLocked(int32_t userId) const;

    int32_t _userId;
    mutable std::mutex _mutex;
    std::map<int32_t, FriendPtr> _friends;
    std::map<int32_t, FriendPtr> _requests;      // received
    std::map<int32_t, FriendPtr> _notConfirmed;  // sent
};

struct ChatMessage {
    // Stamps the receive time with the server's clock.
    ChatMessage(int32_t senderId, std::string senderName, std::string text, uint8_t type);
    int32_t SenderID;
    std::string SenderName;
    std::string Text;
    uint8_t Type;
    int64_t ReceiveTime;  // unix seconds
    // The other user of the conversation the line belongs to.
    int32_t ConversationID = 0;
};

// The private chat with one other user: lines waiting to be shown, and the
// shown ones, oldest first.
class Conversation {
public:
    // Past this many shown lines a refresh drops the oldest kTrimCount.
    static constexpr size_t kMaxShown = 200;
    static constexpr size_t kTrimCount = 10;

    explicit Conversation(std::shared_ptr<SocialPlayer> user) : User(std::move(user)) {}
    std::shared_ptr<SocialPlayer> User;

    // Queues the line; a line the local player did not write marks new
    // lines. The local player's lines are told by the sender's id.
    void Add(ChatMessage message, int32_t localUserId);
    void TryRefreshDisplayMessages();
    void RefreshDisplayMessages();
    // The shown lines; reading them is seeing them.
    const std::vector<ChatMessage>& DisplayMessages();
    // The same without marking them seen.
    const std::vector<ChatMessage>& ShownMessages() const { return _shown; }
    size_t NewMessagesCount() const { return _pending.size(); }
    bool HaveNewMessages() const { return _new; }

private:
    std::vector<ChatMessage> _pending;
    std::vector<ChatMessage> _shown;
    bool _refresh = true;
    bool _new = false;
};

class ChatList {
public:
    // Least time between two private lines, and between two display
    // refreshes nobody asked for, in 100 ns ticks.
    static constexpr int64_t MessageMinPeriod = 50'000'000;
    static constexpr int64_t RefreshTime = 100'000'000;
    // Lobby users one list keeps.
    static constexpr size_t kMaxUsers = 2000;

    explicit ChatList(int32_t userId);

    int32_t UserID() const { return _userId; }
    const std::map<int32_t, std::shared_ptr<SocialPlayer>>& List() const { return _list; }
    // The listed users without the local one, as the last refresh published
    // them.
    const std::vector<std::shared_ptr<SocialPlayer>>& DisplayList() const { return _display; }
    // Publishes the last refresh's list, and refreshes when asked or when
    // RefreshTime has passed.
    void TryRefreshDisplayList();
    void RefreshDisplayList();

    // False when the user is listed already; a conversation partner's
    // status and state follow either way.
    bool AddUser(int32_t userId, const engine::realtime::Table& user, UserState state);
    bool RemoveUser(int32_t userId);
    std::shared_ptr<SocialPlayer> GetUser(int32_t userId) const;
    // A conversation partner or a listed user, updated; null when neither.
    std::shared_ptr<SocialPlayer> OnUserUpdateState(int32_t userId,
                                                    const engine::realtime::Table& user);

    // Process-wide: the conversations outlive every chat list.
    static std::map<int32_t, Conversation>& PrivateConversations();
    static Conversation& AddPrivateConversation(const std::shared_ptr<SocialPlayer>& user);
    // More than MessageMinPeriod since the last private line went out.
    static bool CanSendMessage();
    static void UpdateLastMessageTime();

private:
    int32_t _userId;
    std::map<int32_t, std::shared_ptr<SocialPlayer>> _list;
    std::vector<std::shared_ptr<SocialPlayer>> _working;
    std::vector<std::shared_ptr<SocialPlayer>> _display;
    bool _refreshRequested = true;
    bool _refreshComplete = false;
    bool _refreshing = false;
    int64_t _lastRefresh;
};

}  // namespace ZarvoCommon::Social

// Badge counts of the friends button: new received requests and unseen
// private lines per friend.
class FriendsNotificationsManager {
public:
    enum class EventType : uint8_t {
        None = 0,
        NewMessages = 1,           // with the friend's id
        MessagesHaveBeenSeen = 2,  // with the friend's id
        NewRequests = 3,
        RequestsHaveBeenSeen = 4,
    };
    using EventData = std::vector<std::any>;

    // Master event code, the event's data as the session passes it on, the
    // local user's id and the friend list (none before the first one).
    void ProcessMasterServerNetworkControllerEvent(
        uint8_t code, const EventData& data, int32_t localUserId,
        const ZarvoCommon::Social::FriendlyList* friends);
    int32_t NewFriendsRequestsCount() const { return _newRequests; }
    int32_t GetNewMessagesCount() const;
    int32_t GetNewMessagesCount(int32_t userId) const;
    void ProcessFriendRequest();
    void OnFriendsRequestsHaveBeenSeen();
    void OnChatWithUserHasBeenSeen(int32_t userId);

    // Raised synchronously; the id is 0 for the request kinds.
    engine::Event<EventType, int32_t> OnSomeChangesOccurred;

private:
    int32_t _newRequests = 0;
    std::map<int32_t, int32_t> _unseen;
};
