// Tweens: timing, directions, Begin, and finish callbacks.

#include "engine/ui/ui_tweener.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::TweenAlpha;
using engine::ui::TweenPosition;
using engine::ui::TweenScale;
using engine::ui::UISprite;
using engine::ui::UITweener;

class UITweenerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    // The tests count on a new widget's sprite being opaque, so a fade to 0 has the whole range
    // from 1 to run through.
    UITweenerTest() {
        fader = ui.MakeWidget(ui.panelObject, "Fader", {0, 0}, {100, 100});
        sprite = fader->GetComponent<UISprite>();
    }
    // A tween switches itself off when it reaches its end, so being disabled serves as the sign
    // that it is done.
    bool Finished(const UITweener* t) const { return !t->enabled(); }

    GameObject* fader = nullptr;
    UISprite* sprite = nullptr;
};

TEST_F(UITweenerTest, OneShotCallbacksRunOnceInOrderAndLastingOnesEveryTime) {
    std::vector<std::string> calls;
    int lastingRuns = 0;
    TweenAlpha* tween = TweenAlpha::Begin(fader, 0.5f, 0.0f);
    // The second argument marks a one-shot callback, dropped after its run; without it the
    // callback stays for later finishes.
    tween->AddOnFinished([&] { calls.push_back("first"); }, true);
    tween->AddOnFinished([&] {
        calls.push_back("lasting");
        // Added while the callbacks run: belongs to the next finish.
        if (++lastingRuns == 1)
            tween->AddOnFinished([&] { calls.push_back("added"); }, true);
    });
    tween->AddOnFinished([&] { calls.push_back("second"); }, true);

    ASSERT_TRUE(runtime.RunUntil([&] { return Finished(tween); }, 2.0));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "lasting", "second"}));
    EXPECT_EQ(sprite->alpha(), 0.0f);

    calls.clear();
    // Running back from 0 to 1 is a second finish: "first" and "second" are used up, while
    // "added", registered during the previous finish, has its turn after "lasting".
    tween->PlayReverse();
    ASSERT_TRUE(runtime.RunUntil([&] { return Finished(tween); }, 2.0));
    EXPECT_EQ(calls, (std::vector<std::string>{"lasting", "added"}));
    EXPECT_EQ(sprite->alpha(), 1.0f);

    calls.clear();
    tween->PlayForward();
    ASSERT_TRUE(runtime.RunUntil([&] { return Finished(tween); }, 2.0));
    EXPECT_EQ(calls, (std::vector<std::string>{"lasting"}));
}

TEST_F(UITweenerTest, ValueFollowsTimeAfterTheDelay) {
    // The last argument is a delay of 0.5 s. At 0.45 s nothing has moved, at 1.0 s the fade is 0.5
    // s in and near half, and at 1.6 s it is past its end at 1.5 s.
    TweenAlpha* tween = TweenAlpha::Begin(fader, 1.0f, 0.0f, 0.5f);
    runtime.RunFor(0.45);
    EXPECT_EQ(sprite->alpha(), 1.0f);
    runtime.RunFor(0.55);
    EXPECT_NEAR(sprite->alpha(), 0.5f, 0.05f);
    EXPECT_TRUE(tween->enabled());
    runtime.RunFor(0.6);
    EXPECT_EQ(sprite->alpha(), 0.0f);
    EXPECT_FALSE(tween->enabled());
}

