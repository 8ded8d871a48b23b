/*
 * Runs a ShotController inside a simulated ShootingScene and checks its shot events, weapon state
 * and crosshair calls. The fixture tests subscribe to OnShotEvent, steer with the trigger, the
 * camera's yaw and the options, and run frames until a condition holds. The later tests build
 * their own scene and mostly call a single controller step directly, so its effect shows without
 * running more frames. The soldier is spawned before the controller is fetched, and CurrentWeapon
 * can still be null then, so tests wait for it first. Autoshot is a static option that outlives a
 * scene, so a test that turns it on turns it off at its end.
 */
#include "game/weapons/shooting/shot_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/runtime.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/static_and_const_items.h"
#include "game/weapons/items/projectile_tracers.h"
#include "game/weapons/model/item_tracer.h"
#include "tests/game/weapons/shooting_scene.h"

namespace {

using test::ShootingScene;
using test::Stats;

// The local soldier facing +z, an enemy 20 ahead, and every shot record
// the firing controller made. Away from the world's origin, where the
// pooled soldiers wait.
constexpr glm::vec3 kAt{50, 0, 0};

// Holds a spawned player, one enemy in the line of sight and the growing list of records. A failed
// ASSERT in SetUp keeps the test body from running, so bodies use enemy and firing without null
// checks.
class FiringTest : public ::testing::Test {
protected:
    // Derived fixtures pass their own room to change the weapons; the default room puts a weapon
    // with 30 loaded rounds in hand.
    explicit FiringTest(ShootingScene::Room room = {}) : scene(room) {}

    void SetUp() override {
        // The option is static, so a value left by an earlier test would otherwise decide who
        // pulls the trigger here.
        OptionsManager::SetEnableAutoshot(false);
        ASSERT_TRUE(scene.SpawnMe(kAt, 0));
        enemy = scene.AddSoldier(2, 0, kAt + glm::vec3(0, 0, 20));
        ASSERT_NE(enemy, nullptr);
        firing = scene.Firing();
        ASSERT_NE(firing, nullptr);
        // The event may carry a null Shot, which is kept as an empty optional so that it still
        // counts as a record. A real Shot is copied, because the tests read it long after the
        // callback has returned.
        sub = firing->OnShotEvent.Subscribe([this](const Shot* s) {
            records.push_back(s ? std::optional<Shot>(*s) : std::nullopt);
        });
        // Waiting here lets a test expect fire as soon as it pulls the trigger, with no delay left
        // over from taking the weapon in hand.
        ASSERT_TRUE(Ready());
    }

    // Frames until the weapon in hand is ready to fire.
    bool Ready() {
        // The weapon is tested for null first, since it is missing in the first frames after the
        // spawn. The result is false if the weapon never became ready, so callers assert on it.
        return scene.Frames([&] {
            return firing->CurrentWeapon() &&
                   firing->CurrentWeapon()->WeaponMode() == WeaponMode::Ready;
        });
    }
    // Frames for that much game time: what must not happen in it does not.
    void For(double seconds) {
        // The end is fixed before the first frame, and the limit handed to Frames is a second
        // longer, so the elapsed time ends the wait and not the limit.
        const double end = engine::Time::time() + seconds;
        scene.Frames([&] { return engine::Time::time() >= end; }, seconds + 1);
    }
    // Yaw is in degrees: 0 looks at the enemy along +z and 180 looks directly away. One frame is
    // stepped so that the controller runs with the new view before the caller goes on.
    void Face(float yaw) {
        scene.Me()->GetComponent<SoldierCamera>()->x = yaw;
        scene.runtime.Step(ShootingScene::kFrame);
    }

