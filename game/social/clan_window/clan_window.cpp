/*
 * Keeps the tabs, tab buttons and unseen badges in step with the player's clan while the window is
 * enabled. OnEnable picks up the present clan, subscribes to events, refills the tabs when they
 * are out of date and then settles which buttons and which tab may show; OnDisable drops the
 * subscriptions. Events lead to the same update methods that OnEnable uses, and these read the
 * present state anew, so they can be repeated. UpdateTabBtnsStates has to run before
 * CheckOpenedTabState, which relies on the button state it sets.
 */
#include "game/social/clan_window/clan_window.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_grid.h"
#include "game/foundation/unix_time.h"
#include "game/profile/local_user.h"
#include "game/social/clan_list/clan_forms.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_network_manager.h"
#include "game/social/clan_utils.h"
#include "game/social/clan_window/clan_chat_tab.h"
#include "game/social/clan_window/clan_members_tabs.h"
#include "game/ui/ref_remap.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/windows_manager.h"

namespace GameUI::Clans {

namespace {

// Skips an object that is missing or already in the wanted state, so repeated updates do not
// switch it again.
void SetActiveIfDiffers(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

}  // namespace

ClanWindow::ClanWindow(const ClanWindow& other)
    : TabsWindowBase(other),
      _chatTabBtn(other._chatTabBtn),
      _membersTabBtn(other._membersTabBtn),
      _requestTabBtn(other._requestTabBtn),
      _tabsBtnsGrid(other._tabsBtnsGrid),
      _chatTab(other._chatTab),
      _membersTab(other._membersTab),
      _requestsTab(other._requestsTab),
      _chatNotification(other._chatNotification),
      _requestsNotification(other._requestsNotification) {}

void ClanWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_chatTabBtn, map);
    RemapRef(_membersTabBtn, map);
    RemapRef(_requestTabBtn, map);
    RemapRef(_tabsBtnsGrid, map);
    RemapRef(_chatTab, map);
    RemapRef(_membersTab, map);
    RemapRef(_settingsTab, map);
    RemapRef(_requestsTab, map);
    RemapRef(_chatNotification, map);
    RemapRef(_requestsNotification, map);
}

void ClanWindow::OnEnable() {
    // The window shows the player's own clan: the home button opens it
    // without one, and a model replaced since the last opening is refilled.
    const std::shared_ptr<ClanExtended> current = ClanMembership::Clan();
    // Compares model identity, so a new object counts as replaced even for the same clan. It must
    // be worked out before _clan is overwritten below.
    const bool replaced = current && current != _clan;
    if (current)
        _clan = current;
    TabsWindowBase::OnEnable();
    _events += ClanMembership::OnClanHasBeenRemovedEvent().Subscribe(
        [] { WindowsManager::Instance()->FadeOutShow(WindowType::Home); });
    if (ClanNetworkManager* s = ClanNetworkManager::Instance()) {
        _events += s->OnMemberAccessLevelChangedEvent.Subscribe([this](const auto& m) {
            // Just the player's own level matters here, since it decides whether the requests tab
            // is offered.
            if (m && m->UserID == LocalUser::UserID()) {
                UpdateTabBtnsStates();
                CheckOpenedTabState();
            }
        });
        _events += s->NotificationManager().OnSomeChangesOccurred.Subscribe(
            [this](ClanNotificationsManager::EventType t) { OnSomeChangesOccurred(t); });
    }
    UpdateChatEventsNotificationsCount();
    UpdateClanEntranceRequestsNotificationsCount();
    // Tabs filled at time 100 are refilled when the clan changed at 120, but kept as they are when
    // it changed at 90. A window not yet filled has time 0.
    if (_clan && (replaced || _lastFillingTime < ClanMembership::ClanChangeTime()))
        Fill(_clan);
    UpdateTabBtnsStates();
    CheckOpenedTabState();
}

