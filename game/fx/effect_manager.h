#pragma once
// The battle's effect player: one component on an object of the battle
// scene. Shooting and the battle roster call it for every visible shot,
// hit, explosion and status effect; it places pooled objects, starts the
// sounds and leaves the objects to end themselves. It never calls back:
// what a launcher visual needs afterwards (its projectile launch, the
// roster's item registry, the local soldier's push) is handed back to the
// caller.
//
// Every operation contains its own failures: a template the pool lacks, a
// missing muzzle or missing reload data is logged with the operation's
// text and that effect is not shown; the caller's handling goes on.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/foundation/impact_type.h"
#include "game/foundation/zombie_type.h"
#include "game/fx/decals_and_tracers.h"
#include "game/fx/effect_shot.h"
#include "game/fx/effects_pool.h"
#include "game/fx/sound_manager.h"

class Flame;
class Flamer;

// One timed clip of the weapon presentation data.
struct SoundStep {
    std::string clip;
    float delay = 0;
};

struct ThreeStepsReload {
    std::string startClip;
    std::string ammoClip;
    std::string endClip;
    float firstAmmoDelay = 0;
    float nextAmmoDelay = 0;
    float endDelay = 0;
};

// A soldier as the effects see it; the roster fills it from its player.
struct EffectPlayer {
    engine::GameObject* Object = nullptr;
    engine::AudioSource* Audio = nullptr;
    Flame* flame = nullptr;  // the soldier's status flames
    int32_t Team = 0;
    bool IsDead = false;
    bool IsLocal = false;
};

// The shooter's weapon of the shot's type and its presentation data.
struct EffectWeapon {
    std::string SystemName;
    bool HasView = false;
    engine::Transform* TargetTransform = nullptr;  // the view's muzzle node
    engine::Transform* SecondTarget = nullptr;     // a two-barrel weapon's right gun point
    std::string ShotShaft;  // muzzle-flash template of the type's shot effects
    std::vector<SoundStep> ShotSteps;
    int64_t ShotTime = 0;  // the shot interval in 100 ns ticks
    float Distance = 0;
};

// What an explosion asks of its caller.
struct ExplosionOutcome {
    bool shown = false;
    bool push = false;        // push the local soldier
    glm::vec3 pushAt{0};      // from this point
    float power = 0;          // with this power
    bool unregister = false;  // the launched item of the shot's time stamp ends
};

class EffectManager final : public engine::Component {
public:
    static constexpr const char* ITEMS_PATH = "WeaponEffects/";
    static constexpr const char* _snowLaunchSoundKey = "SnowLauncher_Shot";
    static constexpr const char* _machineGunKey = "MachineGun";
    static constexpr const char* _machineGunSparkKey = "MachineGunSpark";
    static constexpr const char* _batSparkConcreteKey = "BatSparkConcrete";
    static constexpr const char* _defaultKey = "Default";
    static constexpr float kDecalVisibleTime = 5;
    static constexpr int32_t kMaxDecals = 10;

    EffectManager();
    EffectManager(const EffectManager&) = delete;

    // The manager woken last; kept after its scene ends, so test for presence.
    static EffectManager* Instance();

    WeaponsEffectsPool::Pool& Pool() { return _pool; }
    std::mt19937& RandomGenerator() { return _rnd; }
    // Uniform in [0, 1) and a whole number in [min, max), from the one generator.
    double NextDouble();
    int32_t Next(int32_t min, int32_t max);
    DecalManager* decalManager() { return decalManager_.get(); }

    // The stretch of the weapon animations' timing (1 / their speed), one
    // for the process: the weapon animator writes it as it fits a clip to
    // the server's time, and timed sounds follow it.
    static float& SoundSpeedFactor();

    void Awake() override;
    // The battle's decals go back to the pool with it: a reused one lives in
    // the persistent scene and would outlive the map.
    void OnDestroy() override;

    // [SECTION] Shots.
    void ShotGunEffect(const EffectShot& shot, const EffectPlayer* player,
                       const EffectWeapon* weapon);
    void MachineGunEffect(const EffectShot& shot, const EffectPlayer* player,
                          const EffectWeapon* weapon);
    // The turret object is the player's turret item; the caller has aimed its
    // head at the shot's origin.
    void TurretMachineGunShotEffect(const EffectShot& shot, const EffectPlayer* player,
                                    engine::GameObject* turret);
    void BatEffect(const EffectShot& shot, const EffectPlayer* player, const EffectWeapon* weapon);
    // The spin clip of the mode for the player's gatling; empty for none.
    void GatlingGunEffect(LaunchModes launchMode, const EffectPlayer* player,
                          std::string_view spinClip);
    // The launcher visuals: placed and switched on; the caller launches the
    // projectile on them and registers it with the player. Null when nothing
    // was shown.
    WeaponsEffectsPool::BasePoolObject* RocketLauncherEffect(const EffectShot* shot,
                                                             const EffectPlayer* player,
                                                             const EffectWeapon* weapon);
    WeaponsEffectsPool::BasePoolObject* GrenadeLauncherEffect(const EffectShot& shot,
                                                              const EffectPlayer* player,
                                                              const EffectWeapon* weapon);
    WeaponsEffectsPool::BasePoolObject* BombLauncherEffect(const EffectShot& shot,
                                                           const EffectPlayer* player,
                                                           const EffectWeapon* weapon);
    WeaponsEffectsPool::BasePoolObject* GrenadeEffect(const EffectShot& shot,
                                                      const EffectPlayer* player,
                                                      const EffectWeapon* weapon, bool isMe);
    // A launched shot ends. `localPosition` is the local soldier's, and
    // `localHasMotor` whether it can be pushed.
    ExplosionOutcome LauncherEffect(const EffectShot* shot, const EffectPlayer* player,
                                    const EffectWeapon* weapon, const EffectPlayer* localPlayer,
                                    const glm::vec3& localPosition, bool localHasMotor,
                                    ZombieType localZombieType);
    void FlamerEffect(const EffectShot& shot, const EffectPlayer* player,
                      const EffectWeapon* weapon);
    void FlamerEffect(LaunchModes launchMode, const EffectPlayer* player);
    // A blocked weapon, or a zoom-only rifle fired without zoom: nothing shows.
    void WeaponBlockEffect(const EffectPlayer* /*player*/, WeaponType /*weaponType*/) {}

