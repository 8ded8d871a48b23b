/*
 * Shows the media options and writes changes back at once, except for the quality level, which a
 * delayed task applies. Start subscribes to the toggles and then calls RestoreValues, the path
 * from the options to the controls that a reset also takes. A quality choice opens the waiting
 * popup and starts two independent tasks, one that applies the level and one that closes the
 * popup. Both tasks look their objects up again after the wait, since these may be gone by then.
 */
#include "game/menu/settings_media_tab.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_progress_bar.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/options_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/ui_toggle.h"

namespace GameUI {

using Additional::UIToggle;

// _controls and _waitingPopup are left out: a copy has no subscriptions until its Start and owns
// no open popup.
SettingsMediaTab::SettingsMediaTab(const SettingsMediaTab& other)
    : TabView(other),
      _qualityToggle(other._qualityToggle),
      _vSyncSelector(other._vSyncSelector),
      _soundMuteSelector(other._soundMuteSelector),
      _generalVolumeSlider(other._generalVolumeSlider),
      _generalVolumeSliderValueLabel(other._generalVolumeSliderValueLabel),
      _vSyncWarningLabelObj(other._vSyncWarningLabelObj),
      _FrameRateSelector(other._FrameRateSelector) {}

void SettingsMediaTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_qualityToggle, map);
    RemapRef(_vSyncSelector, map);
    RemapRef(_soundMuteSelector, map);
    RemapRef(_generalVolumeSlider, map);
    RemapRef(_generalVolumeSliderValueLabel, map);
    RemapRef(_vSyncWarningLabelObj, map);
    RemapRef(_FrameRateSelector, map);
}

void SettingsMediaTab::Start() {
    TabView::Start();
    UIToggle::Follow(_controls, _vSyncSelector, this, &SettingsMediaTab::OnVSyncToggled);
    UIToggle::Follow(_controls, _soundMuteSelector, this, &SettingsMediaTab::OnMuteToggled);
    UIToggle::Follow(_controls, _FrameRateSelector, this, &SettingsMediaTab::OnFrameRateToggled);
    // The group reports an index instead of an on/off state, so it is subscribed directly. The
    // subscription joins the others in _controls, and the one Clear in OnDestroy ends them all.
    if (Additional::ComplexUIToggle* quality = _qualityToggle.Get())
        _controls += quality->OnToggleEnabled.Subscribe(
            engine::Bind(this, &SettingsMediaTab::OnQualityChosen));
    RestoreValues();
}

void SettingsMediaTab::OnDestroy() {
    _controls.Clear();
    TabView::OnDestroy();
}

// Takes a volume as a share of 1 and shows a whole percentage: 0.756 reads "76".
void SettingsMediaTab::ShowVolume(float volume) {
    if (engine::ui::UILabel* label = _generalVolumeSliderValueLabel.Get())
        label->SetText(game::FormatComposite("{0:0}", volume * 100.0f));
}

void SettingsMediaTab::RestoreValues() {
    const float volume = OptionsManager::SoundVolumeMaster();
    if (engine::ui::UISlider* slider = _generalVolumeSlider.Get())
        slider->Set(volume, false);
    // The value just read goes through the setter again, so a restore passes the same way as a
    // slider change.
    OptionsManager::SetSoundVolumeMaster(volume);
    ShowVolume(volume);
    const bool vsync = OptionsManager::VSync();
    if (UIToggle* toggle = _vSyncSelector.Get())
        toggle->SetState(vsync);
    // Set here directly as well as in OnVSyncToggled, so the warning is right after a restore
    // without relying on SetState to notify.
    if (engine::GameObject* warning = _vSyncWarningLabelObj.Get())
        warning->SetActive(vsync);
    if (UIToggle* toggle = _soundMuteSelector.Get())
        toggle->SetState(OptionsManager::SoundIsMute());
    // The index counts the toggles in the order BuildMediaTab adds them, which is the order of the
    // engine's quality names.
    if (Additional::ComplexUIToggle* quality = _qualityToggle.Get())
        quality->EnableByIndex(OptionsManager::QualityLevelIndex());
    if (UIToggle* toggle = _FrameRateSelector.Get())
        toggle->SetState(OptionsManager::AllowFrameRate());
}

void SettingsMediaTab::OnGeneralVolumeSliderChanged() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    const engine::ui::UISlider* slider = _generalVolumeSlider.Get();
    if (!slider)
        return;
    OptionsManager::SetSoundVolumeMaster(slider->value());
    // The label takes the volume read back from the options, so it shows what was stored and not
    // the raw slider.
    ShowVolume(OptionsManager::SoundVolumeMaster());
}

void SettingsMediaTab::OnVSyncToggled(UIToggle* /*toggle*/, bool state) {
    OptionsManager::SetVSync(state);
    if (engine::GameObject* warning = _vSyncWarningLabelObj.Get())
        warning->SetActive(state);
}

void SettingsMediaTab::OnMuteToggled(UIToggle* /*toggle*/, bool state) {
    OptionsManager::SetSoundIsMute(state);
}

void SettingsMediaTab::OnFrameRateToggled(UIToggle* /*toggle*/, bool state) {
    OptionsManager::SetAllowFrameRate(state);
}

void SettingsMediaTab::OnQualityChosen(int32_t newIndex, int32_t /*previousIndex*/) {
    // The member holds the latest popup only. The closing task gets its own reference, so a later
    // choice cannot make it close the wrong one.
    _waitingPopup = PopupManager::Instance()->ShowPopup(PopupType::WaitingPopup);
    // Both tasks count from this moment: the level changes after 0.2 s and the popup closes after
    // 1 s, about 0.8 s behind it.
    StartTask(ApplyQuality(newIndex));
    StartTask(CloseWaitingPopup(_waitingPopup));
    // Until the change happens the toggle shows the level in force.
    if (Additional::ComplexUIToggle* quality = _qualityToggle.Get())
        quality->EnableByIndex(OptionsManager::QualityLevelIndex());
}

engine::Task SettingsMediaTab::ApplyQuality(int32_t index) {
    co_await engine::Seconds(QUALITY_APPLY_DELAY);
    OptionsManager::SetQualityLevelIndex(index);
    // Reads the level back from the options instead of trusting the index, so the group shows what
    // is really in force.
    if (Additional::ComplexUIToggle* quality = _qualityToggle.Get())
        quality->EnableByIndex(OptionsManager::QualityLevelIndex());
}

// The reference is taken by value because the coroutine outlives the call; a reference to the
// caller's variable could dangle during the wait.
engine::Task SettingsMediaTab::CloseWaitingPopup(engine::Ref<PopupInfo> popup) {
    co_await engine::Seconds(WAITING_POPUP_SECONDS);
    // The popup may have been closed in the meantime, and InstanceIfExists lets the task end
    // quietly when there is no manager any more.
    if (PopupInfo* shown = popup.Get())
        if (PopupManager* manager = PopupManager::InstanceIfExists())
            manager->DestroyPopup(shown);
}

void SettingsMediaTab::OnDefaultBtnClicked() {
    OptionsManager::ResetMediaSettings();
    RestoreValues();
}

}  // namespace GameUI
