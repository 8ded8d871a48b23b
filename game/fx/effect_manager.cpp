/*
 * Turns battle events into what is seen and heard: sparks, tracers, decals, projectiles,
 * explosions, status effects and sounds. A shot method typically plays the weapon's sound, finds
 * the muzzle, takes objects by name from the effects pool and places them; projectile methods hand
 * the placed object back to the caller. Take turns a failed pool request into a log line and null,
 * which the placement helpers accept, and Contained keeps an exception in one effect from reaching
 * the battle code. Awake publishes the instance and makes the decal manager, so it has to run
 * before other code asks for either.
 */
#include "game/fx/effect_manager.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/wiring.h"
#include "game/fx/battle_event_sounds.h"
#include "game/fx/fx_hooks.h"
#include "game/fx/muzzle_and_flame.h"

namespace {

using WeaponsEffectsPool::BasePoolObject;

// The reference and its reset are function-local statics, so the reset is registered once, at the
// first use, whatever the order in which other files are initialised.
engine::Ref<EffectManager>& InstanceRef() {
    static engine::Ref<EffectManager> instance;
    static engine::StaticReset reset("EffectManager.Instance", [] { instance.Reset(); });
    return instance;
}

// Returned by reference, so a caller changes the factor by assigning through it. It multiplies
// sound delays: 0.5 makes the steps follow twice as fast, and 1 leaves them as configured.
float& SoundSpeedFactorStorage() {
    static float factor = 1.0f;
    static engine::StaticReset reset("EffectManager.SoundSpeedFactor", [] { factor = 1.0f; });
    return factor;
}

// Runs one effect; a failure inside it is logged and the effect not shown.
template <class F>
auto Contained(const char* what, F&& f) -> decltype(f()) {
    // Only exceptions derived from std::exception are caught. Whatever the effect did before it
    // threw stays done, such as a sound already started. For a lambda with a result the caller
    // gets that type's empty value, which is null for a pooled object.
    try {
        return f();
    } catch (const std::exception& e) {
        engine::Log::Error("[EffectManager] {}: {}", what, e.what());
        if constexpr (!std::is_void_v<decltype(f())>)
            return {};
    }
}

// A mark for the problem reporter; the effect goes on where it can.
void Report(const char* text) {
    ExceptionAnalytic::Instance()->AddException(text);
}

bool IsZero(const glm::vec3& v) {
    return v == glm::vec3(0);
}

// A zero direction would ask the transform to look at its own position, so the rotation is left
// alone instead.
void LookAlong(engine::Transform* t, const glm::vec3& direction) {
    if (!IsZero(direction))
        t->LookAt(t->position() + direction);
}

const glm::vec3 kTeamRed{1.0f, 0.32156864f, 0.32156864f};
const glm::vec3 kTeamBlue{0.27450982f, 0.5176471f, 1.0f};

}  // namespace

// Seeded from the clock, so the random spread differs between runs and cannot be used to reproduce
// a shot.
EffectManager::EffectManager()
    : _rnd(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

float& EffectManager::SoundSpeedFactor() {
    return SoundSpeedFactorStorage();
}

EffectManager* EffectManager::Instance() {
    return InstanceRef().Get();
}

// The decal manager adds its holder component to this object, so it is made here, when the
// component is already attached, and not in the constructor.
void EffectManager::Awake() {
    InstanceRef() = this;
    decalManager_ = std::make_unique<DecalManager>(gameObject(), kDecalVisibleTime, kMaxDecals);
}

// Decals belong to the application's pool and not to this object, so they are handed back before
// the ring that tracks them is gone.
void EffectManager::OnDestroy() {
    if (decalManager_)
        decalManager_->ClearDecals();
}

// The result can be 0 but lies below 1.
double EffectManager::NextDouble() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(_rnd);
}

// The upper bound is excluded: Next(0, 3) gives 0, 1 or 2. An empty or reversed range returns min,
// because the distribution requires its lower bound not to exceed its upper one; the check also
// keeps max - 1 from overflowing.
int32_t EffectManager::Next(int32_t min, int32_t max) {
    if (max <= min)
        return min;
    return std::uniform_int_distribution<int32_t>(min, max - 1)(_rnd);
}

// Gives null instead of an exception when the pool cannot supply the name, so callers must check
// or pass the result to a helper that does. Sparks are taken here with autoRestore false, because
// their placement helper calls Restore once they are in position; tracers, projectiles and
// explosions are taken with true.
BasePoolObject* EffectManager::Take(std::string_view name, bool autoRestore) {
    try {
        return _pool.GetFromPool(name, autoRestore);
    } catch (const std::exception& e) {
        engine::Log::Error("{}", e.what());
        return nullptr;
    }
}

// [SECTION] Placement

BasePoolObject* EffectManager::SparkEffect(const glm::vec3& origin, const glm::vec3& direction,
                                           BasePoolObject* spark) {
    if (!spark)
        return nullptr;
    engine::Transform* t = spark->transform();
    t->SetPosition(origin);
    LookAlong(t, direction);
    // Restored last, so that the spark starts at its new place and not where it was last used.
    spark->Restore();
    return spark;
}

// Hangs the spark on the muzzle with no offset or rotation of its own, so it follows the weapon
// while it shows. It also takes the muzzle's layer, so that whatever treats the weapon by layer
// treats the spark the same way.
void EffectManager::MuzzleSparkEffect(engine::Transform* muzzle, BasePoolObject* spark) {
    if (!muzzle || !spark)
        return;
    engine::Transform* t = spark->transform();
    t->SetParent(muzzle, false);
    t->SetLocalPosition({0, 0, 0});
    t->SetLocalRotation({1, 0, 0, 0});
    spark->gameObject()->SetLayer(muzzle->gameObject()->layer());
    spark->Restore();
}

