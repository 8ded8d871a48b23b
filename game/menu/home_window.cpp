/*
 * Runs the home window: its buttons open other menu windows, start a fast battle or show a free
 * gold ad, while its badges and level-gated buttons follow the player's state. Enabling the window
 * subscribes to the managers' events and refreshes the widgets at once; disabling drops the
 * subscriptions. OpenMenuWindow is the shared way to another window and refuses one the menu
 * lacks. The remaining classes are small button components that mark newly added items or lock
 * what the player's level does not reach.
 */
#include "game/menu/home_window.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "game/foundation/configuration.h"
#include "game/foundation/error_info.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/access_limiter.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/room_connectors.h"
#include "game/platform/ads_manager.h"
#include "game/platform/ads_reward_manager.h"
#include "game/platform/ads_types.h"
#include "game/profile/local_user.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/contracts_window.h"
#include "game/progression/player_info_window.h"
#include "game/progression/quests_manager.h"
#include "game/shop/windows/shop_window.h"
#include "game/social/clan_network_manager.h"
#include "game/social/clan_notifications_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/tab_view.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

// Returns false, without using `onShown`, when there is no windows manager or it does not know the
// window. True means the request went to FadeOutShow; work on the window itself belongs in
// `onShown`.
bool OpenMenuWindow(WindowType type, std::function<void(WindowBase*)> onShown) {
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm)
        return false;
    if (!wm->FindWindowBase(type)) {
        engine::Log::Warning("[HomeWindow] the menu has no {} window", WindowTypeName(type));
        return false;
    }
    wm->FadeOutShow(type, std::move(onShown));
    return true;
}

