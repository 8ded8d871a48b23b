// Toggles and radio groups driven by taps.

#include "engine/ui/ui_toggle.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::EventDelegate;
using engine::ui::UISprite;
using engine::ui::UIToggle;

// Toggles made here report into one shared list, so a test can check which of them changed, to
// what value and in which order.
class UIToggleTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    UIToggle* MakeToggle(const std::string& name, float x, int group, bool startsActive) {
        GameObject* go = ui.MakeWidget(ui.panelObject, name, {x, 0}, {80, 80});
        auto* toggle = go->AddComponent<UIToggle>();
        toggle->group = group;
        toggle->startsActive = startsActive;
        toggle->activeSprite = engine::ui::UITools::AddWidget<UISprite>(go, "Check");
        // UIToggle::current() is the toggle whose callbacks are running, so one lambda body serves
        // them all; A going off is recorded as "A-".
        EventDelegate::Add(toggle->onChange, [this] {
            changes.push_back(UIToggle::current()->name() +
                              (UIToggle::current()->value() ? "+" : "-"));
        });
        return toggle;
    }
    std::vector<std::string> changes;
};

TEST_F(UIToggleTest, GroupKeepsExactlyOneOn) {
    UIToggle* a = MakeToggle("A", -100, 1, true);
    UIToggle* b = MakeToggle("B", 0, 1, false);
    UIToggle* c = MakeToggle("C", 100, 1, false);
    // startsActive has taken effect after this frame. The list checked below begins with "A-", so
    // the starting state adds no entry of its own.
    runtime.Step();
    EXPECT_TRUE(a->value());
    EXPECT_EQ(a->activeSprite->alpha(), 1.0f);
    EXPECT_EQ(b->activeSprite->alpha(), 0.0f);

    driver.Tap(b->gameObject());
    EXPECT_FALSE(a->value());
    EXPECT_TRUE(b->value());
    EXPECT_EQ(UIToggle::GetActiveToggle(1), b);
    // The toggle losing its place reports before the one taking over.
    EXPECT_EQ(changes, (std::vector<std::string>{"A-", "B+"}));

    driver.Tap(b->gameObject());  // the active one stays on
    EXPECT_TRUE(b->value());
    EXPECT_EQ(changes.size(), 2u);

    // With optionCanBeNone the first tap moves the group from B to C and the second turns C off,
    // which leaves nobody on.
    c->optionCanBeNone = true;
    driver.Tap(c->gameObject());
    driver.Tap(c->gameObject());
    EXPECT_EQ(UIToggle::GetActiveToggle(1), nullptr);
}

TEST_F(UIToggleTest, UngroupedToggleFlipsOnEveryTap) {
    // Group 0 means no group, so three taps give on, off, on.
    UIToggle* sound = MakeToggle("Sound", 0, 0, false);
    runtime.Step();
    driver.Tap(sound->gameObject());
    driver.Tap(sound->gameObject());
    driver.Tap(sound->gameObject());
    EXPECT_TRUE(sound->value());
    EXPECT_EQ(changes, (std::vector<std::string>{"Sound+", "Sound-", "Sound+"}));
}

}  // namespace
