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

// These tests run a real local soldier in a SoldierScene and check how the controller, motor and
// look behave together. A test sets touches, keys or HUD flags, steps frames of a sixtieth of a
// second, then reads the motor's movement, the controller's flags, the player records or the
// sounds played. An input has no effect until a frame is stepped, so the checks come after a step
// or a wait with a time limit. Each test gets its own fixture and scene, and starts with the
// soldier standing on the ground, facing +z.
class SoldierControllerTest : public ::testing::Test {
protected:
    // The spawn point is a tenth of a unit above the ground, so the soldier has to land first. If
    // it is not grounded within two seconds, the fatal assertion makes GoogleTest skip the test
    // body. The five extra frames let the landing settle before a test takes its first reading.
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
    // One stick position with its modifiers, and what must follow: whether the controller counts
    // it as running, the forward cap given to the motor, and the horizontal speed finally reached.
    struct Case {
        const char* what;
        glm::vec2 offset;
        bool crouch;
        bool shift;
        bool running;
        float maxForward;
        float speed;
    };
    // On the ellipse with half-axes 20 and 10, equal parts s forward and sideways satisfy s²/400 +
    // s²/100 = 1, so s² = 80 and the speed is sqrt(160), about 12.65.
    const float diagonal = 10 * std::sqrt(1.6f);  // forward 20, sideways 10, at 45 degrees
    // Inside the ring the speed is the stick's share of the radius times the cap: 60 of 100 pixels
    // gives 6 at cap 10 and 2.4 at cap 4. Past the rim the share stays at 1. Only an upward part
    // past the rim counts as running, and crouching still holds the cap at 4 while IsRunning is
    // true.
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
        // With x as the first argument, atan2 measures the angle from +z, which is forward for a
        // soldier spawned at yaw 0. Velocity and stick offset can then be compared directly,
        // whatever their lengths.
        EXPECT_NEAR(std::atan2(v.x, v.z), std::atan2(c.offset.x, c.offset.y), 0.02f);
        // The inside marker sits at the stick, stretched up while running.
        const glm::vec2 d =
            glm::length(c.offset) < 100 ? c.offset / 100.0f : glm::normalize(c.offset);
        EXPECT_NEAR(scene.hud.marker.x, d.x, 1e-4f);
        EXPECT_NEAR(scene.hud.marker.y, (c.running ? 1.5f : 1.0f) * d.y, 1e-4f);
        if (c.shift)
            engine::Input::InjectKeyUp(engine::KeyCode::LeftShift);
        scene.hud.crouchButton = false;
        // Lifting the finger and waiting for a standstill lets the next case begin with a new
        // touch at the centre and no leftover speed.
        scene.StickUp();
        EXPECT_TRUE(scene.ReachesSpeed(0));
    }
}

// The two settings work opposite to their names: "Decceration" (100) limits gaining speed and
// "Acceleration" (360) limits losing it. Swapping them to match the names would break this test.
TEST_F(SoldierControllerTest, SpeedsUpAtTheDeccerationLimitAndSlowsDownAtTheAccelerationLimit) {
    scene.Stick({0, 150});
    // The sample is taken well below the cap of 20, so the next frame can gain its full 100 / 60,
    // about 1.67, without being cut off.
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return scene.HorizontalSpeed() > 5; }, 2));
    float before = scene.HorizontalSpeed();
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_NEAR(scene.HorizontalSpeed() - before, 100 * SoldierScene::kFrame, 0.02f);
    ASSERT_TRUE(scene.ReachesSpeed(20));
    scene.StickUp();
    // Slowing takes 360 / 60 = 6 per frame, so from 20 the first speed under 15 is about 14. The
    // measured frame then goes to about 8 and is not shortened by reaching zero.
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return scene.HorizontalSpeed() < 15; }, 2));
    before = scene.HorizontalSpeed();
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_NEAR(before - scene.HorizontalSpeed(), 360 * SoldierScene::kFrame, 0.02f);
}

