#pragma once
// The master-server session, a client of the connection hub: one
// connection for the whole run, over which the master sends the battle
// servers' list, the friend list, the lobby's users, friend requests and
// private chat, and a clone alert when the same account connects elsewhere.
//
// Reconnects: two attempts at the current master 5 s apart, then each
// further one at the next master of the list; past three times the list's
// length in a row the problem is reported and the count starts again. A
// connect that fails outright shows the connection error and is not
// retried; after a clone alert the session stops reconnecting and tells
// the player, so two devices of one account don't knock each other off.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/task.h"
#include "engine/realtime/value.h"
#include "game/matchmaking/master_peer_listener.h"
#include "game/net/realtime/realtime_client.h"
#include "game/net/server_config_manager.h"
#include "game/social/friends_models.h"

class MasterServerNetworkController : public RealtimeClient {
public:
    using ServerConfig = Torva::Network::Config::ServerConf::ServerConfig;
    using ServerPtr = std::shared_ptr<ServerConfig>;
    using ServerList = Torva::Network::Config::BaseServersConfig::ServerList;
    using EventData = FriendsNotificationsManager::EventData;

    static constexpr float RECONNECT_TIMEOUT_SEC = 5.0f;
    static constexpr int32_t MAX_CONNECTING_ATTEMPTS_TO_CURRENT_SERVER = 2;
    static constexpr int32_t MAX_CONNECTING_ATTEMPTS_TO_EACH_OF_OTHERS_SERVERS = 3;

    // Chat message types.
    static constexpr uint8_t MESSAGE_PUBLIC = 253;
    static constexpr uint8_t MESSAGE_PRIVATE = 250;
    static constexpr uint8_t MESSAGE_TEAM = 249;
    static constexpr uint8_t MESSAGE_COMMAND = 248;

    // Takes the hub's master slot (made with the hub, or at once when it
    // exists) and answers the last-battle list's friend question.
    static void Install();
    static void RegisterWithHub();
    static MasterServerNetworkController* Instance();

    // [SECTION] Life cycle, driven by the hub.
    void Init() override;
    void Restart() override;
    // Throws std::runtime_error when the master list is empty.
    void Connect() override;
    void Connect(ServerPtr server);
    void Dispose() override;
    void Disconnect();
    bool Connected() const override { return IsSessionConnected(); }
    Torva::Network::Netlink::Listener* GetListener() const override { return _listener.get(); }
    Torva::Network::Netlink::MasterPeerListener* Listener() const { return _listener.get(); }
    void FixedUpdate() override;

    // [SECTION] Requests.
    // Lobby joined and both lists received.
    static bool IsSessionConnected();
    static bool SendServerListRequest();
    static bool SendServerStateRequest();
    static bool SendRequestToMasterServer(uint8_t code, int32_t userId);
    // Recorded in the sent requests only when it went out.
    static bool SendFriendRequest(int32_t userId);
    static bool FriendConfirm(int32_t userId);
    static bool FriendDecline(int32_t userId);
    static bool FriendRemove(int32_t userId);
    // Whether a connected peer took the line. The line enters its
    // conversation when the master echoes it. Command lines ("/ban", "/vip")
    // go out only for staff.
    static bool SendChatMessage(const std::string& text, uint8_t type,
                                std::optional<int32_t> targetUserId);

    // [SECTION] Queries.
    static bool IsFriend(int32_t userId);
    static int32_t FriendCount();
    static int32_t RequestCount();
    static int32_t NotConfirmCount();
    static bool NewEvents();
    static bool NewPrivateMessages();
    static int32_t PrivateChatUsers();
    static int32_t UserOnline();

    const ServerPtr& CurrentServerInfo() const { return _currentServerInfo; }
    const std::shared_ptr<ZarvoCommon::Social::FriendlyList>& FriendList() const {
        return _friendList;
    }
    const std::shared_ptr<ZarvoCommon::Social::ChatList>& ChatList() const { return _chatList; }
    FriendsNotificationsManager& NotificationsManager() { return _notificationsManager; }
    // The same account connected elsewhere; no reconnect follows.
    bool Cloned() const { return _cloned; }
    int32_t DisconnectCounter() const { return _disconnectCounter; }

    // [SECTION] Events.
    engine::Event<uint8_t, const EventData&> OnNewNetlinkEventProcessed;
    std::function<void(const engine::realtime::Table&)> OnMasterRoomRequest;

private:
    void OnConnected();
    void OnDisconnected(ZarvoEventCode code);
    void OnMasterEvent(ZarvoEventCode code, int32_t actor, const engine::realtime::Table& data);
    void TryReconnect();
    engine::Task Reconnect(float seconds, ServerPtr server);
    void Notify(uint8_t code, const EventData& data);

    void OnFriendList(const engine::realtime::Table& data);
    void OnChatList(const engine::realtime::Table& data);
    void OnUserJoinLobby(int32_t actor, const engine::realtime::Table& data);
    void OnUserLeaveLobby(int32_t actor, const engine::realtime::Table& data);
    void OnUserUpdateGameState(int32_t actor, const engine::realtime::Table& data);
    void OnFriendEvent(uint8_t code, int32_t sender, const engine::realtime::Table& data);
    void OnChat(int32_t sender, const engine::realtime::Table& data);

    std::unique_ptr<Torva::Network::Netlink::MasterPeerListener> _listener;
    ServerPtr _currentServerInfo;
    int32_t _disconnectCounter = 0;
    int32_t _totalDisconnectCounter = 0;
    bool _cloned = false;
    engine::Subscriptions _subscriptions;
    engine::TaskHandle _reconnectTask;
    FriendsNotificationsManager _notificationsManager;
    std::shared_ptr<ZarvoCommon::Social::FriendlyList> _friendList;
    std::shared_ptr<ZarvoCommon::Social::ChatList> _chatList;
};
