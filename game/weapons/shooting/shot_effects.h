#pragma once
// The effects of the local player's own shots, as the firing controller
// starts them. A translation unit of its own: the effect hub's header and
// the battle roster's cannot meet in one.

#include <string_view>

#include "game/battle/shot.h"
#include "game/foundation/launch_modes.h"
#include "game/foundation/weapon_type.h"

namespace engine {
class AudioSource;
class GameObject;
class Transform;
}  // namespace engine

class CombatWeapon;

struct ShotEffectsPlayer {
    engine::GameObject* object = nullptr;
    engine::AudioSource* audio = nullptr;
    int32_t team = 0;
    bool dead = false;
};

namespace shot_effects {

// Whether the scene has an effect hub.
bool Available();
void MachineGun(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
                engine::Transform* muzzle);
void Flamer(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
            engine::Transform* muzzle);
void RocketLauncher(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
                    engine::Transform* muzzle);
void GrenadeLauncher(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
                     engine::Transform* muzzle);
void BombLauncher(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
                  engine::Transform* muzzle);
void Grenade(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
             engine::Transform* muzzle);
void GatlingGun(LaunchModes mode, const ShotEffectsPlayer& player, std::string_view spinClip);
void WeaponBlock(const ShotEffectsPlayer& player, WeaponType type);

}  // namespace shot_effects