TEST_F(SoldierControllerTest, AnUntouchedJoystickLeavesTheSoldierWalkingSlowlyWithoutInput) {
    scene.runtime.RunFrames(3);
    EXPECT_TRUE(Controller()->walk);
    EXPECT_EQ(Motor()->inputMoveDirection, glm::vec3(0));
    // Without a touch the walk flag selects the crouch speed of 4 as the cap, but the zero input
    // direction keeps the soldier in place.
    EXPECT_FLOAT_EQ(Motor()->movement.maxForwardSpeed, 4);
    // A finger still in its began phase moves nothing.
    scene.StickDown();
    scene.runtime.RunFrames(2);
    EXPECT_EQ(Controller()->MoveDirection(), glm::vec3(0));
}

// Frames from a drop at rest 12 units up until the landing; the same drop
// gives the same count every time.
int FramesToLand(SoldierScene& scene) {
    scene.Teleport({0, 12, 0});
    int frames = 0;
    bool landed = false;
    // The callback writes to a local of this function, so the subscription is held in a local as
    // well and goes no further than the loop that needs it.
    engine::Subscription land = scene.Motor()->OnLand.Subscribe([&] { landed = true; });
    // The limit is ten seconds of frames. The caller takes a result of 600 as a drop that never
    // landed, and the frame in which OnLand fires is included in the count.
    while (!landed && frames < 600) {
        scene.runtime.Step(SoldierScene::kFrame);
        ++frames;
    }
    return frames;
}

TEST_F(SoldierControllerTest, AJumpPressedShortlyBeforeLandingJumpsOnLandingAndAnEarlierOneNever) {
    const int land = FramesToLand(scene);
    ASSERT_LT(land, 600);
    // The press below is timed by counting back from the landing frame, which works only if the
    // drop is repeatable. A second drop must therefore give the same count before the cases start.
    ASSERT_EQ(FramesToLand(scene), land);
    struct Case {
        double lead;  // seconds of holding before the landing
        bool jumps;
    };
    for (const Case c : {Case{0.15, true}, Case{0.25, false}}) {
        SCOPED_TRACE(c.lead);
        int jumps = 0;
        // Subscribing inside the loop gives each case its own counter, starting at zero.
        engine::Subscription counted = Motor()->OnJump.Subscribe([&] { ++jumps; });
        scene.runtime.RunFrames(10);
        scene.Teleport({0, 12, 0});
        // The lead is converted to whole frames before the landing: 0.15 s is 9 frames and 0.25 s
        // is 15. Rounding avoids losing a frame when the division comes out just under a whole
        // number.
        const int press = land - static_cast<int>(std::lround(c.lead / SoldierScene::kFrame));
        scene.runtime.RunFrames(press);
        scene.hud.jumpButton = true;
        // Runs through the landing and three frames beyond it, so that a buffered jump has had
        // time to fire before the count is read.
        scene.runtime.RunFrames(land - press + 3);
        EXPECT_EQ(jumps, c.jumps ? 1 : 0);
        if (c.jumps) {
            ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->IsGrounded(); }, 5));
        }
        // Held on, it never jumps again until released and pressed anew.
        scene.runtime.RunFrames(60);
        EXPECT_EQ(jumps, c.jumps ? 1 : 0);
        scene.hud.jumpButton = false;
        // The controller must see the button up for one frame. Without this step the release and
        // the new press would fall between two frames and look like one long hold.
        scene.runtime.Step(SoldierScene::kFrame);
        scene.hud.jumpButton = true;
        scene.runtime.RunFrames(2);
        // The new press is made on the ground and adds exactly one jump: 2 in the case whose early
        // press counted, 1 in the case whose press came too soon.
        EXPECT_EQ(jumps, c.jumps ? 2 : 1);
        scene.hud.jumpButton = false;
        ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->IsGrounded(); }, 5));
    }
}

