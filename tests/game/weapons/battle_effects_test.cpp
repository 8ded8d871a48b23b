// What the roster's combat handlers show and do to the local soldier in a
// battle assembled by the program's soldier and weapons set-up: hit and
// damage effects, the push of a hit, blood at a kill and the death view.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/resources/resources.h"
#include "game/battle/player_remote.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/configuration.h"
#include "game/fx/damage_info.h"
#include "game/fx/effect_manager.h"
#include "game/fx/effects_pool.h"
#include "game/fx/fx_hooks.h"
#include "game/fx/fx_services.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/weapons/model/weapon_controller.h"
#include "game/weapons/shooting/shot_controller.h"
#include "tests/game/weapons/shooting_scene.h"

namespace {

namespace rt = engine::realtime;
using PK = ZarvoParameterKeys;
using test::rooms::K;

constexpr int32_t kMe = test::ShootingScene::kMe;
constexpr int32_t kOther = 2;

// Registers a factory in place of a prefab file. The lambda copies the name and the fill function
// because it runs later, when a copy is asked for, long after this call has returned.
void Effect(const std::string& name, std::function<void(engine::GameObject*)> fill) {
    engine::Resources::RegisterPrefab("WeaponEffects/" + name, [name, fill] {
        engine::GameObject* o = engine::GameObject::Create(name);
        fill(o);
        return o;
    });
}

// Counts by the start of the name, so a copy with something added to its name still counts. For
// the same reason "MachineGun" would also count "MachineGunSpark". Copies that are switched off
// are left out.
int ActiveCopies(const std::string& name) {
    int n = 0;
    for (auto* c : engine::FindObjectsOfType<WeaponsEffectsPool::BasePoolObject>())
        if (c->gameObject()->name().rfind(name, 0) == 0 && c->gameObject()->activeInHierarchy())
            ++n;
    return n;
}

// A room whose machine-gun hits push the local player with a force of 40.
test::ShootingScene::Room PushingRoom() {
    // Key 94 holds the force for each weapon type and key 92 the share of it that works in the
    // air, so a hit in mid-air pushes with 40 * 0.5 = 20.
    test::ShootingScene::Room room;
    room.shotForces =
        rt::Table{{K(94), rt::Table{{K(static_cast<uint8_t>(WeaponType::MACHINE_GUN)), 40.0f}}},
                  {K(92), 0.5f}};
    return room;
}

// Puts the local soldier at z 20 in team 1 and another player 20 further along +z in team 2. The
// tests then feed events straight into the roster, as if the server had sent them, and look at the
// scene that results.
class BattleEffectsTest : public ::testing::Test {
protected:
    BattleEffectsTest() : scene(PushingRoom()) {
        // The delay of ten seconds keeps a copy switched on while the test counts it right after
        // the event.
        Effect("HealthHit", [](engine::GameObject* o) {
            o->AddComponent<WeaponsEffectsPool::ReturnToPoolAfterSeconds>()->returnToPoolDelay = 10;
        });
        Effect("DamageInfo", [](engine::GameObject* o) {
            o->AddComponent<WeaponsEffectsPool::ReturnToPoolAfterSeconds>()->returnToPoolDelay = 10;
            o->AddComponent<DamageInfo>();
            // The number is written on a child of the effect, so DamageInfo finds its text mesh
            // below itself and not on its own object.
            engine::GameObject* text = engine::GameObject::Create("Text", o->transform());
            text->AddComponent<engine::TextMesh>();
            text->AddComponent<engine::MeshRenderer>()->SetMaterial(
                std::make_shared<engine::Material>());
        });
        engine::Resources::RegisterPrefab("MapItems/Blood", [] {
            engine::GameObject* o = engine::GameObject::Create("Blood");
            o->AddComponent<engine::MeshRenderer>();
            return o;
        });
        FxHooks::invertBillboard = [](engine::GameObject*) {};
        // The tests count hit effects and read the shake of the eyes. Both settings belong to the
        // whole program, so they are set here and not left as another test had them.
        Configuration::SetENABLE_HEALTH_HIT(1);
        Configuration::SetShakeCameraOnShotMe(true);
        FxServices::CreateEffectManager();
        // The fatal ASSERT macros cannot be used in a constructor. A failed set-up is recorded
        // here, and the tests that need the other player check the pointer first.
        EXPECT_TRUE(scene.SpawnMe({20, 0, 20}, 1));
        other = scene.AddSoldier(kOther, 2, {20, 0, 40});
    }

