#pragma once
// The master session's friends and lobby models: the friend list with its
// received and sent requests, the lobby users with the private
// conversations, and the badge counter of new requests and unseen private
// lines. The master session fills them from its events; the friends
// windows read them.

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

    UserStatus Status = UserStatus::Offline;
    UserState State = UserState::NotFriend;
    int32_t Date = 0;  // unix seconds the friendship began
    FriendRoomInfo RoomInfo;

    // Status and room from a newer user table; absent keys leave them.
    void UpdateFrom(const engine::realtime::Table& user);
};
using Friend = SocialPlayer;
using FriendPtr = std::shared_ptr<Friend>;

class FriendlyList {
public:
    // From the master's friend list: user id (int32 key) -> user table. An
    // entry of another key type or without a table is skipped.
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
    void OnConfirmRequest(int32_t sender, int32_t target);
    void OnDeclineRequest(int32_t sender, int32_t target);
    void OnRemoveFriend(int32_t sender, int32_t target);

private:
    FriendPtr FindLocked(int32_t userId) const;
    int32_t Other(int32_t sender, int32_t target) const {
        return sender == _userId ? target : sender;
    }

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
};

class Conversation {
public:
    explicit Conversation(std::shared_ptr<SocialPlayer> user) : User(std::move(user)) {}
    std::shared_ptr<SocialPlayer> User;
    std::vector<ChatMessage> Messages;
    std::vector<ChatMessage> DisplayMessages;

    // Appends; a line not written by the local player marks new messages.
    void Add(ChatMessage message, const std::string& localName);
    void TryRefreshDisplayMessages();
    bool HaveNewMessages() const { return _new; }
    void MarkSeen() { _new = false; }

    static constexpr size_t MAX_DISPLAY_MESSAGES = 50;

private:
    bool _new = false;
};

class ChatList {
public:
    explicit ChatList(int32_t userId) : _userId(userId) {}

    int32_t UserID() const { return _userId; }
    const std::map<int32_t, std::shared_ptr<SocialPlayer>>& List() const { return _list; }
    // The listed users without the local one.
    std::vector<std::shared_ptr<SocialPlayer>> DisplayList() const;
    // False when the user is listed already.
    bool AddUser(int32_t userId, const engine::realtime::Table& user, UserState state);
    void RemoveUser(int32_t userId);
    std::shared_ptr<SocialPlayer> GetUser(int32_t userId) const;
    // A listed user or a conversation partner, updated; null when neither.
    std::shared_ptr<SocialPlayer> OnUserUpdateState(int32_t userId,
                                                    const engine::realtime::Table& user);

    // Process-wide: the conversations outlive every chat list.
    static std::map<int32_t, Conversation>& PrivateConversations();
    static Conversation& AddPrivateConversation(const std::shared_ptr<SocialPlayer>& user);
    static void UpdateLastMessageTime();
    static int64_t LastMessageTime();

private:
    int32_t _userId;
    std::map<int32_t, std::shared_ptr<SocialPlayer>> _list;
};

}  // namespace ZarvoCommon::Social

// Badge counts of the friends button: received requests and unseen private
// lines per partner.
class FriendsNotificationsManager {
public:
    using EventData = std::vector<std::any>;

    // Master event code, the event's data as the session passes it on, the
    // local user's id.
    void ProcessMasterServerNetworkControllerEvent(uint8_t code, const EventData& data,
                                                   int32_t localUserId);
    int32_t NewRequests() const { return _newRequests; }
    int32_t UnseenMessages(int32_t userId) const;
    void ClearRequests();
    void ClearMessages(int32_t userId);

    engine::Event<> OnChanged;

private:
    int32_t _newRequests = 0;
    std::map<int32_t, int32_t> _unseen;
};
