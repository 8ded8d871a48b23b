/*
 * Drives the effect manager through the calls a battle makes and checks what becomes visible,
 * audible or reported. Each test fills in a shot, a player and a weapon, calls one effect, then
 * looks at the active pool copies, the recorded sounds, the log or the returned outcome. Effects
 * with a duration are followed by stepping the runtime, and the turret test supplies its own
 * network clock through a hook. Bad input is tested alongside good: a missing weapon, shooter or
 * muzzle has to end in a report or an empty result while the calls after it still work.
 */
#include "game/fx/effect_manager.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/audio/audio_record.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/fx/fx_hooks.h"
#include "game/fx/muzzle_and_flame.h"
#include "tests/game/fx/fx_fixture.h"

namespace {

using engine::AudioRecord;

// Gives each test a soldier with an audio source and a shotgun whose view and muzzle are valid.
// Tests break or replace single fields of player and weapon to reach the other paths.
class EffectManagerTest : public test::FxFixture {
protected:
    EffectManagerTest() {
        soldier = engine::GameObject::Create("Soldier");
        player.Object = soldier;
        player.Audio = soldier->AddComponent<engine::AudioSource>();
        // The weapon view's muzzle node, 10 units behind the shot points used.
        muzzle = engine::GameObject::Create("Muzzle", soldier->transform())->transform();
        muzzle->SetPosition({0, 1, 0});
        // A layer other than the default, so that a muzzle flash found on layer 8 must have taken
        // it from the muzzle.
        muzzle->gameObject()->SetLayer(8);
        weapon.SystemName = "Shotgun_01";
        weapon.HasView = true;
        weapon.TargetTransform = muzzle;
        weapon.ShotShaft = "Flash";
        runtime.Step();
    }
    // Returned effects stay in existence but inactive, so this counts what is showing, while
    // Copies counts every instance made. Comparing the two tells reuse from new creation.
    std::vector<engine::GameObject*> Active(const std::string& name) {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : Copies(name))
            if (o->activeSelf())
                out.push_back(o);
        return out;
    }

    engine::GameObject* soldier = nullptr;
    engine::Transform* muzzle = nullptr;
    EffectPlayer player;
    EffectWeapon weapon;
};