    // Members are destroyed in reverse order, so sub goes first, while the records its callback
    // writes to and the scene are still alive. Keep scene first and sub last.
    ShootingScene scene;
    CombatPlayer* enemy = nullptr;
    // Borrowed from the scene, as is enemy; neither is deleted here.
    ShotController* firing = nullptr;
    std::vector<std::optional<Shot>> records;
    engine::Subscription sub;
};

TEST_F(FiringTest, AHeldTriggerFiresAtTheWeaponsPaceAndHitsWhatTheCentreLooksAt) {
    firing->SetIsShooting(true);
    // Three records show that one pull keeps firing, as SetIsShooting is called only once.
    ASSERT_TRUE(scene.Frames([&] { return records.size() >= 3; }));
    ASSERT_TRUE(records[0]);
    // The first shot of a burst leaves without spread, into the head.
    ASSERT_TRUE(records[0]->HasPlayerTargets());
    // The id is the first argument SetUp gave to AddSoldier.
    EXPECT_EQ(records[0]->GetTarget()->TargetID, 2);
    EXPECT_EQ(records[0]->GetTarget()->HitZone, PlayerHitZone::CABIN);
    EXPECT_EQ(records[0]->LaunchMode(), LaunchModes::SHOT);
    EXPECT_GE(firing->ShotCount(), 3);
    // No ammunition is spent before the server's echo.
    EXPECT_EQ(firing->CurrentWeapon()->LoadedAmmo(), 30);
    // Releasing the trigger zeroes the burst counter at once, without a frame. The target id
    // stays, because it follows the aim and not the trigger.
    firing->SetIsShooting(false);
    EXPECT_EQ(firing->ShotCount(), 0);
    EXPECT_EQ(firing->TargetID(), 2);
}

// Each case blocks fire, holds the trigger for half a second, then unblocks with the trigger still
// held. The shot that follows proves that the block was what stopped the earlier ones.
TEST_F(FiringTest, NothingFiresWhileTheHudIsBlockedHiddenOrNotInPlay) {
    struct Case {
        const char* what;
        // Called with true to set the block and with false to restore normal play.
        std::function<void(bool)> block;
    };
    const Case cases[] = {
        {"controls blocked", [&](bool on) { scene.hud.blocked = on; }},
        {"menu shown", [&](bool on) { scene.hud.menu = on; }},
        {"dead and waiting",
         [&](bool on) {
             scene.hudState = on ? std::optional<int32_t>(2)
                                 : std::optional<int32_t>(BattleNetworkManager::HUD_PLAY);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ended by firing, so its records would spoil the check for none.
        records.clear();
        c.block(true);
        firing->SetIsShooting(true);
        For(0.5);
        EXPECT_TRUE(records.empty());
        // SetIsShooting is not called again: a trigger held through the block takes effect once
        // the block lifts.
        c.block(false);
        EXPECT_TRUE(scene.Frames([&] { return !records.empty(); }));
        firing->SetIsShooting(false);
        // The next case must start from a ready weapon, or its silence could come from the shot
        // interval instead of the block.
        ASSERT_TRUE(Ready());
    }
}

TEST_F(FiringTest, TheCrosshairColourIsSentOnlyWhenItsModeChanges) {
    // The first colour arrives only after some frames. The half second after it, with the view
    // unchanged, must add no second entry.
    ASSERT_TRUE(scene.Frames([&] { return !scene.crosshair.colours.empty(); }));
    For(0.5);
    ASSERT_EQ(scene.crosshair.colours.size(), 1u);
    EXPECT_EQ(scene.crosshair.colours[0].first, StaticAndConstItems::ReadyToFireCrosshairColor);
    EXPECT_FALSE(scene.crosshair.colours[0].second);
    EXPECT_EQ(firing->CurrentCrossHairMode(), CrossHairMode::ReadyToFire);
    // Looking away drops the target, which changes the mode and sends exactly one more colour, now
    // with the flag true.
    Face(180);
    For(0.5);
    ASSERT_EQ(scene.crosshair.colours.size(), 2u);
    EXPECT_EQ(scene.crosshair.colours[1].first, StaticAndConstItems::ReadyCrosshairColor);
    EXPECT_TRUE(scene.crosshair.colours[1].second);
    // The value -1 stands for no target; it replaces the enemy's id 2 once the view has turned.
    EXPECT_EQ(firing->TargetID(), -1);
    // The size follows the burst and the preset.
    EXPECT_FALSE(scene.crosshair.sizes.empty());
}

TEST_F(FiringTest, AutoShootFollowsTheTargetAndHoldingFireWithoutOneFiresNothing) {
    OptionsManager::SetEnableAutoshot(true);
    Face(180);
    // With autoshot on, the player's own trigger does not count for this weapon: the controller
    // resets the shooting state while nobody is in view.
    firing->SetIsShooting(true);
    For(0.5);
    EXPECT_FALSE(firing->IsShooting());
    EXPECT_TRUE(records.empty());
    // Turning to the enemy is enough to start the fire; the trigger is not touched again. Turning
    // away later ends it in the same way.
    Face(0);
    ASSERT_TRUE(scene.Frames([&] { return records.size() >= 2; }));
    EXPECT_TRUE(firing->IsShooting());
    Face(180);
    ASSERT_TRUE(scene.Frames([&] { return !firing->IsShooting(); }));
    // Put back for the tests that follow. A failed ASSERT returns before this line, and then the
    // next fixture's SetUp resets the option.
    OptionsManager::SetEnableAutoshot(false);
}

// The same scene with a rocket launcher in hand, a weapon that autoshot must not fire.
class ManualLauncherTest : public FiringTest {
protected:
    // Static because it supplies an argument for the base constructor, when no object of this
    // class exists yet.
    static ShootingScene::Room Launcher() {
        ShootingScene::Room room;
        room.weapons = {Stats(31, WeaponType::ROCKET_LAUNCHER, "RL_Tube", 10, 60)};
        return room;
    }
    ManualLauncherTest() : FiringTest(Launcher()) {}
};

TEST_F(ManualLauncherTest, AutoShootLeavesTheTriggerOfALauncherAlone) {
    OptionsManager::SetEnableAutoshot(true);
    // The enemy stands in full view here, so the silence comes from the weapon type and not from a
    // missing target.
    For(0.5);
    EXPECT_FALSE(firing->IsShooting());
    EXPECT_TRUE(records.empty());
    Face(180);
    // Facing away, the launcher still obeys the trigger although autoshot is on, unlike the weapon
    // of the test above, whose trigger was reset without a target.
    firing->SetIsShooting(true);
    ASSERT_TRUE(scene.Frames([&] { return !records.empty(); }));
    EXPECT_TRUE(firing->IsShooting());
    ASSERT_TRUE(records[0]);
    EXPECT_EQ(records[0]->LaunchMode(), LaunchModes::LAUNCH);
    OptionsManager::SetEnableAutoshot(false);
}

// The same scene with a rifle that fires only when zoomed and only after a launch delay.
class SniperTest : public FiringTest {
protected:
    static ShootingScene::Room Rifle() {
        ShootingScene::Room room;
        backend::battle::WeaponStats s =
            Stats(41, WeaponType::SNIPER_RIFLE, "SR_Longbow", 40, 80, 0);
        s.opticsFov = 20;
        // These 500 ms come back in the test as a crosshair bar of 0.5 seconds and as the least
        // time between arming and firing.
        s.launchMs = 500;
        room.weapons = {s};
        return room;
    }
    SniperTest() : FiringTest(Rifle()) {}
};

TEST_F(SniperTest, AZoomOnlyRifleFiresOnceItsDelayHasRunEvenWithoutATargetThen) {
    OptionsManager::SetEnableAutoshot(true);
    // Unzoomed it is blocked: grey, and a held trigger fires nothing.
    ASSERT_TRUE(
        scene.Frames([&] { return firing->CurrentCrossHairMode() == CrossHairMode::Blocked; }));
    // Only the latest colour matters, as others may have been sent before the mode settled on
    // Blocked.
    EXPECT_EQ(scene.crosshair.colours.back().first, StaticAndConstItems::BlockedCrosshairColor);
    firing->SetIsShooting(true);
    For(0.3);
    EXPECT_TRUE(records.empty());
    firing->SetIsShooting(false);

    // The trigger was released above, so from here autoshot alone arms the shot, with the enemy in
    // the centre of the view.
    ASSERT_TRUE(firing->SetZoom(true));
    ASSERT_TRUE(scene.Frames([&] { return firing->DelayedShotArmed(); }));
    const double armed = engine::Time::time();
    ASSERT_EQ(scene.crosshair.bars.size(), 1u);
    EXPECT_FLOAT_EQ(scene.crosshair.bars[0], 0.5f);
    // The target leaves the crosshair; the armed shot still goes.
    Face(180);
    ASSERT_TRUE(scene.Frames([&] { return !records.empty(); }));
    // The small tolerance absorbs rounding in the summed frame times.
    EXPECT_GE(engine::Time::time() - armed, 0.5 - 1e-6);
    EXPECT_EQ(records.size(), 1u);

    // Switching the zoom off cancels an armed shot.
    Face(0);
    // The zoom is still on, so bringing the enemy back into view arms a second shot.
    ASSERT_TRUE(scene.Frames([&] { return firing->DelayedShotArmed(); }));
    firing->SetZoom(false);
    EXPECT_FALSE(firing->DelayedShotArmed());
    // One second is twice the launch delay, so a shot that had survived the cancel would have left
    // by now. The count stays at the one shot fired before.
    For(1.0);
    EXPECT_EQ(records.size(), 1u);
    OptionsManager::SetEnableAutoshot(false);
}

// A refused zoom and a released one both return false, so the return value alone does not tell
// them apart; RawZoom is checked after each call.
TEST(ZoomRules, AWeaponWithoutOpticsRefusesTheZoomButAlwaysLetsItGo) {
    ShootingScene::Room room;
    room.weapons = {Stats(51, WeaponType::HAND_GUN, "HG_Colt")};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe(kAt, 0));
    ShotController* firing = scene.Firing();
    ASSERT_TRUE(scene.Frames([&] { return firing->CurrentWeapon() != nullptr; }));
    EXPECT_FALSE(firing->SetZoom(true));
    EXPECT_FALSE(firing->RawZoom());
    EXPECT_FALSE(firing->SetZoom(false));
    EXPECT_FALSE(firing->RawZoom());
}

// [SECTION] one shot per family

struct FamilyCase {
    WeaponType type;
    const char* name;
    // False for the types whose shot raises the event with a null Shot.
    bool record;
    LaunchModes mode;
    // Whether the record already names a target when the shot leaves. It is false for the
    // projectile launchers, and for the knife with the enemy 12 away.
    bool hitsTheEnemy;
};

// Takes one FamilyCase per run, and each run builds a new scene around a single weapon of that
// type.
class FamilyTest : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyTest, EachWeaponTypeComputesItsOwnRecord) {
    const FamilyCase& c = GetParam();
    ShootingScene::Room room;
    room.weapons = {Stats(61, c.type, c.name, 10, 40, 10)};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe(kAt, 0));
    scene.AddSoldier(2, 0, kAt + glm::vec3(0, 0, 12));
    ShotController* firing = scene.Firing();
    ASSERT_TRUE(scene.Frames([&] { return firing->CurrentWeapon() != nullptr; }));
    std::vector<std::optional<Shot>> records;
    auto sub = firing->OnShotEvent.Subscribe(
        [&](const Shot* s) { records.push_back(s ? std::optional<Shot>(*s) : std::nullopt); });
    const int16_t before = firing->ShotCount();
    // Called directly, not through the trigger, so exactly one record must exist as soon as it
    // returns, with no frame in between.
    firing->DoShot();
    ASSERT_EQ(records.size(), 1u);
    // Must pass before the record is dereferenced; for types without a record the test ends right
    // after it.
    ASSERT_EQ(records[0].has_value(), c.record);
    if (!c.record)
        return;
    const Shot& shot = *records[0];
    EXPECT_EQ(shot.GetWeaponType(), c.type);
    EXPECT_EQ(shot.LaunchMode(), c.mode);
    EXPECT_EQ(shot.HasPlayerTargets(), c.hitsTheEnemy);
    // A shotgun blast is one record but raises the counter by 8; the other types with a record
    // raise it by 1.
    EXPECT_EQ(firing->ShotCount() - before, c.type == WeaponType::SHOT_GUN ? 8 : 1);
    switch (c.type) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
            EXPECT_EQ(shot.TimeStamp(), 0);
            EXPECT_EQ(shot.LandingTimeStamp(), 200);
            break;
        case WeaponType::ROCKET_LAUNCHER:
            // An ASSERT, because the next line dereferences the trajectory. A rocket stores a
            // single point, while the lobbed projectiles below need at least two.
            ASSERT_TRUE(shot.Trajectory());
            EXPECT_EQ(shot.Trajectory()->size(), 1u);
            break;
        case WeaponType::GRENADE_LAUNCHER:
        case WeaponType::BOMB_LAUNCHER:
            ASSERT_TRUE(shot.Trajectory());
            EXPECT_GE(shot.Trajectory()->size(), 2u);
            break;
        default:
            break;
    }
}

