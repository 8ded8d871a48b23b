// The effects' own templates, as the program's set-up registers them: every
// name the effects ask the application pool for loads, carries what its
// code drives, plays through the effect manager and ends itself back in
// its pool.

#include "game/fx/fx_templates.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/render/light.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"
#include "engine/resources/resources.h"
#include "game/foundation/configuration.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/damage_info.h"
#include "game/fx/decals_and_tracers.h"
#include "game/fx/effect_manager.h"
#include "game/fx/fx_hooks.h"
#include "game/fx/fx_services.h"
#include "game/fx/muzzle_and_flame.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/temp_folder.h"

namespace {

using WeaponsEffectsPool::BasePoolObject;
using WeaponsEffectsPool::PooledParticlesEffect;
using WeaponsEffectsPool::ReturnToPoolAfterSeconds;

// A fixed piece of the pool's failure message, without the template name, so one search of the log
// covers every missing template.
constexpr const char* kNotLoaded = "have not loaded yet";

// Unlike the shared effects fixture, this one registers no templates of its own: they come from
// the program's set-up, and the data folder stays empty. The tests therefore fail if a template
// depends on files.
class FxTemplatesTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::TempFolder data;
    EffectManager* manager = nullptr;
    // Handed out by address through a hook, so a test can read what the effects code wrote into
    // it.
    MuzzleEffectRange muzzleRange;

    FxTemplatesTest() {
        engine::Resources::SetDataFolder(data.path());
        PoolWrapper::Instance()->Init();
        // Installing registers the templates, so it comes after the pool's Init and before the
        // manager that uses them.
        FxServices::Install();
        manager = FxServices::CreateEffectManager()->GetComponent<EffectManager>();
        // The billboard hook does nothing here. The range hook returns the member above, which
        // ties it to this fixture's lifetime.
        FxHooks::invertBillboard = [](engine::GameObject*) {};
        FxHooks::muzzleEffectRange = [this] { return &muzzleRange; };
        runtime.Step();
    }

    // Asks the application pool, not the manager's weapons pool. The object bears the plain
    // template name, without a clone mark.
    static engine::GameObject* Template(GroupKey group, const std::string& name) {
        return PoolWrapper::Instance()->GetObject<engine::GameObject>(group, name);
    }
    // Active copies of a weapon-effects template in the scene.
    static int Live(const std::string& name) {
        // Returned copies are switched off and so drop out of this search, which makes a count of
        // zero mean that every use has ended.
        int n = 0;
        for (auto* c : engine::FindObjectsOfType<BasePoolObject>())
            if (c->gameObject()->name() == name + "(Clone)")
                ++n;
        return n;
    }
    WeaponsEffectsPool::Pool& pool() { return manager->Pool(); }
};

template <class T>
bool Has(engine::GameObject* o) {
    // Passing true also searches inactive children, so a part that starts switched off still
    // counts as present.
    return o->GetComponentInChildren<T>(true) != nullptr;
}

bool DrivesParticles(engine::GameObject* o) {
    auto* effect = o->GetComponent<PooledParticlesEffect>();
    // The order of the tests matters: the list may be read only when the component exists, and its
    // first entry only when the list is not empty. A null first entry also fails.
    return effect && !effect->_particleSystems.empty() && effect->_particleSystems.front();
}