TEST_F(SoldierControllerTest, ACrouchingSoldierCannotJumpButAScriptedJumpStillJumps) {
    int jumps = 0;
    engine::Subscription counted = Motor()->OnJump.Subscribe([&] { ++jumps; });
    scene.hud.crouchButton = true;
    scene.hud.jumpButton = true;
    scene.runtime.RunFrames(10);
    EXPECT_EQ(jumps, 0);
    scene.hud.jumpButton = false;
    // The crouch button is still down here, so this shows that the scripted jump passes the check
    // that stopped the button.
    Controller()->emulateJump = true;
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return jumps == 1; }, 1));
    Controller()->emulateJump = false;
    // The jump rises to about its height: v = sqrt(2 h g) with h 3, g 30.
    float top = scene.At().y;
    // The peak lies somewhere between take-off and landing, so the height is sampled every frame.
    // The take-off speed is about 13.4, or 0.22 units a frame, which is why the check below allows
    // 0.3.
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] {
            top = std::max(top, scene.At().y);
            return Motor()->IsGrounded();
        },
        5));
    EXPECT_NEAR(top, 3, 0.3f);
}

TEST_F(SoldierControllerTest,
       PushesLiftTheGroundedFlagAddDownwardSpeedOnlyInTheAirAndTheLaterWins) {
    // A shot from above and behind: down and forward.
    const glm::vec3 from = scene.At() + glm::vec3(0, 10, -10);
    // The push runs from its source to the soldier, along (0, -1, 1) / sqrt(2). A force of 20
    // therefore splits into about 14.14 forward and 14.14 down.
    const float down = -20 / std::sqrt(2.0f);
    // This stronger push would drive the soldier towards -x. The near-zero x velocity checked
    // below shows that the second call replaced it rather than adding to it.
    Motor()->SetExplosionForce(scene.At() + glm::vec3(5, 0, 0), 50);  // replaced below
    Motor()->SetExplosionForce(from, 20);
    bool fell = false;
    engine::Subscription fall = Motor()->OnFall.Subscribe([&] { fell = true; });
    const float groundVy = Motor()->movement.velocity.y;
    scene.runtime.Step(SoldierScene::kFrame);
    const glm::vec3 v = Motor()->movement.velocity;
    EXPECT_NEAR(v.z, -down, 0.05f);
    EXPECT_NEAR(v.x, 0, 0.05f);
    // No downward push on the ground: only gravity's step.
    EXPECT_GT(v.y, std::min(groundVy, 0.0f) - 30 * SoldierScene::kFrame - 0.05f);
    // A push is used up by the frame that applies it; if it stayed, it would be added again on
    // each following frame.
    EXPECT_EQ(Motor()->explosionForce, glm::vec3(0));
    ASSERT_TRUE(scene.ReachesSpeed(0));

    // In the air the same push adds its downward part.
    scene.Teleport({0, 40, 0});
    scene.runtime.RunFrames(5);
    ASSERT_FALSE(Motor()->IsGrounded());
    const float airVy = Motor()->movement.velocity.y;
    Motor()->SetExplosionForce(scene.At() + glm::vec3(0, 10, -10), 20);
    scene.runtime.Step(SoldierScene::kFrame);
    // In one frame gravity takes 30 / 60 = 0.5 and the push another 14.14, so the vertical speed
    // must fall by about 14.64.
    EXPECT_NEAR(Motor()->movement.velocity.y, airVy - 30 * SoldierScene::kFrame + down, 0.05f);
    (void)fell;
}

TEST_F(SoldierControllerTest, WithoutControlInTheAirTheHorizontalSpeedKeepsUntilLanding) {
    scene.Stick({0, 150});
    ASSERT_TRUE(scene.ReachesSpeed(20));
    scene.hud.blocked = true;
    scene.Teleport({scene.At().x, 30, scene.At().z});
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return !Motor()->IsGrounded(); }, 1));
    // Teleport zeroes the velocity, so the speed is given back by hand. This waits until the motor
    // is off the ground, because ground braking would eat into it. The stick is still held
    // forward, but the blocked HUD keeps it from steering.
    Motor()->movement.velocity = glm::vec3(0, 0, 20);
    scene.runtime.RunFrames(20);
    EXPECT_FALSE(Motor()->canControl);
    EXPECT_FALSE(Motor()->IsGrounded());
    EXPECT_NEAR(scene.HorizontalSpeed(), 20, 1e-3f);
    // Gravity still acts.
    EXPECT_LT(Motor()->movement.velocity.y, -5);
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->IsGrounded(); }, 5));
    ASSERT_TRUE(scene.ReachesSpeed(0));
}

