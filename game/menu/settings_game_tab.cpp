/*
 * Ties the game tab's controls to the stored options in both directions. Start subscribes the four
 * toggles and then calls RestoreValues, which reads sensitivity, auto fire, aim assist and the
 * weapon scheme from OptionsManager into the controls. The change handlers write to OptionsManager
 * at once, and the tab keeps no copy of an option. The two weapon scheme toggles stand for a
 * single option, so the handler of one switches the other off.
 */
#include "game/menu/settings_game_tab.h"

#include <exception>
#include <string>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_progress_bar.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/options_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/ui_toggle.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

using Additional::UIToggle;

namespace {
// The width of the allowed sensitivity range. It turns a slider share into a sensitivity and back,
// so both directions must use the same width.
constexpr float kSensRange = OptionsManager::SENSITY_MAX - OptionsManager::SENSITY_MIN;
}

// _controls is not copied: a copy starts with no subscriptions and makes its own in Start.
SettingsGameTab::SettingsGameTab(const SettingsGameTab& other)
    : TabView(other),
      _maxSensValue(other._maxSensValue),
      _sensSlider(other._sensSlider),
      _sensValue(other._sensValue),
      _resolutionSlider(other._resolutionSlider),
      _resolutionValue(other._resolutionValue),
      _autoShootingToggle(other._autoShootingToggle),
      _autoAimingToggle(other._autoAimingToggle),
      _wsSwipeToggle(other._wsSwipeToggle),
      _wsButtonToggle(other._wsButtonToggle) {}

// The copied references still name the source's controls, so each goes through the clone map. A
// new reference field needs a line here and one in the copy constructor.
void SettingsGameTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_sensSlider, map);
    RemapRef(_sensValue, map);
    RemapRef(_resolutionSlider, map);
    RemapRef(_resolutionValue, map);
    RemapRef(_autoShootingToggle, map);
    RemapRef(_autoAimingToggle, map);
    RemapRef(_wsSwipeToggle, map);
    RemapRef(_wsButtonToggle, map);
}

void SettingsGameTab::Start() {
    TabView::Start();
    UIToggle::Follow(_controls, _autoShootingToggle, this, &SettingsGameTab::OnAutoShootingToggled);
    UIToggle::Follow(_controls, _autoAimingToggle, this, &SettingsGameTab::OnAutoAimingToggled);
    UIToggle::Follow(_controls, _wsSwipeToggle, this, &SettingsGameTab::OnSwipeToggled);
    UIToggle::Follow(_controls, _wsButtonToggle, this, &SettingsGameTab::OnButtonsToggled);
    RestoreValues();
}

void SettingsGameTab::OnDestroy() {
    // Drops the subscriptions before the base class tears down, so that no toggle calls into a tab
    // that is going away.
    _controls.Clear();
    TabView::OnDestroy();
}

void SettingsGameTab::RestoreValues() {
    // The inverse of the formula in OnSensSliderChanged. With _maxSensValue at 1, a sensitivity in
    // the middle of the range puts the slider at 0.5.
    if (engine::ui::UISlider* slider = _sensSlider.Get())
        slider->Set((OptionsManager::Sensivity() - OptionsManager::SENSITY_MIN) / kSensRange /
                        _maxSensValue,
                    false);
    if (UIToggle* toggle = _autoShootingToggle.Get())
        toggle->SetState(OptionsManager::EnableAutoshot());
    if (UIToggle* toggle = _autoAimingToggle.Get())
        toggle->SetState(OptionsManager::EnableAutoaim());
    const ::WeaponSwitchScheme scheme = OptionsManager::WeaponSwitchScheme();
    // A stored scheme that is neither of the two is reported and leaves both scheme toggles as
    // they were. The controls above have been restored by then.
    if (scheme != ::WeaponSwitchScheme::Buttons && scheme != ::WeaponSwitchScheme::Swipe) {
        ExceptionAnalytic::Instance()->AddException(
            "[SettingsGameTab.RestoreValues()] Cant process {0}.", static_cast<int32_t>(scheme));
        return;
    }
    // One flag drives both toggles, so one shows on and the other off.
    const bool buttons = scheme == ::WeaponSwitchScheme::Buttons;
    if (UIToggle* toggle = _wsButtonToggle.Get())
        toggle->SetState(buttons);
    if (UIToggle* toggle = _wsSwipeToggle.Get())
        toggle->SetState(!buttons);
}