TEST_F(FxTemplatesTest, EveryNameTheEffectsAskForHasATemplateWithWhatItsCodeDrives) {
    using Check = std::function<bool(engine::GameObject*)>;
    // Sparks need both particles to drive and a source for their sound.
    const Check spark = [](engine::GameObject* o) {
        return DrivesParticles(o) && o->GetComponent<engine::AudioSource>();
    };
    // Flashes carry no particle effect. They end by time, and need children because the mesh
    // component shows one of them at each shot.
    const Check flash = [](engine::GameObject* o) {
        return o->GetComponent<ReturnToPoolAfterSeconds>() && o->GetComponent<MuzzleEffectMesh>() &&
               o->transform()->childCount() > 0 && o->GetComponent<engine::Light>();
    };
    struct Case {
        GroupKey group;
        const char* name;
        Check check;
    } cases[] = {
        {GroupKey::WeaponEffects, "MachineGun",
         [](engine::GameObject* o) {
             return o->GetComponent<Tracer>() && Has<engine::TrailRenderer>(o);
         }},
        {GroupKey::WeaponEffects, "MachineGunSpark", spark},
        {GroupKey::WeaponEffects, "BatSparkConcrete", spark},
        {GroupKey::WeaponEffects, "MachineGunShaftSpark", flash},
        {GroupKey::WeaponEffects, "RocketLauncherShaftSpark", flash},
        {GroupKey::WeaponEffects, "grenadeLaucherShaftSpark", flash},
        {GroupKey::WeaponEffects, "HealthHit", DrivesParticles},
        {GroupKey::WeaponEffects, "Explo",
         [=](engine::GameObject* o) { return spark(o) && o->GetComponent<engine::Light>(); }},
        {GroupKey::WeaponEffects, "ExploSnowPrefab", spark},
        {GroupKey::WeaponEffects, "DamageInfo",
         [](engine::GameObject* o) {
             return o->GetComponent<ReturnToPoolAfterSeconds>() && o->GetComponent<DamageInfo>() &&
                    Has<engine::TextMesh>(o) && Has<engine::MeshRenderer>(o);
         }},
        {GroupKey::MapItems, DecalManager::kDecalName,
         [](engine::GameObject* o) {
             auto* decal = o->GetComponent<ShotDecal>();
             return decal && decal->render;
         }},
        {GroupKey::MapItems, "Blood",
         [](engine::GameObject* o) {
             auto* life = o->GetComponent<MapItemLifetime>();
             return life && life->seconds > 0 && Has<engine::ParticleSystem>(o);
         }},
        {GroupKey::MapItems, "FX_Health",
         [](engine::GameObject* o) {
             return o->GetComponent<MapItemLifetime>() && Has<engine::ParticleSystem>(o);
         }},
    };
    // A missing template stops the whole test here, since the checks that follow would dereference
    // null.
    for (const Case& c : cases) {
        engine::GameObject* t = Template(c.group, c.name);
        ASSERT_NE(t, nullptr) << GroupKeyName(c.group) << "/" << c.name;
        EXPECT_EQ(t->name(), c.name);
        EXPECT_TRUE(c.check(t)) << c.name;
    }
    // The list the effects register is the table's.
    EXPECT_EQ(FxTemplates::kEffectNames.size() + FxTemplates::kMapItemNames.size(),
              std::size(cases));
}

TEST_F(FxTemplatesTest, ATemplateRegisteredFirstIsKept) {
    // The fixture has already registered the built-in template, so it must go first to make room
    // for the replacement.
    engine::Resources::UnregisterPrefab("WeaponEffects/Explo");
    engine::Resources::RegisterPrefab("WeaponEffects/Explo",
                                      [] { return engine::GameObject::Create("MapsOwnExplo"); });
    // The second registration must leave the existing entry alone, while the other names still
    // load as before.
    FxTemplates::Register();
    EXPECT_EQ(Template(GroupKey::WeaponEffects, "Explo")->name(), "MapsOwnExplo");
    EXPECT_EQ(Template(GroupKey::WeaponEffects, "MachineGunSpark")->name(), "MachineGunSpark");
}

// Each effect taken as the effect manager takes it plays and comes back on
// its own, and the next take reuses it.
TEST_F(FxTemplatesTest, EachEffectEndsItselfBackInThePoolAndIsTakenAgain) {
    struct Case {
        const char* name;
        double mostSeconds;  // the template's own lifetime, with room to spare
    } cases[] = {{"MachineGunSpark", 1},
                 {"BatSparkConcrete", 1},
                 {"MachineGunShaftSpark", 0.5},
                 {"RocketLauncherShaftSpark", 0.5},
                 {"grenadeLaucherShaftSpark", 0.5},
                 {"HealthHit", 1.5},
                 {"Explo", 3},
                 {"ExploSnowPrefab", 2},
                 {"DamageInfo", 2},
                 {"MachineGun", 3}};
    // Every name goes through the same round: take, one frame, wait for the return, take again.
    // The pool is empty for each name at the start, so a returned count of 1 means that this very
    // copy came back.
    for (const Case& c : cases) {
        BasePoolObject* taken = pool().GetFromPool(c.name, true);
        ASSERT_NE(taken, nullptr) << c.name;
        EXPECT_TRUE(taken->gameObject()->activeInHierarchy()) << c.name;
        runtime.Step();
        // Rules out an effect that returns at once, which would also satisfy the wait below
        // without ever being seen.
        EXPECT_TRUE(taken->gameObject()->activeSelf()) << c.name << " ended on its first frame";
        // Only some of the templates are driven by particles. Flashes, tracers and damage numbers
        // skip this check.
        if (auto* particles = taken->GetComponent<PooledParticlesEffect>()) {
            EXPECT_GT(particles->_particleSystems.front()->particleCount(), 0) << c.name;
        }
        ASSERT_TRUE(
            runtime.RunUntil([&] { return pool().CountReturned(c.name) == 1; }, c.mostSeconds))
            << c.name << " never came back";
        EXPECT_FALSE(taken->gameObject()->activeSelf()) << c.name;
        // The same pointer must come back. A different one would mean that the returned copy was
        // not reused.
        EXPECT_EQ(pool().GetFromPool(c.name, true), taken) << c.name;
        if (auto* particles = taken->GetComponent<PooledParticlesEffect>()) {
            // Particles are emitted while a frame runs, so the count is read only after a step.
            runtime.Step();
            EXPECT_GT(particles->_particleSystems.front()->particleCount(), 0)
                << c.name << " plays again when reused";
        }
        // Ends the second use by hand, so it does not play on during the rounds for the names that
        // follow.
        taken->ResetAndReturnToPool();
    }
    EXPECT_FALSE(log.Contains(kNotLoaded));
}

