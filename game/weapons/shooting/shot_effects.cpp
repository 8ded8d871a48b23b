/*
 * Translates the firing controller's shots, weapons and player into the records the effect hub
 * takes, then starts the matching effect or sound. The Of overloads do the copying, and each
 * per-type function fetches the hub, builds its records and hands them over in one call. Reload
 * also gathers sound timings from the weapon's presentation data, while the equip and stop sounds
 * go to the sound manager instead. Nothing is kept between calls: a missing hub or sound manager
 * is met afresh each time and the request is dropped.
 */
#include "game/weapons/shooting/shot_effects.h"

#include <string>
#include <vector>

#include "game/fx/effect_manager.h"
#include "game/fx/effect_shot.h"
#include "game/fx/sound_manager.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/ui/ui_sounds.h"
#include "game/weapons/model/combat_weapon.h"

namespace shot_effects {

namespace {

// Copies the shot's values, flattening its target into three fields. With no target those fields
// keep EffectShot's defaults, so whoever reads them must allow for a shot that hit nothing.
// TargetNode is a raw pointer and does not keep the node alive.
EffectShot Of(const Shot& shot) {
    EffectShot e;
    e.Origin = shot.Origin();
    e.Direction = shot.Direction();
    e.Type = shot.GetWeaponType();
    e.LaunchMode = shot.LaunchMode();
    e.TimeStamp = shot.TimeStamp();
    e.HasTargets = shot.HasTargets();
    e.HasPlayerTargets = shot.HasPlayerTargets();
    if (const ShotTarget* t = shot.GetTarget()) {
        e.TargetNode = t->TargetTransform.Get();
        e.TargetType = static_cast<int32_t>(t->TargetType);
        e.TargetId = t->TargetID;
    }
    return e;
}

EffectPlayer Of(const ShotEffectsPlayer& p) {
    EffectPlayer e;
    e.Object = p.object;
    e.Audio = p.audio;
    e.Team = p.team;
    e.IsDead = p.dead;
    e.IsLocal = p.local;
    return e;
}

// ShotShaft is filled only when the presentation data has an entry for both this type and this
// system name; otherwise it keeps its default. The muzzle is passed through unchecked, so a null
// one reaches the hub as a null TargetTransform.
EffectWeapon Of(const CombatWeapon& w, engine::Transform* muzzle) {
    EffectWeapon e;
    e.SystemName = w.SystemName();
    e.HasView = w.WeaponView() != nullptr;
    e.TargetTransform = muzzle;
    if (const auto* fx = WeaponsDataWrapper::Instance().GetShotEffects(w.Type(), w.SystemName()))
        e.ShotShaft = fx->shotShaft;
    e.ShotTime = w.ShotTime();
    e.Distance = w.Radius();
    return e;
}

}  // namespace

bool Available() {
    return EffectManager::Instance() != nullptr;
}

// The player and weapon records are locals passed by address, so those pointers are valid only
// until the hub's call returns. The other per-type functions below follow the same pattern.
void MachineGun(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
                engine::Transform* muzzle) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer p = Of(player);
        const EffectWeapon w = Of(weapon, muzzle);
        fx->MachineGunEffect(Of(shot), &p, &w);
    }
}

void Flamer(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
            engine::Transform* muzzle) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer p = Of(player);
        const EffectWeapon w = Of(weapon, muzzle);
        fx->FlamerEffect(Of(shot), &p, &w);
    }
}

void RocketLauncher(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
                    engine::Transform* muzzle) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer p = Of(player);
        const EffectWeapon w = Of(weapon, muzzle);
        // This hub call takes the shot by pointer, so the record needs a name: the address of the
        // temporary returned by Of cannot be taken.
        const EffectShot s = Of(shot);
        fx->RocketLauncherEffect(&s, &p, &w);
    }
}

void GrenadeLauncher(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
                     engine::Transform* muzzle) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer p = Of(player);
        const EffectWeapon w = Of(weapon, muzzle);
        fx->GrenadeLauncherEffect(Of(shot), &p, &w);
    }
}