TEST_F(EffectManagerTest, TheProgramGivesEveryBattleSceneItsManager) {
    // UnloadBattleScene holds the words of a battle scene in its name and still must not count as
    // one, and neither does the empty name.
    struct Case {
        const char* scene;
        bool battle;
    } cases[] = {{"Harbour", true},
                 {"Training_camp", true},
                 {"Menu", false},
                 {"UnloadBattleScene", false},
                 {"FirstLoadingMain", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(FxServices::IsBattleScene(c.scene), c.battle) << c.scene;

    // Install comes before the load, so that the manager is created as a result of the scene
    // change. The Harbour builder itself makes just a floor.
    FxServices::Install();
    engine::Scenes::Register("Harbour", [] { engine::GameObject::Create("Floor"); });
    engine::Scenes::Load("Harbour");
    // The step lets the load finish before the active scene and its manager are looked up.
    runtime.Step();
    ASSERT_EQ(engine::Scenes::ActiveSceneName(), "Harbour");
    EffectManager* scenes = EffectManager::Instance();
    ASSERT_NE(scenes, nullptr);
    EXPECT_NE(scenes, manager) << "the old scene's manager went with its scene";
    EXPECT_NE(scenes->decalManager(), nullptr);
    EXPECT_NE(scenes->gameObject()->GetComponent<DecalManager::DecalCoroutineHolder>(), nullptr);
}

TEST_F(EffectManagerTest, AShotgunScattersSixSparksInACubeOfSevenPercentOfTheDistance) {
    // At distance 10 the cube's side is 0.7, so a spark may be at most 0.35 from the hit point on
    // each axis. At distance 0 the cube shrinks to a point and all six sparks lie on it.
    for (float distance : {10.0f, 0.0f}) {
        EffectShot shot;
        shot.Type = WeaponType::SHOT_GUN;
        shot.Origin = muzzle->position() + glm::vec3(0, 0, distance);
        shot.Direction = {0, 0, -1};
        const size_t before = Copies("MachineGunSpark").size();
        manager->ShotGunEffect(shot, &player, &weapon);
        auto sparks = Active("MachineGunSpark");
        ASSERT_EQ(sparks.size(), 6u) << distance;
        // The first pass finds no copies and must make six. The second finds those six and must
        // make no more.
        EXPECT_EQ(Copies("MachineGunSpark").size(), before == 0 ? 6u : before)
            << "the second shot reuses the first one's sparks";
        for (engine::GameObject* s : sparks) {
            const glm::vec3 d = s->transform()->position() - shot.Origin;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_LE(std::fabs(d[axis]), distance * 0.07f / 2 + 1e-4f) << distance;
        }
        // Six sparks share a single flash, which hangs on the muzzle and so moves with the weapon.
        auto flashes = Active("Flash");
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_EQ(flashes[0]->transform()->parent(), muzzle);
        EXPECT_EQ(flashes[0]->layer(), 8);
        // Sends sparks and flash back by hand, because no frame runs here to end them. The second
        // pass depends on it, both for its reuse check and for its count of active sparks.
        for (engine::GameObject* s : sparks)
            s->GetComponent<WeaponsEffectsPool::BasePoolObject>()->ResetAndReturnToPool();
        flashes[0]->GetComponent<WeaponsEffectsPool::BasePoolObject>()->ResetAndReturnToPool();
    }
}

TEST_F(EffectManagerTest, AShotgunWithoutAMuzzleIsReportedAndContained) {
    // The view is still present here, so the missing muzzle is what gets reported. Taking the view
    // away as well gives the other message, which shows that the view is checked first.
    weapon.TargetTransform = nullptr;
    EffectShot shot;
    shot.Type = WeaponType::SHOT_GUN;
    manager->ShotGunEffect(shot, &player, &weapon);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Shotgun target is null"));
    EXPECT_TRUE(Active("MachineGunSpark").empty());
    weapon.HasView = false;
    manager->ShotGunEffect(shot, &player, &weapon);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No WeaponView found. Weapon: Shotgun_01"));
}

TEST_F(EffectManagerTest, AHitscanShotShowsSparkDecalFlashAndATracerToThePoint) {
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    EffectShot shot;
    shot.Type = WeaponType::MACHINE_GUN;
    // Origin is the point that was hit, not where the shot began: the spark appears there and the
    // tracer flies to it from the muzzle. The 60 units between them are far enough for the tracer
    // not to be dropped as too close.
    shot.Origin = {0, 1, 60};
    shot.Direction = {0, 0, -1};
    shot.HasTargets = true;
    shot.TargetNode = wall->transform();
    shot.TargetType = 1;
    manager->MachineGunEffect(shot, &player, &weapon);
    auto sparks = Active("MachineGunSpark");
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0]->transform()->position(), shot.Origin);
    EXPECT_EQ(manager->decalManager()->CurrentDecalsCount(), 1);
    ASSERT_EQ(Active("Flash").size(), 1u);
    auto tracers = Active("MachineGun");
    ASSERT_EQ(tracers.size(), 1u);
    Tracer* tracer = tracers[0]->GetComponent<Tracer>();
    EXPECT_EQ(tracer->target, shot.Origin);
    EXPECT_FLOAT_EQ(tracer->flatSpeed(), 11);
    EXPECT_EQ(tracers[0]->transform()->position(), muzzle->position());

    // A missing shooter ends only this effect.
    manager->MachineGunEffect(shot, nullptr, &weapon);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "KXM-868 1.37 player is null"));
}

