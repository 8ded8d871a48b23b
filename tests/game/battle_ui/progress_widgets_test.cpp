// The centre's radial bar, the floating progress and the bar of scene
// objects.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/transform.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/progress_widgets.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

// Time is advanced in fixed steps of a sixtieth of a second, so the fill of a widget can be worked
// out from the number of frames run. The radial bar is tested inside a battle room through the
// HUD, the other two widgets on bare objects with a manual clock. The floating progress moves with
// time, whereas the scene bar changes as soon as its value is set.
constexpr double kFrame = 1.0 / 60.0;

class RadialBarTest : public test::BattleUiTest {};

TEST_F(RadialBarTest, ItFillsOverItsTimeRestartsOnANewCallAndHidesWhenFull) {
    EnterRoom(2);
    root->HUD()->ShowHUD();
    engine::GameObject* bar = root->HUD()->Controller()->_centerRadialProgressBar.Get();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->activeSelf());
    auto* fill = bar->GetComponent<engine::ui::UISprite>();
    root->HUD()->PlayCenterRadialProgressBar(2.0f);
    EXPECT_TRUE(bar->activeSelf());
    // Sixty frames are one second of the two, hence half full.
    runtime.RunFrames(60, kFrame);
    EXPECT_NEAR(fill->fillAmount(), 0.5f, 0.02f);
    // A second call starts again from nothing.
    root->HUD()->PlayCenterRadialProgressBar(2.0f);
    // One frame of a two second fill is about 0.008. Had the bar gone on from the first call, it
    // would stand near 0.5.
    runtime.RunFrames(1, kFrame);
    EXPECT_LT(fill->fillAmount(), 0.05f);
    // With the frame before, 111 frames or 1.85 seconds have passed, about 0.925 of the fill:
    // nearly full but still shown.
    runtime.RunFrames(110, kFrame);
    EXPECT_TRUE(bar->activeSelf());
    EXPECT_GT(fill->fillAmount(), 0.9f);
    ASSERT_TRUE(Until([&] { return !bar->activeSelf(); }, 0.5));
    // No time hides it at once.
    root->HUD()->PlayCenterRadialProgressBar(0.0f);
    runtime.RunFrames(1, kFrame);
    EXPECT_FALSE(bar->activeSelf());
}

class ProgressTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    // The runtime keeps a pointer to this clock, so the clock must be declared before it, to be
    // built first and destroyed last.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(ProgressTest, AFloatReachesItsTargetAfterOneSecondAndANearOneEndsAtOnce) {
    auto* go = engine::GameObject::Create("Progress");
    go->SetActive(false);
    auto* sprite = go->AddComponent<engine::ui::UISprite>();
    sprite->SetType(engine::ui::UISprite::Type::Filled);
    sprite->SetFillAmount(0.7f);
    auto* progress = go->AddComponent<FloatingProgress>();
    go->SetActive(true);
    EXPECT_EQ(progress->ProgressValue(), 0.0f);
    int ends = 0;
    engine::Subscription sub = progress->OnEndProgressFill.Subscribe([&] { ++ends; });
    progress->SetProgressValue(0.3f);
    // The gap of 0.01 counts as already reached: the end is signalled on the next frame and the
    // value stays at 0.3, without a step to 0.31.
    progress->SetFloatingProgressValue(0.31f);
    runtime.RunFrames(1, kFrame);
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(progress->ProgressValue(), 0.3f);
    progress->SetFloatingProgressValue(0.8f);
    // Half a second covers half the way from 0.3 to 0.8, which is 0.55. The 32 frames after it
    // pass the full second, so the second end signal is due by then.
    runtime.RunFrames(30, kFrame);
    EXPECT_NEAR(progress->FloatingProgressValue(), 0.55f, 0.02f);
    EXPECT_EQ(ends, 1);
    runtime.RunFrames(32, kFrame);
    EXPECT_FLOAT_EQ(sprite->fillAmount(), 0.8f);
    EXPECT_EQ(ends, 2);
    // A plain sprite has nothing to fill.
    sprite->SetType(engine::ui::UISprite::Type::Simple);
    EXPECT_THROW(progress->Init(), std::runtime_error);
}

TEST_F(ProgressTest, TheBarSlidesAndScalesItsFillAlongItsAxisWhileEnabled) {
    auto* go = engine::GameObject::Create("Bar");
    // The object stays inactive until the axis, the fill and both end points are set, so the bar
    // is never enabled half wired.
    go->SetActive(false);
    auto child = [&](const char* name, float y) {
        auto* c = engine::GameObject::Create(name);
        c->transform()->SetParent(go->transform(), false);
        c->transform()->SetLocalPosition({3.0f, y, 4.0f});
        return c;
    };
    auto* bar = go->AddComponent<ProgressBar>();
    // Axis 1 is y. The checks on x below make sure that the other axis keeps its position 3 and
    // scale 1.
    bar->axis = 1;
    bar->lifeMeterFill = child("Fill", 0.0f);
    bar->leftTransform = child("Left", -2.0f)->transform();
    bar->rightTransform = child("Right", 2.0f)->transform();
    go->SetActive(true);
    engine::Transform* fill = bar->lifeMeterFill->transform();
    const struct {
        float value, y, scale;
    } cases[] = {
        {1.5f, 2.0f, 1.0f}, {0.0f, -1.5f, 0.0f}, {0.5f, 0.25f, 0.5f}, {-3.0f, -1.5f, 0.0f}};
    for (const auto& c : cases) {
        bar->SetValue(c.value);
        EXPECT_FLOAT_EQ(fill->localPosition().y, c.y) << c.value;
        EXPECT_FLOAT_EQ(fill->localScale().y, c.scale) << c.value;
        EXPECT_FLOAT_EQ(fill->localPosition().x, 3.0f);
        EXPECT_FLOAT_EQ(fill->localScale().x, 1.0f);
    }
    bar->Disable();
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(bar->lifeMeterFill->activeSelf());
    // A disabled bar ignores new values, so the scale stays at the 0 left by the last case until
    // Enable().
    bar->SetValue(1.0f);
    EXPECT_FLOAT_EQ(fill->localScale().y, 0.0f);
    bar->Enable();
    EXPECT_TRUE(bar->lifeMeterFill->activeSelf());
    bar->SetValue(1.0f);
    EXPECT_FLOAT_EQ(fill->localScale().y, 1.0f);
}

}  // namespace
