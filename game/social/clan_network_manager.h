#pragma once
// The clan session: the client's one connection to the clan server, a
// client of the connection hub. It picks a clan server from the sign-in
// list (by the user id), connects with the sign-in credentials, enters the
// clan's room on the server through the web API's signed join, reconnects
// three seconds after every drop, pumps the connection every fixed step,
// relays the signed clan operations, and sends clan chat, the player's
// whereabouts and the request for the members' online states.
//
// The clan server's events change the player's clan (ClanMembership) only
// when they come back from the server, for the player's own actions too;
// each handler changes the model, counts the unseen happenings, then raises
// one of the events below for the clan windows.
//
// Reconnects: the first after a drop goes to the same server, every further
// one in a row to the next server of the list; after more than three drops
// per server in a row the hub shows 1111 and the attempts go on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/event.h"
#include "engine/core/task.h"
#include "game/net/realtime/realtime_client.h"
#include "game/net/server_config.h"
#include "game/net/server_config_manager.h"
#include "game/social/clan.h"
#include "game/social/clan_listener.h"
#include "game/social/clan_notifications_manager.h"
#include "game/social/clan_records.h"

class ClanNetworkManager : public RealtimeClient {
public:
    using ServerPtr = std::shared_ptr<Torva::Network::Config::ServerConf::ServerConfig>;
    using ServerList = Torva::Network::Config::BaseServersConfig::ServerList;
    using MemberPtr = ClanExtended::MemberPtr;

    static constexpr int32_t MAX_CHAT_MESSAGE_LENGTH = 500;
    static constexpr float CONNECT_TIMEOUT = 3.0f;
    static constexpr const char* APP_ID = "Clan";

    // The hub's clan client; null before the social subsystem took the slot.
    static ClanNetworkManager* Instance();
    // Takes the hub's clan slot (made with the hub, or at once when it exists).
    static void RegisterWithHub();
    // Where the player plays: the battle room's id and its server's packed
    // IPv4 address; the battle connection fills it (none: in no battle).
    static std::function<std::optional<std::pair<uint32_t, uint32_t>>()>& BattleWhereaboutsSlot();

    ClanNetworkManager() = default;
    ClanNetworkManager(const ClanNetworkManager&) = delete;

    // [SECTION] Life cycle, driven by the hub.
    void Init() override;
    void Restart() override;
    // Clears the counts, detaches the handlers, drops a pending reconnect,
    // then disconnects.
    void Dispose() override;
    void Subscribe();
    void Unsibscribe();
    // The level gate and the server choice, then a connect attempt.
    void Connect() override;
    bool Connect(ServerPtr srvInfo);
    void Disconnect();
    bool Connected() const override;
    Torva::Network::Netlink::Listener* GetListener() const override { return _listener.get(); }
    Torva::Network::Netlink::ClanListener* Listener() const { return _listener.get(); }
    const ServerPtr& CurrentServerInfo() const { return _currentServerInfo; }
    ClanNotificationsManager& NotificationManager() { return _notificationManager; }
    // The player's clan; null when in no clan.
    static std::shared_ptr<ClanExtended> Clan();

    // [SECTION] Sending.
    void SendRequest(Torva::Network::Netlink::Clan::OperationCode requestCode, int32_t clanID,
                     const std::string& req);
    // To the game-logic server.
    void SendSetClan(const std::string& sig);
    // Refuses a blank text; cuts one longer than 500 UTF-16 units.
    bool SendChatMessage(const std::string& message);
    bool SendMemberChangedState(uint32_t roomID, uint32_t serverIPV4);
    bool SendGetMembersStates();

    void FixedUpdate() override;