TEST_F(SoldierControllerTest, WalkingIntoALooseBoxShovesItButStandingOnOneDoesNot) {
    engine::GameObject* box = engine::GameObject::Create("Crate");
    // Taller than the step offset, so the soldier cannot step onto it.
    box->transform()->SetPosition({0, 2, 8});
    box->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 4});
    auto* body = box->AddComponent<engine::Rigidbody>();
    body->SetMass(1);
    engine::GameObject* fixed = engine::GameObject::Create("Fixed");
    fixed->transform()->SetPosition({30, 2, 8});
    fixed->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 4});
    fixed->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    // Half a second lets the loose box settle, so the movement measured from `rest` comes from the
    // soldier and not from the physics start.
    scene.runtime.RunFrames(30);
    const glm::vec3 rest = box->transform()->position();

    scene.Stick({0, 60});
    EXPECT_TRUE(
        scene.runtime.RunUntil([&] { return box->transform()->position().z > rest.z + 0.5f; }, 5));
    scene.StickUp();
    ASSERT_TRUE(scene.ReachesSpeed(0));

    // A kinematic body is never pushed.
    scene.Teleport({30, 0.1f, 0});
    scene.runtime.RunFrames(10);
    scene.Stick({0, 60});
    // Two seconds at speed 6 cover about 12 units, while the near face is only 6 away. The soldier
    // is thus sure to have walked against the body for a while.
    scene.runtime.RunFrames(120);
    EXPECT_NEAR(fixed->transform()->position().z, 8, 1e-4f);
    scene.StickUp();

    // Standing on a loose box presses down on it: it stays put.
    engine::GameObject* seat = engine::GameObject::Create("Seat");
    // The seat's top is at height 2, so a soldier dropped from 2.2 lands on it and its own height
    // must then stay near 2.
    seat->transform()->SetPosition({-30, 1, 0});
    seat->AddComponent<engine::BoxCollider>()->SetSize({6, 2, 6});
    seat->AddComponent<engine::Rigidbody>()->SetMass(50);
    scene.runtime.RunFrames(30);
    const glm::vec3 seated = seat->transform()->position();
    scene.Teleport({-30, 2.2f, 0});
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->IsGrounded(); }, 2));
    scene.runtime.RunFrames(60);
    EXPECT_NEAR(scene.At().y, 2, 0.2f);
    EXPECT_NEAR(glm::length(seat->transform()->position() - seated), 0, 0.05f);
}

// Moves its object along x at a steady speed in the fixed step.
class Conveyor : public engine::Component {
public:
    float speed = 3;
    void FixedUpdate() override {
        transform()->SetPosition(transform()->position() +
                                 glm::vec3(speed * engine::Time::fixedDeltaTime(), 0, 0));
    }
};

TEST_F(SoldierControllerTest,
       ASoldierStandingOnAMovingPlatformRidesItAndKeepsItsSpeedWhenJumpingOff) {
    engine::GameObject* platform = engine::GameObject::Create("Platform");
    platform->transform()->SetPosition({50, 1, 0});
    platform->AddComponent<engine::BoxCollider>()->SetSize({30, 2, 30});
    platform->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    scene.Teleport({45, 2.2f, 0});
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->IsGrounded(); }, 2));
    scene.runtime.RunFrames(10);
    // The platform starts moving only after the soldier has come to rest on it, and ten more
    // frames pass before the start positions are taken, so the pick-up does not count towards the
    // distance.
    auto* conveyor = platform->AddComponent<Conveyor>();
    scene.runtime.RunFrames(10);
    const float soldierStart = scene.At().x;
    const float platformStart = platform->transform()->position().x;
    scene.runtime.RunFor(2.0, SoldierScene::kFrame);
    const float carried = scene.At().x - soldierStart;
    EXPECT_NEAR(carried, platform->transform()->position().x - platformStart, 0.1f);
    // Two seconds at speed 3 make 6 units. The comparison with the platform alone would also pass
    // if neither of them moved; this fixed distance rules that out.
    EXPECT_NEAR(carried, 6, 0.2f);
    EXPECT_NEAR(Motor()->movingPlatform.platformVelocity.x, conveyor->speed, 0.01f);
    EXPECT_EQ(Motor()->movingPlatform.activePlatform.Get(), platform->transform());
    // Jumping off, the soldier keeps the platform's speed in the air.
    scene.hud.jumpButton = true;
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return !Motor()->IsGrounded(); }, 1));
    scene.hud.jumpButton = false;
    scene.runtime.RunFrames(5);
    EXPECT_NEAR(Motor()->movement.velocity.x, conveyor->speed, 0.05f);
}