namespace {

void SetActiveIfDiffers(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

}  // namespace

// [SECTION] HomeWindow

HomeWindow::HomeWindow(const HomeWindow& other)
    : SimpleWindowBase(other),
      _contractsNotification(other._contractsNotification),
      _achievementsNotifications(other._achievementsNotifications),
      _clansNotifications(other._clansNotifications),
      _leftBottomBtnsGrid(other._leftBottomBtnsGrid),
      _leaguesBtnGO(other._leaguesBtnGO),
      _clansBtnGO(other._clansBtnGO),
      _freeGoldBtn(other._freeGoldBtn) {}

void HomeWindow::OnEnable() {
    SimpleWindowBase::OnEnable();
    // The contracts count is read once per enable, while the achievement and clan badges also
    // follow events.
    if (_contractsNotification)
        _contractsNotification->SetCount(
            Quests::QuestsManager::Instance()->GetNewNotificationsCount());
    // Events report only later changes, so each subscription is paired with a direct update. The
    // handlers hold `this`, and _enabledEvents keeps them together for OnDisable to end.
    _enabledEvents += AchievementManager::Instance()->OnAchievementRewardTaken.Subscribe(
        [this](Achievement&) { UpdateAchievementsBadge(); });
    UpdateAchievementsBadge();
    if (ClanNetworkManager* clans = ClanNetworkManager::Instance()) {
        _enabledEvents += clans->NotificationManager().OnSomeChangesOccurred.Subscribe(
            [this](ClanNotificationsManager::EventType) { UpdateClanBadge(); });
        UpdateClanBadge();
    }
    _enabledEvents += LocalUser::UserLevelChanged().Subscribe(
        engine::Bind(this, &HomeWindow::UpdateLeftBottomButtonsStates));
    UpdateLeftBottomButtonsStates();
}

void HomeWindow::OnDisable() {
    // OnEnable subscribes anew each time; without this, a reopened window would handle an event
    // twice, and a hidden one would still react.
    _enabledEvents.Clear();
}

void HomeWindow::UpdateAchievementsBadge() {
    if (_achievementsNotifications)
        _achievementsNotifications->SetCount(
            AchievementManager::Instance()->GetNotificationsCount());
}

// Joins both kinds of clan news in one number: 3 chat events and 2 entrance requests give 5.
void HomeWindow::UpdateClanBadge() {
    ClanNetworkManager* clans = ClanNetworkManager::Instance();
    if (!clans || !_clansNotifications)
        return;
    const ClanNotificationsManager& n = clans->NotificationManager();
    _clansNotifications->SetCount(n.NewClanChatEventsCount() + n.NewClanEntranceRequestsCount());
}

// One limit governs clans and leagues, and reaching it is enough: with a limit of 5, level 4 hides
// both buttons and level 5 shows them. The grid is repositioned last, so that it lays out the new
// set.
void HomeWindow::UpdateLeftBottomButtonsStates() {
    const bool open = LocalUser::Level() >= Configuration::MinLevelToEnterClan();
    SetActiveIfDiffers(_clansBtnGO.Get(), open);
    SetActiveIfDiffers(_leaguesBtnGO.Get(), open);
    if (_leftBottomBtnsGrid)
        _leftBottomBtnsGrid->Reposition();
}

// Polls for a free gold ad. haveAds stops the polling once the button is shown, endAds after a
// show that left no further ad. When none is found, _delta restarts from zero, so the next check
// comes a full interval later.
void HomeWindow::Update() {
    if (haveAds || endAds)
        return;
    _delta += engine::Time::deltaTime();
    if (_delta < cCheckAds)
        return;
    _delta = 0.0f;
    if (_freeGoldBtn && ADSManager::HaveAds(Torva::ADS::ADSType::FreeGold)) {
        _freeGoldBtn->SetActive(true);
        haveAds = true;
    }
}

void HomeWindow::OnBattleBtnClicked() {
    PopupManager::Instance()->ShowPopup(PopupType::WaitingPopup);
    MyRoomSetting setting(0, std::string());
    setting.RoomMode = RoomMode::Fast;
    setting.SetGameMode(MapMode::MODE::NONE);
    setting.SetMap(std::make_shared<Map>("Default", "map_Default_name", "", 0, 4));
    // Kept in a member so that the window still owns the connector after this handler returns;
    // another tap replaces it.
    _roomFastConnector = std::make_shared<RoomConnectionTactics::RoomFastConnector>();
    _roomFastConnector->Connect(setting);
}

void HomeWindow::OnModesBtnClicked() {
    OpenMenuWindow(WindowType::Modes);
}

void HomeWindow::OnWeaponBtnClicked() {
    OpenMenuWindow(WindowType::Weapons);
}

void HomeWindow::OnEquipmentBtnClicked() {
    OpenMenuWindow(WindowType::Wears);
}

void HomeWindow::OnBoostersBtnClicked() {
    OpenMenuWindow(WindowType::Boosts);
}

void HomeWindow::OnContactsBtnClicked() {
    // The callback receives the base class, so the daily tab is chosen only if the window really
    // is a ContractsWindow. The marking below depends on the return value, not on this callback.
    const bool opened = OpenMenuWindow(WindowType::Contracts, [](WindowBase* window) {
        if (auto* contracts = dynamic_cast<ContractsWindow*>(window))
            contracts->ShowTabByType<ContractsWindowDailyTab>();
    });
    // A reminder nobody could see stays due.
    if (opened)
        Quests::QuestsManager::Instance()->MarkTempNotificationsAsViewed();
}

void HomeWindow::OnSettingsBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    OpenMenuWindow(WindowType::Settings);
}

void HomeWindow::OnInfoBtnClicked() {
    if (!OpenPlayerInfo(LocalUser::UserID()))
        engine::Log::Warning("[HomeWindow] the menu has no {} window",
                             WindowTypeName(WindowType::InfoStats));
}

void HomeWindow::OnRatingBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    OpenMenuWindow(WindowType::RatingSelection);
}

void HomeWindow::OnClanListBtnClicked() {
    if (LocalUser::Clan()) {
        OpenMenuWindow(WindowType::ClanWindow);
        return;
    }
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    OpenMenuWindow(WindowType::ClanTopListWindow);
}

void HomeWindow::OnGiftsBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    OpenShop(ShopTab::Gems);
}

