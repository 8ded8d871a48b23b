/*
 * Shows the signed-in user's name, level, experience and two currencies, and keeps them in step
 * with LocalUser. At start the labels and counters are written directly; while the head is
 * enabled, LocalUser events call small handlers that rewrite one part, and a change of money or
 * gems is counted up or down by a task in its counter item. That task works from the shown and the
 * target value, so it can be stopped and begun again from whatever number is on screen. The
 * buttons lead to the shop, the settings or the previous window, and the experience hover blocks
 * the window stack while it is shown.
 */
#include "game/menu/main_menu_head.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_anchor.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/utils.h"
#include "game/menu/home_window.h"
#include "game/profile/local_user.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/window_type.h"

namespace GameUI {

namespace {

// Accepts null, so optional parts need no check at the call, and calls SetActive only on a real
// change.
void SetActiveIfDiffers(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

}  // namespace

// [SECTION] MainMenuHeadItem

void MainMenuHeadItem::Show(int32_t value) {
    // The shown value is kept even when there is no label, so a count still advances and ends
    // without one.
    oldItemValue = value;
    if (itemLabel)
        itemLabel->SetText(Utils::GetMoneyFormattedStr(value));
}

void MainMenuHeadItem::Fill(int32_t value) {
    // A running count is stopped first; then target and shown value become equal, which leaves
    // nothing to count.
    if (_countTask)
        engine::Tasks::Stop(_countTask);
    _countTask = {};
    newItemyValue = value;
    Show(value);
}

void MainMenuHeadItem::StartAmountChanging(int32_t value) {
    newItemyValue = value;
    // Both values become floats before the subtraction, since an int32_t difference of two
    // far-apart values could overflow.
    const float distance = std::fabs(static_cast<float>(value) - static_cast<float>(oldItemValue));
    // The step is measured from the number on screen, so a change that arrives during a count
    // spreads only the remaining distance. The floor of 1 keeps the count moving: a change of 4
    // would give a step of 0.4, whose whole part is 0.
    itemCoroutDelay = std::max(distance / fullCoroutineSteps, 1.0f);
    if (_countTask)
        engine::Tasks::Stop(_countTask);
    _countTask = StartTask(Count());
}

// From 0 to 105 the step is 10.5 and the move 10: it shows 10, 20 and so on to 90, then the next
// move to 100 would be 5 short, less than 10.5, so 105 is shown at once. From 0 to 5 it goes one
// by one.
engine::Task MainMenuHeadItem::Count() {
    // Moves by the whole part of the step; a move that lands closer to the target than
    // the (fractional) step shows the target instead, so the count ends in about ten moves.
    const double step = itemCoroutDelay;
    const auto move = static_cast<int64_t>(step);
    while (oldItemValue != newItemyValue) {
        // Widened to 64 bits so that neither the difference nor the next value can overflow.
        const int64_t left = static_cast<int64_t>(newItemyValue) - oldItemValue;
        const int64_t next = oldItemValue + (left > 0 ? move : -move);
        if (static_cast<double>(std::llabs(static_cast<int64_t>(newItemyValue) - next)) < step) {
            Show(newItemyValue);
            break;
        }
        Show(static_cast<int32_t>(next));
        co_await engine::Seconds(STEP_SECONDS);
    }
    // Drops the handle of the finished count, so the next Fill or StartAmountChanging has no task
    // to stop.
    _countTask = {};
}

void MainMenuHeadItem::SetState(bool state) {
    SetActiveIfDiffers(gameObject(), state);
}

void MainMenuHeadItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(itemLabel, map);
}

// [SECTION] MainMenuHead

MainMenuHead::MainMenuHead(const MainMenuHead& other)
    : Component(other),
      _leftPanelObj(other._leftPanelObj),
      _backBtnObj(other._backBtnObj),
      _expProgressBar(other._expProgressBar),
      _levelLabel(other._levelLabel),
      _playerNameLabel(other._playerNameLabel),
      _goldCountItem(other._goldCountItem),
      _gemsCountItem(other._gemsCountItem),
      _settingsBtnObj(other._settingsBtnObj),
      _anchors(other._anchors) {}

// Fills the counters without counting, then makes the parent object the anchor's container before
// applying it, because Apply has to see the new container.
void MainMenuHead::Start() {
    Fill();
    if (engine::ui::UIAnchor* anchor = _anchors.Get()) {
        if (engine::Transform* parent = transform()->parent())
            anchor->container = parent->gameObject();
        anchor->Apply();
    }
}

// Subscriptions last from enable to disable. The bar is also refreshed here, as experience may
// have changed while nothing was listening.
void MainMenuHead::OnEnable() {
    _profileEvents += LocalUser::MoneyAmountChanged().Subscribe(
        engine::Bind(this, &MainMenuHead::OnMoneyChanged));
    _profileEvents +=
        LocalUser::GemsAmountChanged().Subscribe(engine::Bind(this, &MainMenuHead::OnGemsChanged));
    _profileEvents +=
        LocalUser::UserNameChanged().Subscribe(engine::Bind(this, &MainMenuHead::OnNameChanged));
    _profileEvents +=
        LocalUser::UserExpChanged().Subscribe(engine::Bind(this, &MainMenuHead::UpdateExpBar));
    _profileEvents +=
        LocalUser::UserLevelChanged().Subscribe(engine::Bind(this, &MainMenuHead::OnLevelChanged));
    UpdateExpBar();
}

void MainMenuHead::OnDisable() {
    _profileEvents.Clear();
}

void MainMenuHead::Fill() {
    if (_goldCountItem)
        _goldCountItem->Fill(LocalUser::Money());
    if (_gemsCountItem)
        _gemsCountItem->Fill(LocalUser::Gems());
    OnNameChanged();
    OnLevelChanged();
}

void MainMenuHead::OnMoneyChanged() {
    if (_goldCountItem)
        _goldCountItem->StartAmountChanging(LocalUser::Money());
}

void MainMenuHead::OnGemsChanged() {
    if (_gemsCountItem)
        _gemsCountItem->StartAmountChanging(LocalUser::Gems());
}

// A user without a name is shown as an empty text passed through PlayerText.
void MainMenuHead::OnNameChanged() {
    if (_playerNameLabel)
        _playerNameLabel->SetText(PlayerText(LocalUser::Name().value_or(std::string())));
}

void MainMenuHead::OnLevelChanged() {
    if (_levelLabel)
        _levelLabel->SetText(std::to_string(LocalUser::Level()));
    UpdateExpBar();
}

// Shows the progress inside the current level, not the total: with a minimum of 100, a maximum of
// 300 and 150 experience the fill is 50 / 200 = 0.25.
void MainMenuHead::UpdateExpBar() {
    engine::ui::UISprite* bar = _expProgressBar.Get();
    if (!bar)
        return;
    const float span = static_cast<float>(LocalUser::MaxExp() - LocalUser::MinExp());
    // A level without a span (not loaded yet) shows an empty bar.
    const float fill =
        span > 0.0f ? static_cast<float>(LocalUser::Exp() - LocalUser::MinExp()) / span : 0.0f;
    bar->SetFillAmount(fill);
}

// The back button and the left panel exclude each other: showing one hides the other.
void MainMenuHead::SetState(bool state, bool showBackBtn) {
    SetActiveIfDiffers(gameObject(), state);
    SetActiveIfDiffers(_backBtnObj.Get(), showBackBtn);
    SetActiveIfDiffers(_leftPanelObj.Get(), !showBackBtn);
}

void MainMenuHead::SetShopButtonsStates(bool state) {
    if (_goldCountItem)
        _goldCountItem->SetState(state);
    if (_gemsCountItem)
        _gemsCountItem->SetState(state);
}

void MainMenuHead::SetSettingsBtnState(bool active) {
    SetActiveIfDiffers(_settingsBtnObj.Get(), active);
}

void MainMenuHead::OnBackBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    // A set handler replaces the step back entirely, so it must do any window change itself.
    if (_backBtnClickHandler) {
        _backBtnClickHandler();
        return;
    }
    if (WindowsManager* wm = WindowsManager::Instance())
        wm->ShowPrevWindow();
}

