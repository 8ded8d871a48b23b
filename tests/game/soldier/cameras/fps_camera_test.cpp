// The first-person camera on a soldier in a battle: the eye height's
// approach to the stance, the zoom blend, weapon camera, overlay and look
// sensitivity per zoom kind, the decaying and tweened shakes, and the
// random shake vectors.

#include "game/soldier/cameras/fps_camera.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/ui/tweens.h"
#include "game/foundation/options_manager.h"
#include "tests/game/soldier/soldier_scene.h"

namespace {

using test::SoldierScene;

// The camera learns about the weapon and reports the overlay through two static slots. The fixture
// fills both: tests drive the camera by editing `weapon` between frames and read back what it
// asked for in `overlay`.
class FPSCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With autoaim off, the look angles stay those that a test sets.
        OptionsManager::SetEnableAutoaim(false);
        FPSCamera::WeaponSlot() = [this] { return weapon; };
        FPSCamera::ZoomOverlaySlot() = [this](bool shown, WeaponType type) {
            overlay.emplace_back(shown, type);
        };
        // The soldier starts 0.1 above the ground, and ten frames pass before the test proper so
        // that it begins from rest.
        scene.SpawnAt({0, 0.1f, 0});
        scene.runtime.RunFrames(10);
    }
    FPSCamera* Camera() {
        return scene.Body()->Find("FPSCamera")->gameObject()->GetComponent<FPSCamera>();
    }
    // One step of fixed length, so that rates per frame can be checked against numbers worked out
    // in advance.
    void Frame() { scene.runtime.Step(SoldierScene::kFrame); }
    float Height() { return Camera()->transform()->localPosition().y; }

    SoldierScene scene;
    // Empty means that there is no first-person weapon at all, which differs from a weapon whose
    // hasWeapon is still unset.
    std::optional<FirstPersonWeapon> weapon;
    // The overlay calls in the order they came: front is the first since the last clear, back the
    // latest.
    std::vector<std::pair<bool, WeaponType>> overlay;
};

TEST_F(FPSCameraTest, TheLookTiltsTheCameraToItsPitch) {
    scene.Look()->y = 30;
    Frame();
    // The look's y, in degrees, is the pitch and ends up as the camera's rotation about x.
    EXPECT_FLOAT_EQ(Camera()->FPSRotation().x, 30);
    EXPECT_NEAR(Camera()->transform()->localEulerAngles().x, 30, 1e-3);
}

TEST_F(FPSCameraTest, CrouchingLowersTheEyesProportionallyWithAMinimumStepAndStandingRaisesThem) {
    FPSCamera* camera = Camera();
    ASSERT_NEAR(Height(), camera->NormalHeight, 1e-4);
    scene.hud.crouchButton = true;
    // The condition below also records the height before the first frame, so the list opens with
    // the standing height twice. That gives a step of zero, which the loop skips.
    std::vector<float> heights{Height()};
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] {
            heights.push_back(Height());
            // Both parts are needed: before the crouch takes effect the eyes aren't moving either,
            // and testing `moving` alone would end the run at once.
            return scene.Controller()->crouch && !camera->moving;
        },
        5, SoldierScene::kFrame));
    EXPECT_FLOAT_EQ(camera->targetHeight, camera->CroachHeight);
    // The first step is the gap times the rate times the frame.
    bool firstStep = true;
    for (size_t i = 1; i < heights.size(); ++i) {
        const float step = heights[i - 1] - heights[i];
        if (step == 0)
            continue;
        // Steps shrink with the remaining gap but not below `error`, so the approach ends instead
        // of creeping on. The small allowance is for float rounding.
        EXPECT_GE(step, camera->error - 1e-5f) << "frame " << i;
        if (firstStep) {
            // At a rate of 12 per second and 60 frames a second, the first step is a fifth of the
            // gap: a gap of 0.5 would give 0.1.
            EXPECT_NEAR(step, (camera->NormalHeight - camera->CroachHeight) * 12 / 60, 1e-3);
            firstStep = false;
        }
    }
    // Fails if no step was seen, as the loop would otherwise pass with eyes that never moved.
    EXPECT_FALSE(firstStep);
    // The last step has a minimum size and need not land exactly on the target, hence a tolerance
    // of two such steps.
    EXPECT_NEAR(Height(), camera->CroachHeight, 2 * camera->error);

    scene.hud.crouchButton = false;
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] { return !scene.Controller()->crouch && !camera->moving; }, 5, SoldierScene::kFrame));
    EXPECT_NEAR(Height(), camera->NormalHeight, 2 * camera->error);
}

