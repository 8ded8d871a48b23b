// The scripted moves on a soldier in a battle: the turn-around's timeline
// and its forced completion, the rocket and shotgun jumps' order of tilt,
// shot and jump, and the zombie strike's flags, cameras and early end.

#include "game/soldier/cameras/soldier_camera_extension.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/configuration.h"
#include "game/foundation/options_manager.h"
#include "tests/game/soldier/soldier_scene.h"

namespace {

using test::SoldierScene;
namespace rt = engine::realtime;

constexpr double kFrame = SoldierScene::kFrame;

// Degrees from a to b the short way.
float AngleGap(float a, float b) {
    // fmod keeps the sign, so d lies between -360 and 360 and one correction is enough. From 350
    // to 10 it is -340, which becomes 20; the result lies between 0 and 180.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return std::fabs(d);
}

struct Sample {
    double time;
    float pitch;
    bool jump;
};

// Drives the moves through the look and watches them from outside: trigger changes through a slot,
// pitch and jump input by sampling after frames.
class SoldierCameraExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        OptionsManager::SetEnableAutoaim(false);
        SoldierCameraExtension::TriggerSlot() = [this](bool shooting) {
            // Only changes are recorded, so repeated calls with the same value add nothing, and
            // one shot shows up as exactly two entries, on and then off.
            if (shooting != trigger)
                pulls.push_back({engine::Time::time(), shooting});
            trigger = shooting;
        };
        scene.SpawnAt({0, 0.1f, 0});
        scene.runtime.RunFrames(10);
    }
    SoldierCameraExtension* Extension() { return scene.Look()->GetSoldierCameraExtension(); }
    engine::Transform* Eyes() { return scene.Look()->FPSCamera.Get(); }
    float Yaw() { return scene.Body()->localEulerAngles().y; }

    // Steps until `done`, sampling the camera's pitch and the jump input
    // after each frame.
    std::vector<Sample> RunMove(const std::function<bool()>& done) {
        std::vector<Sample> samples;
        // EXPECT and not ASSERT, because ASSERT returns without a value and wouldn't compile in a
        // function that returns the samples.
        EXPECT_TRUE(scene.runtime.RunUntil(
            [&] {
                // Sampled before `done` is asked, so the last entry shows the state in which the
                // move was found to have ended.
                samples.push_back({engine::Time::time(),
                                   SoldierCameraExtension::GetXRotationAngle(*Eyes()),
                                   scene.Controller()->emulateJump});
                return done();
            },
            5, kFrame));
        return samples;
    }
    // Installs the settings globally through Configuration, so call it before the strike starts.
    // rageTime is in seconds, and multiplier scales the soldier's speed during the strike.
    void UseZombieSettings(float rageTime, float multiplier) {
        rt::Table zombie{{uint8_t{77}, int32_t{300}}};  // stun ms
        rt::Table config{{uint8_t{90}, rageTime},
                         {uint8_t{91}, multiplier},
                         {uint8_t{68}, rt::Table{{uint8_t{1}, std::move(zombie)}}}};
        Configuration::SetZombieModeConfig(
            std::make_shared<ZombieModeConfig>(rt::Table{{uint8_t{69}, std::move(config)}}));
    }
    struct Pull {
        double time;
        bool on;
    };

    SoldierScene scene;
    bool trigger = false;
    std::vector<Pull> pulls;
};

TEST_F(SoldierCameraExtensionTest, TheTurnAroundTurnsTheBodyHalfLeftInAThirdOfASecondOnce) {
    const float yaw0 = Yaw();
    const double start = engine::Time::time();
    scene.Look()->Reverse();
    // The second call must be ignored while the first turn runs. A further half turn would bring
    // the body back to where it began and fail the 180 degree check.
    scene.Look()->Reverse();
    EXPECT_TRUE(Extension()->ReverseRunning());
    scene.runtime.Step(kFrame);
    EXPECT_GT(AngleGap(yaw0, Yaw()), 0);
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return !Extension()->ReverseRunning(); }, 2, kFrame));
    const double took = engine::Time::time() - start;
    // A third of a second is 20 frames at 60 a second. The turn may end up to two frames late but
    // not early.
    EXPECT_GE(took, 1.0 / 3 - 1e-6);
    EXPECT_LE(took, 1.0 / 3 + 2 * kFrame);
    EXPECT_NEAR(AngleGap(yaw0, Yaw()), 180, 1e-2);
    // The look's yaw followed, so the body stays turned.
    scene.runtime.RunFrames(5);
    EXPECT_NEAR(AngleGap(yaw0, Yaw()), 180, 1e-2);
}

