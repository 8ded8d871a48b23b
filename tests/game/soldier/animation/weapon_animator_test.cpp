// The first-person weapon animator: clip speeds fitted to the server's
// timings with the stretch the sounds read, the change speed, the queue of
// a cartridge-wise reload, the running pose's gate, and a weapon change
// completed by the arms' own "WeaponDown" end and "WeaponUp" start.

#include "game/soldier/animation/weapon_animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/animation_assets.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/fx/effect_manager.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"
#include "tests/support/fresh_engine.h"

namespace {

constexpr double kFrame = 1.0 / 60;

class WeaponAnimatorTest : public ::testing::Test {
protected:
    WeaponAnimatorTest() {
        AnimatorEventBehavior::Register();
        rig = engine::GameObject::Create("FPSCamera");
        engine::GameObject* arms =
            engine::AnimationAssets::BuildModel("Animation/Models/FirstPersonArms");
        arms->transform()->SetParent(rig->transform(), false);
        animator = arms->AddComponent<WeaponAnimator>();
        weapon = engine::AnimationAssets::BuildModel("Animation/Models/Weapon");
        weapon->SetName("w_ak47_old(Clone)");
        view = weapon->AddComponent<WeaponViewController>();
        runtime.Step(kFrame);
    }
    engine::Animation* Clips() { return weapon->GetComponent<engine::Animation>(); }
    std::vector<std::string> Queue() {
        std::vector<std::string> names;
        engine::Animation* a = Clips();
        for (size_t i = 0; i < a->stateCount(); ++i)
            if (a->GetStateAt(i)->isQueuedCopy())
                names.push_back(a->GetStateAt(i)->clip()->name());
        return names;
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* rig = nullptr;
    WeaponAnimator* animator = nullptr;
    engine::GameObject* weapon = nullptr;
    WeaponViewController* view = nullptr;
};

TEST_F(WeaponAnimatorTest, ClipSpeedsFitTheServersTimesAndPublishTheirStretch) {
    struct Fit {
        const char* what;
        float length;
        int64_t ticks;
        float speed;
    };
    // A 2.0 s reload in 20,100,000 ticks; 0.3 + 6 x 0.4 + 0.3 s in the same;
    // a 0.5 s shot in 1,000,000; a shot of no timing.
    for (const Fit& f : {Fit{"whole reload", 2.0f, 20'100'000, 0.995f},
                         Fit{"cartridge-wise", 3.0f, 20'100'000, 1.4925f},
                         Fit{"shot", 0.5f, 1'000'000, 5.0f}, Fit{"free shot", 0.5f, 0, 1.5f}}) {
        EXPECT_NEAR(WeaponAnimator::FittedSpeed(f.length, f.ticks), f.speed, 1e-4f) << f.what;
        EXPECT_NEAR(WeaponAnimator::SpeedCoefTest(), 1.0f / f.speed, 1e-4f) << f.what;
        // The effect hub's timed sounds follow the same stretch.
        EXPECT_EQ(EffectManager::SoundSpeedFactor(), WeaponAnimator::SpeedCoefTest()) << f.what;
    }

    animator->ReloadWeaponAnimation(view, true, 2, 20'100'000, 6);
    EXPECT_NEAR(Clips()->GetState("ReloadAmmo")->speed(), 1.4925f, 1e-4f);
    animator->ShotWeaponAnimation("Shot", view, 0);
    EXPECT_FLOAT_EQ(Clips()->GetState("Shot")->speed(), 1.5f);
    EXPECT_NEAR(WeaponAnimator::SpeedCoefTest(), 0.6666667f, 1e-6f);
    EXPECT_TRUE(Clips()->IsPlaying("Shot"));
    // The idle clip waits behind the shot.
    EXPECT_EQ(Queue().back(), "Idle");
}

TEST_F(WeaponAnimatorTest, ACartridgeWiseReloadQueuesOneAmmoClipPerCartridge) {
    animator->ReloadWeaponAnimation(view, true, 0, 20'100'000, 6);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"ReloadStart", "ReloadEnd"}));
    Clips()->Stop();
    runtime.Step(kFrame);
    animator->ReloadWeaponAnimation(view, true, 3, 20'100'000, 6);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"ReloadStart", "ReloadAmmo", "ReloadAmmo",
                                                 "ReloadAmmo", "ReloadEnd"}));
    // Missing models and clips are logged and dropped.
    engine::LogCapture log;
    animator->ReloadWeaponAnimation(nullptr, false, 1, 1, 1);
    EXPECT_TRUE(log.Contains("[WeaponAnimator] ReloadWeaponAnimation() Weapon View is null"));
    Clips()->RemoveClip("Reload");
    animator->ReloadWeaponAnimation(view, false, 1, 20'100'000, 6);
    EXPECT_TRUE(log.Contains("weaponAnimation[Reload] is null"));
}