BasePoolObject* EffectManager::CreateSpark(BasePoolObject* spark, engine::Transform* parent,
                                           const glm::vec3& localPos, const glm::vec3& localRot) {
    if (!spark)
        return nullptr;
    engine::Transform* t = spark->transform();
    // The parent comes first because the angles and the position set next are relative to it.
    // Unlike the muzzle spark, this one keeps its own layer.
    t->SetParent(parent, true);
    t->SetLocalEulerAngles(localRot);
    t->SetLocalPosition(localPos);
    spark->Restore();
    return spark;
}

void EffectManager::TracerEffect(const glm::vec3& origin, const glm::vec3& target,
                                 BasePoolObject* tracerEffect, bool randomShift) {
    Tracer* tracer = tracerEffect ? tracerEffect->GetComponent<Tracer>() : nullptr;
    if (!tracer)
        return;
    // The flat speed is the distance covered per physics step. It has to be set before SetTarget,
    // which works out the step from it.
    tracer->SetFlatSpeed(11);
    float a = 0;
    if (randomShift) {
        tracer->SetFlatSpeed(6);
        // A small negative share moves the start behind the origin, away from the target, by up to
        // half a percent of the distance. For a shot of 100 units and a = -0.005 the tracer starts
        // 0.5 units back, so tracers fired together do not fly in line.
        a = -static_cast<float>(NextDouble() * 0.005);
    }
    engine::Transform* t = tracer->transform();
    t->SetPosition(target * a + origin * (1 - a));
    t->LookAt(target);
    // Last, because SetTarget measures direction and distance from the position set above.
    tracer->SetTarget(target);
}

// The arrow counterpart of TracerEffect, with the same shift and the same order of calls. The
// destroy flag decides the end of the flight: true returns the arrow to the pool, false leaves it
// stuck just short of the target.
void EffectManager::ArrowTracerEffect(const glm::vec3& origin, const glm::vec3& target,
                                      BasePoolObject* tracerEffect, bool randomShift,
                                      float tracerWidth, float tracerTime, bool destroy) {
    ArrowTracer* arrow = tracerEffect ? tracerEffect->GetComponent<ArrowTracer>() : nullptr;
    if (!arrow)
        return;
    arrow->SetFlatSpeed(9);
    float a = 0;
    if (randomShift) {
        arrow->SetFlatSpeed(6);
        a = -static_cast<float>(NextDouble() * 0.005);
    }
    arrow->returnToPool = destroy;
    // The trail is set up on each launch because a pooled arrow keeps the width and time of its
    // last shot. It is twice as wide at its end as at its start.
    if (engine::TrailRenderer* trail = arrow->Trail()) {
        trail->SetTime(tracerTime);
        trail->SetStartWidth(tracerWidth);
        trail->SetEndWidth(2 * tracerWidth);
    }
    engine::Transform* t = arrow->transform();
    t->SetPosition(target * a + origin * (1 - a));
    t->LookAt(target);
    arrow->SetTarget(target);
}

// [SECTION] Sounds

void EffectManager::Play(const EffectPlayer* player, std::string_view clip, AudioPlayMode mode) {
    if (!player || !player->Audio)
        return;
    if (SoundManager* sound = SoundManager::Instance())
        sound->Play(player->Audio, clip, mode);
}

// A delay of zero or less plays at once; a longer one is counted in seconds from this call, so
// several calls in a row can lay out a whole sequence.
void EffectManager::PlayLater(engine::AudioSource* src, const std::string& clip, float delay) {
    SoundManager* sound = SoundManager::Instance();
    if (!sound || !src)
        return;
    if (delay <= 0)
        sound->Play(src, clip, AudioPlayMode::Play);
    else
        sound->PlayAfterSeconds(src, clip, AudioPlayMode::Play, delay);
}

void EffectManager::PlaySoundByWeaponType(WeaponType type, const EffectPlayer* player,
                                          const EffectWeapon* weapon) {
    if (!weapon) {
        engine::Log::Info("[EffectManager] PlaySoundByWeaponType() Weapon Not Found : {}",
                          WeaponTypeName(type));
        return;
    }
    if (!player || !player->Audio)
        return;
    const float k = SoundSpeedFactor();
    const auto& steps = weapon->ShotSteps;
    switch (type) {
        case WeaponType::MACHINE_GUN:
            // The first step uses its own delay scaled by the factor. The later ones ignore their
            // own delays and share one derived from the shot time, without the factor: a ShotTime
            // of 2,000,000 gives 0.1 seconds.
            for (size_t i = 0; i < steps.size(); ++i)
                PlayLater(player->Audio, steps[i].clip,
                          i == 0 ? steps[i].delay * k
                                 : static_cast<float>(static_cast<double>(weapon->ShotTime) /
                                                      20'000'000.0));
            break;
        // Only the first clip is used, as a loop; it goes on until another call stops or replaces
        // it, as GatlingGunEffect does for BLOW.
        case WeaponType::GATLING_GUN:
            if (!steps.empty())
                Play(player, steps.front().clip, AudioPlayMode::PlayLoop);
            break;
        default:
            for (const SoundStep& s : steps)
                PlayLater(player->Audio, s.clip, s.delay * k);
    }
}

