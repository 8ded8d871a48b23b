/*
 * Turns a slot choice into a request to the battle server and carries out changes and reloads in
 * stages. SetNextWeapon, SetPrevWeapon and QuickChange go through SetWeapon, which sends the
 * request and leaves _currentWeapon alone. The confirmed change arrives in OnChangeWeapon and
 * stores two callbacks, _onHide and _onRaise; the animator's down and up events run them, and the
 * second makes the new weapon current. A reload is shown at once by Reload, while the ammo counts
 * wait for OnReload. OnEnable must have subscribed to the events, or a change stays pending.
 */
#include "game/weapons/shooting/weapon_handling.h"

#include <stdexcept>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/soldier/animation/weapon_animator.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"

// [SECTION] choosing a slot

void WeaponHandling::SetWeapon(int32_t slotNumber) {
    if (!CanSwitchWeapon(slotNumber))
        return;
    const std::shared_ptr<CombatWeapon>& weapon = weapons[static_cast<size_t>(slotNumber - 1)];
    // An exhausted weapon is requested only when it is a bomb launcher or when no slot has ammo or
    // a close combat weapon. An empty slot sends nothing.
    if (weapon && (weapon->TotalBulletsCount() > 0 || IsCloseCombat(weapon->Type()) ||
                   weapon->Type() == WeaponType::BOMB_LAUNCHER || !HasWeaponWithAmmo()))
        OnChangeWeaponHandle(slotNumber, *weapon);
    OnWeaponChosen();
}

bool WeaponHandling::CanSwitchWeapon(int32_t slotNumber) {
    // Slot numbers come from the HUD, the keys and the server's echo.
    if (slotNumber < 1 || slotNumber > WeaponNum)
        return false;
    return SwitchWeaponRestriction(slotNumber);
}

bool WeaponHandling::HasWeaponWithAmmo() const {
    // A close combat weapon counts as having ammo, so a soldier who carries one never gets false
    // here. A bomb launcher without bullets does not count, although it can still be chosen.
    for (const auto& w : weapons)
        if (w && (w->TotalBulletsCount() >= 1 || IsCloseCombat(w->Type())))
            return true;
    return false;
}

bool WeaponHandling::CanSetWeapon(int32_t slotIndex) const {
    if (slotIndex < 0 || slotIndex >= WeaponNum)
        return false;
    // With nothing left to fire, each valid slot is allowed, even an empty one.
    if (!HasWeaponWithAmmo())
        return true;
    const auto& w = weapons[static_cast<size_t>(slotIndex)];
    return w && (w->TotalBulletsCount() > 0 || IsCloseCombat(w->Type()) ||
                 w->Type() == WeaponType::BOMB_LAUNCHER);
}

void WeaponHandling::SetNextWeapon() {
    if (!HasWeaponWithAmmo()) {
        engine::Log::Info("Set Next Weapon:No weapon with Ammo:");
        return;
    }
    // Without a weapon in hand the search starts at -1, so the first index tried is 0.
    const int32_t from = _currentWeapon ? _currentWeapon->Index() : -1;
    for (int32_t step = 1; step <= WeaponNum; ++step) {
        // Wraps past the last slot: with three slots, from 2 and step 1 give 3 % 3 = 0. The last
        // step comes back to the starting slot, so the weapon in hand is tried after the others.
        const int32_t i = ((from + step) % WeaponNum + WeaponNum) % WeaponNum;
        if (CanSetWeapon(i)) {
            SetWeapon(i + 1);
            return;
        }
    }
}

void WeaponHandling::SetPrevWeapon() {
    if (!HasWeaponWithAmmo()) {
        engine::Log::Info("Set Next Weapon:No weapon with Ammo:");
        return;
    }
    const int32_t from = _currentWeapon ? _currentWeapon->Index() : 0;
    for (int32_t step = 1; step <= WeaponNum; ++step) {
        // In C++ the remainder of a negative number is negative, hence the added WeaponNum: from 0
        // and step 1 give -1, then (-1 + 3) % 3 = 2, the last slot.
        const int32_t i = ((from - step) % WeaponNum + WeaponNum) % WeaponNum;
        if (CanSetWeapon(i)) {
            SetWeapon(i + 1);
            return;
        }
    }
}