TEST_F(EffectManagerTest, TimedShotAndReloadSoundsFollowTheirSchedules) {
    // The 5 s delays of the last two steps must have no effect. With the factor 0.5 the first
    // sound comes at 0.2 x 0.5 = 0.1 s, and both others 0.2 x 0.5 = 0.1 s after it, at 0.2 s.
    weapon.ShotSteps = {{"shot1", 0.2f}, {"shot2", 5.0f}, {"shot3", 5.0f}};
    weapon.ShotTime = 4'000'000;  // 0.4 s: every later step after 0.2 s
    EffectManager::SoundSpeedFactor() = 0.5f;
    const double start = engine::Time::time();
    manager->PlaySoundByWeaponType(WeaponType::MACHINE_GUN, &player, &weapon);
    ASSERT_TRUE(runtime.RunUntil([] { return AudioRecord::Entries().size() == 3; }, 3));
    for (const auto& e : AudioRecord::Entries())
        EXPECT_NEAR(e.start - start, 0.1 + (e.clip == "shot1" ? 0.0 : 0.1), 0.02) << e.clip;
    AudioRecord::Clear();

    // The factor is shared state behind a reference, so it is set back before the reload. Left at
    // 0.5 it could upset the reload times expected below.
    EffectManager::SoundSpeedFactor() = 1;
    // Four rounds are loaded. The start sound is at 0 and lasts 0.5 s, the ammo sounds follow at
    // 0.5, 0.8, 1.1 and 1.4, and the end comes 0.3 + 0.2 after the last of them, at 1.9.
    ThreeStepsReload reload{"start", "ammo", "end", 0.5f, 0.3f, 0.2f};
    const double reloadStart = engine::Time::time();
    manager->ReloadEffect(WeaponType::SHOT_GUN, &player, "Shotgun_01", 4, nullptr, &reload, {});
    // The end sound is the last of the schedule, so once it is recorded all six entries are there
    // to compare.
    ASSERT_TRUE(runtime.RunUntil([] { return AudioRecord::OfClip("end").size() == 1; }, 3));
    std::vector<double> at;
    for (const auto& e : AudioRecord::Entries())
        at.push_back(e.start - reloadStart);
    const double expected[] = {0, 0.5, 0.8, 1.1, 1.4, 1.9};
    ASSERT_EQ(at.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(at[i], expected[i], 0.02) << i;
    EXPECT_EQ(AudioRecord::OfClip("ammo").size(), 4u);

    // Missing data is reported and contained.
    manager->ReloadEffect(WeaponType::SHOT_GUN, &player, "Shotgun_01", 0, nullptr, nullptr, {});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "PlayThreeStepsReloadSound() tsr == null wt:SHOT_GUN sn:Shotgun_01"));
}

TEST_F(EffectManagerTest, AnExplosionPushesTheLocalSoldierByDistanceAndKind) {
    EffectPlayer local;
    local.Object = engine::GameObject::Create("Local");
    EffectWeapon launcher;
    launcher.SystemName = "RPG";
    launcher.Distance = 10;
    // Each row is one explosion. What varies is the launcher type, whether the shot has targets,
    // the local soldier's distance along x and his kind; push and power are the expected result,
    // with power 0 where no push is due.
    struct Case {
        const char* what;
        WeaponType type;
        bool hasTargets;
        float distance;
        ZombieType zombie;
        bool push;
        float power;
    } cases[] = {
        {"rocket at 20, human", WeaponType::ROCKET_LAUNCHER, true, 20, ZombieType::Human, true,
         7.5f},
        {"rocket at 0, boss", WeaponType::ROCKET_LAUNCHER, true, 0, ZombieType::Boss, true, 15},
        {"rocket at 30", WeaponType::ROCKET_LAUNCHER, true, 30, ZombieType::Human, false, 0},
        {"grenade at 5 of 15", WeaponType::GRENADE_LAUNCHER, true, 5, ZombieType::Regular, true,
         7.5f},
        {"bomb without targets", WeaponType::BOMB_LAUNCHER, false, 0, ZombieType::Human, false, 0},
    };
    for (const Case& c : cases) {
        EffectShot shot;
        shot.Type = c.type;
        shot.HasTargets = c.hasTargets;
        shot.Origin = {0, 0, 50};
        const glm::vec3 localAt = shot.Origin + glm::vec3(c.distance, 0, 0);
        const ExplosionOutcome out =
            manager->LauncherEffect(&shot, &player, &launcher, &local, localAt, true, c.zombie);
        // The explosion is shown and its item unregistered in every row, including the two without
        // a push. Being out of range or having no targets cancels only the push.
        EXPECT_TRUE(out.shown) << c.what;
        EXPECT_TRUE(out.unregister) << c.what;
        EXPECT_EQ(out.push, c.push) << c.what;
        EXPECT_FLOAT_EQ(out.power, c.power) << c.what;
        if (c.push) {
            // The push starts 5 units below the blast, here at (0, -5, 50), so a soldier level
            // with the blast is also driven upwards.
            EXPECT_EQ(out.pushAt, shot.Origin - glm::vec3(0, 5, 0));
        }
    }
    // Five rows give five sounds, and all three launcher types use the same clip.
    EXPECT_EQ(AudioRecord::OfClip("RPG26_Explosion").size(), 5u);
    // Without a weapon nothing is shown and the item stays registered.
    EffectShot shot;
    const ExplosionOutcome none =
        manager->LauncherEffect(&shot, &player, nullptr, &local, {}, true, ZombieType::Human);
    EXPECT_FALSE(none.shown);
    EXPECT_FALSE(none.unregister);
}