// Queues the sounds of a reload. Shotguns, grenade launchers and bomb launchers use a start clip,
// one clip per round and an end clip from the three-step data; other types use the list of steps.
// Missing data throws, and Contained turns that into a log line, while sounds queued before the
// throw still play.
void EffectManager::ReloadEffect(WeaponType type, const EffectPlayer* player,
                                 const std::string& systemName, int32_t ammoToLoad,
                                 const std::vector<SoundStep>* manySteps,
                                 const ThreeStepsReload* three, std::string_view spinDownClip) {
    Contained("ReloadEffect", [&] {
        // These types may still have a looping sound, so it is ended before the reload is heard.
        // This comes before the audio check; GatlingGunEffect makes its own checks.
        if (type == WeaponType::FLAMER || type == WeaponType::GATLING_GUN ||
            type == WeaponType::SNOW_GUN)
            GatlingGunEffect(LaunchModes::BLOW, player, spinDownClip);
        if (!player || !player->Audio)
            return;
        const float k = SoundSpeedFactor();
        const std::string_view typeName = WeaponTypeName(type);
        const bool threeStep = type == WeaponType::SHOT_GUN ||
                               type == WeaponType::GRENADE_LAUNCHER ||
                               type == WeaponType::BOMB_LAUNCHER;
        if (!threeStep) {
            if (!manySteps)
                throw std::runtime_error(fmt::format(
                    "[Effect Manager] PlayManyStepsReloadSound() tsr == null wt:{} sn:{}", typeName,
                    systemName));
            // Each delay counts from the start of the reload and not from the step before, so the
            // delays are not added up.
            for (const SoundStep& s : *manySteps) {
                if (s.clip.empty())
                    throw std::runtime_error(
                        fmt::format("[Effect Manager] PlayManyStepsReloadSound() "
                                    "tsr.steps[i].clip == null wt:{} sn:{}",
                                    typeName, systemName));
                PlayLater(player->Audio, s.clip, s.delay * k);
            }
            return;
        }
        auto missing = [&](const char* what) {
            return std::runtime_error(
                fmt::format("[Effect Manager] PlayThreeStepsReloadSound() {} == null wt:{} sn:{}",
                            what, typeName, systemName));
        };
        if (!three)
            throw missing("tsr");
        if (three->startClip.empty())
            throw missing("tsr.startClip");
        PlayLater(player->Audio, three->startClip, 0);
        // With a first delay of 0.5, a next delay of 0.4, an end delay of 0.2, three rounds and a
        // factor of 1, the rounds sound at 0.5, 0.9 and 1.3 and the end clip at 1.7 + 0.2 = 1.9
        // seconds.
        float t = three->firstAmmoDelay * k;
        // The round clip is required only when there are rounds to load; with none, the end clip
        // follows after the first delay plus the end delay.
        if (ammoToLoad > 0 && three->ammoClip.empty())
            throw missing("tsr.ammoClip");
        for (int32_t i = 0; i < ammoToLoad; ++i) {
            PlayLater(player->Audio, three->ammoClip, t);
            t += three->nextAmmoDelay * k;
        }
        if (three->endClip.empty())
            throw missing("tsr.endClip");
        PlayLater(player->Audio, three->endClip, t + three->endDelay * k);
    });
}

void EffectManager::HeadShotEffect(const EffectPlayer* player) {
    Play(player, BattleEventSounds::GetSoundByType(BattleEventTypes::KillHeadshot),
         AudioPlayMode::Play);
}
void EffectManager::NutShotEffect(const EffectPlayer* player) {
    Play(player, BattleEventSounds::GetSoundByType(BattleEventTypes::KillGroin),
         AudioPlayMode::Play);
}
void EffectManager::StartGameEffect(const EffectPlayer* player) {
    Play(player, BattleEventSounds::GetSoundByType(BattleEventTypes::BattleEnter),
         AudioPlayMode::Play);
}
void EffectManager::EndGameEffect(const EffectPlayer* player) {
    Play(player, BattleEventSounds::GetSoundByType(BattleEventTypes::BattleRoundEnd),
         AudioPlayMode::Play);
}
// This sound and the fall below come from the older table, which has its own folder and enum; the
// two enums are not interchangeable.
void EffectManager::FirstBloodEffect(const EffectPlayer* player) {
    Play(player, OldBattleEventSounds::GetSoundByType(OldBattleEventTypes::FirstBlood),
         AudioPlayMode::Play);
}
void EffectManager::FallDownEffect(const EffectPlayer* player) {
    Play(player, OldBattleEventSounds::GetSoundByType(OldBattleEventTypes::FallDown),
         AudioPlayMode::Play);
}

void EffectManager::TauntEffect(engine::AudioSource* audio, int32_t tauntID) {
    // An id without a clip, such as 2, makes the lookup throw; it is logged here and nothing
    // plays.
    Contained("TauntEffect", [&] {
        const std::string clip = TauntsSounds::GetSound(tauntID);
        if (SoundManager* sound = SoundManager::Instance(); sound && audio)
            sound->Play(audio, clip, AudioPlayMode::Play);
    });
}

void EffectManager::PlayerSoundEffect(engine::AudioSource* audio, std::string_view effectName) {
    if (SoundManager* sound = SoundManager::Instance(); sound && audio)
        sound->Play(audio, effectName, AudioPlayMode::Play);
}

