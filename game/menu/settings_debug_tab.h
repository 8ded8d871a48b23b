#pragma once
// The settings window's developer tab: aim-assist radius and power with
// their dependence switches, fixed resolution factors, and the change name
// button (menu only).

#include <array>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/ui/tab_view.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UISlider;
}  // namespace engine::ui

namespace GameUI::Additional {
class ComplexUIToggle;
class UIToggle;
}  // namespace GameUI::Additional

namespace GameUI {

class SettingsDebugTab : public TabView {
public:
    SettingsDebugTab() = default;
    SettingsDebugTab(const SettingsDebugTab& other);

    float _maxRadiusValue = 2.0f;
    engine::Ref<engine::ui::UISlider> _radiusSlider;
    engine::Ref<engine::ui::UILabel> _radiusValue;
    float _maxPowerValue = 1.0f;
    engine::Ref<engine::ui::UISlider> _powerSlider;
    engine::Ref<engine::ui::UILabel> _powerValue;
    engine::Ref<Additional::ComplexUIToggle> _resolutionToggles;
    engine::Ref<Additional::UIToggle> _fpsToggle;
    engine::Ref<Additional::UIToggle> _sensityToggle;
    engine::Ref<engine::ui::UIButton> _statsBtn;
    engine::Ref<engine::ui::UIButton> _changeNameButton;
    std::array<float, 4> _resolutionsFactor{0.25f, 0.5f, 0.75f, 1.0f};

    void OnRadiusSliderChanged();
    void OnPowerSliderChanged();
    void OnChangeNameBtnClicked();
    // Administrators only.
    void OnStatsBtnClicked();

    // The staff tools, above the menu, subscribe to open the server
    // statistics window.
    static engine::Event<> OnServersStatsRequested;
    void RestoreValues();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnResolutionChosen(int32_t newIndex, int32_t previousIndex);
    void OnFpsToggled(Additional::UIToggle* toggle, bool state);
    void OnSensityToggled(Additional::UIToggle* toggle, bool state);

    engine::Subscriptions _controls;
};

}  // namespace GameUI
