// A warm frame of animated soldiers allocates nothing: bodies cross-fading
// locomotion under a held bend pose, arms animators changing state, weapon
// models looping and cross-fading, clip events firing.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/animation/animation.h"
#include "engine/animation/animation_assets.h"
#include "engine/animation/animator.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fresh_engine.h"

namespace {

// Counts the clip events that reach its object, which is the one carrying the body's Animation.
// The test compares the count before and after the measured frames to know that clips really
// advanced.
struct Steps : engine::Component, engine::AnimationEventReceiver {
    int64_t heard = 0;
    void OnAnimationEvent(const engine::AnimationEvent&, engine::AnimationState&) override {
        ++heard;
    }
};

TEST(WarmAnimationFrame, AllocatesNothing) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    struct Soldier {
        engine::Animation* body;
        engine::Animator* arms;
        engine::Animation* weapon;
        Steps* steps;
    };
    Soldier soldiers[4];
    for (Soldier& s : soldiers) {
        engine::GameObject* body = engine::AnimationAssets::BuildModel("Animation/Models/Soldier");
        engine::GameObject* arms =
            engine::AnimationAssets::BuildModel("Animation/Models/FirstPersonArms");
        engine::GameObject* weapon = engine::AnimationAssets::BuildModel("Animation/Models/Weapon");
        ASSERT_TRUE(body && arms && weapon);
        s = {body->GetComponent<engine::Animation>(), arms->GetComponent<engine::Animator>(),
             weapon->GetComponent<engine::Animation>(), body->AddComponent<Steps>()};
        // Speed 0 keeps the pose from advancing by itself, so its time is what drive sets each
        // frame. Layer 1 puts it over the locomotion clips.
        engine::AnimationState* bend = (*s.body)["Rifle_Bend"];
        bend->AddMixingTransform(
            body->transform()->Find("Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1"), true);
        bend->SetLayer(1);
        bend->SetSpeed(0);
        (*s.weapon)["Idle"]->SetWrapMode(engine::WrapMode::Loop);
        s.weapon->Play("Idle");
    }
    // A footstep event on the run clip, shared by every body.
    soldiers[0].body->GetClip("Run2")->AddEvent({0.3f, "Step", 0, 0, {}, {}});
    int64_t frame = 0;
    const auto drive = [&] {
        for (Soldier& s : soldiers) {
            // The requested run clip changes every 30 frames: frames 0 to 29 ask for
            // StrafeRunLeft2, 30 to 59 for Run2. At 60 frames a second the 0.3 s fade takes 18
            // frames, so it has time to finish before the next change.
            s.body->CrossFade((frame / 30) % 2 ? "Run2" : "StrafeRunLeft2", 0.3f);
            (*s.body)["Rifle_Bend"]->SetTime(0.5f);
            s.body->CrossFade("Rifle_Bend", 0.2f);
            s.arms->SetBool("IsRunning", (frame / 45) % 2 == 0);
            if (frame % 20 == 0)
                s.weapon->CrossFade((frame / 20) % 2 ? "Shot" : "Idle", 0.05f);
        }
        ++frame;
        runtime.Step(1.0 / 60);
    };
    // The warm-up goes through the changes before counting starts: 240 frames hold four 60-frame
    // body cycles, six 40-frame weapon cycles and more than two 90-frame arms cycles. Allocations
    // made on first use fall here.
    for (int i = 0; i < 240; ++i)
        drive();
    const int64_t heardBefore = soldiers[0].steps->heard;
    // Taken last, so that only driven frames lie between the two counts.
    const int64_t before = test::AllocationCount();
    for (int i = 0; i < 240; ++i)
        drive();
    EXPECT_EQ(test::AllocationCount() - before, 0);
    EXPECT_GT(soldiers[0].steps->heard, heardBefore);  // the frames did animate
}

}  // namespace