// Stops the source's sound after the given seconds. The returned handle is also kept in
// _stopSoundCoroutine until the task finishes.
engine::TaskHandle EffectManager::StopImpactSoundAfterTime(engine::AudioSource* audioSource,
                                                           float time) {
    engine::Ref<engine::AudioSource> source = audioSource;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's frame, whereas captures would live in the lambda object, which is gone
    // once this method returns.
    auto task = [](EffectManager* self, engine::Ref<engine::AudioSource> src,
                   float wait) -> engine::Task {
        co_await engine::Seconds(wait);
        SoundManager* sound = SoundManager::Instance();
        // Checked after the wait, because the source may have disappeared in the meantime.
        if (!src)
            Report("KXM-877 1.32     audioSource is null at StopImpactSoundAfterTime");
        else if (sound)
            sound->StopCurrentSound(src.Get(), true);
        self->_stopSoundCoroutine = {};
    };
    _stopSoundCoroutine = StartTask(task(this, source, time));
    return _stopSoundCoroutine;
}

// [SECTION] Shots

void EffectManager::ShotGunEffect(const EffectShot& shot, const EffectPlayer* player,
                                  const EffectWeapon* weapon) {
    if (!player)
        return;
    Contained("ShotGunEffect", [&] {
        if (!weapon) {
            engine::Log::Error("No weapon found. WeaponType: {}", WeaponTypeName(shot.Type));
            return;
        }
        if (!weapon->HasView) {
            engine::Log::Error("No WeaponView found. Weapon: {} {}", weapon->SystemName,
                               WeaponTypeName(shot.Type));
            return;
        }
        PlaySoundByWeaponType(shot.Type, player, weapon);
        engine::Transform* muzzle = weapon->TargetTransform;
        if (!weapon->ShotShaft.empty())
            MuzzleSparkEffect(muzzle, Take(weapon->ShotShaft, false));
        // The sound has been started by now, so a weapon without a muzzle is still heard; the
        // throw ends the rest and is logged by Contained.
        if (!muzzle) {
            engine::Log::Info("No target found. Weapon: {} view", weapon->SystemName);
            throw std::runtime_error(
                fmt::format("[EffectManager] Shotgun target is null  {} view", weapon->SystemName));
        }
        const glm::vec3 from = muzzle->position();
        // The spread grows with distance: at 100 units a is 7, and each pellet lands within 3.5
        // units of the hit point on each axis.
        const float a = glm::distance(from, shot.Origin) * 0.07f;
        const char* sparkName = shot.HasTargets ? _batSparkConcreteKey : _machineGunSparkKey;
        // Six pellets per shot, whatever the weapon. Each has its own spark at the scattered point
        // and a tracer flying to the same point.
        for (int i = 0; i < 6; ++i) {
            const float r1 = static_cast<float>(NextDouble());
            const float r2 = static_cast<float>(NextDouble());
            const float r3 = static_cast<float>(NextDouble());
            const glm::vec3 p =
                shot.Origin + glm::vec3(a * r1 - a / 2, a * r2 - a / 2, a * r3 - a / 2);
            SparkEffect(p, shot.Direction, Take(sparkName, false));
            TracerEffect(from, p, Take(_machineGunKey, true), true);
        }
    });
}

void EffectManager::MachineGunEffect(const EffectShot& shot, const EffectPlayer* player,
                                     const EffectWeapon* weapon) {
    Contained("MachineGunEffect", [&] {
        // Thrown only to be logged by Contained, so a null player does not reach the caller as an
        // exception. A missing weapon or view ends the effect quietly.
        if (!player)
            throw std::runtime_error("KXM-868 1.37 player is null");
        if (!weapon || !weapon->HasView)
            return;
        PlaySoundByWeaponType(shot.Type, player, weapon);
        ShowBulletImpact(shot);
        SetMuzzleAndTraceEffects(weapon->TargetTransform, weapon->SecondTarget, shot, weapon,
                                 player->Object);
    });
}

void EffectManager::ShowBulletImpact(const EffectShot& shot) {
    BasePoolObject* spark =
        SparkEffect(shot.Origin, shot.Direction, Take(_machineGunSparkKey, false));
    // Independent of the spark, so a bullet hole can appear even when no spark could be taken. The
    // decal manager itself turns down shots that hit a player or nothing.
    if (decalManager_)
        decalManager_->CreateDecal(shot);
    if (!spark)
        return;
    // The sound comes from the spark's own source and is therefore heard from the point of impact,
    // not from the shooter.
    if (auto* audio = spark->GetComponent<engine::AudioSource>())
        if (SoundManager* sound = SoundManager::Instance())
            sound->Play(audio,
                        OldBattleEventSounds::GetSoundByType(OldBattleEventTypes::BulletImpact),
                        AudioPlayMode::Play);
}

void EffectManager::SetMuzzleAndTraceEffects(engine::Transform* GunPointL,
                                             engine::Transform* GunPointR, const EffectShot& shot,
                                             const EffectWeapon* weapon, engine::GameObject* obj) {
    // Without a first gun point the tracer starts at the shooter's own position, there is no
    // muzzle spark, and the second point is not tried.
    if (!GunPointL) {
        if (obj)
            TracerEffect(obj->transform()->position(), shot.Origin, Take(_machineGunKey, true),
                         false);
        return;
    }
    // Weapons with two barrels show a flash and a tracer at both; a missing second point is passed
    // over.
    for (engine::Transform* point : {GunPointL, GunPointR}) {
        if (!point)
            continue;
        if (weapon && !weapon->ShotShaft.empty())
            MuzzleSparkEffect(point, Take(weapon->ShotShaft, false));
        TracerEffect(point->position(), shot.Origin, Take(_machineGunKey, true), false);
    }
}

