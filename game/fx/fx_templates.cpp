/*
 * Builds the effect templates in code from particle systems, quads, lights and trails, and
 * registers a builder for each under its group and name. Weapon effects start switched off and are
 * shown when they are restored from the effects pool. Map items are left on and, apart from the
 * shot decal, carry a MapItemLifetime. That component, defined at the end, ages an item while it
 * is out, sends it back to the application pool when its time is up, and restarts its particles
 * when it is taken out again.
 */
#include "game/fx/fx_templates.h"

#include <functional>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"
#include "engine/resources/resources.h"
#include "game/fx/damage_info.h"
#include "game/fx/decals_and_tracers.h"
#include "game/fx/effects_pool.h"
#include "game/fx/muzzle_and_flame.h"

namespace FxTemplates {
namespace {

using WeaponsEffectsPool::PooledParticlesEffect;
using WeaponsEffectsPool::ReturnToPoolAfterSeconds;

// Makes a new material on each call, so recolouring one template's material leaves the others
// alone.
engine::MaterialPtr Coloured(const char* name, glm::vec4 colour) {
    auto m = std::make_shared<engine::Material>(name, "Particles/Additive");
    m->SetColor("_Color", colour);
    return m;
}

// A system on `o` that throws `count` particles once when played, each
// living `lifetime` seconds.
engine::ParticleSystem* AddBurst(engine::GameObject* o, const char* name, int32_t count,
                                 float lifetime, float size, float speed, glm::vec4 colour) {
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    // A looping system would go on emitting, and PooledParticlesEffect waits for its systems to
    // die before it returns the object.
    ps->SetLoop(false);
    // Playing is left to the pooled effect's Restore, so the burst starts when the effect is
    // shown.
    ps->SetPlayOnAwake(false);
    ps->SetDuration(0.1f);
    // With no steady rate, the burst at time 0 is the only emission. The particle limit equals the
    // burst's count, so all of it fits.
    ps->SetRateOverTime(0);
    ps->SetBursts({{0, count}});
    ps->SetMaxParticles(count);
    ps->SetStartLifetime(lifetime);
    ps->SetStartSize(size);
    ps->SetStartSpeed(speed);
    ps->SetMaterial(Coloured(name, colour));
    return ps;
}

// The same on a child of its own, for effects of several systems.
engine::ParticleSystem* Burst(engine::GameObject* parent, const char* name, int32_t count,
                              float lifetime, float size, float speed, glm::vec4 colour) {
    engine::GameObject* o = engine::GameObject::Create(name, parent->transform());
    return AddBurst(o, name, count, lifetime, size, speed, colour);
}

engine::MeshRenderer* Quad(engine::GameObject* o, const char* material, glm::vec4 colour) {
    auto* quad = o->AddComponent<engine::MeshRenderer>();
    quad->SetMesh(engine::PrimitiveTypeName(engine::PrimitiveType::Quad));
    quad->SetMaterial(Coloured(material, colour));
    return quad;
}

// Effects are kept off until the effect manager places and restores them.
engine::GameObject* Effect(std::string_view name) {
    engine::GameObject* o = engine::GameObject::Create(std::string(name));
    o->SetActive(false);
    return o;
}

engine::GameObject* Particles(std::string_view name,
                              const std::function<void(engine::GameObject*)>& fill) {
    engine::GameObject* o = Effect(name);
    auto* effect = o->AddComponent<PooledParticlesEffect>();
    // fill has to run before the systems are gathered, since only those present by then are listed
    // for playing, clearing and the end check.
    fill(o);
    for (engine::ParticleSystem* ps : o->GetComponentsInChildren<engine::ParticleSystem>(true))
        effect->_particleSystems.emplace_back(ps);
    return o;
}

engine::GameObject* Tracer() {
    engine::GameObject* o = Effect("MachineGun");
    // The leading :: is needed because this function hides the component class of the same name.
    o->AddComponent<::Tracer>();
    auto* trail = o->AddComponent<engine::TrailRenderer>();
    trail->SetTime(0.08f);
    trail->SetStartWidth(0.04f);
    trail->SetEndWidth(0.08f);
    trail->SetMaterial(Coloured("Tracer", {1, 0.85f, 0.4f, 1}));
    return o;
}

engine::GameObject* Spark(std::string_view name, glm::vec4 colour, float lifetime) {
    // Capturing by reference is fine here, because Particles calls the lambda before it returns
    // and does not keep it.
    return Particles(name, [&](engine::GameObject* o) {
        AddBurst(o, "Sparks", 8, lifetime, 0.05f, 4, colour);
        o->AddComponent<engine::AudioSource>();
    });
}

// A muzzle flash: one of three flash quads drawn as it shows, and a light,
// for the frame or two of a shot.
engine::GameObject* MuzzleFlash(std::string_view name) {
    engine::GameObject* o = Effect(name);
    // At 30 frames a second a new copy reaches about 0.033 s on its first Update and about 0.067 s
    // on its second, which returns it. In a slower frame the component's counter still keeps a new
    // copy on past the first Update.
    o->AddComponent<ReturnToPoolAfterSeconds>()->returnToPoolDelay = 0.05f;
    o->AddComponent<MuzzleEffectMesh>();
    auto* light = o->AddComponent<engine::Light>();
    light->SetIntensity(1.5f);
    light->SetRange(3);
    for (const char* flash : {"Flash0", "Flash1", "Flash2"}) {
        engine::GameObject* quad = engine::GameObject::Create(flash, o->transform());
        quad->transform()->SetLocalScale({0.3f, 0.3f, 0.3f});
        Quad(quad, "MuzzleFlash", {1, 0.8f, 0.3f, 1});
    }
    return o;
}

engine::GameObject* Explosion() {
    engine::GameObject* o = Particles("Explo", [](engine::GameObject* e) {
        // The effect returns only when both systems are dead. Fire is gone after about 0.6 s, but
        // smoke lives 1.5 s and so decides how long the object and its light stay on.
        Burst(e, "Fire", 24, 0.6f, 1.5f, 8, {1, 0.55f, 0.1f, 1});
        Burst(e, "Smoke", 12, 1.5f, 3, 2, {0.3f, 0.3f, 0.3f, 0.8f});
        e->AddComponent<engine::AudioSource>();
    });
    auto* light = o->AddComponent<engine::Light>();
    light->SetIntensity(4);
    light->SetRange(12);
    return o;
}

engine::GameObject* SnowExplosion() {
    return Particles("ExploSnowPrefab", [](engine::GameObject* e) {
        AddBurst(e, "Snow", 30, 1.0f, 0.4f, 6, {1, 1, 1, 1});
        e->AddComponent<engine::AudioSource>();
    });
}

engine::GameObject* HealthHit() {
    return Particles("HealthHit", [](engine::GameObject* e) {
        AddBurst(e, "Drops", 6, 0.5f, 0.1f, 3, {0.7f, 0, 0, 1});
    });
}

engine::GameObject* DamageNumber() {
    engine::GameObject* o = Effect("DamageInfo");
    // The number has no particles to wait for, so a timer of one second sends it back.
    o->AddComponent<ReturnToPoolAfterSeconds>()->returnToPoolDelay = 1;
    o->AddComponent<DamageInfo>();
    engine::GameObject* text = engine::GameObject::Create("Text", o->transform());
    text->AddComponent<engine::TextMesh>()->SetCharacterSize(0.25f);
    auto* renderer = text->AddComponent<engine::MeshRenderer>();
    renderer->SetMaterial(Coloured("DamageText", {1, 1, 1, 1}));
    return o;
}

engine::GameObject* ShotDecalTemplate() {
    engine::GameObject* o = engine::GameObject::Create(DecalManager::kDecalName);
    o->transform()->SetLocalScale({0.2f, 0.2f, 0.2f});
    engine::MeshRenderer* quad = Quad(o, "BulletHole", {0.1f, 0.1f, 0.1f, 1});
    // The component is given the quad's renderer directly, so it need not search for it.
    o->AddComponent<ShotDecal>()->render = quad;
    return o;
}

engine::GameObject* Blood() {
    engine::GameObject* o = engine::GameObject::Create("Blood");
    o->AddComponent<MapItemLifetime>()->seconds = kBloodSeconds;
    engine::GameObject* mark = engine::GameObject::Create("Mark", o->transform());
    // A quad stands upright in its own plane; a quarter turn about x lays the mark flat.
    mark->transform()->SetLocalEulerAngles({90, 0, 0});
    mark->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    Quad(mark, "BloodMark", {0.45f, 0, 0, 1});
    // Blood has no pooled particles component whose Restore would play the splash, so it starts by
    // itself, overriding what AddBurst set. On reuse OnPop plays it again.
    Burst(o, "Splash", 10, 0.4f, 0.15f, 3, {0.6f, 0, 0, 1})->SetPlayOnAwake(true);
    return o;
}

engine::GameObject* HealthGlow() {
    engine::GameObject* o = engine::GameObject::Create("FX_Health");
    // Its taker sends it back when the taunt ends.
    o->AddComponent<MapItemLifetime>();
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    // Eight particles a second, each living one second, keep about eight in view while the system
    // emits.
    ps->SetRateOverTime(8);
    ps->SetStartLifetime(1);
    ps->SetStartSize(0.2f);
    ps->SetStartSpeed(1);
    ps->SetMaterial(Coloured("HealthGlow", {0.2f, 1, 0.3f, 1}));
    return o;
}

void Add(GroupKey group, std::string_view name, engine::Resources::PrefabBuilder builder) {
    const std::string path = std::string(GroupKeyName(group)) + "/" + std::string(name);
    // The first registration of a path wins. A prefab already registered there is kept, and
    // calling Register again changes nothing.
    if (!engine::Resources::HasPrefab(path))
        engine::Resources::RegisterPrefab(path, std::move(builder));
}

}  // namespace

void Register() {
    const GroupKey fx = GroupKey::WeaponEffects;
    Add(fx, "MachineGun", Tracer);
    Add(fx, "MachineGunSpark", [] { return Spark("MachineGunSpark", {1, 0.7f, 0.2f, 1}, 0.25f); });
    Add(fx, "BatSparkConcrete", [] {
        return Spark("BatSparkConcrete", {0.6f, 0.6f, 0.55f, 1}, 0.4f);
    });
    for (std::string_view flash :
         {"MachineGunShaftSpark", "RocketLauncherShaftSpark", "grenadeLaucherShaftSpark"})
        Add(fx, flash, [flash] { return MuzzleFlash(flash); });
    Add(fx, "HealthHit", HealthHit);
    Add(fx, "Explo", Explosion);
    Add(fx, "ExploSnowPrefab", SnowExplosion);
    Add(fx, "DamageInfo", DamageNumber);
    const GroupKey items = GroupKey::MapItems;
    Add(items, DecalManager::kDecalName, ShotDecalTemplate);
    Add(items, "Blood", Blood);
    Add(items, "FX_Health", HealthGlow);
}

}  // namespace FxTemplates

