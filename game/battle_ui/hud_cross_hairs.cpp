#include "game/battle_ui/hud_cross_hairs.h"

#include "engine/core/game_object.h"
#include "game/ui/ref_remap.h"

namespace GameUI::HUD {

engine::GameObject* HUDCrossHairs::GetOverlayViewByWeaponType(WeaponType type) const {
    return type == WeaponType::MACHINE_GUN ? _mgZoomObj.Get() : _zoomObj.Get();
}

void HUDCrossHairs::SetOverlayType(WeaponType type) {
    engine::GameObject* overlay = GetOverlayViewByWeaponType(type);
    if (overlay == _curOverlayView.Get())
        return;
    if (engine::GameObject* previous = _curOverlayView.Get())
        previous->SetActive(false);
    _curOverlayView = overlay;
}

void HUDCrossHairs::SetZoomOverlayState(bool state, WeaponType type) {
    SetOverlayType(type);
    if (engine::GameObject* overlay = _curOverlayView.Get())
        overlay->SetActive(state);
}

void HUDCrossHairs::OnCloned(const engine::CloneMap& map) {
    RemapRef(_zoomObj, map);
    RemapRef(_mgZoomObj, map);
    RemapRef(_curOverlayView, map);
}

}  // namespace GameUI::HUD