void EffectManager::TurretMachineGunShotEffect(const EffectShot& shot, const EffectPlayer* player,
                                               engine::GameObject* turret) {
    if (!player)
        return;
    // Played before the checks below, so a TURRET_CONTROL launch or a missing turret object still
    // gives the sound but shows nothing.
    Play(player, "machinegun shot", AudioPlayMode::Play);
    if (!turret || shot.LaunchMode == LaunchModes::TURRET_CONTROL)
        return;
    // The head may sit under "Body" or directly under the turret, so both paths are tried.
    engine::Transform* model = turret->transform()->Find("Body/Head/HeadModel");
    if (!model)
        model = turret->transform()->Find("Head/HeadModel");
    engine::Transform* left = model ? model->Find("BarrellLeft/Target") : nullptr;
    engine::Transform* right = model ? model->Find("BarrellRight/Target") : nullptr;
    for (engine::Transform* point : {left, right})
        if (point)
            CreateSpark(Take("MachineGunShaftSpark", false), point, {0, 0, 0}, {0, 0, 0});
    for (MachineGun* barrels : turret->GetComponentsInChildren<MachineGun>())
        barrels->fire();
    SparkEffect(shot.Origin, shot.Direction, Take(_machineGunSparkKey, false));
    auto place = [&](engine::Transform* from) {
        BasePoolObject* tracerObj = Take(_machineGunKey, true);
        Tracer* tracer = tracerObj ? tracerObj->GetComponent<Tracer>() : nullptr;
        if (!tracer)
            return;
        glm::vec3 at = turret->transform()->position();
        if (from) {
            const glm::vec3 barrel = from->position();
            const float m = glm::distance(barrel, shot.Origin);
            // The share of the way that makes 6 units: at a distance of 60 it is 0.1, so the
            // tracer starts 6 units in front of the barrel. The check avoids a division by zero
            // when the barrel is at the hit point.
            const float f = m > 0 ? 6.0f / m : 0.0f;
            at = shot.Origin * f + barrel * (1 - f);
        }
        tracer->transform()->SetPosition(at);
        tracer->transform()->LookAt(shot.Origin);
        tracer->SetTarget(shot.Origin);
    };
    // Called even when the left barrel is missing; the tracer then starts at the turret's own
    // position. The right barrel gets one only in addition to the left.
    place(left);
    if (left && right)
        place(right);
}

void EffectManager::BatEffect(const EffectShot& shot, const EffectPlayer* player,
                              const EffectWeapon* weapon) {
    if (!player)
        return;
    Contained("BatEffect", [&] {
        // SHOT is the blow landing: on a player it gives the hit sound, on anything else a spark
        // and a stone sound, provided the shot has both a point and a direction. LAUNCH is the
        // swing and plays the weapon's own steps. Other modes do nothing.
        if (shot.LaunchMode == LaunchModes::SHOT) {
            if (shot.HasPlayerTargets) {
                Play(player, BattleEventSounds::GetSoundByType(BattleEventTypes::GetHit),
                     AudioPlayMode::PlayStop);
            } else if (shot.HasOrigin && shot.HasDirection) {
                SparkEffect(shot.Origin, shot.Direction, Take(_batSparkConcreteKey, false));
                Play(player, "Bat_Shot_Stone", AudioPlayMode::PlayStop);
            }
        } else if (shot.LaunchMode == LaunchModes::LAUNCH) {
            PlaySoundByWeaponType(shot.Type, player, weapon);
        }
    });
}

void EffectManager::GatlingGunEffect(LaunchModes mode, const EffectPlayer* player,
                                     std::string_view spinClip) {
    if (!player)
        return;
    switch (mode) {
        case LaunchModes::LAUNCH:
            if (!spinClip.empty())
                Play(player, spinClip, AudioPlayMode::Play);
            break;
        case LaunchModes::SPIN:
            if (!spinClip.empty())
                Play(player, spinClip, AudioPlayMode::PlayLoop);
            break;
        case LaunchModes::BLOW:
            // Stopping has to work without a clip as well, otherwise a loop begun by SPIN or by
            // the weapon sound would run on. The other modes simply do nothing when the clip is
            // empty.
            if (!spinClip.empty())
                Play(player, spinClip, AudioPlayMode::PlayStop);
            else if (SoundManager* sound = SoundManager::Instance(); sound && player->Audio)
                sound->StopCurrentSound(player->Audio, false);
            break;
        default:
            break;
    }
}

// Finds the model node by climbing from the muzzle, and looks below the muzzle only when no
// ancestor matches. An empty system name is refused first, since starts_with would accept any node
// for it.
engine::Transform* EffectManager::WeaponNode(const EffectWeapon* weapon) const {
    if (!weapon || !weapon->TargetTransform || weapon->SystemName.empty())
        return nullptr;
    // The muzzle is the gun point itself: the weapon's model is the node
    // above it named after the weapon (a copy's name may carry a suffix).
    for (engine::Transform* t = weapon->TargetTransform; t; t = t->parent())
        if (t->gameObject()->name().starts_with(weapon->SystemName))
            return t;
    return weapon->TargetTransform->Find(weapon->SystemName);
}

// The child named "Target" directly under the weapon's model node. Null covers a missing node, a
// node without children and a node without that child; callers then fall back to the player's
// position.
engine::Transform* EffectManager::GunPoint(const EffectWeapon* weapon) const {
    engine::Transform* node = WeaponNode(weapon);
    if (!node || !node->childCount())
        return nullptr;
    return node->Find("Target");
}

