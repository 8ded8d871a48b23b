// Anchors and widget bounds.

#include "engine/ui/ui_rect.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_anchor.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_widget.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::Bounds;
using engine::ui::UIAnchor;
using engine::ui::UIMath;
using engine::ui::UIRect;
using engine::ui::UISprite;
using engine::ui::UITools;
using engine::ui::UIWidget;

// Checks the geometry of widgets: edges anchored to another object, bounds gathered over a
// subtree, and alpha passed down from parents. Expected values follow from centre-pivoted boxes,
// where each edge is the position plus or minus half the size. Some results are read straight from
// the widgets, others by tapping a screen point and seeing which object answers.
class UIRectTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};
};

TEST_F(UIRectTest, AnchoredWidgetFollowsItsTargetWithSideOffsets) {
    GameObject* frame = ui.MakeWidget(ui.panelObject, "Frame", {100, 50}, {400, 200});
    auto* inner = UITools::AddWidget<UISprite>(ui.panelObject, "Inner");
    // With a top-left pivot the local position is the widget's top-left corner, so it can be
    // compared with the anchored edges directly.
    inner->SetPivot(UIWidget::Pivot::TopLeft);
    // The offsets are for left, bottom, right and top. The edges become -100 + 10 = -90, -50 + 20
    // = -30, 300 - 30 = 270 and 150 - 40 = 110, which makes 360 x 140.
    inner->SetAnchor(frame, 10, 20, -30, -40);
    inner->UpdateAnchors();
    // Frame spans x -100..300, y -50..150.
    EXPECT_EQ(glm::ivec2(inner->width(), inner->height()), glm::ivec2(360, 140));
    EXPECT_EQ(inner->transform()->localPosition(), glm::vec3(-90, 110, 0));

    frame->GetComponent<UISprite>()->SetWidth(200);  // now -0..200 around 100
    runtime.Step();                                  // anchors update every frame
    EXPECT_EQ(inner->width(), 160);
    EXPECT_EQ(inner->transform()->localPosition().x, 10.0f);

    // Resolved once, then detached: the widget stays where it was put.
    inner->SetAnchor(static_cast<GameObject*>(nullptr));
    // Were it still attached, the frame's new span of -200 to 400 would make the widget 560 wide.
    frame->GetComponent<UISprite>()->SetWidth(600);
    runtime.Step();
    EXPECT_EQ(inner->width(), 160);
}

TEST_F(UIRectTest, AnchorToTheRootCoversTheScreen) {
    auto* background = UITools::AddWidget<UISprite>(ui.panelObject, "Background");
    background->SetAnchor(ui.rootObject);
    background->UpdateAnchors();
    EXPECT_EQ(glm::ivec2(background->width(), background->height()), glm::ivec2(1920, 1080));

    GameObject* badge = UITools::AddChild(ui.panelObject, "Badge");
    auto* anchor = badge->AddComponent<UIAnchor>();
    anchor->side = UIAnchor::Side::TopRight;
    // The top-right corner is (960, 540) in root units; the offset gives (910, 520), which is
    // pixel (1870, 1060).
    anchor->pixelOffset = {-50, -20};
    anchor->Apply();
    EXPECT_EQ(driver.ScreenPoint(badge), glm::vec2(1870, 1060));
}

TEST_F(UIRectTest, BoundsOfWidgetsUnderATransform) {
    GameObject* row = UITools::AddChild(ui.panelObject, "Row");
    row->transform()->SetLocalPosition({200, 100, 0});
    // The icon covers x -70 to -30 and y -20 to 20, the name x 10 to 110 and y -5 to 25. Their
    // union gives the bounds expected below.
    ui.MakeWidget(row, "Icon", {-50, 0}, {40, 40});
    ui.MakeWidget(row, "Name", {60, 10}, {100, 30});
    GameObject* hidden = ui.MakeWidget(row, "Hidden", {0, -300}, {10, 10});
    hidden->SetActive(false);

    // Corners pass through world space, so allow for rounding.
    auto near = [](glm::vec3 a, glm::vec3 b) {
        return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(1e-3f)));
    };
    const Bounds local = UIMath::CalculateRelativeWidgetBounds(row->transform());
    EXPECT_TRUE(near(local.min(), {-70, -20, 0}));
    EXPECT_TRUE(near(local.max(), {110, 25, 0}));
    // Passing true counts inactive widgets too, so the hidden one pulls the bottom down to -300 -
    // 5.
    const Bounds withHidden = UIMath::CalculateRelativeWidgetBounds(row->transform(), true);
    EXPECT_NEAR(withHidden.min().y, -305.0f, 1e-3f);

    // In the panel's space the row's offset is added.
    const Bounds inPanel =
        UIMath::CalculateRelativeWidgetBounds(ui.panelObject->transform(), row->transform());
    EXPECT_TRUE(near(inPanel.min(), {130, 80, 0}));
    // The world box spans -1..1 per screen height.
    const Bounds world = UIMath::CalculateAbsoluteWidgetBounds(row->transform());
    EXPECT_NEAR(world.size().y, 45.0f * 2.0f / 1080.0f, 1e-6f);

    // A collider fitted to the row's widgets catches taps on its gaps.
    UITools::AddWidgetCollider(row);
    // In the row's space the point is (5, 20), between the icon's right edge at -30 and the name's
    // left edge at 10, so only the row's own collider can answer.
    EXPECT_EQ(driver.TapAt(ui.Screen({200 + 5, 100 + 20})), row);
}

TEST_F(UIRectTest, AlphaMultipliesDownTheTree) {
    GameObject* window = ui.MakeWidget(ui.panelObject, "Window", {0, 0}, {500, 500});
    GameObject* button = ui.MakeWidget(window, "Button", {0, 0}, {100, 50});
    window->GetComponent<UISprite>()->SetAlpha(0.5f);
    ui.panel->SetAlpha(0.5f);
    // The button's own alpha is untouched; the window and the panel contribute 0.5 each.
    EXPECT_FLOAT_EQ(button->GetComponent<UIRect>()->finalAlpha(), 0.25f);
    window->GetComponent<UISprite>()->SetAlpha(0.0f);
    EXPECT_FALSE(driver.IsShown(button));
    EXPECT_EQ(driver.TapAt(ui.Screen({0, 0})), nullptr);  // a faded window catches nothing
}

}  // namespace
