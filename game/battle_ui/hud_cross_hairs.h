#pragma once
// HUDCrossHairs: the crosshair panel of the battle HUD. Here its scope
// overlays: the machine gun's and every other weapon's, one selected by the
// weapon's type and shown while the first-person camera zooms.

#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/foundation/weapon_type.h"

namespace GameUI::HUD {

class HUDCrossHairs final : public BaseHUDObject {
public:
    HUDCrossHairs() = default;
    HUDCrossHairs(const HUDCrossHairs&) = default;

    // [SECTION] Set in the HUD template.
    engine::Ref<engine::GameObject> _zoomObj;
    engine::Ref<engine::GameObject> _mgZoomObj;

    engine::GameObject* GetOverlayViewByWeaponType(WeaponType type) const;
    // Selects the type's overlay without showing it; the one selected before
    // goes.
    void SetOverlayType(WeaponType type);
    void SetZoomOverlayState(bool state, WeaponType type);
    engine::GameObject* CurrentOverlay() const { return _curOverlayView.Get(); }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Ref<engine::GameObject> _curOverlayView;
};

}  // namespace GameUI::HUD
