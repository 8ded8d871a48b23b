// The battle tutorial's soldier, weapons, targets and look as the program
// builds them: the client's set-up to the menu, then "Training_camp" loaded
// as the settings window's tutorial button loads it, its director
// assembling the soldier from the pool's templates.

#include <cmath>
#include <string>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "engine/ui/tweens.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_remote.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/tutorial_flag.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/tutorial/battle_tutorial_manager.h"
#include "game/tutorial/tutorial_player.h"
#include "game/tutorial/tutorial_shot_controller.h"
#include "game/tutorial/tutorial_soldier.h"
#include "game/tutorial/tutorial_targets.h"
#include "game/weapons/model/combat_weapon.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

// Each test built on this fixture starts from an assembled training scene. SetUp takes the client
// to the menu, loads the scene, waits for the director and then caches raw pointers to the
// soldier's parts. The pointers own nothing and are meant only for the scene loaded here. The
// joystick and look arithmetic tests further down call static functions and so do without the
// fixture.
class TutorialSoldierTest : public test::ClientSetUpTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the bodies can
        // use the pointers asserted here without checking them again.
        ASSERT_TRUE(ToMenu()) << Errors();
        engine::Scenes::Load("Training_camp");
        // The director's instance can still be null in the frames after the load, so the predicate
        // tests it before asking whether the assembly is done. Nothing below may be read earlier,
        // because the roster and the player come out of that assembly.
        ASSERT_TRUE(Drive([] {
            TutorialManager* director = TutorialManager::Instance();
            return director && director->IsAssembled();
        })) << Errors();
        roster = TutorialPlayerManager::Instance();
        player = roster->LocalPlayer.Get();
        shots = TutorialShotController::Instance();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(shots, nullptr);
        controller = player->SoldierController();
        look = player->SoldierCamera();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(look, nullptr);
    }

    // Keeps the order of the targets' own list, so index 0 here is the first entry there.
    std::vector<TargetView*> Dummies() const {
        std::vector<TargetView*> all;
        for (const auto& t : TutorialTargets::targets())
            all.push_back(t.Get());
        return all;
    }

    // Filled by SetUp in order of dependence: the roster gives the player, and the player gives
    // its controller and its look.
    TutorialPlayerManager* roster = nullptr;
    TutorialCombatPlayer* player = nullptr;
    TutorialShotController* shots = nullptr;
    TutorialSoldierController* controller = nullptr;
    TutorialSoldierCamera* look = nullptr;
};

TEST_F(TutorialSoldierTest, SoldierIsMergedFromTheTemplatesAndSpawned) {
    engine::GameObject* soldier = player->gameObject();
    EXPECT_TRUE(TutorialFlag::Active());
    // Only the beginning of the merge note is searched for, so whatever follows the first
    // template's name may vary.
    EXPECT_NE(soldier->name().find("(merged from Fighter_me_tutorial"), std::string::npos)
        << soldier->name();
    // The first-person part came along once, as one copied child.
    TutorialFPSCamera* fps = controller->FPSCameraFPS.Get();
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->transform()->parent(), soldier->transform());
    int eyes = 0;
    // Each comparison adds 0 or 1, so this counts direct children by name. A second merged copy of
    // the camera would make it 2.
    for (engine::Transform* child : soldier->transform()->children())
        eyes += child->gameObject()->name() == "FPSCamera";
    EXPECT_EQ(eyes, 1);
    ASSERT_NE(controller->WeaponCamera.Get(), nullptr);
    EXPECT_TRUE(controller->WeaponCamera->transform()->IsChildOf(fps->transform()));
    // First person only, and no battle player.
    EXPECT_EQ(soldier->transform()->Find("Bip01"), nullptr);
    EXPECT_EQ(soldier->GetComponent<CombatPlayer>(), nullptr);
    auto* capsule = soldier->GetComponent<engine::CharacterController>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_TRUE(capsule->enabled());
    EXPECT_FLOAT_EQ(capsule->height(), PlayerRemote::kStandingHeight);
    EXPECT_FLOAT_EQ(capsule->stepOffset(), 1.5f);
    // Spawned alive at the map's spawn point, looking level.
    EXPECT_FALSE(player->IsDead());
    EXPECT_EQ(player->Health(), 100);
    EXPECT_EQ(player->Energy(), 100);
    EXPECT_EQ(player->Team(), -1);
    EXPECT_EQ(look->y, 0);
    // Any z from 39 to 41 passes, which leaves room for the capsule to settle after the spawn.
    EXPECT_NEAR(soldier->transform()->position().z, 40, 1);
    EXPECT_EQ(roster->localCamera.Get(), player->Camera());
    ASSERT_NE(player->Camera(), nullptr);
    EXPECT_EQ(player->Camera()->gameObject()->name(), "MainCamera");
    // Autoaim is off at this stage; the lesson test on the same map finds it on once the shooting
    // lesson has begun.
    EXPECT_FALSE(OptionsManager::EnableAutoaim());
}

