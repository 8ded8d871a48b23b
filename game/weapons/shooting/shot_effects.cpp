#include "game/weapons/shooting/shot_effects.h"

#include "game/fx/effect_manager.h"
#include "game/fx/effect_shot.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/model/combat_weapon.h"

namespace shot_effects {

namespace {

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
    e.IsLocal = true;
    return e;
}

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

}  // namespace shot_effects
