#pragma once
// The base of launched projectiles and placed items. An item is known
// across the battle by its owner and the time stamp of the shot that
// launched it: the owner's registry of live items is keyed by that stamp
// and every shot the item sends carries it (the registry files it by its
// low 32 bits, as the server keeps it).
//
// An item ends once (End): by its own blow or end of life, or by being
// unregistered. Taken from the pool again it is a new item.

#include <cstdint>

#include "engine/core/object.h"
#include "game/foundation/weapon_type.h"
#include "game/fx/effects_pool.h"

class BaseCombatPlayer;

class ItemTracer : public WeaponsEffectsPool::BasePoolObject {
public:
    ItemTracer() = default;
    ItemTracer(const ItemTracer& other)
        : BasePoolObject(other), _launchTime(other._launchTime), _weaponType(other._weaponType) {}

    int64_t TimeStamp() const { return _launchTime; }
    void SetTimeStamp(int64_t stamp) { _launchTime = stamp; }
    ::WeaponType WeaponType() const { return _weaponType; }
    void SetWeaponType(::WeaponType type) { _weaponType = type; }
    static int64_t RegistryKey(int64_t stamp);

    // Taken from the pool: active, and not ended.
    void Restore() override;
    // The end of the item; each kind defines what that means. The base
    // switches the object off and hands it back to the effect pool. Called
    // through End only.
    virtual void Destroy();
    // Ends the item unless it has ended: its owner's registry lets go of it
    // and Destroy runs.
    void End();
    bool Ended() const { return _ended; }

    // Files the item with its owner; false (nothing stored) when the owner
    // already holds an item of this stamp.
    bool RegisterWith(BaseCombatPlayer& owner);
    // The owner it was filed with; null once he is gone.
    BaseCombatPlayer* RegisteredOwner() const;

    void OnDestroy() override;

protected:
    int64_t _launchTime = 0;
    ::WeaponType _weaponType = ::WeaponType::NONE;

private:
    bool _ended = false;
    engine::Ref<BaseCombatPlayer> _registeredOwner;
};
