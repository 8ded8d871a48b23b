// The look on a soldier in a battle: drags on the right half averaged over
// four frames, the assist's mix, the choice among fingers, the half-screen
// edge, the pitch limits and the scripted block of rotation.

#include "game/soldier/cameras/soldier_camera.h"

#include <gtest/gtest.h>

#include "game/foundation/options_manager.h"
#include "tests/game/soldier/soldier_scene.h"

namespace {

using test::SoldierScene;

// Two ids, so that both fingers can be down at once and be told apart.
constexpr int32_t kLookFinger = 7;
constexpr int32_t kSecondFinger = 8;
// The start lies right of the middle of the screen, as a touch must to serve the look.
const glm::vec2 kLookStart{1000, 300};

class SoldierCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the assist off, drags alone move the look; the assist's own test switches it on.
        OptionsManager::SetEnableAutoaim(false);
        scene.SpawnAt({0, 0.1f, 0});
        // These are more frames than the four a drag is averaged over. SoldierCameraStartTest
        // builds its own scene to do without them.
        scene.runtime.RunFrames(10);
    }
    SoldierCamera* Look() { return scene.Look(); }
    // Degrees per pixel of drag.
    static float Scale() { return OptionsManager::MouseSensityX() * 0.006f; }

    // Each call costs one frame. For two fingers to move in the same frame, the first is injected
    // directly and only the second goes through here.
    void Touch(int32_t finger, engine::TouchPhase phase, glm::vec2 at) {
        engine::Input::InjectTouch(finger, phase, at);
        scene.runtime.Step(SoldierScene::kFrame);
    }
    // A finger down and taken up as the look's touch (its first move gives
    // no delta).
    void LookDown(int32_t finger, glm::vec2 at) {
        Touch(finger, engine::TouchPhase::Began, at);
        Touch(finger, engine::TouchPhase::Moved, at);
    }
    // The yaw after each of `frames` frames.
    std::vector<float> Yaws(int frames) {
        // Also called with its result dropped, just to let a drag's remaining shares arrive.
        std::vector<float> yaws;
        for (int i = 0; i < frames; ++i) {
            scene.runtime.Step(SoldierScene::kFrame);
            yaws.push_back(Look()->x);
        }
        return yaws;
    }

    SoldierScene scene;
};

TEST_F(SoldierCameraTest, ADragIsAveragedOverFourFramesAndTurnsTheBodyByItsTotal) {
    const float x0 = Look()->x;
    LookDown(kLookFinger, kLookStart);
    EXPECT_FLOAT_EQ(Look()->x, x0);
    // One frame of 40 pixels, then the finger rests.
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart + glm::vec2(40, 0));
    // Each frame adds a quarter of the drag: 40 pixels give 10 * Scale() degrees per frame.
    const float step = 40 * Scale() / 4;
    EXPECT_NEAR(Look()->x - x0, step, 1e-4f);
    // The drag's own frame was the first of the four, so after[0] holds two shares and after[2]
    // all four. after[4] comes two frames later and must show no more turn.
    const std::vector<float> after = Yaws(5);
    EXPECT_NEAR(after[0] - x0, 2 * step, 1e-4f);
    EXPECT_NEAR(after[2] - x0, 4 * step, 1e-4f);
    EXPECT_NEAR(after[4] - x0, 4 * step, 1e-4f);
    EXPECT_NEAR(scene.Body()->eulerAngles().y, after[4], 1e-3f);
    EXPECT_FLOAT_EQ(scene.Controller()->targetYRotation, after[4]);

    // Four frames of 10 pixels come to the same total.
    const float x1 = Look()->x;
    // The finger rests at +40, so the moves to +50, +60, +70 and +80 are 10 pixels each.
    for (int i = 1; i <= 4; ++i)
        Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart + glm::vec2(40 + 10 * i, 0));
    Yaws(4);
    EXPECT_NEAR(Look()->x - x1, 40 * Scale(), 1e-4f);
    // Vertical drags count half, and dragging up looks up.
    const float y0 = Look()->y;
    // Only the height changes here, as x stays at the +80 the finger had reached. The 40 pixels
    // count as 20, and the sign turns because a smaller pitch looks higher.
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart + glm::vec2(80, 40));
    Yaws(4);
    EXPECT_NEAR(Look()->y - y0, -20 * Scale(), 1e-4f);
    EXPECT_FLOAT_EQ(scene.Controller()->targetXRotation, Look()->y);
}