void WeaponHandling::QuickChange() {
    // Turned into a slot number, because previousWeapon counts from 1 while Index counts from 0; 0
    // stands for empty hands.
    const int32_t inHand = _currentWeapon ? _currentWeapon->Index() + 1 : 0;
    if (previousWeapon == inHand)
        return;
    SetWeapon(previousWeapon);
    previousWeapon = inHand;
}

// [SECTION] the server's answers

WeaponType WeaponHandling::OnChangeWeapon(int32_t slotNumber) {
    // Manual weapons and sniper rifles drop the held trigger and the shot count on a change; other
    // weapons carry both through it.
    if (_currentWeapon && (_currentWeapon->IsManualShootWeapon() ||
                           _currentWeapon->Type() == WeaponType::SNIPER_RIFLE))
        ClearTrigger();
    SetZoom(false);
    ChangeWeaponVisualization(slotNumber);
    return _currentWeapon ? _currentWeapon->Type() : WeaponType::NONE;
}

void WeaponHandling::ChangeWeaponVisualization(int32_t slotNumber) {
    if (slotNumber < 1 || slotNumber > WeaponNum) {
        engine::Log::Error("[WeaponHandling] change to slot {0} refused", slotNumber);
        return;
    }
    ChangeWeaponVisualization(weapons[static_cast<size_t>(slotNumber - 1)]);
}

void WeaponHandling::ChangeWeaponVisualization(std::shared_ptr<CombatWeapon> weapon) {
    if (!weapon)
        return;
    // Held by shared pointer so the hide callback still has the old weapon when the lowering ends.
    // A second change confirmed before the raise replaces both callbacks and again starts from
    // this weapon, since _currentWeapon has not moved yet.
    std::shared_ptr<CombatWeapon> previous = _currentWeapon;
    // Blocked until its change time has passed.
    if (previous)
        previous->Change();
    _onHide = [previous] {
        if (!previous) {
            engine::Log::Error(
                "[BaseShotController] ChangeWeaponVisualization() previousWeapon is null");
            return;
        }
        previous->SetWeaponViewActive(false);
    };
    // The weapon becomes current first, because ReloadCurrentWeapon below acts on _currentWeapon
    // and throws when it is null. A weapon raised with 0 loaded and some reserve reloads at once.
    _onRaise = [this, weapon] {
        SetCurrentWeapon(weapon);
        OnWeaponRaised(*weapon);
        weapon->SetWeaponViewActive(true);
        if (weapon->LoadedAmmo() <= 0 && weapon->AmmoReserve() > 0)
            ReloadCurrentWeapon();
        else
            ResetReloadClip(*weapon);
    };
    // The arms lower the weapon and raise the new one; their two states end
    // the change (OnWeaponDown, OnWeaponUp).
    if (WeaponAnimator* arms = WeaponAnimator::Of(*gameObject()))
        arms->ChangeWeaponAnimationHandle(
            OptionalAction(), OptionalAction(),
            static_cast<float>(weapon->ChangeTime()) / static_cast<float>(engine::kTicksPerSecond));
}

void WeaponHandling::OnWeaponDown(StateEventType kind) {
    if (kind != StateEventType::End || !_onHide)
        return;
    // Taken out and cleared before the call, so a repeated event finds nothing to run and a
    // callback stored during the call is not wiped afterwards.
    auto hide = std::move(_onHide);
    _onHide = nullptr;
    hide();
}

void WeaponHandling::OnWeaponUp(StateEventType kind) {
    if (kind != StateEventType::Start || !_onRaise)
        return;
    auto raise = std::move(_onRaise);
    _onRaise = nullptr;
    raise();
}