void BombLauncher(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
                  engine::Transform* muzzle) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer p = Of(player);
        const EffectWeapon w = Of(weapon, muzzle);
        fx->BombLauncherEffect(Of(shot), &p, &w);
    }
}

void Grenade(const Shot& shot, const ShotEffectsPlayer& player, const CombatWeapon& weapon,
             engine::Transform* muzzle) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer p = Of(player);
        const EffectWeapon w = Of(weapon, muzzle);
        fx->GrenadeEffect(Of(shot), &p, &w, true);
    }
}

// Works from the launch mode alone, with no shot or weapon record. spinClip is a view, so the
// caller's string must outlive the call.
void GatlingGun(LaunchModes mode, const ShotEffectsPlayer& player, std::string_view spinClip) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer p = Of(player);
        fx->GatlingGunEffect(mode, &p, spinClip);
    }
}

void WeaponBlock(const ShotEffectsPlayer& player, WeaponType type) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer p = Of(player);
        fx->WeaponBlockEffect(&p, type);
    }
}

// Looks up the two kinds of reload sound independently, so neither, one or both can reach the hub;
// a null pointer means the data has no entry of that kind.
void Reload(const ShotEffectsPlayer& player, const CombatWeapon& weapon, int32_t rounds) {
    EffectManager* fx = EffectManager::Instance();
    if (!fx)
        return;
    const WeaponsDataWrapper& data = WeaponsDataWrapper::Instance();
    const std::string& name = weapon.SystemName();
    // Declared outside the lookup's branch because manySteps points at it until the hub's call
    // below. An entry with three steps gives three clip and delay pairs in the same order, and an
    // entry with no steps still gives a non-null pointer to an empty list.
    std::vector<SoundStep> many;
    const std::vector<SoundStep>* manySteps = nullptr;
    if (const auto* steps = data.GetManyStepsReload(weapon.Type(), name)) {
        for (const auto& step : steps->steps)
            many.push_back({step.clip, step.delay});
        manySteps = &many;
    }
    ThreeStepsReload three;
    const ThreeStepsReload* threeSteps = nullptr;
    if (const auto* t = data.GetThreeStepsReloadSounds(weapon.Type(), name)) {
        three = {t->startClip,      t->ammoClip,      t->endClip,
                 t->firstAmmoDelay, t->nextAmmoDelay, t->endDelay};
        threeSteps = &three;
    }
    // The spin sound is looked up under BLOW; a weapon without one passes an empty view.
    const std::string* spinDown = data.GetSpinEffectSound(LaunchModes::BLOW, weapon.Type(), name);
    const EffectPlayer p = Of(player);
    fx->ReloadEffect(weapon.Type(), &p, name, rounds, manySteps, threeSteps,
                     spinDown ? std::string_view(*spinDown) : std::string_view());
}

void EquipSound(engine::AudioSource* audio) {
    SoundManager* sound = SoundManager::Instance();
    if (sound && audio)
        sound->Play(audio, UISounds::GetSoundByType(UIEventTypes::BtnEquip), AudioPlayMode::Play);
}

// The result tells whether a sound manager exists, not whether anything was stopped: a null source
// still returns true.
bool StopSound(engine::AudioSource* audio) {
    SoundManager* sound = SoundManager::Instance();
    if (!sound)
        return false;
    if (audio)
        sound->StopCurrentSound(audio, false);
    return true;
}

// A zombie gets one fixed clip whatever the taunt, so tauntID matters only for the other branch.
void TauntSound(engine::AudioSource* speaker, int32_t tauntID, bool zombie) {
    EffectManager* fx = EffectManager::Instance();
    if (!fx || !speaker)
        return;
    if (zombie)
        fx->PlayerSoundEffect(speaker, "ZombieSound_3");
    else
        fx->TauntEffect(speaker, tauntID);
}

}  // namespace shot_effects