// Runs without the fixture, whose ten settling frames would hide how a new soldier's average
// starts.
TEST(SoldierCameraStartTest, TheFirstFramesOfASoldierAverageOverTheWholeWindow) {
    OptionsManager::SetEnableAutoaim(false);
    SoldierScene scene;
    SoldierCamera* look = scene.Look();
    const float scale = OptionsManager::MouseSensityX() * 0.006f;
    engine::Input::InjectTouch(kLookFinger, engine::TouchPhase::Began, kLookStart);
    scene.runtime.Step(SoldierScene::kFrame);
    const float x0 = look->x;
    engine::Input::InjectTouch(kLookFinger, engine::TouchPhase::Moved, kLookStart);
    scene.runtime.Step(SoldierScene::kFrame);
    engine::Input::InjectTouch(kLookFinger, engine::TouchPhase::Moved,
                               kLookStart + glm::vec2(40, 0));
    scene.runtime.Step(SoldierScene::kFrame);
    // A quarter at once, as for a soldier that has looked for long.
    EXPECT_NEAR(look->x - x0, 10 * scale, 1e-4f);
    // Three frames would bring the remaining quarters; the others show that nothing is added
    // afterwards.
    scene.runtime.RunFrames(6);
    EXPECT_NEAR(look->x - x0, 40 * scale, 1e-4f);
    // The window still holds four entries after the nine frames run here, so it does not grow with
    // time.
    EXPECT_EQ(look->AxisPositions().size(), 4u);
}

TEST_F(SoldierCameraTest, MixAddsOpposingSignsAndOtherwiseKeepsTheOneFartherFromZero) {
    struct Case {
        float drag, assist, mixed;
    };
    // Opposing signs: -0.5 and 0.3 give -0.2. Same signs are not summed: 0.1 and 0.3 give 0.3, not
    // 0.4. With a zero on one side the other value passes unchanged.
    const Case cases[] = {
        {0, 0.3f, 0.3f},     {0.5f, 0.3f, 0.5f},    {-0.5f, 0.3f, -0.2f},
        {0.1f, 0.3f, 0.3f},  {-0.5f, -0.3f, -0.5f}, {-0.1f, -0.3f, -0.3f},
        {0.5f, -0.3f, 0.2f}, {0, -0.3f, -0.3f},     {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SoldierCamera::Mix(c.drag, c.assist), c.mixed) << c.drag << " " << c.assist;
}

TEST_F(SoldierCameraTest, TheAssistTurnsTheLookAloneWhileNothingIsDraggedAndOnlyWhenSwitchedOn) {
    int asked = 0;
    // Gives a fixed answer in degrees and counts the calls, so the test can tell an assist that
    // was not asked from one whose answer was ignored.
    SoldierCamera::AimAssistSlot() = [&](const SoldierCamera&, bool sniper) {
        ++asked;
        EXPECT_FALSE(sniper);
        return glm::vec2(0.3f, -0.1f);
    };
    const float x0 = Look()->x;
    const float y0 = Look()->y;
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_EQ(asked, 0);
    EXPECT_FLOAT_EQ(Look()->x, x0);
    OptionsManager::SetEnableAutoaim(true);
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_EQ(asked, 1);
    // The whole 0.3 arrives in one frame: the assist is not spread over four frames as a drag is.
    EXPECT_NEAR(Look()->x - x0, 0.3f, 1e-5f);
    // The assist's vertical part is added with its own sign, while a drag's is turned round.
    EXPECT_NEAR(Look()->y - y0, -0.1f, 1e-5f);
    // A drag against it: the drag's mean minus the assist's.
    LookDown(kLookFinger, kLookStart);
    const float drag = 0.5f * 4 / Scale();  // pixels whose quarter gives 0.5 degrees
    // Read after LookDown, so that whatever the assist turned during its two frames does not
    // count.
    const float x1 = Look()->x;
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart - glm::vec2(drag, 0));
    // The signs oppose, so Mix adds them: -0.5 and 0.3 leave -0.2.
    EXPECT_NEAR(Look()->x - x1, -0.5f + 0.3f, 1e-4f);
}

TEST_F(SoldierCameraTest, ASecondFingerIsUsedOnlyWhileTheFirstRestsAndSwitchingStartsFromZero) {
    LookDown(kLookFinger, kLookStart);
    const glm::vec2 second{1100, 500};
    Touch(kSecondFinger, engine::TouchPhase::Began, second);
    scene.runtime.RunFrames(6);
    // Both move: the first finger's drag counts.
    float x0 = Look()->x;
    // Injected without a step, so that this move and the first finger's below fall in the same
    // frame.
    engine::Input::InjectTouch(kSecondFinger, engine::TouchPhase::Moved, second + glm::vec2(80, 0));
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart + glm::vec2(20, 0));
    Yaws(4);
    // Had the second finger's 80 pixels counted too, the turn would be 100 * Scale().
    EXPECT_NEAR(Look()->x - x0, 20 * Scale(), 1e-4f);
    // The first rests: the second's moves count, from a zero delta first.
    x0 = Look()->x;
    // The 40 pixels from +80 to +120 are lost, because this move only makes the second finger the
    // look's.
    Touch(kSecondFinger, engine::TouchPhase::Moved, second + glm::vec2(120, 0));
    Yaws(4);
    EXPECT_NEAR(Look()->x - x0, 0, 1e-5f);
    // Now the delta runs from the last position: 150 - 120 = 30 pixels.
    Touch(kSecondFinger, engine::TouchPhase::Moved, second + glm::vec2(150, 0));
    Yaws(4);
    EXPECT_NEAR(Look()->x - x0, 30 * Scale(), 1e-4f);
    // Back to the first: again a zero delta, then only its drags from
    // there, not its travel since it first touched.
    x0 = Look()->x;
    // The way from +20 to +60 is dropped for the same reason; the next move counts 70 - 60 = 10.
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart + glm::vec2(60, 0));
    Yaws(4);
    EXPECT_NEAR(Look()->x - x0, 0, 1e-5f);
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart + glm::vec2(70, 0));
    Yaws(4);
    EXPECT_NEAR(Look()->x - x0, 10 * Scale(), 1e-4f);
}

