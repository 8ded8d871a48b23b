#pragma once
// The settings window's media tab: the quality level, vertical sync, the
// frame-rate switch, mute and the master volume. A quality change waits
// behind the waiting popup: the toggle keeps showing the level in force
// until the engine has switched, 0.2 s later.

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/ui/tab_view.h"

namespace engine::ui {
class UILabel;
class UISlider;
}  // namespace engine::ui

namespace GameUI::Additional {
class ComplexUIToggle;
class UIToggle;
}  // namespace GameUI::Additional

namespace GameUI {

class PopupInfo;

class SettingsMediaTab : public TabView {
public:
    static constexpr double QUALITY_APPLY_DELAY = 0.2;
    static constexpr double WAITING_POPUP_SECONDS = 1.0;

    SettingsMediaTab() = default;
    SettingsMediaTab(const SettingsMediaTab& other);

    engine::Ref<Additional::ComplexUIToggle> _qualityToggle;
    engine::Ref<Additional::UIToggle> _vSyncSelector;
    engine::Ref<Additional::UIToggle> _soundMuteSelector;
    engine::Ref<engine::ui::UISlider> _generalVolumeSlider;
    engine::Ref<engine::ui::UILabel> _generalVolumeSliderValueLabel;
    engine::Ref<engine::GameObject> _vSyncWarningLabelObj;
    engine::Ref<Additional::UIToggle> _FrameRateSelector;
    engine::Ref<PopupInfo> _waitingPopup;

    void OnGeneralVolumeSliderChanged();
    void OnDefaultBtnClicked();
    void RestoreValues();

protected:
    void Start() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnQualityChosen(int32_t newIndex, int32_t previousIndex);
    void OnVSyncToggled(Additional::UIToggle* toggle, bool state);
    void OnMuteToggled(Additional::UIToggle* toggle, bool state);
    void OnFrameRateToggled(Additional::UIToggle* toggle, bool state);
    void ShowVolume(float volume);
    engine::Task ApplyQuality(int32_t index);
    engine::Task CloseWaitingPopup(engine::Ref<PopupInfo> popup);

    engine::Subscriptions _controls;
};

}  // namespace GameUI