// Plays the launch and returns a placed rocket, which the caller has to send on its way. Null
// means there is nothing to launch: no shot, player, view or pooled rocket, or an exception on the
// way.
BasePoolObject* EffectManager::RocketLauncherEffect(const EffectShot* shot,
                                                    const EffectPlayer* player,
                                                    const EffectWeapon* weapon) {
    if (!shot) {
        Report("KXM-893 1.25    shot is null");
        return nullptr;
    }
    if (!player) {
        Report("KXM-893 1.25    player is null");
        return nullptr;
    }
    return Contained("RocketLauncherEffect", [&]() -> BasePoolObject* {
        PlaySoundByWeaponType(shot->Type, player, weapon);
        if (!weapon || !weapon->HasView) {
            engine::Log::Error(
                "KXM-893 1.25 EffectManager RocketLauncherEffect() weapon.WeaponView is null");
            return nullptr;
        }
        engine::Transform* gunPoint = GunPoint(weapon);
        if (gunPoint)
            CreateSpark(Take("RocketLauncherShaftSpark", false), gunPoint, {0, 0, 0}, {0, 0, 0});
        BasePoolObject* rocket = Take("rocket", true);
        if (!rocket) {
            Report("KXM-893 1.25      rocket is null");
            return nullptr;
        }
        // The start falls back from the gun point to the player's object and then to the world
        // origin, so a missing model part does not cancel the rocket.
        const glm::vec3 at = gunPoint         ? gunPoint->position()
                             : player->Object ? player->Object->transform()->position()
                                              : glm::vec3(0);
        rocket->transform()->SetPosition(at);
        return rocket;
    });
}

// The common first part of the grenade and bomb launchers: sound, muzzle spark and a projectile
// from the pool, which the caller places. A null player, weapon or muzzle ends it with null; the
// other gaps are reported and the effect goes on.
BasePoolObject* EffectManager::ProcessEffect(const EffectPlayer* player, const EffectWeapon* weapon,
                                             std::string_view sparkEffectName,
                                             std::string_view prefabName,
                                             engine::Transform** weaponNodeOut) {
    if (!player) {
        Report("KXM-882 1.32      player is null");
        return nullptr;
    }
    if (!weapon) {
        Report("KXM-882 1.32     weapon is null");
        return nullptr;
    }
    if (!player->Audio)
        Report("KXM-882 1.32     player.Audio is null");
    // Comes before the muzzle check, so the launch is heard even when no projectile can be made.
    Play(player, _snowLaunchSoundKey, AudioPlayMode::Play);
    if (!player->Object)
        Report("KXM-882 1.32    player.gameObject is null");
    if (weapon->SystemName.empty())
        Report("KXM-882 1.32    player.GetWeaponByType(wType).SystemName is null or empty");
    engine::Transform* muzzle = weapon->TargetTransform;
    if (!muzzle)
        return nullptr;
    // Written to the caller's pointer only once a muzzle is known; on the earlier returns it keeps
    // its old value.
    engine::Transform* node = WeaponNode(weapon);
    if (weaponNodeOut)
        *weaponNodeOut = node;
    engine::Transform* gunPoint = GunPoint(weapon);
    // Reported only for a model that has children but no "Target" among them; a model without
    // children is not reported.
    if (node && node->childCount() && !gunPoint)
        Report("KXM-882 1.32    GunPoint is null");
    if (gunPoint && !sparkEffectName.empty())
        CreateSpark(Take(sparkEffectName, false), gunPoint, {0, 0, 0}, {0, 0, 0});
    return Take(prefabName, true);
}

BasePoolObject* EffectManager::GrenadeLauncherEffect(const EffectShot&, const EffectPlayer* player,
                                                     const EffectWeapon* weapon) {
    const engine::Transform* node = WeaponNode(weapon);
    // The model's name picks the projectile: a node name containing "Snow" gives a snowball. No
    // node at all counts as an ordinary grenade.
    const bool snow = node && node->gameObject()->name().find("Snow") != std::string::npos;
    BasePoolObject* instance = ProcessEffect(player, weapon, "grenadeLaucherShaftSpark",
                                             snow ? "SnowballPrefab" : "GrenadePrefab", nullptr);
    if (!instance)
        return nullptr;
    engine::Transform* gunPoint = GunPoint(weapon);
    if (gunPoint)
        instance->transform()->SetPosition(gunPoint->position());
    else if (player->Object)
        instance->transform()->SetPosition(player->Object->transform()->position());
    return instance;
}

BasePoolObject* EffectManager::BombLauncherEffect(const EffectShot&, const EffectPlayer* player,
                                                  const EffectWeapon* weapon) {
    const engine::Transform* node = WeaponNode(weapon);
    // Chosen by the model's name as in GrenadeLauncherEffect: "Sticky" gives the bomb, anything
    // else the ordinary grenade.
    const bool sticky = node && node->gameObject()->name().find("Sticky") != std::string::npos;
    BasePoolObject* instance = ProcessEffect(player, weapon, "grenadeLaucherShaftSpark",
                                             sticky ? "BombPrefab" : "GrenadePrefab", nullptr);
    if (!instance)
        return nullptr;
    if (auto* mesh = instance->gameObject()->GetComponentInChildren<engine::MeshRenderer>())
        if (engine::Material* m = mesh->material()) {
            // A reused bomb shows what a fresh copy would: the template's colour
            // for teams without one of their own.
            glm::vec4 colour(1);
            if (engine::GameObject* prefab = WeaponsEffectsPool::Pool::GetObjectFromCache(
                    sticky ? "BombPrefab" : "GrenadePrefab"))
                if (auto* own = prefab->GetComponentInChildren<engine::MeshRenderer>(true))
                    if (own->material())
                        colour = own->material()->GetColor("_Color");
            // The team replaces only red, green and blue; the alpha stays that of the template.
            // Setting the colour on every launch clears what an earlier user's team left on a
            // pooled bomb.
            if (player->Team == 1)
                colour = glm::vec4(kTeamRed, colour.a);
            else if (player->Team == 2)
                colour = glm::vec4(kTeamBlue, colour.a);
            m->SetColor("_Color", colour);
        }
    engine::Transform* gunPoint = GunPoint(weapon);
    if (gunPoint)
        instance->transform()->SetPosition(gunPoint->position());
    else if (player->Object)
        instance->transform()->SetPosition(player->Object->transform()->position());
    return instance;
}