// The effect manager's operations on these templates: a hitscan shot, a
// melee spark, a turret burst, launcher flashes, a blast, a hit, a damage
// number, blood; none finds a template missing.
TEST_F(FxTemplatesTest, TheEffectManagersShotsHitsAndBlastsFindTheirTemplates) {
    // Set before HitEffect is called further down, where the hit is expected to be shown.
    Configuration::SetENABLE_HEALTH_HIT(1);
    engine::GameObject* soldier = engine::GameObject::Create("Soldier");
    EffectPlayer player;
    player.Object = soldier;
    player.Audio = soldier->AddComponent<engine::AudioSource>();
    player.Team = 1;
    // The muzzle is nested as soldier, view, target. The weapon gets the innermost transform, and
    // that is where the flash is expected to hang.
    engine::GameObject* view = engine::GameObject::Create("View", soldier->transform());
    engine::GameObject* muzzle = engine::GameObject::Create("Target", view->transform());
    muzzle->transform()->SetPosition({0, 1.5f, 0});
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    EffectWeapon weapon;
    weapon.SystemName = "Rifle_01";
    weapon.HasView = true;
    weapon.TargetTransform = muzzle->transform();
    weapon.ShotShaft = "MachineGunShaftSpark";
    EffectShot shot;
    shot.Type = WeaponType::MACHINE_GUN;
    // The origin lies 60 units from the muzzle along z at the same height, and the direction
    // points back along negative z.
    shot.Origin = {0, 1.5f, 60};
    shot.Direction = {0, 0, -1};
    shot.HasTargets = true;
    shot.TargetNode = wall->transform();
    shot.TargetType = EffectShot::kTargetGates;

    // One call makes a spark, a flash, a tracer and a decal. No frame runs between this call and
    // the later ones, so nothing has ended yet and the counts stay exact.
    manager->MachineGunEffect(shot, &player, &weapon);
    EXPECT_EQ(Live("MachineGunSpark"), 1);
    EXPECT_EQ(Live("MachineGunShaftSpark"), 1);
    // The flash hangs on the muzzle and shows one of its quads.
    ASSERT_EQ(muzzle->transform()->childCount(), 1u);
    engine::Transform* flash = muzzle->transform()->GetChild(0);
    // Each quad's own switch is counted. The flash has several children, but a shot may show just
    // one of them.
    int shown = 0;
    for (engine::Transform* quad : flash->children())
        shown += quad->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    // The effects code writes this number through the hook, so it also proves that the hook was
    // asked.
    EXPECT_EQ(muzzleRange.MuzzleEffectsCount, 3);
    EXPECT_EQ(Live("MachineGun"), 1);
    ASSERT_NE(manager->decalManager(), nullptr);
    EXPECT_EQ(manager->decalManager()->CurrentDecalsCount(), 1);
    engine::GameObject* decal = manager->decalManager()->DecalAt(0);
    ASSERT_NE(decal, nullptr);
    EXPECT_TRUE(decal->GetComponent<ShotDecal>()->render);

    shot.Type = WeaponType::SHOT_GUN;
    manager->ShotGunEffect(shot, &player, &weapon);
    // One shotgun call makes six sparks, from the same shot data that gave a single spark above.
    EXPECT_EQ(Live("BatSparkConcrete"), 6);

    shot.Type = WeaponType::ROCKET_LAUNCHER;
    // A copy of the shooter marked as local. It shares the soldier object and the audio source
    // with the original.
    EffectPlayer me = player;
    me.IsLocal = true;
    const ExplosionOutcome blast =
        manager->LauncherEffect(&shot, &player, &weapon, &me, {0, 0, 50}, true, ZombieType::Human);
    EXPECT_TRUE(blast.shown);
    EXPECT_EQ(Live("Explo"), 1);
    // Only the weapon's name, the position and one flag change between the two blasts, yet this
    // one must use the snow template. The count of "Explo" was taken before it.
    weapon.SystemName = "SnowLauncher_01";
    EXPECT_TRUE(
        manager->LauncherEffect(&shot, &player, &weapon, &me, {0, 0, 0}, false, ZombieType::Human)
            .shown);
    EXPECT_EQ(Live("ExploSnowPrefab"), 1);

    EXPECT_TRUE(manager->HitEffect(shot, &player));
    EXPECT_EQ(Live("HealthHit"), 1);
    // The amount is given as a positive number and shown with a minus sign: 25 becomes "-25".
    DamageInfo* number = DamageInfo::ShotDamage(25, soldier->transform(), false, 0);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->textMesh()->text(), "-25");
    EXPECT_EQ(Live("DamageInfo"), 1);

    manager->BloodEffect({3, 0, 3});
    // Blood comes from the map items pool, has no weapons pool component and keeps its plain name,
    // so Live cannot find it. It is counted by its lifetime component instead.
    int blood = 0;
    for (auto* life : engine::FindObjectsOfType<MapItemLifetime>())
        if (life->gameObject()->name() == "Blood" && life->gameObject()->activeInHierarchy())
            ++blood;
    EXPECT_EQ(blood, 1);
    EXPECT_FALSE(log.Contains(kNotLoaded));

    // Everything ends on its own: the scene holds no live effect afterwards.
    ASSERT_TRUE(runtime.RunUntil(
        [&] {
            // The condition holds only when no weapon effect has a live copy. Blood and decals are
            // not in this list, so their longer stay does not hold up the wait.
            for (const std::string_view name : FxTemplates::kEffectNames)
                if (Live(std::string(name)) > 0)
                    return false;
            return true;
        },
        10));
}