// The two sniper rifles differ only in name and must give the same result, so both names are
// needed to cover the crossbow.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, FamilyTest,
    ::testing::Values(
        FamilyCase{WeaponType::MACHINE_GUN, "MG_Rifle", true, LaunchModes::SHOT, true},
        FamilyCase{WeaponType::HAND_GUN, "HG_Colt", true, LaunchModes::SHOT, true},
        FamilyCase{WeaponType::GATLING_GUN, "GG_Minigun", true, LaunchModes::SHOT, true},
        FamilyCase{WeaponType::SNIPER_RIFLE, "SR_Longbow", true, LaunchModes::SHOT, true},
        // The crossbow's bolt leaves no gun filter and stops off the body.
        FamilyCase{WeaponType::SNIPER_RIFLE, "SR_Wildcat", true, LaunchModes::SHOT, true},
        FamilyCase{WeaponType::SHOT_GUN, "SG_Pump", true, LaunchModes::SHOT, true},
        FamilyCase{WeaponType::FLAMER, "FL_Torch", true, LaunchModes::SHOT, true},
        FamilyCase{WeaponType::ONE_HANDED_COLD_ARMS, "OHCA_Knife", true, LaunchModes::LAUNCH,
                   false},
        FamilyCase{WeaponType::ROCKET_LAUNCHER, "RL_Tube", true, LaunchModes::LAUNCH, false},
        FamilyCase{WeaponType::GRENADE_LAUNCHER, "GL_Tube", true, LaunchModes::LAUNCH, false},
        FamilyCase{WeaponType::BOMB_LAUNCHER, "BL_Tube", true, LaunchModes::LAUNCH, false},
        FamilyCase{WeaponType::ELECTRO_SHOCKER, "ES_Spark", false, LaunchModes::SHOT, false},
        FamilyCase{WeaponType::BIO_SHOCKER, "BS_Spore", false, LaunchModes::SHOT, false}));

