/*
 * Drives the crosshair from the weapon's type, the firing colour and the spread. The type picks a
 * view, and the colour is remembered apart from it, so a view that comes on takes the colour set
 * before it. The spread only sets a target width, which Update approaches frame by frame. The
 * scope overlays keep their own selection, so changing the view leaves them alone and the other
 * way round.
 */
#include "game/battle_ui/hud_cross_hairs.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_widget.h"
#include "game/ui/ref_remap.h"

namespace GameUI::HUD {

CrosshairViewBase* HUDCrossHairs::GetViewByWeaponType(WeaponType type) const {
    // The cast keeps the low eight bits of the value, so only they choose the view.
    switch (static_cast<WeaponType>(static_cast<uint8_t>(type))) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
        case WeaponType::TWO_HANDED_COLD_ARMS:
        case WeaponType::SNIPER_RIFLE:
            return _pointView.Get();
        case WeaponType::FLAMER:
        case WeaponType::ROCKET_LAUNCHER:
        case WeaponType::SNOW_GUN:
            return _rocketLauncherView.Get();
        case WeaponType::GATLING_GUN:
            return _gatlingGunView.Get();
        case WeaponType::SHOT_GUN:
            return _shotgunView.Get();
        // A type without a case of its own gets the machine gun's view, and so would a newly added
        // one.
        default:
            return _machineGunView.Get();
    }
}

void HUDCrossHairs::SetType(WeaponType type) {
    CrosshairViewBase* view = GetViewByWeaponType(type);
    // Views are compared, not types: going from FLAMER to ROCKET_LAUNCHER stops here and leaves
    // hit indicators on show as they are.
    if (view == _curView.Get())
        return;
    if (CrosshairViewBase* previous = _curView.Get()) {
        previous->SetState(false);
        previous->ForceHideHitIndicators();
        // SetColor acts on _curView, which is still the previous view here, so this has to come
        // before the assignment below.
        SetColor(_currentColor, false);
    }
    // Stored even when null. Colours set meanwhile are still remembered and reach the next view.
    _curView = view;
    if (!view)
        return;
    view->SetState(true);
    view->ForceHideHitIndicators();
    SetColor(_currentColor, false);
}

void HUDCrossHairs::SetColor(const glm::vec4& color, bool tween) {
    _currentColor = color;
    CrosshairViewBase* view = _curView.Get();
    if (!view)
        return;
    view->SetColor(color, tween);
    view->SetHitColor(color, tween);
}

// The product is cut to a whole number: with the factor at 2, a size of 12.4 gives 24.8 and a
// target of 24.
void HUDCrossHairs::SetRectSize(float size) {
    _crossHairTargetSize = static_cast<int32_t>(size * _crossHairTargetMulFactor);
}

// The flag starts false, so a first call with false returns at once and leaves the frame as the
// template set it.
void HUDCrossHairs::SetState(bool state) {
    if (state == _isCrossHairsVisible)
        return;
    _isCrossHairsVisible = state;
    if (engine::ui::UIWidget* rect = _crosshairRect.Get())
        rect->gameObject()->SetActive(state);
}

void HUDCrossHairs::ShowHitIndicators() {
    if (CrosshairViewBase* view = _curView.Get())
        view->ShowHitIndicators();
}

void HUDCrossHairs::ForceHideHitIndicators() {
    if (CrosshairViewBase* view = _curView.Get())
        view->ForceHideHitIndicators();
}

// Goes through all five views, on show or not. _currentColor is left alone, so the next SetType
// that changes the view applies the remembered colour again.
void HUDCrossHairs::ForceResetAllCrosshairs() {
    for (const auto* ref :
         {&_machineGunView, &_shotgunView, &_gatlingGunView, &_pointView, &_rocketLauncherView}) {
        CrosshairViewBase* view = ref->Get();
        if (!view)
            continue;
        view->SetCrosshairSpritesColor(StaticAndConstItems::ReadyCrosshairColor);
        view->SetHitColor(StaticAndConstItems::ReadyCrosshairColor, false);
        view->ForceHideHitIndicators();
    }
}

void HUDCrossHairs::Update() {
    engine::ui::UIWidget* rect = _crosshairRect.Get();
    if (!rect)
        return;
    // The clamp keeps a long frame from overshooting: half a second at speed 6 would give 3, but 1
    // lands exactly on the target.
    const float t = std::clamp(engine::Time::deltaTime() * _crosshairLerpSpeed, 0.0f, 1.0f);
    const auto from = static_cast<float>(rect->width());
    const float to = static_cast<float>(_crossHairTargetSize);
    // Rounded towards the target: rounding up alone would leave a shrinking
    // frame stuck short of it once a frame's step is under one unit.
    const float width = from + (to - from) * t;
    // With t at 0.1, a width of 100 and a target of 98, the step gives 99.8, floored to 99;
    // rounding up would return 100 on every frame.
    rect->SetWidth(static_cast<int32_t>(to >= from ? std::ceil(width) : std::floor(width)));
}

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

// Selecting comes first even when hiding, so an overlay left from another type is switched off
// before the state goes to the new one.
void HUDCrossHairs::SetZoomOverlayState(bool state, WeaponType type) {
    SetOverlayType(type);
    if (engine::GameObject* overlay = _curOverlayView.Get())
        overlay->SetActive(state);
}

// The current view and overlay are remapped along with the template's references; otherwise a
// clone would go on switching the objects of its source.
void HUDCrossHairs::OnCloned(const engine::CloneMap& map) {
    RemapRef(_zoomObj, map);
    RemapRef(_mgZoomObj, map);
    RemapRef(_curOverlayView, map);
    for (auto* view :
         {&_machineGunView, &_shotgunView, &_gatlingGunView, &_pointView, &_rocketLauncherView})
        RemapRef(*view, map);
    RemapRef(_crosshairRect, map);
    RemapRef(_curView, map);
}

}  // namespace GameUI::HUD