void WeaponHandling::OnReload(int32_t slotIndex, int32_t loaded, int32_t reserve) {
    if (slotIndex < 0 || slotIndex >= WeaponNum) {
        engine::Log::Error("[WeaponHandling] reload answer for slot {0} refused", slotIndex);
        return;
    }
    const std::shared_ptr<CombatWeapon>& weapon = weapons[static_cast<size_t>(slotIndex)];
    if (!weapon)
        return;
    // The server's counts go in before the check below, which decides on them: an answer of 0
    // loaded and 30 in reserve for the weapon in hand starts another reload, while 30 loaded does
    // not.
    weapon->UpdateAmmoCount(loaded, reserve);
    weapon->UpdateReload();
    ClearTrigger();
    if (weapon == _currentWeapon && weapon->LoadedAmmo() <= 0 && weapon->AmmoReserve() > 0)
        Reload(*weapon);
}

// [SECTION] reload

bool WeaponHandling::ReloadCurrentWeapon() {
    if (!_currentWeapon)
        throw std::logic_error("KXM-414 current weapon is null");
    return Reload(*_currentWeapon);
}

bool WeaponHandling::Reload(CombatWeapon& weapon) {
    // CanReload is asked before anything is sent, so a refused reload causes neither a request nor
    // an animation.
    if (IsCloseCombat(weapon.Type()) || !weapon.CanReload())
        return false;
    OnWeaponReload(weapon.Type());
    WeaponReloadVisualization(weapon);
    return true;
}

void WeaponHandling::WeaponReloadVisualization(CombatWeapon& weapon) {
    // The counts change only with the server's answer.
    const int32_t count = weapon.Reload();
    if (WeaponAnimator* arms = WeaponAnimator::Of(*gameObject()))
        arms->ReloadWeaponAnimation(ViewOf(weapon), weapon.ComplexReload(), count,
                                    weapon.ReloadTime(), weapon.MaxLoadedAmmo());
    OnReloadShown(weapon, count);
}

WeaponViewController* WeaponHandling::ViewOf(const CombatWeapon& weapon) {
    engine::GameObject* view = weapon.WeaponView();
    return view ? view->GetComponent<WeaponViewController>() : nullptr;
}

void WeaponHandling::ResetReloadClip(const CombatWeapon& weapon) {
    if (WeaponAnimator* arms = WeaponAnimator::Of(*gameObject()))
        if (WeaponViewController* view = ViewOf(weapon))
            arms->ResetReloadWeaponAnimation(view);
}

// [SECTION] requests

bool WeaponHandling::SwitchWeaponRestriction(int32_t) {
    // Returns true when switching is allowed, despite the name. A local zombie may not switch;
    // without a roster or a local player nothing forbids it.
    KXPlayerManager* roster = PlayerManager::Instance();
    const CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    return !(local && local->IsZombie());
}

void WeaponHandling::OnChangeWeaponHandle(int32_t slotNumber, CombatWeapon& weapon) {
    // Without a battle connection object the request is dropped silently, and no local change
    // starts from here.
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendChange(slotNumber, static_cast<uint8_t>(weapon.Type()));
}

void WeaponHandling::OnWeaponReload(WeaponType type) {
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendReload(static_cast<uint8_t>(type));
}

void WeaponHandling::OnEnable() {
    // The handlers capture a bare this, so the subscriptions must end in OnDisable, before the
    // object can go away.
    _downSub = WeaponChangeEvents::WeaponDown().Subscribe(
        [this](StateEventType kind) { OnWeaponDown(kind); });
    _upSub =
        WeaponChangeEvents::WeaponUp().Subscribe([this](StateEventType kind) { OnWeaponUp(kind); });
}

void WeaponHandling::OnDisable() {
    _downSub.Reset();
    _upSub.Reset();
}
