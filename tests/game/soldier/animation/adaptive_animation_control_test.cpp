// The movement key state from how a model moved in one frame: turning on
// the spot, the sideways and forward rules, the running threshold, the
// model's own axes and the reduction of turn rates over a full turn.

#include "game/soldier/animation/adaptive_animation_control.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "tests/support/fresh_engine.h"

namespace {

// One frame of motion and what it must be read as. Speed is per second and is turned into a move
// by multiplying with dt, so rows with different frame lengths can be compared by their rates.
struct Case {
    const char* what;
    float dt;
    float yawChange;  // degrees this frame
    glm::vec3 speed;  // world units per second
    float modelYaw;   // the model's facing
    KeyState expected;
    bool walk;
    float deltaR;  // the turn rate kept
};

// GoogleTest builds the fixture anew for every row, so each Model is created after that row's own
// FreshEngine and no row sees the object of another.
class AdaptiveAnimationControlTest : public ::testing::TestWithParam<Case> {
protected:
    test::FreshEngine fresh;
};

TEST_P(AdaptiveAnimationControlTest, KeyStateFromTheFramesMotion) {
    const Case& c = GetParam();
    engine::GameObject* model = engine::GameObject::Create("Model");
    model->transform()->SetEulerAngles({0, c.modelYaw, 0});
    // The outputs start at values that no row expects: 7 matches none of the turn rates, Jump none
    // of the states, and walk is the opposite of the expected flag. An output left unwritten
    // therefore fails the row.
    float deltaX = 7, deltaZ = 7, deltaR = 7;
    KeyState state = KeyState::Jump;
    bool walk = !c.walk;
    AdaptiveAnimationControl::CalculateAnimationState(c.dt, c.yawChange, c.speed * c.dt,
                                                      *model->transform(), deltaX, deltaZ, deltaR,
                                                      state, walk);
    EXPECT_EQ(state, c.expected) << c.what;
    EXPECT_EQ(walk, c.walk) << c.what;
    // The rate is yawChange over dt with whole turns taken out: 2.4 / 0.02 is 120, and -17500 plus
    // 49 turns of 360 is 140. Float division makes these inexact, hence the tolerance.
    EXPECT_NEAR(deltaR, c.deltaR, 0.05f) << c.what;
}

// Turning rows have no speed and moving rows have no turn, so a turn during a move is not pinned
// here. The limit between walking and running is pinned closely only for forward motion, at 15.
INSTANTIATE_TEST_SUITE_P(
    Motions, AdaptiveAnimationControlTest,
    ::testing::Values(
        Case{"turning 50/s on the spot",
             0.02f,
             1.0f,
             {0, 0, 0},
             0,
             KeyState::WalkStrafeRight,
             true,
             50},
        Case{"turning 120/s on the spot",
             0.02f,
             2.4f,
             {0, 0, 0},
             0,
             KeyState::RunStrafeRight,
             false,
             120},
        Case{"turning -50/s", 0.02f, -1.0f, {0, 0, 0}, 0, KeyState::WalkStrafeLeft, true, -50},
        Case{"turning -120/s", 0.02f, -2.4f, {0, 0, 0}, 0, KeyState::RunStrafeLeft, false, -120},
        Case{"turning 3/s stands, rate dropped",
             0.02f,
             0.06f,
             {0, 0, 0},
             0,
             KeyState::Still,
             false,
             0},
        // 355 to 5 degrees: -350 in 0.02 s is -17500/s, 140 after whole turns.
        Case{"yaw over 0/360", 0.02f, -350, {0, 0, 0}, 0, KeyState::RunStrafeRight, false, 140},
        Case{"sideways 10 beats forward 9",
             0.1f,
             0,
             {10, 0, 9},
             0,
             KeyState::WalkStrafeRight,
             true,
             0},
        Case{"sideways -10 beats forward 9",
             0.1f,
             0,
             {-10, 0, 9},
             0,
             KeyState::WalkStrafeLeft,
             true,
             0},
        Case{"equal sideways and forward is forward",
             0.1f,
             0,
             {9, 0, 9},
             0,
             KeyState::Walking,
             true,
             0},
        Case{"forward 15 walks", 0.1f, 0, {0, 0, 15}, 0, KeyState::Walking, true, 0},
        Case{"forward 15.01 runs", 0.1f, 0, {0, 0, 15.01f}, 0, KeyState::Runing, false, 0},
        Case{"back 20 runs back", 0.1f, 0, {0, 0, -20}, 0, KeyState::RuningBack, false, 0},
        Case{"back 5 walks back", 0.1f, 0, {0, 0, -5}, 0, KeyState::WalkBack, true, 0},
        Case{"sideways 20 runs", 0.1f, 0, {20, 0, 0}, 0, KeyState::RunStrafeRight, false, 0},
        // Facing +x, a world move along +x is the model's forward.
        Case{"the model's own axes", 0.1f, 0, {20, 0, 0}, 90, KeyState::Runing, false, 0},
        Case{"a vertical fall only", 0.1f, 0, {0, -20, 0}, 0, KeyState::Still, false, 0}));

// With dt 0 both the turn rate and the speeds would be divided by zero. The inputs hold a real
// turn and move, so the kept state and deltaR show that the call leaves early instead of storing
// an infinite rate.
TEST(AdaptiveAnimationControlEdges, AFrameOfNoLengthChangesNothing) {
    test::FreshEngine fresh;
    engine::GameObject* model = engine::GameObject::Create("Model");
    float deltaX = 1, deltaZ = 2, deltaR = 3;
    KeyState state = KeyState::Runing;
    bool walk = false;
    AdaptiveAnimationControl::CalculateAnimationState(0, 10, {1, 0, 1}, *model->transform(), deltaX,
                                                      deltaZ, deltaR, state, walk);
    EXPECT_EQ(state, KeyState::Runing);
    EXPECT_EQ(deltaR, 3);
    // The arguments are the old position, the new position and the time: (3 - 1) / 2 is 1, (5 - 1)
    // / 2 is 2, and the unchanged z gives 0.
    EXPECT_EQ(AdaptiveAnimationControl::GetObjectNormalizedDelta({1, 1, 1}, {3, 5, 1}, 2),
              glm::vec3(1, 2, 0));
}

}  // namespace