// [SECTION] Map-items lifetime

void MapItemLifetime::Update() {
    // A lifetime of zero or less means no time limit: the item stays out until other code sends it
    // back. Items in the pool do not age.
    if (inPool_ || seconds <= 0)
        return;
    age_ += engine::Time::deltaTime();
    if (age_ < seconds)
        return;
    // Without an application pool there is nowhere to keep the item, so it is destroyed rather
    // than left in the scene.
    if (PoolWrapper* pool = PoolWrapper::Instance())
        pool->AddObjectToPool(GroupKey::MapItems, gameObject());
    else
        engine::Destroy(gameObject());
}

void MapItemLifetime::OnPop() {
    inPool_ = false;
    // Without this a reused item would still carry its old age, and its first Update would send it
    // straight back.
    age_ = 0;
    gameObject()->SetActive(true);
    // Sending the item to the pool stopped and cleared its systems, so each has to be started
    // again. The loop already reaches nested systems, hence no children in the call.
    for (engine::ParticleSystem* ps :
         gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
        ps->Play(false);
}

void MapItemLifetime::OnSendToPool() {
    // Stops the ageing in Update until OnPop clears the flag.
    inPool_ = true;
    for (engine::ParticleSystem* ps :
         gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
        ps->Stop(false, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    gameObject()->SetActive(false);
}