TEST_F(SoldierCameraTest, ATouchStartingOnTheHalfOfTheScreenServesNeitherTheLookNorTheStick) {
    const float half = SoldierScene::kWidth / 2;
    struct Case {
        float startX;
        bool look;
        bool stick;
    };
    // The middle itself belongs to neither side; one pixel to the right gives the look, one to the
    // left the stick.
    for (const Case c :
         {Case{half, false, false}, Case{half + 1, true, false}, Case{half - 1, false, true}}) {
        SCOPED_TRACE(c.startX);
        const glm::vec2 start{c.startX, 300};
        LookDown(kLookFinger, start);
        const float x0 = Look()->x;
        // The same 40 pixels are a drag for the look or a push of the stick, depending on where
        // the touch began.
        Touch(kLookFinger, engine::TouchPhase::Moved, start + glm::vec2(40, 0));
        scene.runtime.RunFrames(4);
        EXPECT_EQ(Look()->x != x0, c.look);
        EXPECT_EQ(scene.Controller()->MoveDirection() != glm::vec3(0), c.stick);
        // Lifted so that the next case begins a new touch: a finger still tracked would keep its
        // first start, and the start decides the side.
        Touch(kLookFinger, engine::TouchPhase::Ended, start);
        scene.runtime.RunFrames(2);
    }
}

TEST_F(SoldierCameraTest, ThePitchIsHeldWithinItsLimits) {
    struct Case {
        float angle, clamped;
    };
    // The angle is first brought back by a full turn, then clamped: 370 becomes 10, and 450
    // becomes 90, just at the limit.
    for (const Case c : {Case{100, 90}, Case{-100, -90}, Case{370, 10}, Case{-370, -10},
                         Case{45, 45}, Case{450, 90}})
        EXPECT_FLOAT_EQ(SoldierCamera::ClampAngle(c.angle, -90, 90), c.clamped) << c.angle;
    // Dragging down a long way stops at 90.
    Look()->ResetRotation(Look()->x, 80);
    LookDown(kLookFinger, kLookStart);
    // Dragging down raises the pitch, which has only ten degrees left from 80.
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart - glm::vec2(0, 2000));
    scene.runtime.RunFrames(4);
    EXPECT_FLOAT_EQ(Look()->y, 90);
}

TEST_F(SoldierCameraTest, WhileRotationIsBlockedDragsTurnTheLookAndTheBodyFollowsAfter) {
    SoldierCameraExtension* extension = Look()->GetSoldierCameraExtension();
    const float body = scene.Body()->eulerAngles().y;
    // The block holds the body alone; the look goes on collecting the drag.
    extension->blockRotation = true;
    LookDown(kLookFinger, kLookStart);
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart + glm::vec2(100, 0));
    scene.runtime.RunFrames(4);
    // Look and body begin at the same yaw, so the gap between them is the whole drag.
    EXPECT_NEAR(Look()->x - body, 100 * Scale(), 1e-3f);
    EXPECT_NEAR(scene.Body()->eulerAngles().y, body, 1e-4f);
    extension->blockRotation = false;
    // One frame is enough: the body takes the look's yaw at once, without averaging.
    scene.runtime.Step(SoldierScene::kFrame);
    EXPECT_NEAR(scene.Body()->eulerAngles().y, Look()->x, 1e-3f);
}

TEST_F(SoldierCameraTest, BlockedControlsFreezeTheLook) {
    LookDown(kLookFinger, kLookStart);
    // Blocked only after LookDown, so that the finger is already the look's and the block alone
    // can explain a still view.
    scene.hud.blocked = true;
    const float x0 = Look()->x;
    Touch(kLookFinger, engine::TouchPhase::Moved, kLookStart + glm::vec2(100, 0));
    scene.runtime.RunFrames(4);
    EXPECT_FLOAT_EQ(Look()->x, x0);
}

}  // namespace