    // Builds the data of a shot with one target. The hit point stays at (20, 1, 20) whoever the
    // target is: who is hurt depends on the target id alone. The energy damage is 0, so the whole
    // hit goes to health.
    rt::Table ShotAt(int32_t target, int16_t health) {
        Shot shot({20, 1, 20}, {0, 0, -1}, static_cast<uint8_t>(WeaponType::MACHINE_GUN));
        rt::Table t = shot.ToHashtable();
        t.Set(PK::Targets,
              rt::ObjectArray{rt::Value(rt::Table{{PK::TargetID, target},
                                                  {PK::TargetTypeDescriptor, uint8_t{1}},
                                                  {PK::HealthDamage, health},
                                                  {PK::EnergyDamage, int16_t{0}}})});
        return t;
    }
    // The sender of the event is the killer and the victim travels in the data. Swapping the two
    // ids turns our kill into our death.
    void Kill(int32_t killer, int32_t victim) {
        scene.roster->OnBattleEvent(
            ZarvoEventCode::KillPlayer, killer,
            rt::Table{{PK::TargetID, victim},
                      {PK::WeaponType, static_cast<uint8_t>(WeaponType::MACHINE_GUN)},
                      {PK::KillType, rt::ByteArray{0}}});
    }

    test::ShootingScene scene;
    CombatPlayer* other = nullptr;
};

TEST_F(BattleEffectsTest, AHitOnTheLocalSoldierShowsAndPushesHimAwayFromTheShooter) {
    ASSERT_NE(other, nullptr);
    // A copy taken before the event, because the push moves him over the following frames. The
    // check asks for more than one unit, so a slight shift does not pass for a push.
    const glm::vec3 before = scene.Me()->transform()->position();
    scene.roster->OnBattleEvent(ZarvoEventCode::Shot, kOther, ShotAt(kMe, 10));
    // He spawned with 100, so a hit of 10 leaves 90.
    EXPECT_EQ(scene.Me()->Health(), 90);
    EXPECT_EQ(ActiveCopies("HealthHit"), 1);
    // Pushed from the shooter at +z: he moves towards -z.
    EXPECT_TRUE(scene.Frames([&] { return scene.Me()->transform()->position().z < before.z - 1; }))
        << "at " << scene.Me()->transform()->position().z;
    EXPECT_EQ(ActiveCopies("DamageInfo"), 0) << "another player's hit shows no number";
}

TEST_F(BattleEffectsTest, TheLocalPlayersHitShowsItsNumberAndHisKillLeavesBlood) {
    ASSERT_NE(other, nullptr);
    scene.roster->OnBattleEvent(ZarvoEventCode::Shot, kMe, ShotAt(kOther, 25));
    EXPECT_EQ(ActiveCopies("HealthHit"), 1);
    ASSERT_EQ(ActiveCopies("DamageInfo"), 1);
    DamageInfo* number = engine::FindObjectsOfType<DamageInfo>().front();
    ASSERT_NE(number->textMesh(), nullptr);
    // The damage is shown as a loss, with a minus sign before the 25 that the event carried.
    EXPECT_EQ(number->textMesh()->text(), "-25");

    // Taken before the kill, so the blood is compared with the place where he stood when he was
    // hit, whatever his body does afterwards.
    const glm::vec3 at = other->transform()->position();
    Kill(kMe, kOther);
    EXPECT_TRUE(other->IsDead());
    engine::GameObject* blood = nullptr;
    for (auto* r : engine::FindObjectsOfType<engine::MeshRenderer>())
        if (r->gameObject()->name().rfind("Blood", 0) == 0)
            blood = r->gameObject();
    ASSERT_NE(blood, nullptr);
    EXPECT_LT(glm::distance(blood->transform()->position(), at), 0.01f);
}

TEST_F(BattleEffectsTest, ALossOfHealthShakesTheEyesAndASpecialShotStartsTheStrikeMove) {
    // The eyes are a component on an object below the soldier, so GetComponent on the soldier
    // himself would not be enough.
    auto* eyes = scene.Me()->gameObject()->GetComponentInChildren<FPSCamera>();
    ASSERT_NE(eyes, nullptr);
    // Energy only: no hit, no shake.
    scene.roster->OnBattleEvent(ZarvoEventCode::UpdatePlayerEnergy, kMe,
                                rt::Table{{ZarvoGameKeys::Energy, int32_t{5}}});
    EXPECT_EQ(eyes->shakeRotation, glm::vec3(0));
    // The same event with the same energy, now with health under key 100. The fall from 100 to 60
    // is the one difference, so the shake must come from it.
    scene.roster->OnBattleEvent(
        ZarvoEventCode::UpdatePlayerEnergy, kMe,
        rt::Table{{ZarvoGameKeys::Energy, int32_t{5}}, {uint8_t{100}, int32_t{60}}});
    EXPECT_EQ(scene.Me()->Health(), 60);
    EXPECT_LT(eyes->shakeRotation.z, 0) << "the hit's shake (0, 0, -5)";

    auto* moves = scene.Me()->GetComponent<SoldierCameraExtension>();
    ASSERT_NE(moves, nullptr);
    // The data is empty both times: the sender's id alone decides whose strike move starts.
    scene.roster->OnBattleEvent(ZarvoEventCode::SpecialShot, kOther, rt::Table{});
    EXPECT_FALSE(moves->ZombieStrikeRunning()) << "another player's special shot";
    scene.roster->OnBattleEvent(ZarvoEventCode::SpecialShot, kMe, rt::Table{});
    EXPECT_TRUE(moves->ZombieStrikeRunning());
}

TEST_F(BattleEffectsTest, AnotherPlayersShotFlashesAndTracesFromHisWeaponsGunPoint) {
    Effect("MachineGun", [](engine::GameObject* o) { o->AddComponent<Tracer>(); });
    Effect("MachineGunSpark", [](engine::GameObject*) {});
    // A third soldier, away from the other two, with a rifle of his own. The name in the stats is
    // the one his model gets below.
    CombatPlayer* gunner =
        scene.AddSoldier(3, 2, {40, 0, 20}, {test::Stats(11, WeaponType::MACHINE_GUN, "MG_Rifle")});
    ASSERT_NE(gunner, nullptr);
    auto* weapons = gunner->GetComponent<WeaponController>();
    ASSERT_NE(weapons, nullptr);
    // His rifle's model in his hands, as a body model would hold it.
    ASSERT_NE(weapons->GetWeaponByType(WeaponType::MACHINE_GUN), nullptr);
    engine::GameObject* model = engine::GameObject::Create("MG_Rifle", gunner->transform());
    model->transform()->SetLocalPosition({0, 5, 0});
    // The child named "Target" is the gun point. It is 5 up and 2 forward of the soldier, so if he
    // faces +z from (40, 0, 20) it is at (40, 5, 22), well away from his feet. A tracer starting
    // at his own position would fail the check.
    engine::GameObject::Create("Target", model->transform())
        ->transform()
        ->SetLocalPosition({0, 0, 2});
    // The gun point can be asked for once the weapon has its view, so the model and its child are
    // ready before this call.
    weapons->GetWeaponByType(WeaponType::MACHINE_GUN)->SetWeaponView(model);
    const std::optional<EffectWeapon> rifle = weapons->EffectWeaponOf(WeaponType::MACHINE_GUN);
    ASSERT_TRUE(rifle && rifle->HasView && rifle->TargetTransform) << "the model's gun point";
    const glm::vec3 muzzle = rifle->TargetTransform->position();

    // He hits the wall at (40, 1, 60).
    Shot shot({40, 1, 60}, {0, 0, 1}, static_cast<uint8_t>(WeaponType::MACHINE_GUN));
    scene.roster->OnBattleEvent(ZarvoEventCode::Shot, 3, shot.ToHashtable());
    std::vector<Tracer*> tracers = engine::FindObjectsOfType<Tracer>();
    ASSERT_EQ(tracers.size(), 1u);
    EXPECT_LT(glm::distance(tracers[0]->transform()->position(), muzzle), 0.5f);
    // The longer name keeps the tracer's own copy out, since "MachineGun" does not start with
    // "MachineGunSpark". The spark has to be where the shot landed, at the other end from the
    // tracer.
    bool sparkAtTheWall = false;
    for (auto* c : engine::FindObjectsOfType<WeaponsEffectsPool::BasePoolObject>())
        if (c->gameObject()->name().rfind("MachineGunSpark", 0) == 0)
            sparkAtTheWall =
                glm::distance(c->transform()->position(), glm::vec3(40, 1, 60)) < 0.01f;
    EXPECT_TRUE(sparkAtTheWall);

    // The server's echo of our own shot shows nothing more: the firing
    // controller showed it when it fired.
    scene.roster->OnBattleEvent(ZarvoEventCode::Shot, kMe, shot.ToHashtable());
    // The one tracer is still the gunner's from above; a second would mean that our shot was drawn
    // twice.
    EXPECT_EQ(engine::FindObjectsOfType<Tracer>().size(), 1u);
}

TEST_F(BattleEffectsTest, KilledByAnotherPlayerTheViewTurnsToTheKillersCamera) {
    ASSERT_NE(other, nullptr);
    // Both cameras are fetched while both soldiers live, so the test can later tell by pointer
    // which of them the roster is using.
    engine::GameObject* mine = scene.Me()->playerRemote()->TPSCamera.Get();
    engine::GameObject* theirs = other->playerRemote()->TPSCamera.Get();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    Kill(kOther, kMe);
    ASSERT_TRUE(scene.Me()->IsDead());
    EXPECT_TRUE(scene.Me()->FallsOnDeath);
    EXPECT_EQ(scene.roster->FreeCamera(), mine);
    EXPECT_TRUE(mine->activeSelf());
    EXPECT_EQ(scene.roster->PreviousCameraPlayer(), other);
    // Until the switch it keeps looking at the killer, wherever he goes.
    const glm::vec3 killedAt = other->transform()->position();
    // He is moved after the kill, so a camera that had fixed its direction at the moment of death
    // would now look at an empty spot.
    other->transform()->SetPosition(killedAt + glm::vec3(12, 0, 0));
    // The distance makes sure that he has really left the old place before the view is judged. A
    // dot product above 0.999 means the camera points at him to within about 2.6 degrees.
    const auto looksAtHim = [&] {
        const glm::vec3 to = other->transform()->position() - mine->transform()->position();
        return glm::distance(other->transform()->position(), killedAt) > 6 &&
               glm::dot(mine->transform()->forward(), glm::normalize(to)) > 0.999f;
    };
    ASSERT_TRUE(scene.Frames(looksAtHim));
    EXPECT_EQ(scene.roster->FreeCamera(), mine);
    // The switch comes by itself after a while, with no further event. Then the killer's camera
    // must be on and ours off, so that two views are not active together.
    ASSERT_TRUE(scene.Frames([&] { return scene.roster->FreeCamera() == theirs; }, 10));
    EXPECT_TRUE(theirs->activeSelf());
    EXPECT_FALSE(mine->activeSelf());
    // A local position, so the camera is 10 behind its parent wherever the killer has gone.
    EXPECT_EQ(theirs->transform()->localPosition(), glm::vec3(0, 0, -10));
}

TEST_F(BattleEffectsTest, TimeOverEndsOnTheOverviewCameraWithoutTheDeathView) {
    engine::GameObject* area =
        engine::GameObject::Create(std::string(KXPlayerManager::kAreaCamera));
    // It starts switched off, so finding it active at the end shows that the roster turned it on.
    area->SetActive(false);
    scene.roster->SetAreaCamera(area);
    scene.roster->OnBattleEvent(ZarvoEventCode::TimeOver, 0,
                                rt::Table{{PK::StartTime, int64_t{99000}}});
    EXPECT_TRUE(scene.Me()->IsDead());
    // Everyone stops where he stands: no body falls.
    EXPECT_FALSE(scene.Me()->FallsOnDeath);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->IsDead());
    EXPECT_FALSE(other->FallsOnDeath);
    EXPECT_TRUE(area->activeSelf());
    // The soldier's own death camera must stay off, or it would compete with the overview.
    EXPECT_FALSE(scene.Me()->playerRemote()->TPSCamera->activeSelf());
}

