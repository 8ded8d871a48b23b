/*
 * Keeps a pooled item's entry in its owner's registry in step with the item's life. The launch
 * time forms the key, so it must stay unchanged from RegisterWith until End or OnDestroy.
 */
#include "game/weapons/model/item_tracer.h"

#include "engine/core/game_object.h"
#include "game/battle/combat_player.h"

void ItemTracer::Restore() {
    _ended = false;
    _registeredOwner = nullptr;
    BasePoolObject::Restore();
}

int64_t ItemTracer::RegistryKey(int64_t stamp) {
    return BaseCombatPlayer::ItemKey(stamp);
}

void ItemTracer::Destroy() {
    ResetAndReturnToPool();
}

void ItemTracer::End() {
    if (_ended)
        return;
    // Set before the calls below, so a nested End returns at once; Restore clears it for the next
    // use.
    _ended = true;
    if (BaseCombatPlayer* owner = _registeredOwner.Get())
        owner->ForgetItem(RegistryKey(_launchTime), gameObject());
    Destroy();
}

bool ItemTracer::RegisterWith(BaseCombatPlayer& owner) {
    if (!owner.RegisterItem(RegistryKey(_launchTime), gameObject(), _weaponType))
        return false;
    // Stored only on success, so a refused item never removes an entry.
    _registeredOwner = &owner;
    return true;
}

BaseCombatPlayer* ItemTracer::RegisteredOwner() const {
    return _registeredOwner.Get();
}

void ItemTracer::OnDestroy() {
    // Destroyed with its scene or by its kind: the registry holds no dead entry.
    if (BaseCombatPlayer* owner = _registeredOwner.Get())
        owner->ForgetItem(RegistryKey(_launchTime), gameObject());
}