// A bomb of ours lying at `at`, filed with us as a launch files it.
ItemTracer* OurBomb(ShootingScene& scene, int64_t stamp, const glm::vec3& at) {
    // Builds the bomb without a launch, so a test can choose its stamp, by which FindItem later
    // looks it up. Returns null if the soldier refuses the registration.
    engine::GameObject* item = engine::GameObject::Create("Bomb");
    item->transform()->SetPosition(at);
    auto* bomb = item->AddComponent<BombTracer>();
    bomb->SetTimeStamp(stamp);
    bomb->SetWeaponType(WeaponType::BOMB_LAUNCHER);
    return bomb->RegisterWith(*scene.Me()) ? bomb : nullptr;
}

// The bombs are filed with stamps 300, 100 and 200, so neither the first nor the last filed is the
// oldest. Only a choice by stamp removes 100.
TEST(BombLimit, TheOldestOfThreeLyingBombsBlowsBeforeTheNextLeaves) {
    ShootingScene::Room room;
    room.weapons = {Stats(71, WeaponType::BOMB_LAUNCHER, "BL_Tube")};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe(kAt, 0));
    ShotController* firing = scene.Firing();
    ASSERT_TRUE(scene.Frames([&] { return firing->CurrentWeapon() != nullptr; }));
    ASSERT_NE(OurBomb(scene, 300, {5, 0, 5}), nullptr);
    ASSERT_NE(OurBomb(scene, 100, {6, 0, 5}), nullptr);
    // A turret is no bomb.
    engine::GameObject* t = scene.AddItem(*scene.Me(), WeaponType::TURRET_TESLA, 50, {7, 0, 5});
    const auto listed = [&](int64_t stamp) { return scene.Me()->FindItem(stamp) != nullptr; };
    // Three items are listed but only two are bombs, so nothing may blow. The turret's stamp of 50
    // is the lowest, so a count that included it would remove the wrong item.
    firing->CheckBlow();
    EXPECT_TRUE(listed(300));
    EXPECT_TRUE(listed(100));
    ASSERT_NE(OurBomb(scene, 200, {8, 0, 5}), nullptr);
    firing->CheckBlow();
    // The oldest blew and left the list; the others lie on.
    EXPECT_TRUE(listed(300));
    EXPECT_FALSE(listed(100));
    EXPECT_TRUE(listed(200));
    EXPECT_TRUE(listed(50));
    EXPECT_TRUE(t->activeSelf());
}