TEST_F(SoldierCameraExtensionTest, DisablingDuringATurnAroundCompletesItAtOnce) {
    const float yaw0 = Yaw();
    scene.Look()->Reverse();
    scene.runtime.RunFrames(5);
    ASSERT_TRUE(Extension()->ReverseRunning());
    // Shows that the turn is still short of its goal, so that the check after disabling proves a
    // completion and not a turn that had already ended.
    EXPECT_GT(AngleGap(yaw0 + 180, Yaw()), 1);
    // No frame runs between this call and the checks, so the rest of the turn has to happen inside
    // the call.
    Extension()->SetEnabled(false);
    EXPECT_FALSE(Extension()->ReverseRunning());
    EXPECT_NEAR(AngleGap(yaw0, Yaw()), 180, 1e-2);
}

TEST_F(SoldierCameraExtensionTest, DisablingDuringARocketJumpRunsItsRemainingStepsAtOnce) {
    scene.Look()->MakeRocketJump();
    // Into the jump: the tilt and the shot are done.
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return scene.Controller()->emulateJump; }, 2, kFrame));
    Extension()->SetEnabled(false);
    EXPECT_FALSE(Extension()->RocketJumpRunning());
    // The jump was in progress, so releasing its input and tilting back to the starting pitch of 0
    // were still to come. Leaving them out would keep the soldier jumping or looking down.
    EXPECT_FALSE(scene.Controller()->emulateJump);
    EXPECT_FALSE(trigger);
    EXPECT_NEAR(SoldierCameraExtension::GetXRotationAngle(*Eyes()), 0, 1e-2);
    EXPECT_NEAR(scene.Look()->y, 0, 1e-2);
}

TEST_F(SoldierCameraExtensionTest, ARocketJumpFromLookingUpTiltsToItsAngleFiresJumpsAndTiltsBack) {
    // Negative pitch looks up. A start other than 0 shows that the final tilt returns to the
    // earlier pitch and not simply to level.
    scene.Look()->y = -10;
    scene.runtime.Step(kFrame);
    const double start = engine::Time::time();
    scene.Look()->MakeRocketJump();
    // Ignored while the first jump runs; a second sequence would add two more entries to `pulls`.
    scene.Look()->MakeRocketJump();
    const std::vector<Sample> samples = RunMove([&] { return !Extension()->RocketJumpRunning(); });

    ASSERT_EQ(pulls.size(), 2u);  // one trigger pull, on then off
    EXPECT_TRUE(pulls[0].on);
    EXPECT_NEAR(pulls[1].time - pulls[0].time, kFrame, 1e-6);
    // The shot comes once the tilt (a quarter second) has reached 70.
    EXPECT_NEAR(pulls[0].time - start, 0.25, 2 * kFrame);
    float deepest = -90;
    double jumpOn = -1, jumpOff = -1;
    for (const Sample& s : samples) {
        // Only samples up to the shot count, so `deepest` is the pitch reached by the time of
        // firing.
        if (s.time <= pulls[0].time)
            deepest = std::max(deepest, s.pitch);
        if (s.jump && jumpOn < 0)
            jumpOn = s.time;
        // Looks for the release only after the press was seen, since the jump input is also off in
        // the samples before it.
        if (!s.jump && jumpOn >= 0 && jumpOff < 0)
            jumpOff = s.time;
    }
    EXPECT_NEAR(deepest, 70, 1e-2);
    ASSERT_GE(jumpOn, 0);
    // The jump input comes 0.21 s after the trigger is let go and is held for 0.25 s; both get two
    // frames of slack.
    EXPECT_NEAR(jumpOn - pulls[1].time, 0.21, 2 * kFrame);
    EXPECT_NEAR(jumpOff - jumpOn, 0.25, 2 * kFrame);
    EXPECT_NEAR(samples.back().pitch, -10, 1e-2);
    EXPECT_NEAR(scene.Look()->y, -10, 1e-2);
}

TEST_F(SoldierCameraExtensionTest, AShotgunJumpJumpsBeforeItFiresDownward) {
    const double start = engine::Time::time();
    scene.Look()->MakeShotgunJump();
    const std::vector<Sample> samples = RunMove([&] { return !Extension()->ShotgunJumpRunning(); });
    ASSERT_EQ(pulls.size(), 2u);
    double jumpOn = -1;
    float deepest = -90;
    for (const Sample& s : samples) {
        if (s.jump && jumpOn < 0)
            jumpOn = s.time;
        deepest = std::max(deepest, s.pitch);
    }
    EXPECT_NEAR(deepest, 90, 1e-2);
    ASSERT_GE(jumpOn, 0);
    // The reverse of the rocket jump's order: the jump begins 0.25 s after the start and the shot
    // follows another 0.25 s later, about half a second in.
    EXPECT_NEAR(jumpOn - start, 0.25, 2 * kFrame);
    EXPECT_NEAR(pulls[0].time - jumpOn, 0.25, 2 * kFrame);
    EXPECT_NEAR(samples.back().pitch, 0, 1e-2);
}