// In the zombie mode a zombie is pushed by the mode's own forces, times its
// kind's multiplier; a human, or a zombie of a room without such forces,
// keeps his own.
TEST(ZombiePushTest, AZombieTakesTheModesForcesTimesItsKindsMultiplier) {
    test::ShootingScene::Room room = PushingRoom();  // his own: 40, in the air half
    room.mode = MapMode::MODE::ZOMBIE;
    test::ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe({20, 0, 20}, 1));
    CombatPlayer* me = scene.Me();
    // Key 78 is the multiplier of a kind, listed under key 68 as 1 for the regular zombie and 2
    // for the boss. Key 79 holds the mode's forces in the same form as the room's. Leaving it out
    // gives a mode that has multipliers and no forces.
    const auto config = [](bool withForces) {
        rt::Table zombie{{K(78), 2.0f}}, boss{{K(78), 3.0f}};
        rt::Table c{{K(68), rt::Table{{K(1), zombie}, {K(2), boss}}}};
        if (withForces)
            c.Set(K(79),
                  rt::Table{
                      {K(94), rt::Table{{K(static_cast<uint8_t>(WeaponType::MACHINE_GUN)), 10.0f}}},
                      {K(92), 0.25f}});
        return std::make_shared<const ZombieModeConfig>(rt::Table{{K(69), std::move(c)}});
    };
    struct Case {
        const char* who;
        int16_t team;
        ZombieType kind;
        bool modeForces;
        bool inAir;
        float push;
    };
    // Regular: 10 * 2 = 20, and in the air 20 * 0.25 = 5. Boss: 10 * 3 = 30. A human keeps the
    // room's 40, or 40 * 0.5 = 20 in the air. Without the mode's forces a zombie gets the plain 40
    // and not 80, so the multiplier belongs to the mode's forces alone.
    const Case cases[] = {
        {"a zombie", 1, ZombieType::Regular, true, false, 20.0f},
        {"a zombie in the air", 1, ZombieType::Regular, true, true, 5.0f},
        {"the boss", 1, ZombieType::Boss, true, false, 30.0f},
        {"a human", 2, ZombieType::Human, true, false, 40.0f},
        {"a zombie without the mode's forces", 1, ZombieType::Regular, false, false, 40.0f},
        {"a human in the air", 2, ZombieType::Human, true, true, 20.0f},
    };
    // One soldier plays all the cases. The configuration and his kind are both set again in each
    // round, so nothing carries over from the round before.
    for (const Case& c : cases) {
        Configuration::SetZombieModeConfig(config(c.modeForces));
        me->SetupZombiePlayer(c.team, 100, 0, c.kind);
        EXPECT_FLOAT_EQ(ShotController::PushPower(*me, WeaponType::MACHINE_GUN, c.inAir), c.push)
            << c.who;
    }
    // The configuration is shared by the whole program and has to be cleared, or later tests would
    // run with zombie forces.
    Configuration::SetZombieModeConfig(nullptr);
}

}  // namespace