    // [SECTION] Hits and status effects.
    bool ImpactEffect(ImpactType impact, const EffectPlayer* targetPlayer, float timeShow);
    bool HitEffect(const EffectShot& shot, const EffectPlayer* targetPlayer);
    engine::GameObject* CreateHealthHit(engine::Transform* parent, const glm::vec3& position,
                                        const glm::vec3& localPosOffset);
    void ShowBulletImpact(const EffectShot& shot);
    void BloodEffect(const glm::vec3& position);
    WeaponsEffectsPool::BasePoolObject* ShowDamageInfoEffect();
    void ClearDeacls();

    // [SECTION] Placement.
    void SetMuzzleAndTraceEffects(engine::Transform* GunPointL, engine::Transform* GunPointR,
                                  const EffectShot& shot, const EffectWeapon* weapon,
                                  engine::GameObject* obj);
    void TracerEffect(const glm::vec3& origin, const glm::vec3& target,
                      WeaponsEffectsPool::BasePoolObject* tracerEffect, bool randomShift);
    void ArrowTracerEffect(const glm::vec3& origin, const glm::vec3& target,
                           WeaponsEffectsPool::BasePoolObject* tracerEffect, bool randomShift,
                           float tracerWidth, float tracerTime, bool destroy);
    WeaponsEffectsPool::BasePoolObject* SparkEffect(const glm::vec3& origin,
                                                    const glm::vec3& direction,
                                                    WeaponsEffectsPool::BasePoolObject* spark);
    void MuzzleSparkEffect(engine::Transform* muzzle,
                           WeaponsEffectsPool::BasePoolObject* sparkEffect);
    WeaponsEffectsPool::BasePoolObject* CreateSpark(WeaponsEffectsPool::BasePoolObject* gunSpark,
                                                    engine::Transform* parent,
                                                    const glm::vec3& localPos,
                                                    const glm::vec3& localRot);

    // [SECTION] Sounds.
    void PlaySoundByWeaponType(WeaponType type, const EffectPlayer* player,
                               const EffectWeapon* weapon);
    // Another player's reload passes 0 rounds. The steps are the weapon
    // presentation data of the type; null when it has none.
    void ReloadEffect(WeaponType weaponType, const EffectPlayer* player,
                      const std::string& weaponSystemName, int32_t ammoToLoad,
                      const std::vector<SoundStep>* manySteps, const ThreeStepsReload* threeSteps,
                      std::string_view spinDownClip);
    void HeadShotEffect(const EffectPlayer* player);
    void NutShotEffect(const EffectPlayer* player);
    void FirstBloodEffect(const EffectPlayer* player);
    void FallDownEffect(const EffectPlayer* player);
    void StartGameEffect(const EffectPlayer* player);
    void EndGameEffect(const EffectPlayer* player);
    void TauntEffect(engine::AudioSource* audio, int32_t tauntID);
    void PlayerSoundEffect(engine::AudioSource* audio, std::string_view effectName);
    engine::TaskHandle StopImpactSoundAfterTime(engine::AudioSource* audioSource, float time);

private:
    // Taken from the pool, or null after logging why not.
    WeaponsEffectsPool::BasePoolObject* Take(std::string_view name, bool autoRestore);
    WeaponsEffectsPool::BasePoolObject* ProcessEffect(const EffectPlayer* player,
                                                      const EffectWeapon* weapon,
                                                      std::string_view sparkEffectName,
                                                      std::string_view prefabName,
                                                      engine::Transform** weaponNode);
    // The weapon's model above its muzzle, and the model's gun point.
    engine::Transform* WeaponNode(const EffectWeapon* weapon) const;
    engine::Transform* GunPoint(const EffectWeapon* weapon) const;
    void Play(const EffectPlayer* player, std::string_view clip, AudioPlayMode mode);
    void PlayLater(engine::AudioSource* src, const std::string& clip, float delay);
    void CreateImpactEffect(const EffectPlayer& target, ImpactType kind, float time,
                            const engine::MaterialPtr& material);

    WeaponsEffectsPool::Pool _pool;
    std::mt19937 _rnd;
    std::unique_ptr<DecalManager> decalManager_;
    engine::TaskHandle _stopSoundCoroutine;
};