BasePoolObject* EffectManager::GrenadeEffect(const EffectShot&, const EffectPlayer* player,
                                             const EffectWeapon* weapon, bool isMe) {
    if (!player)
        return nullptr;
    Play(player, _snowLaunchSoundKey, AudioPlayMode::Play);
    BasePoolObject* grenade = Take("GrenadeRegularPrefab", true);
    if (!grenade)
        return nullptr;
    engine::Transform* start = nullptr;
    // The local player's grenade leaves from the weapon's muzzle, other players' from their
    // object's position. Without a start the problem is reported and the grenade is still
    // returned, at the place it had when it came from the pool.
    if (isMe) {
        start = weapon ? weapon->TargetTransform : nullptr;
        if (!start) {
            Report("[GrenadeEffect]  ProcessEffect function    obj.transform is null");
            engine::Log::Error("Grenade GunPoint is null! ");
        }
    } else {
        start = player->Object ? player->Object->transform() : nullptr;
        if (!start)
            Report("[GrenadeEffect] Grenade GunPoint is null!");
    }
    if (start)
        grenade->transform()->SetPosition(start->position());
    return grenade;
}

// Shows the explosion of a launched projectile and works out the push on the local player. It
// applies nothing itself: the caller reads from the outcome whether to unregister the projectile
// and whether, where and how hard to push. If a pointer is null or no explosion can be taken, the
// outcome keeps its defaults.
ExplosionOutcome EffectManager::LauncherEffect(const EffectShot* shot, const EffectPlayer* player,
                                               const EffectWeapon* weapon,
                                               const EffectPlayer* localPlayer,
                                               const glm::vec3& localPosition, bool localHasMotor,
                                               ZombieType localZombieType) {
    ExplosionOutcome out;
    if (!shot || !player || !localPlayer || !weapon)
        return out;
    const bool snow = weapon->SystemName.find("SnowLauncher") != std::string::npos;
    BasePoolObject* explosion = Take(snow ? "ExploSnowPrefab" : "Explo", true);
    if (!explosion)
        return out;
    // An ordinary bomb explosion is shown without its projector. It is found by a part of its type
    // name, and only the first match is switched off.
    if (!snow && shot->Type == WeaponType::BOMB_LAUNCHER)
        for (engine::Component* c :
             explosion->gameObject()->GetComponentsInChildren<engine::Component>())
            if (c->TypeName().find("Projector") != std::string::npos) {
                c->SetEnabled(false);
                break;
            }
    engine::Transform* t = explosion->transform();
    t->SetPosition(shot->Origin);
    if (auto* audio = explosion->GetComponent<engine::AudioSource>())
        if (SoundManager* sound = SoundManager::Instance())
            sound->Play(audio, "RPG26_Explosion", AudioPlayMode::Play);
    LookAlong(t, shot->Direction);
    // Set before the early return below, so a bomb that hit nothing still counts as shown and is
    // still unregistered; it just does not push.
    out.shown = true;
    out.unregister = true;
    if (shot->Type == WeaponType::BOMB_LAUNCHER && !shot->HasTargets)
        return out;
    const float d = glm::distance(localPosition, shot->Origin);
    // The radius is 30 for rockets and one and a half times the weapon's distance for the rest.
    // With R = 30 and d = 10 the power starts at 20 * 1.5 = 30, becoming 10 for a boss and 15 for
    // others. It falls to zero at the edge, and beyond it there is no push.
    const float R = shot->Type == WeaponType::ROCKET_LAUNCHER ? 30.0f : weapon->Distance * 1.5f;
    if (d < R && localHasMotor) {
        float power = (R - d) * 1.5f;
        if (localZombieType == ZombieType::Boss)
            power /= 3;
        else
            power *= 0.5f;
        out.push = true;
        out.power = power;
        // The push point lies 5 units below the explosion, so a push directed away from it has an
        // upward part.
        out.pushAt = shot->Origin - glm::vec3(0, 5, 0);
    }
    return out;
}

void EffectManager::FlamerEffect(const EffectShot& shot, const EffectPlayer* player,
                                 const EffectWeapon* weapon) {
    if (!player)
        return;
    // Not tied to the flame: without a weapon the sound is skipped with a log line, and the flame
    // below is still lit. The overload that takes a launch mode puts it out on BLOW.
    PlaySoundByWeaponType(shot.Type, player, weapon);
    if (player->Object)
        if (Flamer* flamer = player->Object->GetComponentInChildren<Flamer>())
            flamer->fire(true);
}

void EffectManager::FlamerEffect(LaunchModes mode, const EffectPlayer* player) {
    if (!player || mode != LaunchModes::BLOW || !player->Object)
        return;
    if (Flamer* flamer = player->Object->GetComponentInChildren<Flamer>())
        flamer->fire(false);
}

// [SECTION] Hits and status effects