TEST_F(EffectManagerTest, LauncherVisualsComeFromThePoolAtTheGunPointInTeamColours) {
    // The launch point is found by name: a child of the muzzle named like the weapon, and its
    // child Target. The muzzle is at (0, 1, 0), so a bomb at (1, 2, 3) can only have used that
    // Target.
    engine::GameObject* node = engine::GameObject::Create("StickyBomber", muzzle);
    engine::GameObject* point = engine::GameObject::Create("Target", node->transform());
    point->transform()->SetPosition({1, 2, 3});
    weapon.SystemName = "StickyBomber";
    EffectShot shot;
    shot.Type = WeaponType::BOMB_LAUNCHER;
    for (int team : {1, 2, 3}) {
        player.Team = team;
        auto* bomb = manager->BombLauncherEffect(shot, &player, &weapon);
        ASSERT_NE(bomb, nullptr);
        EXPECT_EQ(bomb->gameObject()->name(), "BombPrefab(Clone)");
        EXPECT_EQ(bomb->transform()->position(), glm::vec3(1, 2, 3));
        const glm::vec4 colour = bomb->gameObject()
                                     ->GetComponentInChildren<engine::MeshRenderer>()
                                     ->material()
                                     ->GetColor("_Color");
        // Team 1 is red, team 2 blue and any other value, here 3, leaves white. The fractions are
        // 82/255, 70/255 and 132/255, compared exactly. The same bomb is reused each time, so its
        // colour must be set afresh at every launch.
        const glm::vec4 expected = team == 1   ? glm::vec4(1, 0.32156864f, 0.32156864f, 1)
                                   : team == 2 ? glm::vec4(0.27450982f, 0.5176471f, 1, 1)
                                               : glm::vec4(1);
        EXPECT_EQ(colour, expected) << team;
        // A visual that ends goes back to its list and is reused, not left behind.
        bomb->ResetAndReturnToPool();
        EXPECT_EQ(manager->Pool().CountReturned("BombPrefab"), 1u);
    }
    EXPECT_EQ(Copies("BombPrefab").size(), 1u) << "exactly one instance, reused";
    EXPECT_EQ(Copies("GrenadePrefab").size(), 0u);
    // The loop returns the bombs but not the shaft sparks, and no frame runs to end them, so three
    // launches leave three showing.
    EXPECT_EQ(Active("grenadeLaucherShaftSpark").size(), 3u);

    // Missing pieces are reported and the launch shows nothing.
    const size_t pending = ExceptionAnalytic::Instance()->PendingCount();
    EXPECT_EQ(manager->BombLauncherEffect(shot, nullptr, &weapon), nullptr);
    EXPECT_EQ(manager->GrenadeLauncherEffect(shot, &player, nullptr), nullptr);
    EXPECT_EQ(manager->RocketLauncherEffect(nullptr, &player, &weapon), nullptr);
    // Each of the three calls adds one report of its own, whichever piece is missing.
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), pending + 3);

    // The node is renamed together with the weapon so that the gun point is still found. The same
    // call now yields a grenade, so the visual is picked by the weapon's name and not by the shot
    // type.
    node->SetName("Launcher");
    weapon.SystemName = "Launcher";
    auto* grenade = manager->BombLauncherEffect(shot, &player, &weapon);
    ASSERT_NE(grenade, nullptr);
    EXPECT_EQ(grenade->gameObject()->name(), "GrenadePrefab(Clone)");

    // As the program passes a weapon: the muzzle is the gun point of a model
    // named after the weapon.
    engine::GameObject* model = engine::GameObject::Create("w_rocket_mk1");
    engine::GameObject::Create("Body", model->transform());
    engine::GameObject* gun = engine::GameObject::Create("Target", model->transform());
    gun->transform()->SetPosition({4, 4, 4});
    weapon.SystemName = "w_rocket_mk1";
    // Here the muzzle is already the Target node, and the search for a child named after the
    // weapon has nothing to find below it. The model is found from its parent's name instead.
    weapon.TargetTransform = gun->transform();
    auto* rocket = manager->RocketLauncherEffect(&shot, &player, &weapon);
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->transform()->position(), glm::vec3(4, 4, 4));
    EXPECT_TRUE(rocket->gameObject()->activeSelf());
    EXPECT_EQ(Active("RocketLauncherShaftSpark").size(), 1u);
}