TEST_F(FPSCameraTest, ZoomBlendsTheViewAndSetsWeaponCameraOverlayAndSensitivityPerKind) {
    struct Case {
        CameraZoomType kind;
        float factor;
        bool weaponCameraWhileZoomed;
        std::optional<WeaponType> overlayShown;  // the overlay's type when shown
        bool posed;                              // the weapon model blends to its zoom pose
    };
    const Case cases[] = {
        {CameraZoomType::SniperOptic, 0.2f, false, WeaponType::SNIPER_RIFLE, true},
        {CameraZoomType::SniperOpticNoShot, 0.2f, false, WeaponType::SNIPER_RIFLE, true},
        {CameraZoomType::Optic, 0.7f, false, WeaponType::MACHINE_GUN, true},
        {CameraZoomType::Muzzle, 0.7f, true, std::nullopt, true},
        {CameraZoomType::None, 1, true, std::nullopt, false},
    };
    FPSCamera* camera = Camera();
    engine::GameObject* weaponCamera = camera->weaponCamera->gameObject();
    // The cases share one camera, and each starts from the state the last one left. The checks
    // after zooming out therefore also guard the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A new model per case, destroyed at its end, so that a tweener added for one kind can't
        // be mistaken for one added by the next.
        engine::GameObject* model = engine::GameObject::Create("WeaponAnimation");
        weapon = FirstPersonWeapon{};
        weapon->hasWeapon = true;
        // The weapon stays a sniper rifle throughout, yet the Optic case expects the MACHINE_GUN
        // overlay: the overlay's type follows the zoom kind, not the weapon's type.
        weapon->type = WeaponType::SNIPER_RIFLE;
        weapon->zoomType = c.kind;
        weapon->opticsValue = 20;
        weapon->hasView = true;
        weapon->animation = model;
        weapon->hasRegistry = true;
        weapon->zoomPosition = {0, -1, 2};
        overlay.clear();

        weapon->zoomVisual = true;
        // Waits for exact equality, so the blend has to land on the optics value of 20; one that
        // only came close would run into the two-second limit.
        ASSERT_TRUE(scene.runtime.RunUntil([&] { return camera->mainCamera->fieldOfView == 20; }, 2,
                                           SoldierScene::kFrame));
        EXPECT_TRUE(camera->isZooming);
        // The weapon camera narrows from 35 by the kind's factor: 7 for 0.2, 24.5 for 0.7, and
        // still 35 for None.
        EXPECT_FLOAT_EQ(camera->weaponCamera->fieldOfView, 35 * c.factor);
        EXPECT_FLOAT_EQ(scene.Look()->zoomFactor, c.factor);
        EXPECT_EQ(weaponCamera->activeSelf(), c.weaponCameraWhileZoomed);
        // For kinds with an overlay the first call must already show it. The other kinds may still
        // produce calls, but only ones that hide it.
        if (c.overlayShown) {
            ASSERT_FALSE(overlay.empty());
            EXPECT_EQ(overlay.front(), std::make_pair(true, *c.overlayShown));
        } else {
            for (const auto& o : overlay)
                EXPECT_FALSE(o.first);
        }
        auto* tweener = model->GetComponent<WeaponZoomTweener>();
        ASSERT_EQ(tweener != nullptr, c.posed);
        if (tweener) {
            // The pose has its own tween, which may still be running when the view has reached its
            // value, so it is waited for separately.
            ASSERT_TRUE(scene.runtime.RunUntil([&] { return tweener->TimeFactor() == 1; }, 2,
                                               SoldierScene::kFrame));
            EXPECT_NEAR(glm::distance(model->transform()->localPosition(), weapon->zoomPosition), 0,
                        1e-4);
        }

        weapon->zoomVisual = false;
        ASSERT_TRUE(scene.runtime.RunUntil(
            [&] {
                return camera->mainCamera->fieldOfView == BaseSoldierController::NORMAL_ZOOM_MODE;
            },
            2, SoldierScene::kFrame));
        EXPECT_FLOAT_EQ(camera->weaponCamera->fieldOfView, 35);
        EXPECT_FLOAT_EQ(scene.Look()->zoomFactor, 1);
        EXPECT_TRUE(weaponCamera->activeSelf());
        // Zooming out must send a hide call even for the kinds that never showed an overlay.
        ASSERT_FALSE(overlay.empty());
        EXPECT_FALSE(overlay.back().first);
        engine::Destroy(model);
    }
}