// The ad can end after the window is gone, so the callback holds a Ref and checks it instead of
// using `this`. The reward needs a finished ad but no window, and is therefore given before that
// check.
void HomeWindow::OnOpenFreeGoldChestBtnClicked() {
    const bool started = ADSManager::Show(
        Torva::ADS::ADSType::FreeGold,
        [self = engine::Ref<HomeWindow>(this)](Torva::ADS::ShowResult result,
                                               const std::string& srcType) {
            engine::Log::Info("OnFreeGoldAdsHasBeenShown show ads result:{} srcType:{}",
                              Torva::ADS::ShowResultName(result), srcType);
            if (result == Torva::ADS::ShowResult::Finished)
                AdsReward::AdsRewardManager::GetInstance()->OpenFreeGoldChest(srcType);
            HomeWindow* window = self.Get();
            // While another ad is at hand the button stays. With none left it is hidden and the
            // polling in Update ends, even if the ad just shown was not finished.
            if (!window || ADSManager::HaveAds(Torva::ADS::ADSType::FreeGold))
                return;
            window->haveAds = false;
            window->endAds = true;
            if (window->_freeGoldBtn)
                window->_freeGoldBtn->SetActive(false);
        });
    if (started)
        engine::Log::Info("[ADSManager] free gold return true");
}

// The copy constructor takes over the source window's references; here they are switched to the
// clone's own widgets. One copied there but missing here would keep naming the source's widget.
void HomeWindow::OnCloned(const engine::CloneMap& map) {
    RemapRef(_contractsNotification, map);
    RemapRef(_achievementsNotifications, map);
    RemapRef(_clansNotifications, map);
    RemapRef(_leftBottomBtnsGrid, map);
    RemapRef(_leaguesBtnGO, map);
    RemapRef(_clansBtnGO, map);
    RemapRef(_freeGoldBtn, map);
}

// [SECTION] HomeMenuWindow

HomeMenuWindow::HomeMenuWindow()
    : _typesDictionary{{WindowType::Weapons, {KXItemType::WEAPON}},
                       {WindowType::Wears, {KXItemType::WEAR}},
                       {WindowType::Boosts, {KXItemType::TAUNT, KXItemType::GRENADE}}} {}

// The mark is decided once per enable. Boosts covers taunts and grenades, so one new grenade is
// enough to show it. A type without a table entry is reported and leaves the mark unchanged.
void HomeMenuWindow::OnEnable() {
    const auto it = _typesDictionary.find(_windowType);
    if (it == _typesDictionary.end()) {
        ExceptionAnalytic::Instance()->AddException("[HomeMenuWindow.()] Key '{0}' does not exist",
                                                    WindowTypeName(_windowType));
        return;
    }
    if (_notificationObj)
        _notificationObj->SetActive(NewlyAddedItemsManager::GetNewItemsCount(it->second) > 0);
}

void HomeMenuWindow::OnCloned(const engine::CloneMap& map) {
    RemapRef(_notificationObj, map);
}

}  // namespace GameUI

// [SECTION] Level-gated buttons

namespace UIAccessLimitation {

void ButtonWithLimitedAccess::OnBlockItemClicked() {
    GameUI::PopupManager::Instance()->ShowErrorPopup(ErrorInfo::CODE::YOUR_LEVEL_IS_NOT_ENOUGH);
}

// The lock is the inverse of the access, so equal values mean it is wrong: accessible with an
// active lock hides it, not accessible with an inactive lock shows it. In the other two cases
// nothing is touched.
void ButtonWithLimitedAccess::UpdateButton(bool accessible) {
    if (engine::ui::UIButton* button = _buttonComp.Get())
        if (button->isEnabled() != accessible)
            button->SetIsEnabled(accessible);
    engine::GameObject* lock = _blockedPanelObj.Get();
    if (lock && lock->activeSelf() == accessible)
        lock->SetActive(!accessible);
}

void ButtonWithLimitedAccess::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_buttonComp, map);
    GameUI::RemapRef(_blockedPanelObj, map);
}

// The scroll content is hidden whatever the access check says; this method never shows it.
void OpenTabButton::UpdateAccesses() {
    UpdateButton(AccessLimiter::IsTabAccessible(_winType, _tab.Get(), LocalUser::Level()));
    if (_tabScrollContent)
        _tabScrollContent->SetActive(false);
}

void OpenTabButton::OnCloned(const engine::CloneMap& map) {
    ButtonWithLimitedAccess::OnCloned(map);
    GameUI::RemapRef(_tab, map);
    GameUI::RemapRef(_tabScrollContent, map);
}

}  // namespace UIAccessLimitation
