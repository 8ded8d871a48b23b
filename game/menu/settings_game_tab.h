#pragma once
// The settings window's game tab: look sensitivity, the screen resolution
// factor, auto fire, aim assist and the weapon switch scheme.

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/ui/tab_view.h"

namespace engine::ui {
class UILabel;
class UISlider;
}  // namespace engine::ui

namespace GameUI::Additional {
class UIToggle;
}

namespace GameUI {

class SettingsGameTab : public TabView {
public:
    SettingsGameTab() = default;
    SettingsGameTab(const SettingsGameTab& other);

    float _maxSensValue = 1.0f;
    engine::Ref<engine::ui::UISlider> _sensSlider;
    engine::Ref<engine::ui::UILabel> _sensValue;
    engine::Ref<engine::ui::UISlider> _resolutionSlider;
    engine::Ref<engine::ui::UILabel> _resolutionValue;
    engine::Ref<Additional::UIToggle> _autoShootingToggle;
    engine::Ref<Additional::UIToggle> _autoAimingToggle;
    engine::Ref<Additional::UIToggle> _wsSwipeToggle;
    engine::Ref<Additional::UIToggle> _wsButtonToggle;

    // [SECTION] Controls (the sliders' and buttons' callbacks).
    void OnSensSliderChanged();
    void OnResolutionSliderChanged();
    void OnDefaultBtnClicked();
    void OnHudLayoutBtnClicked();

    // Shows the options in force.
    void RestoreValues();

protected:
    void Start() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnAutoShootingToggled(Additional::UIToggle* toggle, bool state);
    void OnAutoAimingToggled(Additional::UIToggle* toggle, bool state);
    void OnSwipeToggled(Additional::UIToggle* toggle, bool state);
    void OnButtonsToggled(Additional::UIToggle* toggle, bool state);

    engine::Subscriptions _controls;
};

}  // namespace GameUI
