#pragma once
// HUDCrossHairs: the crosshair panel of the battle HUD. It shows one of five
// views chosen by the current weapon's type, sizes its frame by the weapon's
// spread, colours it by the firing state and flashes the view's hit
// indicators at each hit of the local player's. Its scope overlays, the
// machine gun's and every other weapon's, are selected by the weapon's type
// and shown while the first-person camera zooms.

#include <cstdint>

#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/crosshair_views.h"
#include "game/foundation/static_and_const_items.h"
#include "game/foundation/weapon_type.h"

namespace engine::ui {
class UIWidget;
}

namespace GameUI::HUD {

class HUDCrossHairs final : public BaseHUDObject {
public:
    HUDCrossHairs() = default;
    HUDCrossHairs(const HUDCrossHairs&) = default;

    // [SECTION] Set in the HUD template.
    engine::Ref<CrosshairViewBase> _machineGunView, _shotgunView, _gatlingGunView, _pointView,
        _rocketLauncherView;
    engine::Ref<engine::GameObject> _zoomObj;
    engine::Ref<engine::GameObject> _mgZoomObj;
    engine::Ref<engine::ui::UIWidget> _crosshairRect;
    float _crosshairLerpSpeed = 6.0f;
    int32_t _crossHairTargetSize = 100;
    float _crossHairTargetMulFactor = 2.0f;

    // [SECTION] Views.
    CrosshairViewBase* GetViewByWeaponType(WeaponType type) const;
    CrosshairViewBase* CurrentView() const { return _curView.Get(); }
    // Shows the type's view in the current colour; a type of the view on
    // show changes nothing.
    void SetType(WeaponType type);
    void SetColor(const glm::vec4& color, bool tween);
    const glm::vec4& CurrentColor() const { return _currentColor; }
    void SetCurrentColor(const glm::vec4& color) { _currentColor = color; }
    // The spread's size; the frame moves towards it times the factor.
    void SetRectSize(float size);
    int32_t TargetSize() const { return _crossHairTargetSize; }
    // Shows or hides the crosshair's frame; only a change acts.
    void SetState(bool state);
    bool IsCrossHairsVisible() const { return _isCrossHairsVisible; }
    void ShowHitIndicators();
    void ForceHideHitIndicators();
    // Every view back to the ready colour with its hit indicators hidden.
    void ForceResetAllCrosshairs();

    // [SECTION] Scope overlays.

    engine::GameObject* GetOverlayViewByWeaponType(WeaponType type) const;
    // Selects the type's overlay without showing it; the one selected before
    // goes.
    void SetOverlayType(WeaponType type);
    void SetZoomOverlayState(bool state, WeaponType type);
    engine::GameObject* CurrentOverlay() const { return _curOverlayView.Get(); }

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool _isCrossHairsVisible = false;
    glm::vec4 _currentColor = StaticAndConstItems::ReadyCrosshairColor;
    engine::Ref<CrosshairViewBase> _curView;
    engine::Ref<engine::GameObject> _curOverlayView;
};

}  // namespace GameUI::HUD
