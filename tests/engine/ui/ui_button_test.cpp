// Button looks: colours by touch state and the colour target.

#include "engine/ui/ui_button.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::ui::UIButton;
using engine::ui::UICamera;
using engine::ui::UISprite;

class UIButtonTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    // The sprite gets its colour before the first runtime step, and the tests expect the button to
    // take that colour, not the sprite's initial one, as its default.
    UIButtonTest() {
        button = ui.MakeButton(ui.panelObject, "Play", {0, 0}, {200, 80}, 0, &clicks);
        sprite = button->GetComponent<UISprite>();
        sprite->SetColor({0.2f, 0.4f, 0.6f, 1.0f});
        runtime.Step();
    }
    int clicks = 0;
    UIButton* button = nullptr;
    UISprite* sprite = nullptr;
};

TEST_F(UIButtonTest, PressTintsTheTargetAndReleaseRestoresIt) {
    const glm::vec4 normal = sprite->color();
    EXPECT_EQ(button->defaultColor(), normal);
    UICamera::Press(ui.Screen({0, 0}));
    // Half a second lets the colour change finish; the comparison below is exact and would fail on
    // a colour in between.
    runtime.RunFor(0.5);
    EXPECT_EQ(sprite->color(), button->pressed);
    UICamera::Release(ui.Screen({0, 0}));
    runtime.RunFor(0.5);
    EXPECT_EQ(sprite->color(), normal);
    EXPECT_EQ(clicks, 1);

    button->SetIsEnabled(false);
    runtime.RunFor(0.5);
    EXPECT_EQ(sprite->color(), button->disabledColor);
}

TEST_F(UIButtonTest, ClearedTargetLeavesColoursAlone) {
    const glm::vec4 normal = sprite->color();
    // Without a target the button has nothing to tint, yet it must still click, as the count at
    // the end shows.
    button->SetTweenTarget(nullptr);
    UICamera::Press(ui.Screen({0, 0}));
    runtime.RunFor(0.5);
    UICamera::Release(ui.Screen({0, 0}));
    button->SetIsEnabled(false);
    // One wait covers both the release and the disabling, either of which could have changed the
    // colour.
    runtime.RunFor(0.5);
    EXPECT_EQ(sprite->color(), normal);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