void MainMenuHead::OnMoneyPlusButtonClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    OpenShop(ShopTab::Gold);
}

void MainMenuHead::OnGemsPlusButtonClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    OpenShop(ShopTab::Gems);
}

void MainMenuHead::OnSettingsBtnClicked() {
    OpenMenuWindow(WindowType::Settings);
}

// Covers the same references that the copy constructor takes over; a new authored reference has to
// be added in both places.
void MainMenuHead::OnCloned(const engine::CloneMap& map) {
    RemapRef(_leftPanelObj, map);
    RemapRef(_backBtnObj, map);
    RemapRef(_expProgressBar, map);
    RemapRef(_levelLabel, map);
    RemapRef(_playerNameLabel, map);
    RemapRef(_goldCountItem, map);
    RemapRef(_gemsCountItem, map);
    RemapRef(_settingsBtnObj, map);
    RemapRef(_anchors, map);
}

// [SECTION] MainMenuExperienceInfo

void MainMenuExperienceInfo::OnHoverEnabled() {
    // Shows total experience, unlike the bar: 150 of 300 reads "150/300" even where the bar,
    // counted from the level's minimum, stands at 0.25.
    if (_valueLabel)
        _valueLabel->SetText(std::to_string(LocalUser::Exp()) + "/" +
                             std::to_string(LocalUser::MaxExp()));
    if (WindowsManager* wm = WindowsManager::Instance())
        wm->Block(true);
}

// Undoes the block set by OnHoverEnabled.
void MainMenuExperienceInfo::OnHoverDisabled() {
    if (WindowsManager* wm = WindowsManager::Instance())
        wm->Block(false);
}

void MainMenuExperienceInfo::OnCloned(const engine::CloneMap& map) {
    UIHover::OnCloned(map);
    RemapRef(_valueLabel, map);
}

}  // namespace GameUI

void MainMenuBlocker::OnClick() {
    // Calling an empty std::function would throw, so a click without a handler does nothing.
    if (ClickOnBlocker)
        ClickOnBlocker();
}
