#pragma once
// What the roster asks of a soldier's weapons when the server confirms a
// weapon change, reload, grenade, pick-up or ammunition kit: the local
// shot controller for the local player, the weapon controller of a remote
// soldier for the others. The weapons drive their soldier's animations and
// sounds themselves. The roster reaches them through
// KXPlayerManager::SoldierWeaponsSlot, filled by the weapons folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/realtime/value.h"
#include "game/foundation/launch_modes.h"
#include "game/foundation/weapon_type.h"
#include "game/fx/effect_manager.h"

class SoldierWeapons {
public:
    virtual ~SoldierWeapons() = default;

    // The type of the weapon in hand; none without one.
    virtual std::optional<WeaponType> WeaponTypeInHand() const = 0;
    virtual bool HasWeaponInSlot(int32_t slot) const = 0;
    // The system name of the soldier's weapon of that type; none when it
    // carries none.
    virtual std::optional<std::string> WeaponOfType(WeaponType type) const = 0;
    // Takes the slot in hand and plays the hold animation of its weapon.
    virtual void ChangeWeapon(int32_t slot, WeaponType type) = 0;
    // The local player's weapon takes the server's numbers.
    virtual void TakeReload(int32_t slot, int32_t loaded, int32_t reserve) = 0;
    // A remote soldier's reload: sound, effect and animation.
    virtual void PlayReload() = 0;
    // A remote soldier throws a grenade.
    virtual void LaunchGrenade() = 0;
    // A remote soldier plays a taunt: its clip, prop, sound and effect.
    virtual void LaunchTaunt(int32_t tauntID) = 0;
    // The weapon picked up from the ground goes into the slot; the table is
    // the weapon's data as the server sent it.
    virtual void PickupWeapon(int32_t slot, const engine::realtime::Table& weapon) = 0;
    // An ammunition kit: the amount (percent of each weapon's largest
    // reserve when allWeapons) into the reserves.
    virtual void AddAmmoToReserve(int32_t weaponType, int32_t amount, bool allWeapons) = 0;
    // An enhancer of the weapons of a type: the damage mode (on from 1),
    // the change of the shot time (a shorter one turns the rapidity mode on).
    virtual void Enhance(WeaponType type, std::optional<int32_t> damage,
                         std::optional<int32_t> rapidity) = 0;
    // What the effects show of a shot with the soldier's weapon of a type:
    // its name, view, gun points and shot sounds; none without that weapon.
    virtual std::optional<EffectWeapon> EffectWeaponOf(WeaponType) const { return std::nullopt; }
    // The gatling's spin clip of a launch mode (spin-up, stop); empty for none.
    virtual std::string SpinClip(LaunchModes) const { return {}; }
    // The soldier's body plays a melee swing ("Bat", "Katana", "Zombie").
    virtual void PlaySwing(std::string_view) {}
};
