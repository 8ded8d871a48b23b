/*
 * Edits the shot assist and resolution options from sliders and toggles, and offers the server
 * statistics and change name buttons. Start attaches the toggle handlers and then loads the stored
 * options into the controls; from then on each handler writes its change straight to
 * OptionsManager. Sliders work in fractions of an authored maximum, so values are divided by it on
 * the way in and multiplied on the way out. The statistics button only raises a static event,
 * which keeps the window that answers it unknown to this tab.
 */
#include "game/menu/settings_debug_tab.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_progress_bar.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/local_user_access.h"
#include "game/menu/change_name_popup.h"
#include "game/menu/settings_window.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/ui_toggle.h"

namespace GameUI {

using Additional::UIToggle;

// Static, so subscribers need no tab instance; the reset below drops them all.
engine::Event<> SettingsDebugTab::OnServersStatsRequested;

namespace {
// The administrators' server statistics window opens on it.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareEvent("SettingsDebugTab::OnServersStatsRequested", "menu", "tools/server_stats",
                         [] { return !SettingsDebugTab::OnServersStatsRequested.Empty(); });
}  // namespace
namespace {
engine::StaticReset g_reset("GameUI.SettingsDebugTab",
                            [] { SettingsDebugTab::OnServersStatsRequested.Clear(); });
}

namespace {
// Equal within the float's precision at their size.
bool Approximately(float a, float b) {
    // The tolerance is relative, with a fixed lower bound of about 9.5e-7 that takes over for
    // values below roughly 0.95. Thus 0.75 and 0.7500001 count as equal, and values near zero can
    // still match.
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)),
                                      std::numeric_limits<float>::epsilon() * 8.0f);
}
}  // namespace

// Subscriptions are left out, so a copy attaches its own in Start. The maxima and factors are
// plain values and need no remapping in OnCloned.
SettingsDebugTab::SettingsDebugTab(const SettingsDebugTab& other)
    : TabView(other),
      _maxRadiusValue(other._maxRadiusValue),
      _radiusSlider(other._radiusSlider),
      _radiusValue(other._radiusValue),
      _maxPowerValue(other._maxPowerValue),
      _powerSlider(other._powerSlider),
      _powerValue(other._powerValue),
      _resolutionToggles(other._resolutionToggles),
      _fpsToggle(other._fpsToggle),
      _sensityToggle(other._sensityToggle),
      _statsBtn(other._statsBtn),
      _changeNameButton(other._changeNameButton),
      _resolutionsFactor(other._resolutionsFactor) {}

void SettingsDebugTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_radiusSlider, map);
    RemapRef(_radiusValue, map);
    RemapRef(_powerSlider, map);
    RemapRef(_powerValue, map);
    RemapRef(_resolutionToggles, map);
    RemapRef(_fpsToggle, map);
    RemapRef(_sensityToggle, map);
    RemapRef(_statsBtn, map);
    RemapRef(_changeNameButton, map);
}

// Unlike subscriptions tied to enabling, these stay from Start until OnDestroy, also while the tab
// is disabled.
void SettingsDebugTab::Start() {
    TabView::Start();
    UIToggle::Follow(_controls, _fpsToggle, this, &SettingsDebugTab::OnFpsToggled);
    UIToggle::Follow(_controls, _sensityToggle, this, &SettingsDebugTab::OnSensityToggled);
    if (Additional::ComplexUIToggle* group = _resolutionToggles.Get())
        _controls += group->OnToggleEnabled.Subscribe(
            engine::Bind(this, &SettingsDebugTab::OnResolutionChosen));
    RestoreValues();
}

// Both buttons are decided anew at each enable: statistics for administrators, the name change
// only while SettingsWindow reports the menu.
void SettingsDebugTab::OnEnable() {
    TabView::OnEnable();
    if (engine::ui::UIButton* button = _statsBtn.Get())
        button->gameObject()->SetActive(LocalUserAccess::IsAdmin());
    if (engine::ui::UIButton* button = _changeNameButton.Get())
        button->gameObject()->SetActive(SettingsWindow::InMenu());
}