engine::GameObject* EffectManager::CreateHealthHit(engine::Transform* parent,
                                                   const glm::vec3& position,
                                                   const glm::vec3& localPosOffset) {
    // With health hits switched off in the configuration nothing is taken from the pool, so
    // callers must expect null.
    if (!Configuration::ENABLE_HEALTH_HIT())
        return nullptr;
    BasePoolObject* hit = Take("HealthHit", true);
    if (!hit)
        return nullptr;
    engine::Transform* t = hit->transform();
    t->SetPosition(position);
    t->SetParent(parent, true);
    // Added after the parent is set, so the offset counts along the parent's own axes and not the
    // world's.
    t->SetLocalPosition(t->localPosition() + localPosOffset);
    return hit->gameObject();
}

void EffectManager::CreateImpactEffect(const EffectPlayer& target, ImpactType kind, float time,
                                       const engine::MaterialPtr& material) {
    // The screen overlay is for the local player alone; the flame on the body below applies to any
    // target that has a flame component.
    if (target.IsLocal) {
        if (FxHooks::showImpact)
            FxHooks::showImpact(static_cast<int32_t>(kind), time);
        else
            Wiring::ReportEmpty("FxHooks::showImpact", "the HUD's impact overlay");
    }
    // A null material means no flame for this impact, which is how stunning shows the overlay
    // without setting the body alight. The material is set before the flame starts, as one
    // component serves fire, poison and frost.
    if (material && target.flame) {
        target.flame->SetMaterial(material);
        target.flame->fire(true);
    }
}

// Shows a status effect on a player. The result is true in every case, including a null target or
// a failure inside, so it says nothing about whether anything was shown.
bool EffectManager::ImpactEffect(ImpactType impact, const EffectPlayer* target, float timeShow) {
    if (!target)
        return true;
    Contained("ImpactEffect", [&] {
        SoundManager* sound = SoundManager::Instance();
        auto impactSound = [&](BattleEventTypes event) {
            if (sound && target->Audio)
                sound->PlaySingleTime(target->Audio, BattleEventSounds::GetSoundByType(event),
                                      AudioPlayMode::Play);
        };
        Flame* flame = target->flame;
        switch (impact) {
            case ImpactType::Fire:
                CreateImpactEffect(*target, impact, timeShow, flame ? flame->Fire : nullptr);
                // The visual effect runs for a dead target too, but the impact sound does not;
                // poison and frost follow the same rule.
                if (!target->IsDead)
                    impactSound(BattleEventTypes::ImpactFire);
                break;
            case ImpactType::Blood: {
                engine::Transform* node = target->Object ? target->Object->transform() : nullptr;
                // Three hits up the body, at 3, 5 and 7 units above the object's position. The
                // overlay for blood lasts a fixed 2 seconds and does not use timeShow.
                if (node)
                    for (float y : {3.0f, 5.0f, 7.0f})
                        CreateHealthHit(node, node->position(), {0, y, 0});
                if (target->IsLocal && FxHooks::showImpact)
                    FxHooks::showImpact(static_cast<int32_t>(ImpactType::Blood), 2.0f);
                break;
            }
            case ImpactType::Poison:
                CreateImpactEffect(*target, impact, timeShow, flame ? flame->Acid : nullptr);
                if (!target->IsDead)
                    impactSound(BattleEventTypes::ImpactPoison);
                break;
            case ImpactType::Frost:
                // Frost also changes the clothing, which needs both the flame component, as the
                // owner of the frost material, and the target's object.
                if (flame && target->Object) {
                    if (FxHooks::setClothingMaterial)
                        FxHooks::setClothingMaterial(target->Object, flame->FrostMaterial);
                    else
                        Wiring::ReportEmpty("FxHooks::setClothingMaterial", "the frost clothing");
                }
                CreateImpactEffect(*target, impact, timeShow, flame ? flame->Frost : nullptr);
                if (!target->IsDead)
                    impactSound(BattleEventTypes::ImpactFreeze);
                break;
            case ImpactType::Stunning:
                CreateImpactEffect(*target, impact, timeShow, nullptr);
                impactSound(BattleEventTypes::GetHit);
                break;
            default:
                break;
        }
    });
    return true;
}

// Like ImpactEffect, returns true whatever happens. The hit mark is placed at the shot's point and
// then follows the target, and the hit sound comes from the target's source.
bool EffectManager::HitEffect(const EffectShot& shot, const EffectPlayer* target) {
    if (!target) {
        engine::Log::Error("Effect manager Hiteffect targetPlayer == null");
        return true;
    }
    Contained("HitEffect", [&] {
        if (target->Object)
            CreateHealthHit(target->Object->transform(), shot.Origin, {0, 0, 0});
        Play(target, BattleEventSounds::GetSoundByType(BattleEventTypes::GetHit),
             AudioPlayMode::Play);
    });
    return true;
}

// Blood comes from the map-items group of the application's pool, the one that decals use, and not
// from the effects pool. It is not entered in the decal ring, so ClearDecals does not take it
// back.
void EffectManager::BloodEffect(const glm::vec3& position) {
    PoolWrapper* pool = PoolWrapper::Instance();
    if (engine::GameObject* blood =
            pool ? pool->GetObjectInstance(GroupKey::MapItems, "Blood") : nullptr)
        blood->transform()->SetPosition(position);
}

// Hands out an unplaced damage number, or null; DamageInfo::ShotDamage sets its colour, text and
// position.
BasePoolObject* EffectManager::ShowDamageInfoEffect() {
    return Take("DamageInfo", true);
}

// Returns the shown decals to the pool and keeps the manager, so the next shot can make decals
// again at once.
void EffectManager::ClearDeacls() {
    if (decalManager_)
        decalManager_->ClearDecals();
}