TEST_F(FxTemplatesTest, BloodGoesBackToTheMapItemsPoolAfterItsTimeAndSplashesAgainWhenReused) {
    PoolWrapper* pool = PoolWrapper::Instance();
    manager->BloodEffect({1, 0, 1});
    engine::GameObject* blood = nullptr;
    // The mark has just been placed and is active, so the default search finds it. The pointer is
    // kept to recognise the same object after its return.
    for (auto* life : engine::FindObjectsOfType<MapItemLifetime>())
        if (life->gameObject()->name() == "Blood")
            blood = life->gameObject();
    ASSERT_NE(blood, nullptr);
    auto* splash = blood->GetComponentInChildren<engine::ParticleSystem>(true);
    runtime.Step();
    EXPECT_GT(splash->particleCount(), 0);
    // Taken one frame after the mark was placed, so the measured time comes out slightly short;
    // the 0.05 s below allows for that.
    const double placed = engine::Time::time();
    ASSERT_TRUE(
        runtime.RunUntil([&] { return pool->CountInPool(GroupKey::MapItems, "Blood") == 1; }, 20));
    EXPECT_GE(engine::Time::time() - placed, FxTemplates::kBloodSeconds - 0.05);
    EXPECT_FALSE(blood->activeSelf());
    // No particles may be left over, or the next use would begin with the remains of the last
    // splash.
    EXPECT_EQ(splash->particleCount(), 0);

    manager->BloodEffect({5, 0, 5});
    // The count falls from 1 to 0, so the second mark was taken from the pool and not built anew.
    EXPECT_EQ(pool->CountInPool(GroupKey::MapItems, "Blood"), 0);
    EXPECT_TRUE(blood->activeSelf()) << "the pooled mark is taken again";
    EXPECT_EQ(blood->transform()->position(), glm::vec3(5, 0, 5));
    // The splash must start again on reuse, and its particles appear only once a frame has run.
    runtime.Step();
    EXPECT_GT(splash->particleCount(), 0);
}

}  // namespace
