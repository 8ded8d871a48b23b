// The control loop on a small map: the joystick's speeds and the ellipse of
// strafing, the acceleration limits, the jump buffer, pushes, platforms,
// stance reports, the fall sound and what blocked controls do.

#include "game/soldier/control/soldier_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_record.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "tests/game/soldier/soldier_scene.h"

namespace {

using test::SoldierScene;

class SoldierControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.SpawnAt({0, 0.1f, 0});
        ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->IsGrounded(); }, 2));
        scene.runtime.RunFrames(5);
    }
    CharacterMotor* Motor() { return scene.Motor(); }
    SoldierController* Controller() { return scene.Controller(); }

    SoldierScene scene;
};

TEST_F(SoldierControllerTest, TheProgramsAssemblyGivesTheLocalSoldierItsControlAndLook) {
    CombatPlayer* me = scene.Player();
    ASSERT_NE(me, nullptr);
    EXPECT_NE(Controller(), nullptr);
    EXPECT_NE(Motor(), nullptr);
    EXPECT_NE(scene.Look(), nullptr);
    EXPECT_NE(me->GetComponent<InputManager>(), nullptr);
    EXPECT_NE(scene.Look()->GetSoldierCameraExtension(), nullptr);
    // The copy made from the template points into its own tree.
    ASSERT_NE(scene.Look()->camTransform.Get(), nullptr);
    EXPECT_TRUE(scene.Look()->camTransform->IsChildOf(me->transform()));
    EXPECT_EQ(scene.Look()->soldierController.Get(), Controller());
    // Standing on the ground after the spawn.
    EXPECT_NEAR(scene.At().y, 0, 0.2f);
}

// Forward +z, right +x; the ring's radius is 100 pixels. Run 20, speed 10,
// crouch 4, strafe half the forward speed.
TEST_F(SoldierControllerTest, TheJoystickPicksTheSpeedAndStrafingFollowsTheEllipse) {
    struct Case {
        const char* what;
        glm::vec2 offset;
        bool crouch;
        bool shift;
        bool running;
        float maxForward;
        float speed;
    };
    const float diagonal = 10 * std::sqrt(1.6f);  // forward 20, sideways 10, at 45 degrees
    const Case cases[] = {
        {"inside the ring", {0, 60}, false, false, false, 10, 6},
        {"up past the rim", {0, 150}, false, false, true, 20, 20},
        {"sideways past the rim", {150, 0}, false, false, false, 10, 5},
        {"down past the rim", {0, -150}, false, false, false, 10, 10},
        {"diagonal past the rim", {150, 150}, false, false, true, 20, diagonal},
        {"crouched and running", {0, 150}, true, false, true, 4, 4},
        {"left shift held", {0, 60}, false, true, false, 4, 2.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.hud.crouchButton = c.crouch;
        if (c.shift)
            engine::Input::InjectKeyDown(engine::KeyCode::LeftShift);
        scene.Stick(c.offset);
        EXPECT_TRUE(scene.ReachesSpeed(c.speed)) << "speed " << scene.HorizontalSpeed();
        EXPECT_EQ(Controller()->IsRunning, c.running);
        EXPECT_FLOAT_EQ(Motor()->movement.maxForwardSpeed, c.maxForward);
        EXPECT_FLOAT_EQ(Motor()->movement.maxBackwardsSpeed, c.maxForward);
        EXPECT_FLOAT_EQ(Motor()->movement.maxSidewaysSpeed, c.maxForward * 0.5f);
        // The direction follows the stick in the soldier's axes.
        const glm::vec3 v = Motor()->movement.velocity;
        EXPECT_NEAR(std::atan2(v.x, v.z), std::atan2(c.offset.x, c.offset.y), 0.02f);
        // The inside marker sits at the stick, stretched up while running.
        const glm::vec2 d = glm::length(c.offset) < 100 ? c.offset / 100.0f
                                                         : glm::normalize(c.offset);
        EXPECT_NEAR(scene.hud.marker.x, d.x, 1e-4f);
        EXPECT_NEAR(scene.hud.marker.y, (c.running ? 1.5f : 1.0f) * d.y, 1e-4f);
        if (c.shift)
            engine::Input::InjectKeyUp(engine::KeyCode::LeftShift);
        scene.hud.crouchButton = false;
        scene.StickUp();
        EXPECT_TRUE(scene.ReachesSpeed(0));
    }
}

TEST_F(SoldierControllerTest, SpeedsUpAtTheDeccerationLimitAndSlowsDownAtTheAccelerationLimit) {
    scene.Stick({0, 150});
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return scene.HorizontalSpeed() > 5; }, 2));
    float before = scene.HorizontalSpeed();
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_NEAR(scene.HorizontalSpeed() - before, 100 * SoldierScene::kFrame, 0.02f);
    ASSERT_TRUE(scene.ReachesSpeed(20));
    scene.StickUp();
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return scene.HorizontalSpeed() < 15; }, 2));
    before = scene.HorizontalSpeed();
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_NEAR(before - scene.HorizontalSpeed(), 360 * SoldierScene::kFrame, 0.02f);
}

TEST_F(SoldierControllerTest, AnUntouchedJoystickLeavesTheSoldierWalkingSlowlyWithoutInput) {
    scene.runtime.RunFrames(3);
    EXPECT_TRUE(Controller()->walk);
    EXPECT_EQ(Motor()->inputMoveDirection, glm::vec3(0));
    EXPECT_FLOAT_EQ(Motor()->movement.maxForwardSpeed, 4);
    // A finger still in its began phase moves nothing.
    scene.StickDown();
    scene.runtime.RunFrames(2);
    EXPECT_EQ(Controller()->MoveDirection(), glm::vec3(0));
}

}  // namespace
