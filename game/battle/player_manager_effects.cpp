// What the battle shows of the server's combat decisions: other players'
// shot visuals, hits, status impacts, explosions, blood, damage numbers and
// the round's event sounds. All of it goes through the scene's effect
// manager, which contains its own failures; a scene without one shows
// nothing and the roster's handling goes on.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/battle/player_manager.h"
#include "game/battle/soldier_weapons.h"
#include "game/foundation/configuration.h"
#include "game/fx/damage_info.h"
#include "game/fx/effect_manager.h"
#include "game/fx/muzzle_and_flame.h"

namespace {

// Builds a flat copy of the shot for the effect calls. When the shot has no target, the three
// target fields keep the defaults of EffectShot. TargetNode is a plain pointer, so the callers
// here build a new copy for each effect and do not store it.
EffectShot EffectShotOf(const Shot& shot) {
    EffectShot e;
    e.Origin = shot.Origin();
    e.Direction = shot.Direction();
    e.Type = shot.GetWeaponType();
    e.LaunchMode = shot.LaunchMode();
    e.TimeStamp = shot.TimeStamp();
    e.HasTargets = shot.HasTargets();
    e.HasPlayerTargets = shot.HasPlayerTargets();
    e.HasOrigin = shot.HasOrigin();
    e.HasDirection = shot.HasDirection();
    if (const ShotTarget* t = shot.GetTarget()) {
        e.TargetNode = t->TargetTransform.Get();
        e.TargetType = static_cast<int32_t>(t->TargetType);
        e.TargetId = t->TargetID;
    }
    return e;
}

// The local player is recognised by address, so a null local leaves IsLocal false for everyone.
// The player must have a game object, since its Flame component is looked up through it.
EffectPlayer EffectPlayerOf(const CombatPlayer& player, const CombatPlayer* local) {
    EffectPlayer e;
    e.Object = player.gameObject();
    e.Audio = player.Audio();
    e.Team = player.Team();
    e.IsDead = player.IsDead();
    e.IsLocal = &player == local;
    e.flame = player.gameObject()->GetComponent<Flame>();
    return e;
}

// The weapon types whose blow is shown as an explosion at the end of PlayShotEffect. Other types
// that the switch does not handle end there with no effect.
bool IsLauncher(WeaponType w) {
    return w == WeaponType::ROCKET_LAUNCHER || w == WeaponType::GRENADE_LAUNCHER ||
           w == WeaponType::BOMB_LAUNCHER || w == WeaponType::GRENADE;
}

}  // namespace