// [SECTION] the server's echo

TEST(ShotEcho, TheEchoSpendsTheCartridgeAndTheLastOneInHandStartsAReload) {
    // The last argument for the gun gives 2 loaded cartridges, so two echoes of its type empty it.
    ShootingScene::Room room;
    room.weapons = {Stats(81, WeaponType::MACHINE_GUN, "MG_Rifle", 10, 20, 4, 2),
                    Stats(82, WeaponType::ONE_HANDED_COLD_ARMS, "OHCA_Knife")};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe(kAt, 0));
    ShotController* firing = scene.Firing();
    ASSERT_TRUE(scene.Frames([&] {
        return firing->CurrentWeapon() &&
               firing->CurrentWeapon()->WeaponMode() == WeaponMode::Ready;
    }));
    CombatWeapon* gun = firing->CurrentWeapon();
    ASSERT_EQ(gun->Type(), WeaponType::MACHINE_GUN);
    // The knife's echo must leave the gun alone: after this call and one machine gun echo the gun
    // goes from 2 cartridges to 1, not to 0.
    firing->OnShot(WeaponType::ONE_HANDED_COLD_ARMS);
    firing->OnShot(WeaponType::MACHINE_GUN);
    EXPECT_EQ(gun->LoadedAmmo(), 1);
    EXPECT_EQ(gun->WeaponMode(), WeaponMode::Ready);
    // The last cartridge takes the gun from Ready to Reloading within this call, with no frame
    // run.
    firing->OnShot(WeaponType::MACHINE_GUN);
    EXPECT_EQ(gun->LoadedAmmo(), 0);
    EXPECT_EQ(gun->WeaponMode(), WeaponMode::Reloading);
    // An echo of a type not carried changes nothing.
    firing->OnShot(WeaponType::ROCKET_LAUNCHER);
}

