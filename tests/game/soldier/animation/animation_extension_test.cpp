// Clip utilities: handlers at a time of a clip through one clip event and
// the object's broadcaster, refused duplicates and unknown clips, the
// queued cross-fade that calls back at its end, and the synchroniser of the
// soldier's extra clip players.

#include "game/soldier/animation/animation_extension.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/animation/animation_assets.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// Handlers are bound to a counter's address, so a Counter has to outlive any playback that can
// still call it.
struct Counter {
    int hits = 0;
    void Hit() { ++hits; }
    void Other() { hits += 100; }
};

class AnimationExtensionTest : public ::testing::Test {
protected:
    AnimationExtensionTest() {
        // A clip set of its own: events added to a clip stay in it.
        weapon = engine::GameObject::Create("Weapon");
        clips = weapon->AddComponent<engine::Animation>();
        clips->AddClip(std::make_shared<engine::AnimationClip>("Shot", 0.5f));
        clips->AddClip(std::make_shared<engine::AnimationClip>("Idle", 1.0f));
        runtime.Step(kFrame);
    }

    // The runtime is given the clock's address, so the clock is declared before it and destroyed
    // after it.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* weapon = nullptr;
    engine::Animation* clips = nullptr;
};

// Three registrations at 0.25 s leave two handlers, as the second repeats the object, method, clip
// and time of the first.
TEST_F(AnimationExtensionTest, FrameListenersShareOneClipEventAndRefuseDuplicates) {
    Counter a, b;
    engine::LogCapture log;
    const auto onA = AnimationFrameHandler::Bind(&a, &Counter::Hit);
    AnimationExtension::AddAnimationFrameListener(clips, onA, "Shot", 0.25f);
    AnimationExtension::AddAnimationFrameListener(clips, onA, "Shot", 0.25f);
    AnimationExtension::AddAnimationFrameListener(
        clips, AnimationFrameHandler::Bind(&b, &Counter::Hit), "Shot", 0.25f);
    EXPECT_EQ(clips->GetClip("Shot")->events().size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("Already contained in time line events"));
    // The set holds only Shot and Idle. An unknown clip throws, while a duplicate handler is only
    // logged.
    EXPECT_THROW(AnimationExtension::AddAnimationFrameListener(clips, onA, "Reload", 0.1f),
                 std::invalid_argument);

    clips->Play("Shot");
    ASSERT_TRUE(runtime.RunUntil([&] { return !clips->IsPlaying("Shot"); }, 2, kFrame));
    // One hit and not two shows that the refused duplicate was not stored beside the first.
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 1);

    // Removing the last handler of a time drops the time; the clip event stays.
    AnimationExtension::RemoveAnimationFrameListener(clips, onA, "Shot", 0.25f);
    // The handlers live in a component on the clip player's own object, counted by time. Taking
    // out a leaves b, so the count at 0.25 goes from 2 to 1.
    auto* broadcaster = weapon->GetComponent<AnimationExtension::Broadcaster>();
    ASSERT_NE(broadcaster, nullptr);
    EXPECT_EQ(broadcaster->HandlerCount(0.25f), 1u);
    AnimationExtension::RemoveAnimationFrameListener(
        clips, AnimationFrameHandler::Bind(&b, &Counter::Hit), "Shot", 0.25f);
    EXPECT_EQ(broadcaster->HandlerCount(0.25f), 0u);
    EXPECT_EQ(clips->GetClip("Shot")->events().size(), 1u);
    // The clip still fires its event at 0.25 s, now with nobody registered there. The replay must
    // pass that point without a call, so the sum stays at the 2 hits of the first play.
    clips->Play("Shot");
    ASSERT_TRUE(runtime.RunUntil([&] { return !clips->IsPlaying("Shot"); }, 2, kFrame));
    EXPECT_EQ(a.hits + b.hits, 2);
}

TEST_F(AnimationExtensionTest, AQueuedCrossFadeCallsBackWhenItsCopyEnds) {
    clips->Play("Shot");
    int ended = 0;
    double endedAt = -1;
    AnimationExtension::CrossFadeAnimation(clips, clips, "Shot", [&] {
        ++ended;
        endedAt = engine::Time::time();
    });
    const double start = engine::Time::time();
    // Waiting for exactly 1 also catches a double call: two calls within one step would skip the
    // value and run into the time limit.
    ASSERT_TRUE(runtime.RunUntil([&] { return ended == 1; }, 3, kFrame));
    // Behind the playing shot, then its own length.
    EXPECT_GE(endedAt - start, 1.0 - 2 * kFrame);
    EXPECT_EQ(ended, 1);
}

TEST_F(AnimationExtensionTest, TheSynchroniserPlaysTheExtraClipsAndIgnoresUnknownStates) {
    engine::GameObject* soldier = engine::GameObject::Create("Soldier");
    engine::GameObject* gun = engine::AnimationAssets::BuildModel("Animation/Models/Soldier");
    ASSERT_NE(gun, nullptr);
    auto* sync = soldier->AddComponent<AnimationSynchronizer>();
    engine::Transform* machineGun = gun->transform()->Find("MachineGun");
    ASSERT_NE(machineGun, nullptr);
    // Both fields share the MachineGun object's clip player, so the rail gun call below plays its
    // clip on the same component that the machine gun calls have just started and stopped.
    sync->anim = machineGun->gameObject()->GetComponent<engine::Animation>();
    sync->RailGunAnim = sync->anim;
    runtime.Step(kFrame);
    sync->PlayMachineGunAnimation();
    EXPECT_TRUE(sync->anim->IsPlaying("MachineGunL1"));
    EXPECT_FALSE(sync->anim->IsPlaying("MachineGun"));
    sync->StopMachineGunAnimation();
    EXPECT_FALSE(sync->anim->isPlaying());
    sync->PlayRailGunAnimation();
    EXPECT_TRUE(sync->anim->IsPlaying("RailGun"));

    // A known name is stored in baseState first, so the unknown name after it can be shown to
    // leave that value alone and only write to the log.
    sync->RemoteStateUpdate("RunBackward");
    EXPECT_EQ(sync->baseState, BaseAnimationState::RunBackward);
    engine::LogCapture log;
    EXPECT_NO_THROW(sync->RemoteStateUpdate("Dance"));
    EXPECT_EQ(sync->baseState, BaseAnimationState::RunBackward);
    EXPECT_TRUE(log.Contains("unknown animation state Dance"));
}

}  // namespace