TEST_F(EffectManagerTest, StatusImpactsShowFlamesOverlaysAndSoundsByKindAndState) {
    std::vector<std::pair<int32_t, float>> overlays;
    // Records each overlay as a kind and a duration, so the test can count them and read their
    // order.
    FxHooks::showImpact = [&](int32_t kind, float s) { overlays.emplace_back(kind, s); };
    FxHooks::setClothingMaterial = [](engine::GameObject*, engine::MaterialPtr) {};
    FxHooks::revertClothing = [](engine::GameObject*) {};
    engine::GameObject* bone = engine::GameObject::Create("Bip01", soldier->transform());
    auto* emitter = engine::GameObject::Create("Fire", bone->transform())
                        ->AddComponent<engine::ParticleSystem>();
    Flame* flame = soldier->AddComponent<Flame>();
    flame->Fire = std::make_shared<engine::Material>("Fire");
    flame->Acid = std::make_shared<engine::Material>("Acid");
    // The bone and its emitter exist before this step, in which the flame gathers its particle
    // systems.
    runtime.Step();
    player.flame = flame;
    player.IsLocal = true;

    player.IsDead = true;
    manager->ImpactEffect(ImpactType::Fire, &player, 3);
    EXPECT_TRUE(flame->On);
    EXPECT_EQ(emitter->material()->name(), "Fire");
    EXPECT_TRUE(AudioRecord::OfClip("impact_fire").empty()) << "no sound on the dead";
    manager->ImpactEffect(ImpactType::Stunning, &player, 1);
    EXPECT_EQ(AudioRecord::OfClip("gethit_A").size(), 1u) << "a stun sounds even on the dead";
    player.IsDead = false;
    manager->ImpactEffect(ImpactType::Fire, &player, 3);
    EXPECT_EQ(AudioRecord::OfClip("impact_fire").size(), 1u);
    // The three are fire on the dead player, the stun, and fire on the living one. Death silences
    // the fire sound but does not hold back the overlay; entry 1 is the stun, kind 7 with the 1
    // passed in.
    ASSERT_EQ(overlays.size(), 3u);
    EXPECT_EQ(overlays[1], (std::pair<int32_t, float>{7, 1.0f}));
    manager->ImpactEffect(ImpactType::Electro, &player, 1);
    EXPECT_EQ(overlays.size(), 3u) << "no case, no effect";
}

TEST_F(EffectManagerTest, AFlameBurnsTwoSecondsAfterItsLastImpact) {
    int reverted = 0;
    FxHooks::revertClothing = [&](engine::GameObject*) { ++reverted; };
    engine::GameObject* bone = engine::GameObject::Create("Bip01 Spine", soldier->transform());
    auto* emitter = engine::GameObject::Create("Fire", bone->transform())
                        ->AddComponent<engine::ParticleSystem>();
    engine::GameObject::Create("NotABone", soldier->transform())
        ->AddComponent<engine::ParticleSystem>();
    Flame* flame = soldier->AddComponent<Flame>();
    runtime.Step();
    EXPECT_EQ(flame->Flamers().size(), 1u) << "only systems under the bones";

    // Without a material the emitters stay as they are; the switch-off still runs.
    emitter->SetEmissionEnabled(true);
    flame->fire(true);
    EXPECT_TRUE(emitter->emissionEnabled());
    EXPECT_TRUE(flame->SwitchOffPending());

    flame->SetMaterial(std::make_shared<engine::Material>("Fire"));
    const double start = engine::Time::time();
    flame->fire(true);
    EXPECT_TRUE(emitter->emissionEnabled());
    ASSERT_TRUE(runtime.RunUntil([&] { return engine::Time::time() - start >= 1.5; }, 3));
    // The second impact at 1.5 s moves the end to 1.5 + 2 = 3.5 s. If the first countdown were
    // still running, the flame would go out at 2 s. The 0.011 leaves room for about one frame.
    flame->fire(true);
    ASSERT_TRUE(runtime.RunUntil([&] { return !flame->On; }, 5));
    EXPECT_GE(engine::Time::time() - start, 3.5 - 0.011);
    EXPECT_LT(engine::Time::time() - start, 3.6);
    EXPECT_FALSE(emitter->emissionEnabled());
    // Three calls to fire lead to one revert, so a newer impact replaces the pending switch-off
    // and does not add another.
    EXPECT_EQ(reverted, 1);
}

