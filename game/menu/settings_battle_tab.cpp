/*
 * Lets toggles switch two scene lights and the popups camera on and off, and labels the field of
 * view choices. Each time the content is enabled, the toggles first take the state of the scene
 * objects and are then followed; disabling the content ends the following. The lights are searched
 * anew at every use, while the camera is looked up once and remembered.
 */
#include "game/menu/settings_battle_tab.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_toggle.h"

namespace GameUI {

using Additional::UIToggle;

// The camera lookup and the subscriptions are not copied, so a copy does its own.
SettingsBattleTab::SettingsBattleTab(const SettingsBattleTab& other)
    : TabView(other),
      _fovToggle(other._fovToggle),
      _coldDLightToggle(other._coldDLightToggle),
      _warmDLightToggle(other._warmDLightToggle),
      _popupCameraToggle(other._popupCameraToggle),
      _fovValues(other._fovValues) {}

void SettingsBattleTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_fovToggle, map);
    RemapRef(_coldDLightToggle, map);
    RemapRef(_warmDLightToggle, map);
    RemapRef(_popupCameraToggle, map);
}

namespace {
// Depth first: a child's whole subtree is searched before its next sibling, and the first match
// wins. The starting transform itself is not tested.
engine::GameObject* FindByName(engine::Transform* t, const char* name) {
    for (engine::Transform* child : t->children()) {
        if (child->gameObject()->name() == name)
            return child->gameObject();
        if (engine::GameObject* found = FindByName(child, name))
            return found;
    }
    return nullptr;
}
}  // namespace

engine::GameObject* SettingsBattleTab::FindLight(const char* name) {
    engine::GameObject* root = engine::GameObject::Find(LIGHTS_ROOT_NAME);
    return root ? FindByName(root->transform(), name) : nullptr;
}

engine::GameObject* SettingsBattleTab::PopupsCamera() {
    // The flag is separate from the result, so a failed lookup is remembered too and not repeated.
    if (!_popupsCameraLooked) {
        _popupsCameraLooked = true;
        _popupsCamera = engine::GameObject::FindWithTag(POPUPS_CAMERA_TAG);
    }
    return _popupsCamera.Get();
}

void SettingsBattleTab::Start() {
    TabView::Start();
    PopupsCamera();
}

void SettingsBattleTab::OnContentEnabled() {
    if (Additional::ComplexUIToggle* fov = _fovToggle.Get()) {
        engine::Transform* choices = fov->transform();
        // Child 0 is skipped: value i goes to child i + 1, so 45 lands on child 1 and 70 on child
        // 6. The second condition stops early when there are fewer children.
        for (size_t i = 0; i < _fovValues.size() && i + 1 < choices->childCount(); ++i)
            for (engine::ui::UILabel* label :
                 choices->GetChild(i + 1)
                     ->gameObject()
                     ->GetComponentsInChildren<engine::ui::UILabel>(true))
                label->SetText(std::to_string(_fovValues[i]));
    }
    if (UIToggle* toggle = _coldDLightToggle.Get()) {
        // State first, then Follow, so that taking over the light's state cannot reach the handler
        // below. Without the light the toggle keeps the state it had.
        if (engine::GameObject* light = FindLight(COLD_LIGHT_NAME))
            toggle->SetState(light->activeSelf());
        UIToggle::Follow(_controls, _coldDLightToggle, this,
                         &SettingsBattleTab::OnColdLightToggled);
    }
    if (UIToggle* toggle = _warmDLightToggle.Get()) {
        if (engine::GameObject* light = FindLight(WARM_LIGHT_NAME))
            toggle->SetState(light->activeSelf());
        UIToggle::Follow(_controls, _warmDLightToggle, this,
                         &SettingsBattleTab::OnWarmLightToggled);
    }
    if (UIToggle* toggle = _popupCameraToggle.Get()) {
        engine::GameObject* camera = PopupsCamera();
        // Unlike the lights, a missing camera turns its toggle off.
        toggle->SetState(camera && camera->activeSelf());
        UIToggle::Follow(_controls, _popupCameraToggle, this,
                         &SettingsBattleTab::OnPopupCameraToggled);
    }
}

void SettingsBattleTab::OnContentDisabled() {
    // Without this, the next OnContentEnabled would add a second set of subscriptions.
    _controls.Clear();
}

void SettingsBattleTab::OnColdLightToggled(UIToggle* /*toggle*/, bool state) {
    // Does nothing when the light is not in the scene.
    if (engine::GameObject* light = FindLight(COLD_LIGHT_NAME))
        light->SetActive(state);
}

void SettingsBattleTab::OnWarmLightToggled(UIToggle* /*toggle*/, bool state) {
    if (engine::GameObject* light = FindLight(WARM_LIGHT_NAME))
        light->SetActive(state);
}

void SettingsBattleTab::OnPopupCameraToggled(UIToggle* /*toggle*/, bool state) {
    if (engine::GameObject* camera = PopupsCamera())
        camera->SetActive(state);
}

}  // namespace GameUI