TEST_F(SoldierCameraExtensionTest, AZombieStrikeRunsForcedInThirdPersonForItsRageTime) {
    UseZombieSettings(1, 1.5f);
    SoldierController* controller = scene.Controller();
    SoldierCameraExtension* e = Extension();
    const double start = engine::Time::time();
    scene.Look()->MakeSpecialShot();
    // Checked before a frame has run: the strike, its four blocks, the camera switch and the
    // trigger all take effect within the call.
    ASSERT_TRUE(e->ZombieStrikeRunning());
    EXPECT_TRUE(e->BlockRotation() && e->BlockMovement() && e->BlockStunning() &&
                e->BlockShooting());
    float m = 1;
    e->GetSpeedMultiplier(m);
    EXPECT_FLOAT_EQ(m, 1.5f);
    EXPECT_TRUE(controller->TPSCamera->activeSelf());
    EXPECT_FALSE(controller->FPSCamera->activeSelf());
    EXPECT_TRUE(trigger);
    // The joystick is ignored: the soldier runs forward.
    scene.Stick({-80, 0});
    // The stick points to the left only, so a move straight ahead can't have come from it.
    EXPECT_EQ(controller->MoveDirection(), glm::vec3(0, 0, 20000));

    ASSERT_TRUE(scene.runtime.RunUntil([&] { return !e->ZombieStrikeRunning(); }, 3, kFrame));
    EXPECT_NEAR(engine::Time::time() - start, 1, 2 * kFrame);
    // One more frame runs before the flags, trigger and cameras are checked for their return to
    // normal.
    scene.runtime.Step(kFrame);
    EXPECT_FALSE(e->BlockRotation() || e->BlockMovement() || e->BlockStunning() ||
                 e->BlockShooting() || e->speedMultiplierOn);
    EXPECT_FALSE(trigger);
    EXPECT_FALSE(controller->TPSCamera->activeSelf());
    EXPECT_TRUE(controller->FPSCamera->activeSelf());
}

TEST_F(SoldierCameraExtensionTest, AStrikeEndsHalfASecondAfterItsAimFindsATarget) {
    // The rage time of 5 s exceeds the 3 s wait below, so only the hit can end the strike in time.
    UseZombieSettings(5, 1.5f);
    SoldierController* controller = scene.Controller();
    SoldierCameraExtension* e = Extension();
    scene.Look()->MakeSpecialShot();
    scene.runtime.RunFrames(6);
    const double hit = engine::Time::time();
    e->OnShot();
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return !e->ZombieStrikeRunning(); }, 3, kFrame));
    EXPECT_NEAR(engine::Time::time() - hit, 0.5, 2 * kFrame);
    // Read without a further frame, so an early end must have cleared the blocks, the trigger and
    // the cameras by the time the strike reports that it is over.
    EXPECT_FALSE(e->BlockRotation() || e->BlockMovement() || e->BlockStunning() ||
                 e->BlockShooting() || e->speedMultiplierOn);
    EXPECT_FALSE(trigger);
    EXPECT_TRUE(controller->FPSCamera->activeSelf());
    EXPECT_FALSE(controller->TPSCamera->activeSelf());
    // Nothing of the strike is left to switch anything back later.
    scene.runtime.RunFrames(10);
    EXPECT_FALSE(e->BlockMovement());
}

TEST_F(SoldierCameraExtensionTest, AHitStunsAZombieOnlyOutsideItsStrike) {
    // A multiplier of 1 leaves the speed unscaled, so the speeds compared here depend on the run
    // and the stun alone.
    UseZombieSettings(1, 1);
    scene.Player()->SetZomie();
    // During the strike.
    scene.Look()->MakeSpecialShot();
    scene.runtime.RunFrames(10);
    const float raging = scene.Motor()->movement.maxForwardSpeed;
    ASSERT_GT(raging, 4);
    scene.Player()->Hit(engine::Time::localNowTicks());
    scene.runtime.Step(kFrame);
    // The hit must not change the speed limit while the strike blocks stunning.
    EXPECT_FLOAT_EQ(scene.Motor()->movement.maxForwardSpeed, raging);
    ASSERT_TRUE(
        scene.runtime.RunUntil([&] { return !Extension()->ZombieStrikeRunning(); }, 3, kFrame));
    // After it, running on the stick.
    scene.Stick({0, 150});
    // Gives the soldier time to get up to speed, so that a drop after the hit can be seen.
    scene.runtime.RunFrames(30);
    const float running = scene.Motor()->movement.maxForwardSpeed;
    ASSERT_GT(running, 4);
    scene.Player()->Hit(engine::Time::localNowTicks());
    scene.runtime.Step(kFrame);
    // A single frame after the hit is well inside the 300 ms stun, so the lower limit must already
    // apply.
    EXPECT_LT(scene.Motor()->movement.maxForwardSpeed, running);
}

}  // namespace
