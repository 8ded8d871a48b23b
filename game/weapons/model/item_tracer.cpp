#include "game/weapons/model/item_tracer.h"

#include "game/battle/combat_player.h"

void ItemTracer::Destroy() {
    ResetAndReturnToPool();
}

bool ItemTracer::RegisterWith(BaseCombatPlayer& owner) {
    return owner.RegisterItem(RegistryKey(_launchTime), gameObject(), _weaponType);
}