TEST_F(SoldierControllerTest, StanceAndAirAreReportedOnlyWhenTheyChange) {
    PlayerLocal* local = scene.Local();
    PlayerRemote* remote = scene.Player()->playerRemote();
    scene.hud.crouchButton = true;
    scene.runtime.RunFrames(2);
    EXPECT_TRUE(local->Crouch);
    EXPECT_TRUE(remote->CrouchStatus());
    // A stray value in the record stays: nothing is re-sent while the
    // stance holds.
    local->Crouch = false;
    scene.runtime.RunFrames(10);
    EXPECT_FALSE(local->Crouch);
    scene.hud.crouchButton = false;
    // A frame with the button up makes the next press a change of stance again, and only such a
    // change writes Crouch back to true.
    scene.runtime.Step(SoldierScene::kFrame);
    scene.hud.crouchButton = true;
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_TRUE(local->Crouch);

    // Walking: reported on change too.
    EXPECT_TRUE(local->Walk);
    scene.hud.crouchButton = false;
    scene.Stick({0, 60});
    scene.runtime.RunFrames(2);
    EXPECT_FALSE(local->Walk);
    EXPECT_FALSE(remote->Walk);

    // Off the ground and back.
    scene.StickUp();
    scene.Teleport({0, 20, 0});
    scene.runtime.RunFrames(3);
    EXPECT_TRUE(local->InAir);
    local->InAir = false;
    scene.runtime.RunFrames(3);
    EXPECT_FALSE(local->InAir);
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->IsGrounded(); }, 5));
    scene.runtime.RunFrames(2);
    // The local flag was set to false by hand above, so this shows only that nothing raised it
    // again. The remote player's flag was never touched by the test.
    EXPECT_FALSE(local->InAir);
    EXPECT_FALSE(remote->InAir);
}

TEST_F(SoldierControllerTest, TheFallSoundPlaysEvery1701MsWhileAirborne) {
    engine::AudioRecord::Clear();
    // The drop has to be high enough for two sound intervals, about 3.4 seconds in all, to pass
    // before the ground is reached.
    scene.Teleport({0, 150, 0});
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return scene.Local()->InAir; }, 1));
    const double left = engine::Time::time();
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] { return engine::AudioRecord::OfClip("FallDown").size() >= 2; }, 5));
    const auto sounds = engine::AudioRecord::OfClip("FallDown");
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].source, scene.Player()->gameObject()->name());
    const double frame = SoldierScene::kFrame + 1e-6;
    // The time in `left` is read after the frame that reported the soldier airborne, so the first
    // sound may seem up to one frame early. The gap between two sounds has no such offset, and its
    // lower bound is the full 1.701 s.
    EXPECT_GE(sounds[0].start - left, 1.701 - frame);
    EXPECT_LT(sounds[0].start - left, 1.701 + frame);
    EXPECT_GE(sounds[1].start - sounds[0].start, 1.701 - 1e-6);
    EXPECT_LT(sounds[1].start - sounds[0].start, 1.701 + frame);
    // Nothing more after landing.
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->IsGrounded(); }, 10));
    const size_t landed = engine::AudioRecord::OfClip("FallDown").size();
    // Four seconds are longer than two intervals, so a timer still running after the landing would
    // add a sound here.
    scene.runtime.RunFor(4, SoldierScene::kFrame);
    EXPECT_EQ(engine::AudioRecord::OfClip("FallDown").size(), landed);
}