void KXPlayerManager::PlayShotEffect(const Shot& shot, CombatPlayer& shooter, ShotEffectType kind) {
    EffectManager* fx = EffectManager::Instance();
    if (!fx)
        return;
    CombatPlayer* local = _localPlayer.Get();
    // Both kinds mark a shot of the local player. The gun and flame cases below skip such shots,
    // while melee and launcher blows are shown whoever fired.
    const bool own =
        kind == ShotEffectType::ME_BEFORE_SERVER || kind == ShotEffectType::ME_AFTER_SERVER;
    const WeaponType type = shot.GetWeaponType();
    const LaunchModes mode = shot.LaunchMode();
    SoldierWeapons* weapons = WeaponsOf(shooter);
    const std::optional<EffectWeapon> weapon =
        weapons ? weapons->EffectWeaponOf(type) : std::nullopt;
    // Points into the optional above, which therefore has to stay alive until the last effect
    // call. It is null when the shooter has no weapons or none of this type.
    const EffectWeapon* w = weapon ? &*weapon : nullptr;
    const EffectPlayer player = EffectPlayerOf(shooter, local);
    const EffectShot s = EffectShotOf(shot);
    switch (type) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
        case WeaponType::TWO_HANDED_COLD_ARMS:
            // Only other players' swings are started here, and only on launch. The zombie test
            // comes first, so a zombie swings as "Zombie" with either melee type.
            if (&shooter != local && mode == LaunchModes::LAUNCH && weapons)
                weapons->PlaySwing(shooter.IsZombie()                         ? "Zombie"
                                   : type == WeaponType::ONE_HANDED_COLD_ARMS ? "Bat"
                                                                              : "Katana");
            // Runs in every launch mode and for own shots too, unlike the firearm cases below.
            fx->BatEffect(s, &player, w);
            return;
        case WeaponType::HAND_GUN:
        case WeaponType::MACHINE_GUN:
        case WeaponType::SNIPER_RIFLE:
            if (!own && mode != LaunchModes::BLOW)
                fx->MachineGunEffect(s, &player, w);
            return;
        case WeaponType::FLAMER:
        case WeaponType::SNOW_GUN:
        case WeaponType::ACID_THROWER:
            if (!own && mode != LaunchModes::BLOW)
                fx->FlamerEffect(s, &player, w);
            return;
        case WeaponType::GATLING_GUN:
            if (own)
                return;
            // Launch and blow drive the barrel spin with the clip for that mode. The remaining
            // modes are drawn as machine gun fire.
            if (mode == LaunchModes::LAUNCH || mode == LaunchModes::BLOW)
                fx->GatlingGunEffect(mode, &player, weapons ? weapons->SpinClip(mode) : "");
            else
                fx->MachineGunEffect(s, &player, w);
            return;
        case WeaponType::SHOT_GUN:
            // Unlike the machine gun and flamer cases, a blow is not filtered out here.
            if (!own)
                fx->ShotGunEffect(s, &player, w);
            return;
        default:
            break;
    }
    // A launched projectile is made and flown by the items; its blow, own or
    // not, plays the explosion here and may push the local soldier.
    if (!IsLauncher(type) || mode == LaunchModes::LAUNCH)
        return;
    // Without a local player this is only an empty placeholder, and the call below gets null in
    // its place.
    const EffectPlayer me = local ? EffectPlayerOf(*local, local) : EffectPlayer{};
    // A dead or absent local player still sees the explosion but is not offered for a push.
    const bool canBePushed = local && !local->IsDead();
    const glm::vec3 at = local ? local->transform()->position() : glm::vec3(0);
    const ExplosionOutcome outcome =
        fx->LauncherEffect(&s, &player, w, local ? &me : nullptr, at, canBePushed,
                           local ? local->ZombieType() : ZombieType::Human);
    // The effect manager works out whether the blast reaches the local soldier. This method only
    // passes the resulting point and power on to the listeners.
    if (outcome.push)
        OnExplosionPush(outcome.pushAt, outcome.power);
}

void KXPlayerManager::PlayHitEffect(const Shot& shot, CombatPlayer& target) {
    // The player handed over is the one who was hit, not the shooter as in PlayShotEffect.
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer t = EffectPlayerOf(target, _localPlayer.Get());
        fx->HitEffect(EffectShotOf(shot), &t);
    }
}

void KXPlayerManager::PlayImpact(ImpactType impact, CombatPlayer& target, float seconds) {
    if (EffectManager* fx = EffectManager::Instance()) {
        const EffectPlayer t = EffectPlayerOf(target, _localPlayer.Get());
        fx->ImpactEffect(impact, &t, seconds);
    }
}

// Takes the effect as a member function pointer, so every effect that needs just a player shares
// one null check and one conversion. A null player is accepted and shows nothing.
void KXPlayerManager::PlayPlayerEffect(void (EffectManager::*effect)(const EffectPlayer*),
                                       CombatPlayer* player) {
    EffectManager* fx = EffectManager::Instance();
    if (!fx || !player)
        return;
    const EffectPlayer p = EffectPlayerOf(*player, _localPlayer.Get());
    (fx->*effect)(&p);
}

void KXPlayerManager::PlayBlood(CombatPlayer& player) {
    if (EffectManager* fx = EffectManager::Instance())
        fx->BloodEffect(player.transform()->position());
}

void KXPlayerManager::ShotDamage(int32_t damage, engine::Transform* target, bool crit,
                                 PlayerHitZone zone) {
    // The number display takes the hit zone as an integer, while the event after it carries the
    // enum itself.
    DamageInfo::ShotDamage(damage, target, crit, static_cast<int32_t>(zone));
    OnShotDamage(damage, target, crit, zone);
}

void KXPlayerManager::ShakeOnHit(const glm::vec3& rotation) {
    if (Configuration::ShakeCameraOnShotMe())
        OnCameraShake(rotation);
}
