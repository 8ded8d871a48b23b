/*
 * Bridges the items to the effect manager: objects are taken from its pool by template name,
 * returned ones are counted, and a turret's shot is repacked into the manager's own shot and
 * player records. Each function looks the manager up anew and copes with its absence.
 */
#include "game/weapons/items/item_effects.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "game/fx/effect_manager.h"

namespace ItemEffects {

WeaponsEffectsPool::BasePoolObject* Take(std::string_view name) {
    EffectManager* effects = EffectManager::Instance();
    if (!effects) {
        engine::Log::Error("[ItemLauncher] no effect manager for {}", name);
        return nullptr;
    }
    // A runtime_error from the pool becomes a logged null, which the launcher tests for; other
    // exception types pass through.
    try {
        return effects->Pool().GetFromPool(name, true);
    } catch (const std::runtime_error& e) {
        engine::Log::Error("[ItemLauncher] {}", e.what());
        return nullptr;
    }
}

size_t CountReturned(std::string_view name) {
    EffectManager* effects = EffectManager::Instance();
    return effects ? effects->Pool().CountReturned(name) : 0;
}

void TurretMachineGunShot(const TurretShot& shot, engine::GameObject* turret) {
    EffectManager* effects = EffectManager::Instance();
    if (!effects)
        return;
    EffectShot view;
    view.Origin = shot.origin;
    view.Direction = shot.direction;
    view.Type = WeaponType::TURRET_MACHINE_GUN;
    view.LaunchMode = shot.mode;
    view.TimeStamp = shot.timeStamp;
    EffectPlayer player;
    player.Object = shot.owner;
    player.Audio = shot.audio;
    player.Team = shot.team;
    player.IsLocal = shot.local;
    effects->TurretMachineGunShotEffect(view, &player, turret);
}

}  // namespace ItemEffects
