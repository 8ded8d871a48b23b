// The third-person rig on a soldier: the zoom's depth limits and height,
// the orbit's clamps, and the pull in front of a wall; and the sway camera.

#include "game/soldier/cameras/tps_camera.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/physics/collider.h"
#include "game/soldier/control/tr_input.h"
#include "tests/game/soldier/soldier_scene.h"

namespace {

using test::SoldierScene;
constexpr double kFrame = SoldierScene::kFrame;

class TPSCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.SpawnAt({0, 0.1f, 0});
        scene.runtime.RunFrames(5);
        // The tests work on the soldier's own rig, which is switched on here and given one frame
        // before its parts are read.
        rig = scene.Controller()->TPSCamera.Get();
        rig->SetActive(true);
        scene.runtime.Step(kFrame);
        look = rig->GetComponent<MouseOverLook>();
    }
    // The axis goes back to 0 after its one frame, so that a later step does not zoom by it again.
    void Wheel(float value) {
        engine::Input::InjectAxis("Mouse ScrollWheel", value);
        scene.runtime.Step(kFrame);
        engine::Input::InjectAxis("Mouse ScrollWheel", 0);
    }
    // Down for one frame and up for the next, so each call is a separate press.
    void Key(engine::KeyCode key) {
        engine::Input::InjectKeyDown(key);
        scene.runtime.Step(kFrame);
        engine::Input::InjectKeyUp(key);
        scene.runtime.Step(kFrame);
    }

    SoldierScene scene;
    engine::GameObject* rig = nullptr;
    MouseOverLook* look = nullptr;
};

TEST_F(TPSCameraTest, ZoomMovesTheDepthOnlyWithinItsOpenRangeAndRaisesTheCameraBeyondMinZ) {
    ASSERT_NE(look, nullptr);
    // The depths and heights below are worked out from this start.
    ASSERT_FLOAT_EQ(look->originalPosition.z, -8);
    ASSERT_FLOAT_EQ(look->originalPosition.y, 2);
    struct Step {
        float wheel;  // 0: the roll-out key instead
        float depth;
        float height;
    };
    // A wheel value moves ten units per 1: -0.5 takes -8 to -13 and lifts the height by 5 * 0.3,
    // from 2 to 3.5. A step that would leave the range is dropped whole, not cut at the limit.
    const Step steps[] = {
        {-0.5f, -13, 3.5f},                 // out by 5: 0.3 higher per unit
        {-0.6f, -13, 3.5f},                 // to -19: the whole step is ignored
        {-0.5f, -18, 5},    {1.0f, -8, 2},  // back to minZ: the height snaps to minY
        {1.1f, -8, 2},                      // to 3: ignored
        {0, -9, 2.3f},                      // the roll-out key backs off by one
    };
    // The steps build on one another, so their order matters.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.wheel);
        if (s.wheel == 0)
            Key(TRInput::RollOut);
        else
            Wheel(s.wheel);
        EXPECT_NEAR(look->originalPosition.z, s.depth, 1e-4);
        EXPECT_NEAR(look->originalPosition.y, s.height, 1e-4);
    }
}

TEST_F(TPSCameraTest, OrbitAnglesWrapOnceAndClampToTheirLimits) {
    struct Case {
        float angle, min, max, expected;
    };
    // One full turn is taken off or added before the clamp: -500 becomes -140, then -120.
    const Case cases[] = {
        {370, -360, 360, 10},    {-370, -360, 360, -10}, {130, -120, 120, 120},
        {-500, -120, 120, -120}, {50, -120, 120, 50},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MouseOverLook::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;

    // A long drag up stops the pitch at twice the half limit.
    engine::Input::InjectTouch(4, engine::TouchPhase::Began, {600, 100});
    scene.runtime.Step(kFrame);
    for (int i = 1; i <= 6; ++i) {
        // Positions are absolute, so each frame lies 2000 pixels above the one before.
        engine::Input::InjectTouch(4, engine::TouchPhase::Moved, {600, 100.0f + 2000.0f * i});
        scene.runtime.Step(kFrame);
    }
    EXPECT_FLOAT_EQ(look->rotationY, 120);
}

TEST_F(TPSCameraTest, AWallBetweenSoldierAndCameraPutsTheCameraOneUnitInFrontOfItEvenWithoutOrbit) {
    rig->GetComponent<TPSCamera>()->SetOverLook(false);
    engine::Transform* pivot = rig->transform()->parent();
    // Measured before the wall exists, as the direction in which the camera is pulled in.
    const glm::vec3 behind = rig->transform()->position() - pivot->position();
    // The camera must stand farther back than the wall, or nothing would lie between it and the
    // soldier.
    ASSERT_LT(behind.z, -4);
    // A wall half-way behind the soldier.
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    wall->transform()->SetPosition(pivot->position() + glm::vec3(0, 0, -4));
    // One unit thick and centred at -4, so its near face is at -3.5. Its width and height leave no
    // way round it.
    wall->AddComponent<engine::BoxCollider>()->SetSize({40, 40, 1});
    scene.runtime.RunFrames(2);
    const glm::vec3 at = rig->transform()->position() - pivot->position();
    // The unit is measured along the line from 1.5 above the pivot to the camera, so only its
    // share in z counts. A level line would give -2.5, a sloping one slightly less.
    EXPECT_NEAR(at.z, -3.5f + 1 * std::fabs(glm::normalize(behind - glm::vec3(0, 1.5f, 0)).z),
                0.05);
    EXPECT_GT(at.z, -3.5f);
}

TEST(CameraShackingTest, SwaysHalfADegreeAFrameAndKicksBackAtFiftyDegreesFromTheOrigin) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* camera = engine::GameObject::Create("Sway");
    camera->transform()->SetPosition({0, 0, -10});  // facing the origin
    auto* sway = camera->AddComponent<CameraShacking>();
    runtime.Step(kFrame);
    float last = camera->transform()->eulerAngles().y;
    int frames = 0;
    // The limit of 1000 frames ends the loop even if the sway never turns back; the assertion
    // after it then fails.
    while (sway->IsLeft() && frames < 1000) {
        runtime.Step(kFrame);
        ++frames;
        const float yaw = camera->transform()->eulerAngles().y;
        // The frame in which the direction flips is left out of the half-degree check.
        if (sway->IsLeft()) {
            // Adding 360 before the remainder keeps a step across zero right: from 359.7 to 0.2 it
            // is still 0.5.
            EXPECT_NEAR(std::fmod(yaw - last + 360, 360.0f), 0.5f, 1e-3);
        }
        // Also kept for the flipping frame, since the step back is measured from there.
        last = yaw;
    }
    ASSERT_FALSE(sway->IsLeft());
    // About 100 frames of 0.5 degrees reach 50.
    EXPECT_NEAR(frames, 100, 2);
    runtime.Step(kFrame);
    const float yaw = camera->transform()->eulerAngles().y;
    // The operands are swapped against the loop, as the yaw now falls by half a degree.
    EXPECT_NEAR(std::fmod(last - yaw + 360, 360.0f), 0.5f, 1e-3);
}

}  // namespace