void ClanWindow::OnDisable() {
    // Enabling subscribes anew, so without this a second opening would handle each event twice.
    _events.Clear();
}

void ClanWindow::Fill(const std::shared_ptr<ClanExtended>& clan) {
    if (Tabs::ClanChatTab* chat = _chatTab.Get()) {
        chat->Clean();
        chat->Fill(clan, true);
    }
    if (Tabs::ClanMembersTab* members = _membersTab.Get())
        members->Fill(clan);
    if (Tabs::ClanRequestsTab* requests = _requestsTab.Get())
        requests->Fill(clan);
    if (Tabs::ClanSettingsTab* settings = _settingsTab.Get())
        settings->Fill(clan);
    _lastFillingTime = UnixTime::CurrentTime();
    // A refill ends on the chat tab, whichever tab was open before.
    ShowTab(_chatTab.Get());
}

void ClanWindow::ShowTab(TabViewBase* tab) {
    // The base must switch first, because both badge counts depend on ActiveTab.
    TabsWindowBase::ShowTab(tab);
    UpdateChatEventsNotificationsCount();
    UpdateClanEntranceRequestsNotificationsCount();
}

void ClanWindow::UpdateChatEventsNotificationsCount() {
    ::SmallNotificationView* badge = _chatNotification.Get();
    ClanNetworkManager* s = ClanNetworkManager::Instance();
    if (!badge || !s)
        return;
    // The null check matters: with neither an active tab nor a chat tab, the plain comparison
    // would be true. With 3 unseen events the badge gets 3 on another tab and 0 on the chat tab.
    const bool onChat = ActiveTab() && ActiveTab() == _chatTab.Get();
    badge->SetCount(onChat ? 0 : s->NotificationManager().NewClanChatEventsCount());
}

void ClanWindow::UpdateClanEntranceRequestsNotificationsCount() {
    ::SmallNotificationView* badge = _requestsNotification.Get();
    ClanNetworkManager* s = ClanNetworkManager::Instance();
    if (!badge || !s)
        return;
    const bool onRequests = ActiveTab() && ActiveTab() == _requestsTab.Get();
    badge->SetCount(onRequests ? 0 : s->NotificationManager().NewClanEntranceRequestsCount());
}

void ClanWindow::OnSomeChangesOccurred(ClanNotificationsManager::EventType evType) {
    using Type = ClanNotificationsManager::EventType;
    switch (evType) {
        // New and seen events share a path because the badge takes the manager's current count
        // instead of adding or subtracting.
        case Type::NewClanChatEvents:
        case Type::ClanChatEventsHaveBeenSeen:
            UpdateChatEventsNotificationsCount();
            return;
        case Type::NewClanEntranceRequests:
        case Type::ClanEntranceRequestsHaveBeenSeen:
            UpdateClanEntranceRequestsNotificationsCount();
            return;
        default:
            engine::Log::Error(
                "[ClanWindow.NotificationManager_OnSomeChangesOccurred(...)] Unknown event type = "
                "{}",
                static_cast<int32_t>(evType));
    }
}

void ClanWindow::UpdateTabBtnsStates() {
    SetActiveIfDiffers(_chatTabBtn.Get(), true);
    SetActiveIfDiffers(_membersTabBtn.Get(), true);
    const auto own = ClanMembership::ClanMember();
    SetActiveIfDiffers(_requestTabBtn.Get(),
                       ClansLogic::ClanUtils::CanMemberHandleRequests(own.get()));
    if (auto* grid = _tabsBtnsGrid.Get())
        grid->Reposition();
}

void ClanWindow::CheckOpenedTabState() {
    // Moves a player who lost the right to handle requests while on that tab to the chat, whose
    // button UpdateTabBtnsStates keeps active.
    if (ActiveTab() && ActiveTab() == _requestsTab.Get() && _requestTabBtn &&
        !_requestTabBtn->activeSelf())
        ShowTab(_chatTab.Get());
}

}  // namespace GameUI::Clans
