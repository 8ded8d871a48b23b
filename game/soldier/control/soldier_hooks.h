#pragma once
// What the soldier reads of the folders above it: the battle UI's controls
// and displays, and the local firing controller. Each is a slot owned here
// and filled by that folder's install; reaching one empty reports it once.

#include <functional>

#include <glm/vec2.hpp>

#include "game/foundation/weapon_type.h"

// The battle UI root, its HUD and the battle menu as the control loop and
// the look read them.
class SoldierHud {
public:
    virtual ~SoldierHud() = default;
    // A window or popup is open, or the weapon panel is being dragged.
    virtual bool IsControllsBlocked() const = 0;
    // The in-battle menu is shown.
    virtual bool IsShowMenu() const = 0;
    // The UI root has its HUD.
    virtual bool HasHUD() const = 0;
    // Screen pixels of the movement joystick's centre.
    virtual glm::vec2 GetLeftJoystickScreenPos() const = 0;
    // The squared screen distance (pixels²) from the joystick's centre to its
    // ring; 0 without a controller.
    virtual float GetLeftJoystickScreenRadius() const = 0;
    // The crouch button's toggle state.
    virtual bool IsCrouchBtnPressed() const = 0;
    virtual bool IsJumpBtnPressed() const = 0;
    // The inside marker, at a position normalised to the ring.
    virtual void SetLeftJoystickInsideMarkerPos(float x, float y) = 0;
};

// The local firing controller as the soldier reads it.
class SoldierFiring {
public:
    virtual ~SoldierFiring() = default;
    virtual bool HasCurrentWeapon() const = 0;
    virtual WeaponType CurrentWeaponType() const = 0;
    virtual bool Zoom() const = 0;
    virtual float GetSpeedMultiplier() const = 0;
};

class SoldierHooks {
public:
    // The battle UI of the scene; null when there is none. Filled by the
    // battle UI.
    static std::function<SoldierHud*()>& HudSlot();
    // The local firing controller; null when there is none. Filled by the
    // weapons.
    static std::function<SoldierFiring*()>& FiringSlot();

    // The slot's answer; null (reported once) when it is empty.
    static SoldierHud* Hud();
    static SoldierFiring* Firing();
    // Whether the firing slot is filled.
    static bool FiringInstalled() { return static_cast<bool>(FiringSlot()); }

    enum class EmptySlot { Hud, Firing, AimAssist, Count };
    static void ReportEmptyOnce(EmptySlot slot, const char* name, const char* what);
};