TEST_F(UITweenerTest, PlaysFromTheCurrentFactorInEitherDirection) {
    TweenAlpha* tween = TweenAlpha::Begin(fader, 1.0f, 0.0f);
    runtime.RunFor(0.5);
    const float half = sprite->alpha();
    ASSERT_NEAR(half, 0.5f, 0.05f);
    tween->PlayReverse();
    EXPECT_FLOAT_EQ(sprite->alpha(), half);  // no jump
    runtime.RunFor(0.25);
    EXPECT_NEAR(sprite->alpha(), 0.75f, 0.05f);

    // Back to the end value at once, then fade towards the start.
    tween->SetTweenFactor(1.0f);
    tween->PlayReverse();
    EXPECT_EQ(sprite->alpha(), 0.0f);
    // The fade lasts 1 s, so 1.2 s covers it whole and the alpha is exactly the start value.
    runtime.RunFor(1.2);
    EXPECT_EQ(sprite->alpha(), 1.0f);

    tween->PlayForward();
    runtime.RunFor(0.3);
    // Sets the factor to 0 and applies the value at once; no frame is needed for the alpha to read
    // 1.
    tween->ResetToBeginning();
    EXPECT_EQ(sprite->alpha(), 1.0f);
    EXPECT_EQ(tween->tweenFactor(), 0.0f);
}

TEST_F(UITweenerTest, BeginReusesTheTweenOrAddsOneFromTheCurrentValue) {
    EXPECT_EQ(fader->GetComponent<TweenPosition>(), nullptr);
    fader->transform()->SetLocalPosition({10, 20, 0});
    TweenPosition* move = TweenPosition::Begin(fader, 0.4f, {-40, 20, 0});
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->from, glm::vec3(10, 20, 0));
    runtime.RunFor(0.2);
    // Halfway through the first move the same component is given a new target and duration, so no
    // second tween pulls at the position.
    TweenPosition* again = TweenPosition::Begin(fader, 0.2f, {0, 0, 0});
    EXPECT_EQ(again, move);
    EXPECT_EQ(fader->GetComponents<TweenPosition>().size(), 1u);
    runtime.RunFor(0.5);
    EXPECT_EQ(fader->transform()->localPosition(), glm::vec3(0, 0, 0));

    // A tween in a group is left alone: Begin adds another.
    again->tweenGroup = 3;
    EXPECT_NE(TweenPosition::Begin(fader, 0.1f, {5, 5, 0}), again);

    // No duration: the value at once, finished.
    TweenScale* scale = TweenScale::Begin(fader, 0.0f, {2, 2, 1});
    EXPECT_EQ(fader->transform()->localScale(), glm::vec3(2, 2, 1));
    EXPECT_FALSE(scale->enabled());
}

TEST_F(UITweenerTest, TimeBaseIsChosenPerTween) {
    TweenAlpha* unscaled = TweenAlpha::Begin(fader, 0.5f, 0.0f);
    GameObject* other = ui.MakeWidget(ui.panelObject, "Other", {0, 0}, {10, 10});
    TweenAlpha* scaled = TweenAlpha::Begin(other, 0.5f, 0.0f);
    scaled->ignoreTimeScale = false;
    // Scaled time stands still from here. Begin makes tweens that ignore the scale, so the one
    // that opted out of that waits while the other ends.
    engine::Time::SetTimeScale(0.0f);
    runtime.RunFor(1.0);
    EXPECT_FALSE(unscaled->enabled());
    EXPECT_EQ(sprite->alpha(), 0.0f);
    EXPECT_TRUE(scaled->enabled());
    EXPECT_EQ(other->GetComponent<UISprite>()->alpha(), 1.0f);
}

TEST_F(UITweenerTest, PingPongTurnsAroundAtEachEnd) {
    TweenScale* pulse = TweenScale::Begin(fader, 0.5f, {2, 2, 2});
    pulse->style = UITweener::Style::PingPong;
    // One frame more than the half cycle lets the tween reach its end and turn. The bounds leave
    // room for that frame, which is 1/30 of the 0.5 s, or about 0.03 of scale.
    runtime.RunFor(0.5 + 1.0 / 60.0);
    EXPECT_GT(fader->transform()->localScale().x, 1.9f);
    runtime.RunFor(0.5);
    EXPECT_LT(fader->transform()->localScale().x, 1.1f);
    EXPECT_TRUE(pulse->enabled());
}

}  // namespace
