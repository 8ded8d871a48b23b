#pragma once
// The base of launched projectiles and placed items. An item is known
// across the battle by its owner and the time stamp of the shot that
// launched it: the owner's registry of live items is keyed by that stamp
// and every shot the item sends carries it. The server keeps stamps on 32
// bits, so the registry key is the stamp's low 32 bits.

#include <cstdint>

#include "game/foundation/weapon_type.h"
#include "game/fx/effects_pool.h"

class BaseCombatPlayer;

class ItemTracer : public WeaponsEffectsPool::BasePoolObject {
public:
    ItemTracer() = default;
    ItemTracer(const ItemTracer& other) = default;

    int64_t TimeStamp() const { return _launchTime; }
    void SetTimeStamp(int64_t stamp) { _launchTime = stamp; }
    ::WeaponType WeaponType() const { return _weaponType; }
    void SetWeaponType(::WeaponType type) { _weaponType = type; }
    static int64_t RegistryKey(int64_t stamp) { return static_cast<uint32_t>(stamp); }

    // The end of the item; each kind defines what that means. The base
    // switches the object off and hands it back to the effect pool.
    virtual void Destroy();

    // Files the item with its owner; false (nothing stored) when the owner
    // already holds an item of this stamp.
    bool RegisterWith(BaseCombatPlayer& owner);

protected:
    int64_t _launchTime = 0;
    ::WeaponType _weaponType = ::WeaponType::NONE;
};
