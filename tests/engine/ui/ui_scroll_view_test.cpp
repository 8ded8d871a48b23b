// Scroll views: springs, restriction, momentum and dragging a list.

#include "engine/ui/ui_scroll_view.h"

#include <gtest/gtest.h>

#include "engine/ui/spring_panel.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::GameObject;
using engine::ui::SpringPanel;
using engine::ui::UIDragScrollView;
using engine::ui::UIPanel;
using engine::ui::UIScrollView;

// A 400 x 300 clipped window over a vertical list of ten 100-high rows; the
// first row's top touches the window's top.
class UIScrollViewTest : public test::UITest {
protected:
    UIScrollViewTest() {
        panel->SetClipping(UIPanel::Clipping::SoftClip);
        panel->SetBaseClipRegion({0, 0, 400, 300});
        panel->SetClipSoftness({0, 0});
        view = panelObject->AddComponent<UIScrollView>();
        view->movement = UIScrollView::Movement::Vertical;
        for (int i = 0; i < 10; ++i) {
            GameObject* row = MakeWidget(panelObject, "Row" + std::to_string(i),
                                         {0, 100.0f - 100.0f * i}, {380, 100});
            row->AddComponent<UIDragScrollView>();
        }
        runtime.Step();
    }
    float y() const { return panelObject->transform()->localPosition().y; }

    UIScrollView* view = nullptr;
};

TEST_F(UIScrollViewTest, SpringMovesThePanelAndCallsItsEndCallbackOnce) {
    int finished = 0;
    SpringPanel* spring = SpringPanel::Begin(panelObject, {0, 400, 0}, 8.0f);
    spring->onFinished = [&] { ++finished; };

    runtime.Step();
    const float early = y();
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 400.0f);
    EXPECT_EQ(finished, 0);

    ASSERT_TRUE(runtime.RunUntil([&] { return finished > 0; }, 5.0));
    runtime.RunFor(1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(y(), 400.0f);
    EXPECT_FALSE(spring->enabled());
    // The window stays where it was while the content moved under it.
    EXPECT_EQ(panel->clipOffset(), glm::vec2(0, -400));
    EXPECT_EQ(panel->finalClipRegion(), glm::vec4(0, -400, 400, 300));
}

TEST_F(UIScrollViewTest, StoppedSpringNeverCallsBack) {
    int finished = 0;
    SpringPanel::Begin(panelObject, {0, 400, 0}, 8.0f)->onFinished = [&] { ++finished; };
    runtime.RunFrames(3);
    view->DisableSpring();
    const float stopped = y();
    runtime.RunFor(2.0);
    EXPECT_EQ(y(), stopped);
    EXPECT_EQ(finished, 0);
    // A new spring replaces the old callback.
    SpringPanel::Begin(panelObject, {0, 0, 0}, 8.0f);
    runtime.RunFor(3.0);
    EXPECT_EQ(y(), 0.0f);
    EXPECT_EQ(finished, 0);
}

TEST_F(UIScrollViewTest, DraggingPastTheTopSpringsBackWithinBounds) {
    driver.Drag(panelObject->transform()->GetChild(1)->gameObject(), {0, -200}, 4);
    EXPECT_LT(y(), -150.0f);  // followed the finger (less the momentum's share)
    runtime.RunFor(3.0);
    EXPECT_EQ(y(), 0.0f);
    EXPECT_EQ(view->currentMomentum(), glm::vec3(0.0f));
    EXPECT_FALSE(view->RestrictWithinBounds(true));
}

TEST_F(UIScrollViewTest, ReleasedDragKeepsItsMomentumThenStops) {
    int stopped = 0;
    view->onStoppedMoving += [&] { ++stopped; };
    driver.Drag(panelObject->transform()->GetChild(2)->gameObject(), {0, 300}, 6);
    const float released = y();
    EXPECT_GT(released, 250.0f);
    runtime.Step();
    EXPECT_GT(y(), released);  // still gliding up
    runtime.RunFor(4.0);
    const float rest = y();
    EXPECT_GT(rest, released);
    EXPECT_LE(rest, 700.0f);  // the list's bottom stays at or below the window's bottom
    runtime.RunFor(1.0);
    EXPECT_EQ(y(), rest);
    EXPECT_EQ(stopped, 1);
}

TEST_F(UIScrollViewTest, ResetPositionAlignsTheContentWithTheWindow) {
    view->MoveRelative({0, 320, 0});
    view->ResetPosition();  // top left
    EXPECT_EQ(y(), 0.0f);
    EXPECT_EQ(panel->clipOffset(), glm::vec2(0, 0));

    view->contentPivot = engine::ui::UIWidget::Pivot::BottomLeft;
    view->ResetPosition();
    EXPECT_EQ(y(), 700.0f);  // list bottom at -850, window bottom at -150
    EXPECT_FLOAT_EQ(panel->finalClipRegion().y, -700.0f);
}

TEST_F(UIScrollViewTest, ContentThatFitsDoesNotDragWhenAsked) {
    for (size_t i = 9; i >= 3; --i)
        engine::DestroyImmediate(panelObject->transform()->GetChild(i)->gameObject());
    view->disableDragIfFits = true;
    EXPECT_FALSE(view->shouldMove());
    driver.Drag(panelObject->transform()->GetChild(1)->gameObject(), {0, 200}, 4);
    EXPECT_EQ(y(), 0.0f);
}

}  // namespace