TEST_F(FPSCameraTest, AZoomAskedForWhileDeadIsAppliedAsOffAndAZoomWithoutAWeaponWaits) {
    FPSCamera* camera = Camera();
    weapon = FirstPersonWeapon{};
    weapon->zoomVisual = true;
    weapon->zoomType = CameraZoomType::Muzzle;
    weapon->opticsValue = 30;
    scene.runtime.RunFrames(3);
    EXPECT_FALSE(camera->isZooming);  // no current weapon yet

    weapon->hasWeapon = true;
    // No frame runs between gaining the weapon and dying, so the camera first sees the weapon
    // together with a dead soldier.
    scene.Player()->Kill();
    scene.runtime.RunFrames(3);
    EXPECT_FALSE(camera->isZooming);
    EXPECT_FLOAT_EQ(camera->mainCamera->fieldOfView, BaseSoldierController::NORMAL_ZOOM_MODE);
}

TEST_F(FPSCameraTest, AHitShakeDecaysByAFixedFractionEachFrameUntilItEnds) {
    FPSCamera* camera = Camera();
    camera->Shake({-1, 0, 0});
    // The condition is read before each frame, the first time before any.
    std::vector<float> lengths;
    ASSERT_TRUE(scene.runtime.RunUntil(
        [&] {
            lengths.push_back(glm::length(camera->shakeRotation));
            return !camera->shaking;
        },
        5, SoldierScene::kFrame));
    // What is left of the shake after one frame. At 60 frames a second a multiplier of 0.06 would
    // take off 0.05 and leave 0.95.
    const float ratio =
        1 - camera->shakeAccMultiplier * 50 * static_cast<float>(SoldierScene::kFrame);
    ASSERT_GE(lengths.size(), 10u);
    // The last sample is left out, since the shake ends by dropping to zero and not by another
    // decay.
    for (size_t i = 1; i + 1 < lengths.size(); ++i)
        EXPECT_NEAR(lengths[i], lengths[i - 1] * ratio, 1e-4) << "frame " << i;
    EXPECT_EQ(lengths.back(), 0);
    // One more decay took this last nonzero length below the threshold, so it must itself lie
    // below the threshold divided by the ratio.
    EXPECT_LT(lengths[lengths.size() - 2], camera->shakeThreshold / ratio + 1e-4f);
    // The offset went to the camera on top of the pitch and is gone again.
    Frame();
    // Euler angles are read back from 0 up to 360, so a pitch of -10 would appear as 350.
    EXPECT_NEAR(Camera()->transform()->localEulerAngles().x,
                std::fmod(scene.Look()->y + 360, 360.0f), 1e-3);
}

TEST_F(FPSCameraTest, ATweenedShakeWithALimitKeepsTheFirstAndWithoutOneRestarts) {
    FPSCamera* camera = Camera();
    auto* tween = camera->gameObject()->GetComponentInChildren<engine::ui::TweenRotation>(true);
    ASSERT_NE(tween, nullptr);
    // A limited shake counts from game time 0.
    scene.runtime.RunFrames(40);
    CameraShakeParameters limited;
    // At 60 frames a second the 40 frames above last 0.67 s, longer than this return time, so the
    // first limited shake isn't held back.
    limited.ShakeReturn = 0.5f;
    limited.LimitReturn = true;
    camera->Shake({2, 0, 0}, limited);
    EXPECT_TRUE(camera->tweenShake);
    EXPECT_EQ(tween->to, glm::vec3(2, 0, 0));
    // Six frames are about 0.1 s, well inside the 0.5 s return, so the next limited shake must be
    // dropped and the tween keeps its first target.
    scene.runtime.RunFrames(6);
    camera->Shake({0, 3, 0}, limited);
    EXPECT_EQ(tween->to, glm::vec3(2, 0, 0));

    CameraShakeParameters free = limited;
    free.LimitReturn = false;
    camera->Shake({0, 3, 0}, free);
    EXPECT_EQ(tween->to, glm::vec3(0, 3, 0));
    ASSERT_TRUE(
        scene.runtime.RunUntil([&] { return !camera->tweenShake; }, 2, SoldierScene::kFrame));
    EXPECT_FALSE(tween->enabled());

    // Coming back to life clears what is left of the shake.
    camera->Resurrect();
    EXPECT_EQ(camera->shakeRotation, glm::vec3(0));
}

