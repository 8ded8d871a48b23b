// Scroll views: springs, restriction, momentum and dragging a list.

#include "engine/ui/ui_scroll_view.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/spring_panel.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::SpringPanel;
using engine::ui::UIDragScrollView;
using engine::ui::UIPanel;
using engine::ui::UIScrollView;

// A 400 x 300 clipped window over a vertical list of ten 100-high rows; the
// first row's top touches the window's top.
class UIScrollViewTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    // Members are destroyed in reverse order, so the driver and the canvas go before the runtime,
    // and the runtime before the clock it points to.
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    UIScrollViewTest() {
        ui.panel->SetClipping(UIPanel::Clipping::SoftClip);
        ui.panel->SetBaseClipRegion({0, 0, 400, 300});
        ui.panel->SetClipSoftness({0, 0});
        view = ui.panelObject->AddComponent<UIScrollView>();
        view->movement = UIScrollView::Movement::Vertical;
        for (int i = 0; i < 10; ++i) {
            // Row i is centred at 100 - 100 * i: row 0 covers 50 to 150, level with the window's
            // top at 150, and row 9 ends at -850.
            GameObject* row = ui.MakeWidget(ui.panelObject, "Row" + std::to_string(i),
                                            {0, 100.0f - 100.0f * i}, {380, 100});
            // Each row needs this component for a drag that starts on it to scroll the view.
            row->AddComponent<UIDragScrollView>();
        }
        runtime.Step();
    }
    // A positive value means the content has moved up and later rows are in view.
    float y() const { return ui.panelObject->transform()->localPosition().y; }

    UIScrollView* view = nullptr;
};

TEST_F(UIScrollViewTest, SpringMovesThePanelAndCallsItsEndCallbackOnce) {
    int finished = 0;
    SpringPanel* spring = SpringPanel::Begin(ui.panelObject, {0, 400, 0}, 8.0f);
    spring->onFinished = [&] { ++finished; };

    runtime.Step();
    const float early = y();
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 400.0f);
    EXPECT_EQ(finished, 0);

    ASSERT_TRUE(runtime.RunUntil([&] { return finished > 0; }, 5.0));
    // The extra second would reveal a callback that runs again after the spring has arrived.
    runtime.RunFor(1.0);
    EXPECT_EQ(finished, 1);
    // The comparison is exact, so the spring has to finish on its target and not merely close to
    // it.
    EXPECT_EQ(y(), 400.0f);
    EXPECT_FALSE(spring->enabled());
    // The window stays where it was while the content moved under it.
    EXPECT_EQ(ui.panel->clipOffset(), glm::vec2(0, -400));
    EXPECT_EQ(ui.panel->finalClipRegion(), glm::vec4(0, -400, 400, 300));
}

TEST_F(UIScrollViewTest, StoppedSpringNeverCallsBack) {
    int finished = 0;
    SpringPanel::Begin(ui.panelObject, {0, 400, 0}, 8.0f)->onFinished = [&] { ++finished; };
    runtime.RunFrames(3);
    // Three frames are too few for the spring to arrive, so it is stopped midway and its callback
    // must stay silent.
    view->DisableSpring();
    const float stopped = y();
    runtime.RunFor(2.0);
    EXPECT_EQ(y(), stopped);
    EXPECT_EQ(finished, 0);
    // A new spring replaces the old callback.
    SpringPanel::Begin(ui.panelObject, {0, 0, 0}, 8.0f);
    runtime.RunFor(3.0);
    EXPECT_EQ(y(), 0.0f);
    EXPECT_EQ(finished, 0);
}

TEST_F(UIScrollViewTest, DraggingPastTheTopSpringsBackWithinBounds) {
    // Row 1 is centred in the window. Pulling it down opens a gap above row 0, which the view has
    // to close after release.
    driver.Drag(ui.panelObject->transform()->GetChild(1)->gameObject(), {0, -200}, 4);
    EXPECT_LT(y(), -150.0f);  // followed the finger (less the momentum's share)
    runtime.RunFor(3.0);
    EXPECT_EQ(y(), 0.0f);
    EXPECT_EQ(view->currentMomentum(), glm::vec3(0.0f));
    // A false result means nothing is left to correct.
    EXPECT_FALSE(view->RestrictWithinBounds(true));
}

TEST_F(UIScrollViewTest, ReleasedDragKeepsItsMomentumThenStops) {
    // The recorder subscribes before the drag so that it sees every stop, and the whole glide
    // should report just one.
    test::EventRecorder<> stopped(view->onStoppedMoving);
    driver.Drag(ui.panelObject->transform()->GetChild(2)->gameObject(), {0, 300}, 6);
    const float released = y();
    EXPECT_GT(released, 250.0f);
    runtime.Step();
    EXPECT_GT(y(), released);  // still gliding up
    runtime.RunFor(4.0);
    const float rest = y();
    EXPECT_GT(rest, released);
    // The list is 1000 high and the window 300, so 700 is the furthest the content can go up.
    EXPECT_LE(rest, 700.0f);  // the list's bottom stays at or below the window's bottom
    runtime.RunFor(1.0);
    EXPECT_EQ(y(), rest);
    EXPECT_EQ(stopped.count(), 1u);
}

TEST_F(UIScrollViewTest, ResetPositionAlignsTheContentWithTheWindow) {
    // The view is first moved off its start, so the reset has something to undo.
    view->MoveRelative({0, 320, 0});
    view->ResetPosition();  // top left
    EXPECT_EQ(y(), 0.0f);
    EXPECT_EQ(ui.panel->clipOffset(), glm::vec2(0, 0));

    view->contentPivot = engine::ui::UIWidget::Pivot::BottomLeft;
    view->ResetPosition();
    EXPECT_EQ(y(), 700.0f);  // list bottom at -850, window bottom at -150
    // The clip region moves against the panel: 700 up for the panel is -700 for the region's
    // centre.
    EXPECT_FLOAT_EQ(ui.panel->finalClipRegion().y, -700.0f);
}

TEST_F(UIScrollViewTest, ContentThatFitsDoesNotDragWhenAsked) {
    // Going from the last child down keeps the remaining indices valid. Rows 0 to 2 are left, and
    // their 300 exactly fills the window. Stopping at 3 also keeps the unsigned index from
    // wrapping below zero.
    for (size_t i = 9; i >= 3; --i)
        engine::DestroyImmediate(ui.panelObject->transform()->GetChild(i)->gameObject());
    view->disableDragIfFits = true;
    EXPECT_FALSE(view->shouldMove());
    driver.Drag(ui.panelObject->transform()->GetChild(1)->gameObject(), {0, 200}, 4);
    EXPECT_EQ(y(), 0.0f);
}

}  // namespace