void SettingsDebugTab::OnDestroy() {
    _controls.Clear();
    TabView::OnDestroy();
}

void SettingsDebugTab::RestoreValues() {
    if (Additional::ComplexUIToggle* group = _resolutionToggles.Get()) {
        // The options hold the resolution as a value relative to ResolutionMax, so it is divided
        // before it is compared with the factors.
        const float factor = OptionsManager::ResoulutionKoef() / OptionsManager::ResolutionMax();
        // Stays 0 when no factor matches, which selects the first choice.
        int32_t index = 0;
        for (size_t i = 0; i < _resolutionsFactor.size(); ++i)
            if (Approximately(_resolutionsFactor[i], factor)) {
                index = static_cast<int32_t>(i);
                break;
            }
        group->EnableByIndex(index);
    }
    // Turns the stored radius into a slider fraction: with a maximum of 50, a radius of 20 puts
    // the slider at 0.4. The maximum must not be zero.
    const float radius = OptionsManager::ShotAssistRadius();
    if (engine::ui::UISlider* slider = _radiusSlider.Get())
        slider->Set(radius / _maxRadiusValue, false);
    if (engine::ui::UILabel* label = _radiusValue.Get())
        label->SetText(fmt::format("{}", radius));
    const float power = OptionsManager::ShotAssistPower();
    if (engine::ui::UISlider* slider = _powerSlider.Get())
        slider->Set(power / _maxPowerValue, false);
    if (engine::ui::UILabel* label = _powerValue.Get())
        label->SetText(fmt::format("{}", power));
    if (UIToggle* t = _fpsToggle.Get())
        t->SetState(OptionsManager::EnableShotAssistFPSDepedned());
    if (UIToggle* t = _sensityToggle.Get())
        t->SetState(OptionsManager::EnableShotAssistSensityDepended());
}

// The way back from RestoreValues: a slider at 0.4 with a maximum of 50 stores 20. The label is
// then read from the options rather than from the slider, so it shows what was actually kept.
void SettingsDebugTab::OnRadiusSliderChanged() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (const engine::ui::UISlider* slider = _radiusSlider.Get())
        OptionsManager::SetShotAssistRadius(slider->value() * _maxRadiusValue);
    if (engine::ui::UILabel* label = _radiusValue.Get())
        label->SetText(fmt::format("{}", OptionsManager::ShotAssistRadius()));
}

// Works as the radius handler does, with the power's own maximum.
void SettingsDebugTab::OnPowerSliderChanged() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (const engine::ui::UISlider* slider = _powerSlider.Get())
        OptionsManager::SetShotAssistPower(slider->value() * _maxPowerValue);
    if (engine::ui::UILabel* label = _powerValue.Get())
        label->SetText(fmt::format("{}", OptionsManager::ShotAssistPower()));
}

void SettingsDebugTab::OnResolutionChosen(int32_t newIndex, int32_t /*previousIndex*/) {
    // An index outside the factors, a negative one included, leaves the option as it is. The order
    // of the factors must match the order of the toggles in the group.
    if (newIndex >= 0 && newIndex < static_cast<int32_t>(_resolutionsFactor.size()))
        OptionsManager::SetResoulutionKoef(_resolutionsFactor[static_cast<size_t>(newIndex)]);
}

void SettingsDebugTab::OnFpsToggled(UIToggle* /*toggle*/, bool state) {
    OptionsManager::SetEnableShotAssistFPSDepedned(state);
}

void SettingsDebugTab::OnSensityToggled(UIToggle* /*toggle*/, bool state) {
    OptionsManager::SetEnableShotAssistSensityDepended(state);
}

void SettingsDebugTab::OnStatsBtnClicked() {
    // Asked again at the click, because the button's visibility dates from the last OnEnable and
    // the rights may have changed since.
    if (!LocalUserAccess::IsAdmin())
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    OnServersStatsRequested();
}

void SettingsDebugTab::OnChangeNameBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    ChangeNamePopup::Show();
}

}  // namespace GameUI
