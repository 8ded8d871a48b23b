#pragma once
// The home window, first window of the menu: the battle button, the buttons
// that open every other menu window, the counter badges of contracts,
// achievements and the clan, the level-gated clan and leagues buttons, and
// a free-gold button shown while a rewarded video is available. Also the
// new-items marker of the home buttons and the level-gated tab buttons.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/profile/kx_item.h"
#include "game/ui/window_base.h"
#include "game/ui/window_type.h"

class SmallNotificationView;
namespace RoomConnectionTactics {
class RoomFastConnector;
}

namespace engine::ui {
class UIButton;
class UIGrid;
}  // namespace engine::ui

namespace GameUI {

class TabViewBase;

// Opens a menu window with the fader, then `onShown` with it. A kind the
// menu has no window for is reported and changes nothing (false).
bool OpenMenuWindow(WindowType type, std::function<void(WindowBase*)> onShown = {});

class HomeWindow : public SimpleWindowBase {
public:
    static constexpr float cCheckAds = 2.0f;

    HomeWindow() = default;
    // A copy starts with a fresh poll, unsubscribed.
    HomeWindow(const HomeWindow& other);

    engine::Ref<SmallNotificationView> _contractsNotification;
    engine::Ref<SmallNotificationView> _achievementsNotifications;
    engine::Ref<SmallNotificationView> _clansNotifications;
    engine::Ref<engine::ui::UIGrid> _leftBottomBtnsGrid;
    engine::Ref<engine::GameObject> _leaguesBtnGO;
    engine::Ref<engine::GameObject> _clansBtnGO;
    engine::Ref<engine::GameObject> _freeGoldBtn;

    // [SECTION] Buttons.
    // A quick battle on any mode and map.
    void OnBattleBtnClicked();
    const std::shared_ptr<RoomConnectionTactics::RoomFastConnector>& QuickBattle() const {
        return _roomFastConnector;
    }
    void OnModesBtnClicked();
    void OnWeaponBtnClicked();
    void OnEquipmentBtnClicked();
    void OnBoostersBtnClicked();
    void OnContactsBtnClicked();
    void OnSettingsBtnClicked();
    void OnInfoBtnClicked();
    void OnRatingBtnClicked();
    void OnClanListBtnClicked();
    void OnGiftsBtnClicked();
    void OnOpenFreeGoldChestBtnClicked();

    void UpdateLeftBottomButtonsStates();

    bool HaveAds() const { return haveAds; }
    bool EndAds() const { return endAds; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void UpdateAchievementsBadge();
    void UpdateClanBadge();

    bool haveAds = false;
    bool endAds = false;
    float _delta = 0.0f;
    engine::Subscriptions _enabledEvents;
    std::shared_ptr<RoomConnectionTactics::RoomFastConnector> _roomFastConnector;
};

// A home button's new-items marker.
class HomeMenuWindow : public engine::Component {
public:
    HomeMenuWindow();
    HomeMenuWindow(const HomeMenuWindow&) = default;

    engine::Ref<engine::GameObject> _notificationObj;
    WindowType _windowType = WindowType::Home;

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::map<WindowType, std::vector<KXItemType>> _typesDictionary;
};

}  // namespace GameUI

namespace UIAccessLimitation {

// A button that is only usable from some level, with an optional lock
// overlay that explains why when tapped.
class ButtonWithLimitedAccess : public engine::Component {
public:
    ButtonWithLimitedAccess() = default;
    ButtonWithLimitedAccess(const ButtonWithLimitedAccess&) = default;

    engine::Ref<engine::ui::UIButton> _buttonComp;
    engine::Ref<engine::GameObject> _blockedPanelObj;

    // [SECTION] Virtual operations, in slot order.
    virtual void UpdateAccesses() {}
    virtual void OnBlockItemClicked();

protected:
    void OnEnable() override { UpdateAccesses(); }
    void OnCloned(const engine::CloneMap& map) override;
    void UpdateButton(bool accessible);
};

// The button of a tab that opens from some level.
class OpenTabButton : public ButtonWithLimitedAccess {
public:
    OpenTabButton() = default;
    OpenTabButton(const OpenTabButton&) = default;

    engine::Ref<GameUI::TabViewBase> _tab;
    engine::Ref<engine::GameObject> _tabScrollContent;
    GameUI::WindowType _winType = GameUI::WindowType::Home;

    void UpdateAccesses() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace UIAccessLimitation