void SettingsGameTab::OnSensSliderChanged() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    const engine::ui::UISlider* slider = _sensSlider.Get();
    if (!slider)
        return;
    // Slider 0 gives SENSITY_MIN; slider 1 gives SENSITY_MAX when _maxSensValue is 1. A smaller
    // _maxSensValue lowers the top that the slider can reach.
    OptionsManager::SetSensivity(slider->value() * _maxSensValue * kSensRange +
                                 OptionsManager::SENSITY_MIN);
    // Reads the option back instead of using the slider, so the label shows what was stored.
    // Halfway through the range with the default maximum it reads "50/100".
    if (engine::ui::UILabel* label = _sensValue.Get())
        label->SetText(game::FormatComposite(
            "{0:0}/{1}",
            (OptionsManager::Sensivity() - OptionsManager::SENSITY_MIN) / kSensRange * 100.0f,
            _maxSensValue * 100.0f));
}

void SettingsGameTab::OnResolutionSliderChanged() {
    const engine::ui::UISlider* slider = _resolutionSlider.Get();
    if (!slider)
        return;
    // The slider is a share of ResolutionMax(): 0.5 stores half of it. The label then shows the
    // stored factor itself, not a percentage.
    OptionsManager::SetResoulutionKoef(slider->value() * OptionsManager::ResolutionMax());
    if (engine::ui::UILabel* label = _resolutionValue.Get())
        label->SetText(fmt::format("{}", OptionsManager::ResoulutionKoef()));
}

void SettingsGameTab::OnAutoShootingToggled(UIToggle* /*toggle*/, bool state) {
    OptionsManager::SetEnableAutoshot(state);
}

void SettingsGameTab::OnAutoAimingToggled(UIToggle* /*toggle*/, bool state) {
    OptionsManager::SetEnableAutoaim(state);
}

void SettingsGameTab::OnSwipeToggled(UIToggle* /*toggle*/, bool state) {
    // Only switching on chooses a scheme. OnButtonsToggled sets this toggle off, and handling that
    // as a choice would store Swipe over the scheme just picked.
    if (!state)
        return;
    OptionsManager::SetWeaponSwitchScheme(::WeaponSwitchScheme::Swipe);
    // The two schemes are one choice: the other shows off.
    if (UIToggle* other = _wsButtonToggle.Get())
        other->SetState(false);
}

void SettingsGameTab::OnButtonsToggled(UIToggle* /*toggle*/, bool state) {
    // The same guard as in OnSwipeToggled, for the off state which that handler sets here.
    if (!state)
        return;
    OptionsManager::SetWeaponSwitchScheme(::WeaponSwitchScheme::Buttons);
    if (UIToggle* other = _wsSwipeToggle.Get())
        other->SetState(false);
}

void SettingsGameTab::OnDefaultBtnClicked() {
    OptionsManager::ResetGameSettings();
    // The reset changes the options only; this brings the controls back in line with them.
    RestoreValues();
}

void SettingsGameTab::OnHudLayoutBtnClicked() {
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm)
        return;
    try {
        wm->FadeOutShow(WindowType::HUDLayout);
    } catch (const std::exception& e) {
        // A screen without the layout editor (the battle's menu has none).
        ExceptionAnalytic::Instance()->AddException("[SettingsGameTab.OnHudLayoutBtnClicked()] {0}",
                                                    std::string(e.what()));
    }
}

}  // namespace GameUI
