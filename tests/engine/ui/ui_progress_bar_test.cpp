// Sliders and progress bars.

#include "engine/ui/ui_progress_bar.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::EventDelegate;
using engine::ui::UIProgressBar;
using engine::ui::UISlider;
using engine::ui::UISprite;

// Moves a slider by touch and by code, and checks its value, the fill of its foreground and the
// change notices it sends. MakeSlider appends the value from each notice to a list on the fixture,
// so a test can tell a silent change from a reported one.
class UIProgressBarTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    // A 400-wide slider around the origin with a filled foreground.
    UISlider* MakeSlider() {
        // The slider covers x -200 to 200, so a touch at x stands for (x + 200) / 400; x 100 gives
        // 0.75.
        GameObject* go = ui.MakeWidget(ui.panelObject, "Slider", {0, 0}, {400, 40});
        auto* slider = go->AddComponent<UISlider>();
        slider->backgroundWidget = go->GetComponent<UISprite>();
        auto* fill = engine::ui::UITools::AddWidget<UISprite>(go, "Fill");
        fill->SetDimensions(400, 40);
        fill->SetType(UISprite::Type::Filled);
        slider->foregroundWidget = fill;
        EventDelegate::Add(slider->onChange,
                           [this] { values.push_back(UIProgressBar::current()->value()); });
        return slider;
    }
    std::vector<float> values;
};

TEST_F(UIProgressBarTest, TouchSetsTheValueUnderTheFinger) {
    UISlider* slider = MakeSlider();
    driver.TapAt(ui.Screen({100, 0}));  // three quarters along
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    EXPECT_FLOAT_EQ(static_cast<UISprite*>(slider->foregroundWidget.Get())->fillAmount(), 0.75f);
    // The finger ends 100 pixels beyond the left edge at -200, and the value has to stop at 0.
    driver.DragAt(ui.Screen({100, 0}), ui.Screen({-300, 0}), 4);  // past the left end
    EXPECT_EQ(slider->value(), 0.0f);
    EXPECT_EQ(values.front(), 0.75f);
    EXPECT_EQ(values.back(), 0.0f);
}

TEST_F(UIProgressBarTest, SetWithoutNotifyAndSteps) {
    UISlider* slider = MakeSlider();
    slider->Set(0.3f, false);
    EXPECT_TRUE(values.empty());
    EXPECT_FLOAT_EQ(static_cast<UISprite*>(slider->foregroundWidget.Get())->fillAmount(), 0.3f);
    slider->SetValue(2.0f);
    EXPECT_EQ(slider->value(), 1.0f);
    // Five steps include both ends: 0, 0.25, 0.5, 0.75 and 1. Both 0.6 and 0.55 round to 0.5.
    slider->numberOfSteps = 5;
    slider->SetValue(0.6f);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    slider->SetValue(0.55f);  // same step: no change notice
    // The two notices are for 1.0 and 0.5.
    EXPECT_EQ(values.size(), 2u);
}

}  // namespace