TEST_F(SoldierControllerTest, BlockedControlsStopInputButNotTheMotorAndAHeldFingerResumesAfter) {
    scene.Stick({0, 60});
    ASSERT_TRUE(scene.ReachesSpeed(6));
    for (const bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "menu" : "popup");
        (menu ? scene.hud.menu : scene.hud.blocked) = true;
        scene.runtime.RunFrames(2);
        EXPECT_FALSE(Motor()->canControl);
        EXPECT_EQ(Controller()->MoveDirection(), glm::vec3(0));
        // A popup stops the look too, so the table stays empty; under the
        // menu the look takes the finger up again each frame.
        if (!menu) {
            EXPECT_TRUE(Controller()->GetInputManager()->Touches().empty());
        }
        EXPECT_TRUE(scene.ReachesSpeed(0));
        // The finger stayed down through the popup: its next frames take it up.
        (menu ? scene.hud.menu : scene.hud.blocked) = false;
        EXPECT_TRUE(scene.ReachesSpeed(6));
    }
}

TEST_F(SoldierControllerTest,
       AScriptedMoveWithBlockMovementKeepsItsDirectionAndLeavesTouchesAlone) {
    scene.Stick({0, 150});
    ASSERT_TRUE(scene.ReachesSpeed(20));
    SoldierCameraExtension* extension = scene.Look()->GetSoldierCameraExtension();
    extension->blockMovement = true;
    // The scripted direction uses the stick's pixel scale: 150 forward lies past the ring's radius
    // of 100 and so means a full run at 20. It is set before the finger lifts, and with
    // blockMovement on, the lift does not clear it.
    Controller()->SetMoveDirection({0, 0, 150});
    scene.StickUp();
    scene.runtime.RunFrames(30);
    EXPECT_EQ(Controller()->MoveDirection(), glm::vec3(0, 0, 150));
    EXPECT_NEAR(scene.HorizontalSpeed(), 20, 0.01f);
    // Blocked controls clear no touches while the move runs.
    scene.StickDown();
    scene.hud.blocked = true;
    scene.runtime.RunFrames(3);
    EXPECT_EQ(Controller()->GetInputManager()->Touches().size(), 1u);
    EXPECT_TRUE(Motor()->canControl);
    scene.hud.blocked = false;
    extension->blockMovement = false;
    scene.StickUp();
    EXPECT_TRUE(scene.ReachesSpeed(0));
}

// The firing controller as a test sets it.
struct TestFiring final : SoldierFiring {
    bool weapon = true;
    bool zoom = false;
    float multiplier = 1;
    bool HasCurrentWeapon() const override { return weapon; }
    WeaponType CurrentWeaponType() const override { return WeaponType::MACHINE_GUN; }
    bool Zoom() const override { return zoom; }
    float GetSpeedMultiplier() const override { return multiplier; }
};

TEST_F(SoldierControllerTest, TheWeaponsSpeedMultiplierAndZoomScaleTheSpeeds) {
    TestFiring firing;
    bool present = true;
    // The slot is a function asked again as the frames run, so clearing `present` later makes it
    // return null without installing another one.
    SoldierHooks::FiringSlot() = [&]() -> SoldierFiring* { return present ? &firing : nullptr; };
    struct Case {
        const char* what;
        bool weapon;
        bool zoom;
        float multiplier;
        bool scripted;
        float speed;
    };
    // The weapon's multiplier scales the run speed, 20 x 0.5 = 10, but counts for nothing without
    // a weapon. Zoom drops the soldier to the crouch speed of 4. With the scripted multiplier on,
    // the same 0.5 weapon reaches 26 instead of 10.
    const Case cases[] = {
        {"multiplier 1", true, false, 1, false, 20},
        {"multiplier 0.5", true, false, 0.5f, false, 10},
        {"no weapon", false, false, 0.5f, false, 20},
        {"zoomed: slow walk", true, true, 1, false, 4},
        {"scripted multiplier", true, false, 0.5f, true, 26},
    };
    SoldierCameraExtension* extension = scene.Look()->GetSoldierCameraExtension();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        firing.weapon = c.weapon;
        firing.zoom = c.zoom;
        firing.multiplier = c.multiplier;
        extension->speedMultiplierOn = c.scripted;
        // The finger is never lifted between the cases, so each one also shows that a changed
        // weapon or zoom takes effect in the middle of a run.
        scene.Stick({0, 150});
        EXPECT_TRUE(scene.ReachesSpeed(c.speed)) << scene.HorizontalSpeed();
    }
    extension->speedMultiplierOn = false;
    // A filled slot without a firing controller ends the frame's step
    // before the motor moves.
    engine::LogCapture log;
    present = false;
    const glm::vec3 at = scene.At();
    scene.runtime.RunFrames(3);
    EXPECT_TRUE(log.Contains("SoldierController KXM_586 ShotController.Instance == null"));
    // The soldier was at full run when the firing controller went away, so even a single step of
    // the motor would have changed the position.
    EXPECT_EQ(scene.At(), at);
}

