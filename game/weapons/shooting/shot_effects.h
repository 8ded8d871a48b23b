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
    bool local = true;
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
// The reload sounds of the weapon for `rounds` loaded (0 for another
// player's reload), from its presentation data.
void Reload(const ShotEffectsPlayer& player, const CombatWeapon& weapon, int32_t rounds);
// The equip button's UI sound on the soldier's audio source.
void EquipSound(engine::AudioSource* audio);
// Stops what the source plays, keeping its clip; false without a sound
// manager.
bool StopSound(engine::AudioSource* audio);
// A taunt's voice on the speaker; a zombie growls instead.
void TauntSound(engine::AudioSource* speaker, int32_t tauntID, bool zombie);

}  // namespace shot_effects