TEST(Rapidity, AnEnhancerNeverTakesTheShotIntervalBelowItsFloor) {
    ShootingScene::Room room;
    room.weapons = {Stats(91, WeaponType::MACHINE_GUN, "MG_Rifle")};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe(kAt, 0));
    ShotController* firing = scene.Firing();
    ASSERT_TRUE(scene.Frames([&] { return firing->CurrentWeapon() != nullptr; }));
    CombatWeapon* gun = firing->CurrentWeapon();
    const int32_t interval = gun->ShotTime();
    // The change is added to the shot time in the same unit, so a negative value fires faster. The
    // expected value allows for a weapon whose interval already lies within 100'000 of the floor.
    firing->AddRapidity(static_cast<int32_t>(WeaponType::MACHINE_GUN), -100'000);
    EXPECT_EQ(gun->ShotTime(), std::max(interval - 100'000, BaseShotController::kMinShotTime));
    firing->AddRapidity(static_cast<int32_t>(WeaponType::MACHINE_GUN), -100'000'000);
    EXPECT_EQ(gun->ShotTime(), BaseShotController::kMinShotTime);
    // A large positive change, because the gun sits at the floor and a further decrease wrongly
    // applied to it would not show.
    firing->AddRapidity(static_cast<int32_t>(WeaponType::HAND_GUN), 5'000'000);
    EXPECT_EQ(gun->ShotTime(), BaseShotController::kMinShotTime);
}

// The roster's enhancer event: the shot time through the same floor, and
// each mode set or cleared — a clear of a mode not set leaves it clear.
TEST(Rapidity, AnEnhancerSetsAndClearsItsModesAndShortensTheShotTime) {
    ShootingScene::Room room;
    room.weapons = {Stats(91, WeaponType::MACHINE_GUN, "MG_Rifle")};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe(kAt, 0));
    ShotController* firing = scene.Firing();
    ASSERT_TRUE(scene.Frames([&] { return firing->CurrentWeapon() != nullptr; }));
    CombatWeapon* gun = firing->CurrentWeapon();
    const int32_t interval = gun->ShotTime();
    SoldierWeapons& weapons = *firing;

    // The 0 leaves Damage clear, and a longer shot time leaves Rapidity clear while still being
    // applied.
    weapons.Enhance(WeaponType::MACHINE_GUN, 0, 100'000);
    EXPECT_EQ(gun->EnhacerModes(), 0);
    EXPECT_EQ(gun->ShotTime(), interval + 100'000);
    // The 1 sets Damage and the shorter shot time sets Rapidity, so both bits are on and the time
    // is held at the floor.
    weapons.Enhance(WeaponType::MACHINE_GUN, 1, -100'000'000);
    EXPECT_EQ(gun->EnhacerModes(), static_cast<int32_t>(EnhancerMode::Damage) |
                                       static_cast<int32_t>(EnhancerMode::Rapidity));
    EXPECT_EQ(gun->ShotTime(), BaseShotController::kMinShotTime);
    // Clears Damage through the 0, while the absent shot-time change leaves the Rapidity bit as it
    // was.
    weapons.Enhance(WeaponType::MACHINE_GUN, 0, std::nullopt);
    EXPECT_EQ(gun->EnhacerModes(), static_cast<int32_t>(EnhancerMode::Rapidity));
    // Another type's enhancer leaves this weapon alone.
    weapons.Enhance(WeaponType::HAND_GUN, 1, -5);
    EXPECT_EQ(gun->EnhacerModes(), static_cast<int32_t>(EnhancerMode::Rapidity));
}

TEST(Ammunition, APickUpAddsItsShareOfEachReserveInWholeCartridges) {
    ShootingScene::Room room;
    room.weapons = {Stats(95, WeaponType::MACHINE_GUN, "MG_Rifle", 10, 20, 4, 30)};
    ShootingScene scene(room);
    ASSERT_TRUE(scene.SpawnMe(kAt, 0));
    ShotController* firing = scene.Firing();
    ASSERT_TRUE(scene.Frames([&] { return firing->CurrentWeapon() != nullptr; }));
    CombatWeapon* gun = firing->CurrentWeapon();
    // The share is taken from this maximum: 25 percent of 90 is 22.5, and the fraction is dropped,
    // so the empty reserve grows to 22.
    gun->SetMaxAmmoReserve(90);
    gun->SetAmmoReserve(0);
    int picked = 0;
    auto sub = firing->OnPickAmmo.Subscribe([&] { ++picked; });
    firing->AddAmmoToReserve(0, 25, false);
    EXPECT_EQ(gun->AmmoReserve(), 22);
    EXPECT_EQ(picked, 1);
    // Loaded rounds come first, then the reserve; the pick-up left the 30 loaded ones untouched.
    EXPECT_EQ(firing->GetAmmoCountString(), "30/22");
}

}  // namespace