TEST_F(WeaponAnimatorTest, TheChangeSpeedAndTheRunningGate) {
    engine::Animator* arms = animator->_weaponOverralAnimator.Get();
    ASSERT_NE(arms, nullptr);
    // The arms' clips: lowering 0.4 s, raising 0.5 s; over 0.3 s that is 3.
    EXPECT_FLOAT_EQ(animator->GetAnimationTimeLenght("WeaponDown"), 0.4f);
    animator->SetChangeTime(0.3f);
    EXPECT_FLOAT_EQ(arms->GetFloat("ChangeSpeed"), 3.0f);
    animator->SetChangeTimeToDefault();
    EXPECT_FLOAT_EQ(arms->GetFloat("ChangeSpeed"), 1.0f);

    animator->SetIsRunning(true);
    EXPECT_TRUE(animator->IsRunning());
    animator->IsRunAllowed = false;
    animator->SetIsRunning(true);
    EXPECT_FALSE(animator->IsRunning());
    animator->IsRunAllowed = true;
    rig->SetActive(false);
    animator->SetIsRunning(true);
    animator->SetIsZooming(true);
    rig->SetActive(true);
    EXPECT_FALSE(animator->IsRunning());
    EXPECT_FALSE(animator->IsZooming());
}

TEST_F(WeaponAnimatorTest, AChangeHidesOnTheLoweringsEndAndRaisesOnTheRaisingsStart) {
    std::vector<std::string> order;
    std::vector<StateEventType> ups;
    engine::Subscription s =
        animator->OnWeaponUpEvent.Subscribe([&](StateEventType kind) { ups.push_back(kind); });
    animator->ChangeWeaponAnimationHandle(
        OptionalAction([&] { order.push_back("hide@" + std::to_string(ups.size())); }, true),
        OptionalAction([&] { order.push_back("raise@" + std::to_string(ups.size())); }, true),
        0.3f);
    ASSERT_TRUE(runtime.RunUntil([&] { return ups.size() >= 2; }, 5, kFrame));
    ASSERT_TRUE(runtime.RunUntil([&] { return ups.back() == StateEventType::End; }, 5, kFrame));
    // Each once: the hide before any raising event, the raise with the
    // raising's start (not its updates nor its end).
    EXPECT_EQ(order, (std::vector<std::string>{"hide@0", "raise@0"}));
    EXPECT_EQ(ups.front(), StateEventType::Start);
    // One-shot callbacks are gone: a stale event calls nothing.
    animator->OnWeaponUpHandle(StateEventType::Start);
    animator->OnWeaponDownHandle(StateEventType::End);
    EXPECT_EQ(order.size(), 2u);
    // Only their own kinds run them.
    int raised = 0, hidden = 0;
    animator->OnWeaponRaiseUp = OptionalAction([&] { ++raised; }, false);
    animator->OnWeaponHide = OptionalAction([&] { ++hidden; }, false);
    for (StateEventType kind : {StateEventType::Update, StateEventType::End})
        animator->OnWeaponUpHandle(kind);
    for (StateEventType kind : {StateEventType::Start, StateEventType::Update})
        animator->OnWeaponDownHandle(kind);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(hidden, 0);
}

TEST_F(WeaponAnimatorTest, TwoRigsEachHearTheirOwnChange) {
    engine::GameObject* other =
        engine::AnimationAssets::BuildModel("Animation/Models/FirstPersonArms");
    auto* second = other->AddComponent<WeaponAnimator>();
    runtime.Step(kFrame);
    int firstRaised = 0, secondRaised = 0;
    animator->GetWeaponAnimationHandle(OptionalAction([&] { ++firstRaised; }, true));
    second->GetWeaponAnimationHandle(OptionalAction([&] { ++secondRaised; }, true));
    ASSERT_TRUE(runtime.RunUntil([&] { return firstRaised && secondRaised; }, 5, kFrame));
    // A respawn initialises again without a second subscription.
    engine::LogCapture log;
    animator->Initialize();
    EXPECT_FALSE(log.Contains("already listen"));
    EXPECT_EQ(AEBEventsHolder::instance().GetAnimationAccordingEvents("WeaponUp")->size(), 2u);
    engine::Destroy(other);
    runtime.Step(kFrame);
    EXPECT_EQ(AEBEventsHolder::instance().GetAnimationAccordingEvents("WeaponUp")->size(), 1u);
}

}  // namespace
