#pragma once
// Counts the clan happenings the player has not seen yet, for the menu's
// badges: clan chat events (chat lines, joins, departures, removals,
// accepted entrance requests, blueprint requests and donations) and new
// entrance requests the player may handle. Only events newer than the
// manager's creation count; the clan windows reset a count when the player
// looks at its tab. Every change is announced by OnSomeChangesOccurred.

#include <cstdint>

#include "engine/core/event.h"
#include "game/social/clan_protocol.h"

class ClanNotificationsManager {
public:
    enum class EventType : int32_t {
        None = 0,
        NewClanChatEvents = 1,
        ClanChatEventsHaveBeenSeen = 2,
        NewClanEntranceRequests = 3,
        ClanEntranceRequestsHaveBeenSeen = 4,
    };

    // The start time is now, and stays for the whole run.
    ClanNotificationsManager();

    engine::Event<EventType> OnSomeChangesOccurred;

    int32_t NewClanChatEventsCount() const { return _newClanChatEventsCount; }
    void SetNewClanChatEventsCount(int32_t value);
    int32_t NewClanEntranceRequestsCount() const { return _newClanEntranceRequestsCount; }
    void SetNewClanEntranceRequestsCount(int32_t value);
    int64_t StartTime() const { return _startTime; }

    // Later than the manager's creation.
    bool IsEventSuitable(const Torva::Network::Netlink::Clan::EventBase& e) const;

    // [SECTION] Counting; each counts a suitable event once.
    void ProcessChatMsgAdded(const Torva::Network::Netlink::Clan::EventBase& e);
    void ProcessUserJoined(const Torva::Network::Netlink::Clan::EventBase& e);
    void ProcessInvitationAccepted(const Torva::Network::Netlink::Clan::EventBase& e);
    void ProcessMemberLeft(const Torva::Network::Netlink::Clan::EventBase& e);
    void ProcessMemberRemoved(const Torva::Network::Netlink::Clan::EventBase& e);
    void ProcessBlueprintRequestAdded(const Torva::Network::Netlink::Clan::EventBase& e);
    void ProcessBlueprintDonated(const Torva::Network::Netlink::Clan::EventBase& e);
    // Only while the player may handle requests.
    void ProcessInvitationAdded(const Torva::Network::Netlink::Clan::EventBase& e);

    // [SECTION] Seen, and the reset.
    void OnClanChatEventsHaveBeenSeen();
    void OnClanEntranceRequestsHaveBeenSeen();
    // Both counts to 0 (each announced), then every subscriber is dropped.
    void Clean();
    void DispatchOnSomeChangesOccurredEvent(EventType type);

private:
    void CountChatEvent(const Torva::Network::Netlink::Clan::EventBase& e);

    int32_t _newClanEntranceRequestsCount = 0;
    int32_t _newClanChatEventsCount = 0;
    int64_t _startTime = 0;
};