    // [SECTION] Events for the clan windows.
    engine::Event<const std::shared_ptr<ClansLogic::ClanChatMessage>&> OnMessageReceivedEvent;
    engine::Event<const ClanExtended::BlueprintRequestPtr&> OnBlueprintRequestedEvent;
    engine::Event<const ClansLogic::ClanBlueprintDonation&,
                  const ClanExtended::BlueprintRequestPtr&>
        OnBlueprintDonatedEvent;
    engine::Event<const ClanExtended::RequestPtr&> OnInviteAddedEvent;
    engine::Event<const ClanExtended::RequestPtr&, const MemberPtr&,
                  const std::shared_ptr<ClansLogic::ClanInvitationAcceptedEvent>&>
        OnInviteAcceptedEvent;
    engine::Event<const ClanExtended::RequestPtr&> OnInviteRejectedEvent;
    engine::Event<> OnNameAndTagChangedEvent;
    engine::Event<> OnDescChangedEvent;
    engine::Event<const MemberPtr&> OnMemberAccessLevelChangedEvent;
    engine::Event<int32_t, const std::shared_ptr<ClansLogic::ClanMemberLeftEvent>&>
        OnClanMemberLeftEvent;
    engine::Event<int32_t, const std::shared_ptr<ClansLogic::ClanMemberRemovedEvent>&>
        OnClanMemberRemovedEvent;
    engine::Event<const MemberPtr&> OnMemberStateChangedEvent;
    engine::Event<> OnMembersStatesUpdatedEvent;
    engine::Event<const MemberPtr&, const std::shared_ptr<ClansLogic::ClanInvitationAcceptedEvent>&>
        OnNewMemberJoinedEvent;
    engine::Event<> OnClanAccessRulesChangedEvent;

    // Later than the web snapshot of the clan.
    static bool IsEventTimeSuitable(const Torva::Network::Netlink::Clan::EventBase& e);

private:
    // [SECTION] Connection.
    void OnConnected();
    void OnDisconnect(ZarvoEventCode reason);
    engine::Task Reconnect(ServerPtr target);

    // [SECTION] Clan events.
    void OnChatMessageReceived(const Torva::Network::Netlink::Clan::Event::EvChatMessage& data);
    void OnBlueprintRequestReceived(
        const Torva::Network::Netlink::Clan::Event::EvBlueprintRequest& data);
    void OnBlueprintDonated(const Torva::Network::Netlink::Clan::Event::EvDonateBlueprint& data);
    void OnInviteAdded(const Torva::Network::Netlink::Clan::Event::EvAddInvite& data);
    void OnInviteAccepted(const Torva::Network::Netlink::Clan::Event::EvAcceptInvite& data);
    void OnInviteRejected(const Torva::Network::Netlink::Clan::Event::EvDeclineInvite& data);
    void OnChangeNameTag(const Torva::Network::Netlink::Clan::Event::EvChangeNameTag& data);
    void OnChangeDescription(const Torva::Network::Netlink::Clan::Event::EvChangeDescription& data);
    void OnChangeMemberLevel(const Torva::Network::Netlink::Clan::Event::EvChangeMemberLevel& data);
    void OnMemberLeft(const Torva::Network::Netlink::Clan::Event::EvLeave& data);
    void OnMemberRemoved(const Torva::Network::Netlink::Clan::Event::EvRemove& data);
    void OnStateChanged(const Torva::Network::Netlink::Clan::Event::EvChangeState& data);
    void OnJoinedToClan(const Torva::Network::Netlink::Clan::Event::EvJoin& data);
    void AddJoinedMember(const Torva::Network::Netlink::Clan::Event::EvJoin& data);
    void OnMemberBecomeOffline(const Torva::Network::Netlink::Clan::Event::EvUnjoin& data);
    void OnChangeAccessRulesChanged(
        const Torva::Network::Netlink::Clan::Event::EvChangeAccess& data);
    void OnLocalUserJoinRequestAccepted(
        const Torva::Network::Netlink::Clan::Operations::LocalUserJoinRequestAcceptedResponse&
            data);
    void OnMemberStatesUpdated(
        const Torva::Network::Netlink::Clan::Operations::GetStatesResponse& data);
    // The player's clan, or null after the error line naming the handler.
    std::shared_ptr<ClanExtended> ClanFor(const char* handler,
                                          const Torva::Network::Netlink::Clan::EventBase& data);

    std::unique_ptr<Torva::Network::Netlink::ClanListener> _listener;
    ServerPtr _currentServerInfo;
    int32_t _disconnectCounter = 0;
    int32_t _totalDisconnectCounter = 0;
    ClanNotificationsManager _notificationManager;
    engine::Subscriptions _listenerSubscriptions;
    engine::TaskHandle _reconnectTask;
};