TEST_F(EffectManagerTest, HealthHitsFollowTheSwitchButHitsStillSound) {
    EffectShot shot;
    shot.Origin = {0, 1, 0};
    // The enabled pass goes first, so its copies still exist for the position checks after the
    // loop.
    for (int enabled : {1, 0}) {
        AudioRecord::Clear();
        Configuration::SetENABLE_HEALTH_HIT(enabled);
        const size_t before = Copies("HealthHit").size();
        EXPECT_TRUE(manager->HitEffect(shot, &player));
        manager->ImpactEffect(ImpactType::Blood, &player, 1);
        // The hit and the blood impact together make four copies when the switch is on and none
        // when it is off. Between them they play one sound either way.
        EXPECT_EQ(Copies("HealthHit").size(), before + (enabled ? 4u : 0u)) << enabled;
        EXPECT_EQ(AudioRecord::OfClip("gethit_A").size(), 1u) << enabled;
    }
    auto hits = Copies("HealthHit");
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.back()->transform()->parent(), soldier->transform());
    EXPECT_FLOAT_EQ(hits.back()->transform()->localPosition().y, 7.0f);
}

TEST_F(EffectManagerTest, TurretShotsKeepTheBarrelsSpinningUntil150MsAfterTheLast) {
    int64_t now = 1'000;
    // The barrels take their time from this hook, so the test moves now by exact milliseconds,
    // independent of frame length.
    FxHooks::networkTimeMs = [&] { return now; };
    engine::GameObject* turret = engine::GameObject::Create("Turret");
    engine::GameObject* model = engine::GameObject::Create(
        "HeadModel", engine::GameObject::Create("Head", turret->transform())->transform());
    // The barrels and their Target nodes are looked up by name, so the spelling has to match
    // exactly.
    for (const char* side : {"BarrellLeft", "BarrellRight"})
        engine::GameObject::Create(
            "Target", engine::GameObject::Create(side, model->transform())->transform());
    model->transform()->Find("BarrellLeft/Target")->SetPosition({0, 0, 0});
    auto* barrels = model->AddComponent<MachineGun>();
    runtime.Step();
    EffectShot shot;
    shot.Origin = {0, 0, 100};
    shot.LaunchMode = LaunchModes::TURRET_SHOT;
    manager->TurretMachineGunShotEffect(shot, &player, turret);
    EXPECT_TRUE(barrels->on);
    EXPECT_EQ(Active("MachineGunShaftSpark").size(), 2u);
    auto tracers = Active("MachineGun");
    ASSERT_EQ(tracers.size(), 2u);
    // The left barrel's Target is at the origin and the shot ends at z = 100, so 6 units along
    // that line is z = 6.
    EXPECT_NEAR(tracers[0]->transform()->position().z, 6.0f, 1e-4f) << "6 units out";
    // Shots 100 ms apart stay within the 150 ms limit, so the barrels never stop between them. The
    // last shot falls at 1300.
    for (int i = 0; i < 3; ++i) {
        now += 100;
        runtime.Step();
        EXPECT_TRUE(barrels->on) << i;
        manager->TurretMachineGunShotEffect(shot, &player, turret);
    }
    // At 1450 exactly 150 ms have passed and the barrels still turn. At 1451 they stop, so the
    // limit itself counts as spinning.
    now += 150;
    runtime.Step();
    EXPECT_TRUE(barrels->on) << "not before 150 ms have passed";
    now += 1;
    runtime.Step();
    EXPECT_FALSE(barrels->on);
    shot.LaunchMode = LaunchModes::TURRET_CONTROL;
    manager->TurretMachineGunShotEffect(shot, &player, turret);
    EXPECT_FALSE(barrels->on) << "aiming alone fires nothing";
}

}  // namespace