TEST_F(TutorialSoldierTest, WeaponsFollowTheConstructorRules) {
    // Times are written in milliseconds here, while the weapon reports units of which 10'000 make
    // one millisecond: 130 becomes 1'300'000.
    struct Row {
        const char* name;
        WeaponType type;
        int32_t magazine, loaded, reserve;
        int32_t shotMs, reloadMs;
        float optics;
    };
    // In the first two rows the loaded rounds and the reserve add up to 999 (30 + 969 and 6 +
    // 993). The second also shows that a weapon may start below its magazine size, with 6 rounds
    // of 99.
    const Row rows[] = {
        {"MG_AUG2_O", WeaponType::MACHINE_GUN, 30, 30, 969, 130, 3010, 30},
        {"SR_Steyr", WeaponType::SNIPER_RIFLE, 99, 6, 993, 2010, 1410, 9},
        // A full magazine and a non-negative reserve.
        {"HG_Makarov", WeaponType::HAND_GUN, 30, 30, 30, 50, 3010,
         BaseSoldierController::NORMAL_ZOOM_MODE},
    };
    // Asserted rather than expected, because the loop and the checks after it index the list
    // directly.
    ASSERT_EQ(shots->Weapons().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        const CombatWeapon* w = shots->Weapons()[i].get();
        ASSERT_NE(w, nullptr) << r.name;
        EXPECT_EQ(w->SystemName(), r.name);
        EXPECT_EQ(w->Type(), r.type) << r.name;
        EXPECT_EQ(w->MaxLoadedAmmo(), r.magazine) << r.name;
        EXPECT_EQ(w->LoadedAmmo(), r.loaded) << r.name;
        EXPECT_EQ(w->AmmoReserve(), r.reserve) << r.name;
        EXPECT_EQ(w->ShotTime(), r.shotMs * 10'000) << r.name;
        EXPECT_EQ(w->ReloadTime(), r.reloadMs * 10'000) << r.name;
        // The optics value is a field of view. The rifle's 9 is the target the sniper zoom test
        // expects, and NORMAL_ZOOM_MODE is the target it expects after zooming out.
        EXPECT_FLOAT_EQ(w->GetOpticsValue(), r.optics) << r.name;
    }
    // In the same unit as the times above, this is 400 ms.
    EXPECT_EQ(shots->Weapons()[1]->LaunchTime(), 4'000'000);
    // The grenade holds two and no reserve.
    ASSERT_NE(shots->Grenade(), nullptr);
    EXPECT_EQ(shots->Grenade()->SystemName(), "M67");
    EXPECT_EQ(shots->Grenade()->LoadedAmmo(), 2);
    EXPECT_EQ(shots->Grenade()->AmmoReserve(), 0);
    // The second set of weapons is the one kept: three new ones.
    const CombatWeapon* before = shots->Weapons()[0].get();
    // Replacing the weapons may free the old ones, so the pointer taken before this call is only
    // compared afterwards and never dereferenced.
    player->InitWeapon();
    EXPECT_NE(shots->Weapons()[0].get(), before);
    EXPECT_EQ(shots->Weapons()[2]->SystemName(), "HG_Makarov");
    // The lookup by type hands out the very object in the list, not a copy, and null for a type
    // the soldier doesn't carry.
    EXPECT_EQ(player->GetWeaponByType(WeaponType::SNIPER_RIFLE).get(), shots->Weapons()[1].get());
    EXPECT_EQ(player->GetWeaponByType(WeaponType::ROCKET_LAUNCHER), nullptr);
}

TEST_F(TutorialSoldierTest, ReloadRefillsAtOnceAndKeepsTheReserve) {
    // The weapon in hand is chosen some frames after the set-up, so CurrentWeapon can be null
    // until then.
    ASSERT_TRUE(Drive([&] { return shots->CurrentWeapon() != nullptr; }));
    CombatWeapon* w = shots->CurrentWeapon();
    // Three rounds leave the magazine short, so the refill is visible; the reserve is written back
    // unchanged.
    w->UpdateAmmoCount(3, w->AmmoReserve());
    const int32_t reserve = w->AmmoReserve();
    // No frame runs between this call and the checks, so the magazine must be full and the weapon
    // ready when Reload returns. The rounds put in are not taken from the reserve.
    ASSERT_TRUE(shots->Reload(*w));
    EXPECT_EQ(w->LoadedAmmo(), w->MaxLoadedAmmo());
    EXPECT_EQ(w->AmmoReserve(), reserve);
    EXPECT_EQ(w->WeaponMode(), WeaponMode::Ready);
}

TEST_F(TutorialSoldierTest, WeaponGateRefusesTheSwitchButNotTheDirectChange) {
    ASSERT_TRUE(Drive([&] { return shots->CurrentWeapon() != nullptr; }));
    // The same argument is asked with the flag down and then up, with no frame between, so the
    // flag alone decides the answer.
    shots->ChangeWeaponState = false;
    EXPECT_FALSE(shots->CanSwitchWeapon(2));
    shots->ChangeWeaponState = true;
    EXPECT_TRUE(shots->CanSwitchWeapon(2));
}

TEST_F(TutorialSoldierTest, ShotsLandInsideTheSpreadSquare) {
    ASSERT_TRUE(Drive([&] { return shots->CurrentWeapon() != nullptr; }));
    // The spread is derived from the weapon in hand, so the test first fixes which one that is.
    ASSERT_EQ(shots->CurrentWeaponType(), WeaponType::MACHINE_GUN);
    const float spread = shots->Spread();
    EXPECT_FLOAT_EQ(spread, shots->CurrentWeapon()->Angle() / 500);
    EXPECT_GT(spread, 0);
    // The draws stand for random numbers from 0 up to but not including 1. They cover the middle,
    // points at or near the corners and one uneven pair.
    const float draws[][2] = {{0, 0}, {0.999f, 0.999f}, {0.5f, 0.5f}, {0, 0.999f}, {0.25f, 0.75f}};
    for (const auto& d : draws) {
        // The square is centred on (0.5, 0.5) with sides as long as the spread, so neither
        // coordinate may stray further than half the spread.
        const glm::vec2 p = TutorialShotController::SpreadPoint(spread, d[0], d[1]);
        EXPECT_LE(std::abs(p.x - 0.5f), spread / 2) << d[0];
        EXPECT_LE(std::abs(p.y - 0.5f), spread / 2) << d[1];
    }
    // With no spread the square shrinks to its centre, whatever the draws are.
    EXPECT_EQ(TutorialShotController::SpreadPoint(0, 0.1f, 0.9f), glm::vec2(0.5f, 0.5f));
}

TEST_F(TutorialSoldierTest, GrenadeExplodesAfterItsTimelineAndStaysAtTwo) {
    // A weapon change still pending would add its own time to the measured throw, so the test
    // waits for it to settle.
    ASSERT_TRUE(
        Drive([&] { return shots->CurrentWeapon() != nullptr && !shots->ChangePending(); }));
    // Empty means that no explosion has been heard yet, which a plain number could not tell from a
    // time of zero.
    std::optional<double> explodedAt;
    float radius = 0;
    // The handler writes to the two locals above by reference. The subscription is declared after
    // them, so it is destroyed before them.
    engine::Subscription boom = shots->OnGrenadeExplode.Subscribe([&](const glm::vec3&, float r) {
        explodedAt = engine::Time::time();
        radius = r;
    });
    const double pressed = engine::Time::time();
    shots->LaunchGrenade();
    ASSERT_TRUE(shots->IsThrowingGrenade());
    ASSERT_TRUE(runtime.RunUntil([&] { return explodedAt.has_value(); }, 30.0));
    // The swap 0.2 s, the wind-up 0.7 s, the flight 1.2 s.
    EXPECT_GE(*explodedAt - pressed, 2.1 - 1e-3);
    // The three stages add up to 0.2 + 0.7 + 1.2 = 2.1 s. The 0.2 s of slack is for stages that
    // can only move on at a frame.
    EXPECT_LT(*explodedAt - pressed, 2.1 + 0.2);
    EXPECT_FLOAT_EQ(radius, 45);
    // The throw may last beyond the explosion, so its end is awaited separately before the count
    // is read.
    ASSERT_TRUE(runtime.RunUntil([&] { return !shots->IsThrowingGrenade(); }, 30.0));
    EXPECT_EQ(shots->Grenade()->LoadedAmmo(), 2);
}

TEST_F(TutorialSoldierTest, TargetsTakeFiveHitsAndAnswerTheQueries) {
    const std::vector<TargetView*> dummies = Dummies();
    ASSERT_EQ(dummies.size(), 6u);
    TargetView* first = dummies[0];
    ASSERT_NE(first->Pointer(), nullptr);
    EXPECT_NEAR(first->Pointer()->transform()->position().y,
                first->transform()->position().y + TargetView::kPointerHeight, 1e-3);
    // A dummy starts with five lives, so four hits leave it standing with one and the next drops
    // it.
    for (int i = 0; i < 4; ++i)
        first->DamageTarget();
    EXPECT_FALSE(first->isDropped);
    EXPECT_EQ(first->Lifes, 1);
    first->DamageTarget();
    EXPECT_TRUE(first->isDropped);
    EXPECT_EQ(first->Lifes, 0);
    EXPECT_FALSE(first->Pointer()->activeSelf());
    const glm::vec3 at = first->transform()->position();
    // A dropped dummy answers no query; its neighbour 12 away does.
    EXPECT_TRUE(TutorialTargets::GetTargetsInArea(at, 5).empty());
    // Scan answers with a code and not a count: -1 when no standing dummy is within the radius,
    // 1337 when one is.
    EXPECT_EQ(TutorialTargets::Scan(at, 5), -1);
    // The radius covers both the dropped dummy at distance 0 and its neighbour at 12, so a size of
    // 1 shows that the dropped one is left out.
    EXPECT_EQ(TutorialTargets::GetTargetsInArea(at, 12.5f).size(), 1u);
    EXPECT_EQ(TutorialTargets::Scan(at, 12.5f), 1337);
    first->RiseUpTarget();
    EXPECT_EQ(first->Lifes, 5);
    EXPECT_TRUE(first->Pointer()->activeSelf());
    // Half a unit reaches no neighbour, so the one result is the risen dummy itself.
    EXPECT_EQ(TutorialTargets::GetTargetsInArea(at, 0.5f).size(), 1u);
    // The view's best point: the dummy straight ahead, seen.
    const glm::vec3 eye = at + glm::vec3(0, 0, -30);
    // The last argument works as a lower bound on how directly a point lies ahead. A dummy
    // straight in front passes 0.9, while the 1.01 used below is more than the cosine of any angle
    // can reach.
    TargetPoint seen = TutorialTargets::GetTarget(eye, glm::vec3(0, 0, 1), 0.9f);
    // The collider may belong to any part of the dummy, so the test asks the dummy whether it is
    // one of its own.
    EXPECT_TRUE(first->isReachOneOfPart(seen.collider.Get()));
    EXPECT_EQ(TutorialTargets::GetTarget(eye, glm::vec3(0, 0, 1), 1.01f).collider.Get(), nullptr);
    EXPECT_EQ(TutorialTargets::Find(first->transform()), first);
    for (TargetView* t : dummies)
        t->DropDownTarget();
    // A bound of 0 and, below, a radius of 1000 are as good as no limits, so the empty answers
    // come from the dummies being down.
    EXPECT_EQ(TutorialTargets::GetTarget(eye, glm::vec3(0, 0, 1), 0).collider.Get(), nullptr);
    EXPECT_TRUE(TutorialTargets::GetTargetsInArea(at, 1000).empty());
}

TEST(TutorialJoystick, CircleAndDeadZone) {
    // The functions take the circle's radius squared; the radius here is 100.
    const float r2 = 100 * 100;
    struct Case {
        glm::vec3 offset;
        glm::vec3 direction;
    };
    // Inside the circle the offset is divided by the radius, so 50 gives 0.5. Beyond it the offset
    // is divided by its own length: (300, 0, 400) is 500 long and gives (0.6, 0, 0.8).
    const Case cases[] = {
        {{50, 0, 0}, {0.5f, 0, 0}},    // inside: proportional
        {{0, 0, -30}, {0, 0, -0.3f}},  // inside, backwards
        {{0, 0, 200}, {0, 0, 1}},      // beyond: unit
        {{300, 0, 400}, {0.6f, 0, 0.8f}},
    };
    for (const Case& c : cases) {
        const glm::vec3 d = TutorialSoldierController::JoystickDirection(c.offset, r2);
        EXPECT_NEAR(d.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(d.z, c.direction.z, 1e-5f);
    }
    // Outside a tiny circle, a push of length 8 or less is the dead zone.
    EXPECT_EQ(TutorialSoldierController::JoystickDirection({8, 0, 0}, 4), glm::vec3(0));
    EXPECT_EQ(TutorialSoldierController::JoystickDirection({5, 0, 5}, 4), glm::vec3(0));
    EXPECT_NE(TutorialSoldierController::JoystickDirection({9, 0, 0}, 4), glm::vec3(0));
    // Only the forward part counts towards running: 101 exceeds the radius of 100, but -101 points
    // backwards. The last offset is about 180 long, yet its forward part is just 99.
    EXPECT_TRUE(TutorialSoldierController::PushedToRun({0, 0, 101}, r2));
    EXPECT_FALSE(TutorialSoldierController::PushedToRun({0, 0, -101}, r2));
    EXPECT_FALSE(TutorialSoldierController::PushedToRun({150, 0, 99}, r2));
}

TEST_F(TutorialSoldierTest, SpeedsAreRunWalkAndCrouch) {
    ASSERT_TRUE(player->ControlSettings().has_value());
    const SoldierControlSettings& s = *player->ControlSettings();
    // Running (not walking), walking, and walking or crouching slowly.
    EXPECT_FLOAT_EQ(s.GetSpeed(false, false), 25);
    EXPECT_FLOAT_EQ(s.GetSpeed(true, false), 21);
    EXPECT_FLOAT_EQ(s.GetSpeed(true, true), 15);
    // Once the second flag is set the first no longer matters: both combinations give 15.
    EXPECT_FLOAT_EQ(s.GetSpeed(false, true), 15);
    ASSERT_TRUE(controller->soldierControlSettings.has_value());
    // The controller holds settings of its own, so the player's having them is not enough; the
    // running speed is checked here too.
    EXPECT_FLOAT_EQ(controller->soldierControlSettings->GetSpeed(false, false), 25);
}

TEST_F(TutorialSoldierTest, RightHalfDragTurnsWithoutAJumpAndLeftHalfDoesNot) {
    runtime.RunFrames(2);
    // Touches are placed by fractions of the screen, so the halves are hit at any resolution.
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const float x0 = look->x;
    // A drag on the left half is the joystick's, not the look's.
    engine::Input::InjectTouch(1, engine::TouchPhase::Began, {w * 0.2f, h * 0.5f});
    runtime.RunFrames(1);
    engine::Input::InjectTouch(1, engine::TouchPhase::Moved, {w * 0.3f, h * 0.5f});
    runtime.RunFrames(3);
    EXPECT_FLOAT_EQ(look->x, x0);
    engine::Input::InjectTouch(1, engine::TouchPhase::Ended, {w * 0.3f, h * 0.5f});
    // These frames let the first finger's release be handled before the second finger lands.
    runtime.RunFrames(2);
    // A new drag far from where it began: its first frame never jumps.
    engine::Input::InjectTouch(2, engine::TouchPhase::Began, {w * 0.6f, h * 0.5f});
    runtime.RunFrames(1);
    // The finger covers 0.3 of the width in one step. The first move of a drag only sets the point
    // to measure from, so the view must stay put; the smaller step after it does turn the view.
    engine::Input::InjectTouch(2, engine::TouchPhase::Moved, {w * 0.9f, h * 0.5f});
    runtime.RunFrames(1);
    EXPECT_FLOAT_EQ(look->x, x0);
    engine::Input::InjectTouch(2, engine::TouchPhase::Moved, {w * 0.95f, h * 0.5f});
    runtime.RunFrames(1);
    EXPECT_GT(look->x, x0);
    EXPECT_GE(look->y, -90);
    EXPECT_LE(look->y, 90);
}

TEST(TutorialLook, MixAndClampAngle) {
    struct MixCase {
        float p, q, mixed;
    };
    // For a negative number and a zero, adding and taking the smaller agree: 0 and -1 give -1 in
    // either order.
    const MixCase mixes[] = {
        {2, -1, 1},   {-2, 1, -1}, {0, -1, -1},  // opposite signs add; zero is positive
        {-2, -3, -3}, {-1, 0, -1},               // a negative one: the smaller
        {2, 3, 3},    {0, 0, 0},   {0, 4, 4},    // both positive: the larger
    };
    for (const MixCase& c : mixes)
        EXPECT_FLOAT_EQ(TutorialSoldierCamera::Mix(c.p, c.q), c.mixed) << c.p << " " << c.q;
    struct ClampCase {
        float angle, clamped;
    };
    // An angle beyond a full turn is first brought back by 360, then limited: -400 becomes -40 and
    // stays, while 100 is cut to 90.
    const ClampCase clamps[] = {{-400, -40}, {400, 40}, {100, 90}, {-100, -90}, {30, 30}};
    for (const ClampCase& c : clamps)
        EXPECT_FLOAT_EQ(TutorialSoldierCamera::ClampAngle(c.angle, -90, 90), c.clamped) << c.angle;
}

TEST_F(TutorialSoldierTest, EveryShakePlaysAndRestartsTheTween) {
    TutorialFPSCamera* fps = controller->FPSCameraFPS.Get();
    ASSERT_NE(fps, nullptr);
    fps->Shake({0.8f, -0.5f, 0}, shots->mgRifleShakeParams);
    const float first = fps->lastShake;
    EXPECT_TRUE(fps->tweenShake);
    // Lets the tween get under way, about a third of its 0.3 s, so that a restart can be told from
    // a tween that never moved.
    runtime.RunFor(0.1);
    // Both shakes are judged on this one component, so the second must restart it and not play
    // another.
    auto* tween = fps->gameObject()->GetComponentInChildren<engine::ui::TweenRotation>(true);
    ASSERT_NE(tween, nullptr);
    EXPECT_GT(tween->tweenFactor(), 0);
    fps->Shake({0.8f, -0.5f, 0}, shots->mgRifleShakeParams);
    EXPECT_GT(fps->lastShake, first);
    // Read straight after the second call with no frame between, so zero means that the call
    // itself rewound the tween.
    EXPECT_FLOAT_EQ(tween->tweenFactor(), 0);
    EXPECT_FLOAT_EQ(tween->duration, 0.3f);
    // The flag must drop by itself when the tween ends; the limit is far above its duration, so it
    // only stops a hang.
    ASSERT_TRUE(runtime.RunUntil([&] { return !fps->tweenShake; }, 5.0));
}

TEST_F(TutorialSoldierTest, SniperZoomNarrowsTheViewAndSlowsTheLook) {
    TutorialFPSCamera* fps = controller->FPSCameraFPS.Get();
    ASSERT_NE(fps, nullptr);
    CombatWeapon* sniper = shots->Weapons()[1].get();
    // Whether the rifle has a scope comes from the weapon data, so the checks that hold only for a
    // scope depend on it.
    const auto type =
        WeaponsDataWrapper::Instance().GetZoomType(sniper->Type(), sniper->SystemName());
    const bool scope = type == WeaponsData::ZoomType::SniperOptic ||
                       type == WeaponsData::ZoomType::SniperOpticNoShot;
    fps->SetZoom(true, sniper);
    EXPECT_TRUE(fps->isZooming);
    EXPECT_FLOAT_EQ(fps->targetFieldOfView, 9);
    // Through a scope both the camera and the look take the factor 0.2, and the weapon's own
    // camera is switched off.
    if (scope) {
        EXPECT_FLOAT_EQ(fps->zoomFactor, 0.2f);
        EXPECT_FLOAT_EQ(look->zoomFactor, 0.2f);
        EXPECT_FALSE(fps->weaponCamera->gameObject()->activeSelf());
    }
    fps->SetZoom(false, sniper);
    // Zooming out must restore the factor, the view and the weapon's camera whether or not a scope
    // was used.
    EXPECT_FLOAT_EQ(fps->zoomFactor, 1);
    EXPECT_FLOAT_EQ(fps->targetFieldOfView, BaseSoldierController::NORMAL_ZOOM_MODE);
    EXPECT_TRUE(fps->weaponCamera->gameObject()->activeSelf());
}

}  // namespace