TEST(CameraShakeParametersTest, AnglesAlternateFromPositiveUnlessRandomAndVectorsStayInRange) {
    CameraShakeParameters p;
    p.ParametersType = CameraShakeParameters::ShakeSettingType::AngleRadius;
    p.SetRadiusVector(1, 2);
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 v = p.GetRandomVector();
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.y, 0);
        // Without Random the sign flips on each draw, starting positive: draw 0 lies in 1 to 2,
        // draw 1 in -2 to -1. Multiplying by the expected sign lets one range check cover both.
        const float expectedSign = i % 2 == 0 ? 1.0f : -1.0f;
        EXPECT_GE(v.z * expectedSign, 1) << i;
        EXPECT_LE(v.z * expectedSign, 2) << i;
    }

    p.Random = true;
    int positive = 0;
    for (int i = 0; i < 200; ++i) {
        const float a = p.GetRandomAngle();
        EXPECT_GE(std::fabs(a), 1);
        EXPECT_LE(std::fabs(a), 2);
        // Counts the positive draws. With an even chance for each sign, 200 draws that all agree
        // are practically impossible, so the strict bounds below don't make the test flaky.
        positive += a > 0;
    }
    EXPECT_GT(positive, 0);
    EXPECT_LT(positive, 200);

    // Radius draws a direction in the x, y plane with a length from 1 to 2. The length comes from
    // a square root, hence the small tolerance.
    p.ParametersType = CameraShakeParameters::ShakeSettingType::Radius;
    for (int i = 0; i < 50; ++i) {
        const glm::vec3 v = p.GetRandomVector();
        EXPECT_EQ(v.z, 0);
        EXPECT_GE(glm::length(v), 1 - 1e-4f);
        EXPECT_LE(glm::length(v), 2 + 1e-4f);
    }

    p.ParametersType = CameraShakeParameters::ShakeSettingType::Spot;
    // Spot takes two corners, and each component must stay within its own range: x from -1 to 1, y
    // from 0 to 0.5, z from 2 to 3.
    p.SetSpotVector({-1, 0, 2}, {1, 0.5f, 3});
    for (int i = 0; i < 50; ++i) {
        const glm::vec3 v = p.GetRandomVector();
        EXPECT_TRUE(v.x >= -1 && v.x <= 1 && v.y >= 0 && v.y <= 0.5f && v.z >= 2 && v.z <= 3);
    }
}

TEST(FPSCameraShakerTest, FollowsItsTweenForTheShakeReturnAndHonoursTheLimit) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    runtime.RunFrames(60);  // a limited shake counts from game time 0
    engine::GameObject* object = engine::GameObject::Create("Shaker");
    engine::GameObject* kick = engine::GameObject::Create("Kick", object->transform());
    auto* tween = kick->AddComponent<engine::ui::TweenRotation>();
    // The tween starts switched off, so that only the shake sets it going.
    tween->SetEnabled(false);
    tween->ignoreTimeScale = false;
    auto* shaker = object->AddComponent<FPSCameraShaker>();
    CameraShakeParameters p;
    p.ShakeReturn = 0.25f;
    p.LimitReturn = true;
    shaker->Shake({0, 0, 4}, p);
    ASSERT_TRUE(shaker->tweenShake);
    shaker->Shake({0, 0, -4}, p);
    EXPECT_EQ(tween->to, glm::vec3(0, 0, 4));
    // Eight frames taken as a single step, about 0.13 s, which lands near the middle of the 0.25 s
    // shake, where the rotation is clearly above zero.
    runtime.Step(SoldierScene::kFrame * 8);
    EXPECT_GT(shaker->shakeRotation.z, 0);
    EXPECT_EQ(object->transform()->localEulerAngles(), shaker->shakeRotation);
    ASSERT_TRUE(runtime.RunUntil([&] { return !shaker->tweenShake; }, 2, SoldierScene::kFrame));
    EXPECT_FALSE(tween->enabled());
}

}  // namespace