TEST_F(SoldierControllerTest, MissingSettingsEndTheFramesStepWithTheirMessage) {
    engine::LogCapture log;
    Controller()->soldierControlSettings.reset();
    // In the air gravity alone would show a motor step: three frames of it lower the soldier by
    // some hundredths of a unit, far more than the 1e-4 allowed below.
    scene.Teleport({0, 10, 0});
    scene.runtime.RunFrames(3);
    EXPECT_TRUE(log.Contains("SoldierController KXM-1088 soldierControlSettings == null"));
    EXPECT_NEAR(scene.At().y, 10, 1e-4f);
    // Without the battle UI nothing happens at all, and nothing is logged.
    log.Clear();
    // The settings are still missing, so an empty error log shows that the check for the battle UI
    // comes before the one that reports them.
    scene.hudShown = false;
    scene.runtime.RunFrames(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(SoldierControllerTest, TheRostersSpawnResetsTheSoldier) {
    scene.Stick({0, 150});
    ASSERT_TRUE(scene.ReachesSpeed(20));
    // No frame is stepped between this push and the spawn, so the push is still waiting and the
    // spawn itself has to clear it. The speed and the held touch must go the same way.
    Motor()->SetExplosionForce(scene.At() + glm::vec3(0, 0, 5), 30);
    scene.SpawnAt({20, 0.1f, 20}, 90);
    EXPECT_EQ(Motor()->movement.velocity, glm::vec3(0));
    EXPECT_EQ(Motor()->explosionForce, glm::vec3(0));
    EXPECT_TRUE(Controller()->GetInputManager()->Touches().empty());
    EXPECT_FLOAT_EQ(scene.Look()->x, 90);
    EXPECT_FLOAT_EQ(scene.Look()->y, 0);
    EXPECT_FLOAT_EQ(Controller()->soldierControlSettings->motorSettings->JumpHeight, 3);
    // The spawn sets the look's angle at once; the body's yaw is checked after two frames, when
    // the look has had time to turn it.
    scene.runtime.RunFrames(2);
    EXPECT_NEAR(scene.Body()->eulerAngles().y, 90, 1e-3f);
}

TEST_F(SoldierControllerTest, AHitStunsTheSoldierToCrouchSpeedForTheStunTime) {
    scene.Stick({0, 150});
    ASSERT_TRUE(scene.ReachesSpeed(20));
    EXPECT_TRUE(Controller()->IsMoving());
    const double hitAt = engine::Time::time();
    scene.Player()->Hit(engine::Time::localNowTicks());
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_FLOAT_EQ(Motor()->movement.maxForwardSpeed, 4);
    // 300 ms of the battle parameters, then running again.
    ASSERT_TRUE(scene.runtime.RunUntil([&] { return Motor()->movement.maxForwardSpeed == 20; }, 2,
                                       SoldierScene::kFrame));
    // The hit lands between two frames and the end of the stun is noticed only on a frame, so the
    // 0.3 s may be off by up to two frames.
    EXPECT_NEAR(engine::Time::time() - hitAt, 0.3, 2 * SoldierScene::kFrame);
    scene.StickUp();
    ASSERT_TRUE(scene.ReachesSpeed(0));
    EXPECT_FALSE(Controller()->IsMoving());
}

}  // namespace
