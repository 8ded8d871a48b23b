#pragma once
// The local soldier's weapon set with what the player does to it besides
// shooting: choosing another of the three slots, the animated change of the
// weapon in hand, and reloading. A change and a reload are requests to the
// battle server; their local effect completes with its answer, and a change
// becomes current only when the first-person animator raises the new
// weapon. The firing controller builds on this.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/event.h"
#include "game/soldier/animation/weapon_change_events.h"
#include "game/weapons/model/weapon_controller.h"

class WeaponViewController;

class WeaponHandling : public WeaponController {
public:
    WeaponHandling() = default;
    WeaponHandling(const WeaponHandling& other) : WeaponController(other) {}

    // [SECTION] Choosing a slot; slot numbers from 1.
    void SetWeapon(int32_t slotNumber);
    bool CanSwitchWeapon(int32_t slotNumber);
    // By slot index, from 0.
    bool CanSetWeapon(int32_t slotIndex) const;
    bool HasWeaponWithAmmo() const;
    void SetNextWeapon();
    void SetPrevWeapon();
    void QuickChange();
    int32_t PreviousWeapon() const { return previousWeapon; }

    // [SECTION] The server's answers.
    // The change is confirmed: the animated change starts. The type of the
    // weapon still in hand.
    WeaponType OnChangeWeapon(int32_t slotNumber) override;
    void ChangeWeaponVisualization(int32_t slotNumber) override;
    void ChangeWeaponVisualization(std::shared_ptr<CombatWeapon> weapon);
    // A slot index outside the three slots is refused with a log.
    void OnReload(int32_t slotIndex, int32_t loaded, int32_t reserve);
    void TakeReload(int32_t slotIndex, int32_t loaded, int32_t reserve) override {
        OnReload(slotIndex, loaded, reserve);
    }
    // The local change needs no armed slot 1: the server confirmed it.
    void ChangeWeapon(int32_t slot, WeaponType type) override {
        OnChangeWeapon(slot);
        ShowHoldPose(type);
    }

    // [SECTION] Reload.
    bool ReloadCurrentWeapon();
    bool Reload(CombatWeapon& weapon) override;
    void WeaponReloadVisualization(CombatWeapon& weapon);

    // [SECTION] The trigger and zoom the firing controller drives.
    bool IsShooting() const { return shot; }
    int16_t ShotCount() const { return shotCount; }
    // The zoom as set; the firing controller adds its rules.
    virtual bool SetZoom(bool value) {
        zoom = value;
        return zoom;
    }

    // A change is waiting for the animator's lowering or raising.
    bool ChangePending() const { return static_cast<bool>(_onRaise); }

    // [SECTION] The requests; the battle's by default.
    virtual bool SwitchWeaponRestriction(int32_t slotNumber);
    virtual void OnChangeWeaponHandle(int32_t slotNumber, CombatWeapon& weapon);
    virtual void OnWeaponReload(WeaponType type);

    void OnEnable() override;
    void OnDisable() override;

protected:
    static bool IsCloseCombat(WeaponType t) {
        return t == WeaponType::ONE_HANDED_COLD_ARMS || t == WeaponType::TWO_HANDED_COLD_ARMS;
    }
    void ClearTrigger() {
        shot = false;
        shotCount = 0;
    }
    // The player's equip sound and the HUD's weapon panel.
    virtual void OnWeaponChosen() {}
    // The raise made the weapon current: crosshair and run permission.
    virtual void OnWeaponRaised(CombatWeapon&) {}
    // A reload began locally with `count` rounds to load: its sounds.
    virtual void OnReloadShown(CombatWeapon&, int32_t /*count*/) {}
    static WeaponViewController* ViewOf(const CombatWeapon& weapon);
    void ResetReloadClip(const CombatWeapon& weapon);

    int32_t previousWeapon = 1;
    bool shot = false;
    int16_t shotCount = 0;
    bool zoom = false;

private:
    void OnWeaponDown(StateEventType kind);
    void OnWeaponUp(StateEventType kind);

    // One-shot: a stale event after the change does nothing.
    std::function<void()> _onHide;
    std::function<void()> _onRaise;
    engine::Subscription _downSub, _upSub;
};
