/*
 * Turns clan events into two running counts, one for chat-type happenings and one for entrance
 * requests. An event first has to pass the time check against the stored start time, then it
 * raises its count through a setter. The setters store the value before they raise
 * OnSomeChangesOccurred, so a subscriber that reads the count back sees the new one. Marking as
 * seen and cleaning go through the same setters with 0.
 */
#include "game/social/clan_notifications_manager.h"

#include "game/foundation/unix_time.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_utils.h"

using Torva::Network::Netlink::Clan::EventBase;

ClanNotificationsManager::ClanNotificationsManager() : _startTime(UnixTime::CurrentTime()) {}

// Announces even when the value is unchanged, so setting 0 over 0 still reaches the subscribers.
void ClanNotificationsManager::SetNewClanChatEventsCount(int32_t value) {
    _newClanChatEventsCount = value;
    DispatchOnSomeChangesOccurredEvent(EventType::NewClanChatEvents);
}

void ClanNotificationsManager::SetNewClanEntranceRequestsCount(int32_t value) {
    _newClanEntranceRequestsCount = value;
    DispatchOnSomeChangesOccurredEvent(EventType::NewClanEntranceRequests);
}

bool ClanNotificationsManager::IsEventSuitable(const EventBase& e) const {
    // Strictly later: with a start time of 1000, an event at 1000 is not counted and one at 1001
    // is.
    return e.Time > _startTime;
}

void ClanNotificationsManager::CountChatEvent(const EventBase& e) {
    if (IsEventSuitable(e))
        SetNewClanChatEventsCount(_newClanChatEventsCount + 1);
}

void ClanNotificationsManager::ProcessChatMsgAdded(const EventBase& e) {
    CountChatEvent(e);
}

void ClanNotificationsManager::ProcessUserJoined(const EventBase& e) {
    CountChatEvent(e);
}

void ClanNotificationsManager::ProcessInvitationAccepted(const EventBase& e) {
    CountChatEvent(e);
}

void ClanNotificationsManager::ProcessMemberLeft(const EventBase& e) {
    CountChatEvent(e);
}

void ClanNotificationsManager::ProcessMemberRemoved(const EventBase& e) {
    CountChatEvent(e);
}

void ClanNotificationsManager::ProcessBlueprintRequestAdded(const EventBase& e) {
    CountChatEvent(e);
}

void ClanNotificationsManager::ProcessBlueprintDonated(const EventBase& e) {
    CountChatEvent(e);
}

void ClanNotificationsManager::ProcessInvitationAdded(const EventBase& e) {
    if (!IsEventSuitable(e))
        return;
    // The right is checked as the event arrives; a request skipped here is not added later if the
    // player gains the right.
    const auto own = ClanMembership::ClanMember();
    if (!ClansLogic::ClanUtils::CanMemberHandleRequests(own.get()))
        return;
    SetNewClanEntranceRequestsCount(_newClanEntranceRequestsCount + 1);
}

void ClanNotificationsManager::OnClanChatEventsHaveBeenSeen() {
    // Subscribers are called twice: first NewClanChatEvents with the count already 0, then
    // ClanChatEventsHaveBeenSeen.
    SetNewClanChatEventsCount(0);
    DispatchOnSomeChangesOccurredEvent(EventType::ClanChatEventsHaveBeenSeen);
}

void ClanNotificationsManager::OnClanEntranceRequestsHaveBeenSeen() {
    SetNewClanEntranceRequestsCount(0);
    DispatchOnSomeChangesOccurredEvent(EventType::ClanEntranceRequestsHaveBeenSeen);
}

// Leaves the start time alone and raises only the two count events, not the seen ones.
void ClanNotificationsManager::Clean() {
    SetNewClanChatEventsCount(0);
    SetNewClanEntranceRequestsCount(0);
    // The subscribers stay: a window enabled through a kick or a leave keeps its badge live.
}

void ClanNotificationsManager::DispatchOnSomeChangesOccurredEvent(EventType type) {
    OnSomeChangesOccurred(type);
}
