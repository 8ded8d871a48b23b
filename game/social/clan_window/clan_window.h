#pragma once
// The window of the player's own clan: the chat, members and entrance
// requests tabs, a badge of unseen chat events and one of unseen entrance
// requests, the requests tab offered only to members who may handle
// requests. It refills its tabs when the player's clan changed since the
// last fill, and goes back home when the player loses the clan.

#include <cstdint>
#include <memory>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/social/clan.h"
#include "game/social/clan_notifications_manager.h"
#include "game/ui/tabs_window_base.h"

namespace engine::ui {
class UIGrid;
}

class SmallNotificationView;

namespace GameUI::Clans {

namespace Tabs {
class ClanChatTab;
class ClanMembersTab;
class ClanRequestsTab;
class ClanSettingsTab;
}  // namespace Tabs

class ClanWindow final : public TabsWindowBase {
public:
    ClanWindow() = default;
    // A copy starts unsubscribed, never filled.
    ClanWindow(const ClanWindow& other);

    engine::Ref<engine::GameObject> _chatTabBtn;
    engine::Ref<engine::GameObject> _membersTabBtn;
    engine::Ref<engine::GameObject> _requestTabBtn;
    engine::Ref<engine::ui::UIGrid> _tabsBtnsGrid;
    engine::Ref<Tabs::ClanChatTab> _chatTab;
    engine::Ref<Tabs::ClanMembersTab> _membersTab;
    engine::Ref<Tabs::ClanRequestsTab> _requestsTab;
    engine::Ref<Tabs::ClanSettingsTab> _settingsTab;
    engine::Ref<::SmallNotificationView> _chatNotification;
    engine::Ref<::SmallNotificationView> _requestsNotification;

    void Init(std::shared_ptr<ClanExtended> clan) { _clan = std::move(clan); }
    void Fill(const std::shared_ptr<ClanExtended>& clan);
    void ShowTab(TabViewBase* tab) override;
    void UpdateChatEventsNotificationsCount();
    void UpdateClanEntranceRequestsNotificationsCount();
    void UpdateTabBtnsStates();
    void CheckOpenedTabState();

    const std::shared_ptr<ClanExtended>& ShownClan() const { return _clan; }
    int64_t LastFillingTime() const { return _lastFillingTime; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnSomeChangesOccurred(ClanNotificationsManager::EventType evType);

    std::shared_ptr<ClanExtended> _clan;
    int64_t _lastFillingTime = 0;
    engine::Subscriptions _events;
};

}  // namespace GameUI::Clans
