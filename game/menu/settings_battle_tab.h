#pragma once
// The settings window's battle test tab: the normal field of view, the map's
// two directional lights and the popups camera, for trying a battle scene's
// look on a device.

#include <array>
#include <cstdint>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/ui/tab_view.h"

namespace GameUI::Additional {
class ComplexUIToggle;
class UIToggle;
}  // namespace GameUI::Additional

namespace GameUI {

class SettingsBattleTab : public TabView {
public:
    static constexpr const char* COLD_LIGHT_NAME = "Directional Light Cold";
    static constexpr const char* WARM_LIGHT_NAME = "Directional Light Warm";
    static constexpr const char* POPUPS_CAMERA_TAG = "PopupsCamera";
    // The map object the lights hang under.
    static constexpr const char* LIGHTS_ROOT_NAME = "finish4";

    SettingsBattleTab() = default;
    SettingsBattleTab(const SettingsBattleTab& other);

    engine::Ref<Additional::ComplexUIToggle> _fovToggle;
    engine::Ref<Additional::UIToggle> _coldDLightToggle;
    engine::Ref<Additional::UIToggle> _warmDLightToggle;
    engine::Ref<Additional::UIToggle> _popupCameraToggle;
    std::array<int32_t, 6> _fovValues{45, 50, 55, 60, 65, 70};

protected:
    void Start() override;
    void OnContentEnabled() override;
    void OnContentDisabled() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    // The light of that name under the lights root, inactive ones included.
    static engine::GameObject* FindLight(const char* name);
    engine::GameObject* PopupsCamera();
    void OnColdLightToggled(Additional::UIToggle* toggle, bool state);
    void OnWarmLightToggled(Additional::UIToggle* toggle, bool state);
    void OnPopupCameraToggled(Additional::UIToggle* toggle, bool state);

    engine::Ref<engine::GameObject> _popupsCamera;
    bool _popupsCameraLooked = false;
    engine::Subscriptions _controls;
};

}  // namespace GameUI
