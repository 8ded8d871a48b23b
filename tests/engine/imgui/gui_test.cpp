/*
 * Drives immediate-mode GUI passes through whole engine frames and checks what they draw and which
 * clicks they see. A pass is a callback registered with a component as its owner; a runtime step
 * runs it and leaves the drawn items in a list that the tests read afterwards. That list also
 * supplies the positions for simulated clicks, so a frame must be drawn before anything can be
 * clicked. Input is injected between steps, and its effect shows in the steps that follow.
 */
#include "engine/imgui/gui.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "tests/support/fresh_engine.h"

namespace {

// An empty component whose one use is to own a pass, so that the tests can deactivate or destroy
// that owner.
class Panel : public engine::Component {};

class GuiTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the engine state outlives the
    // rest, and the clock outlives the runtime that holds its address.
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    void SetUp() override { engine::Screen::SetResolution(800, 600, false); }

    Panel* MakePanel() { return engine::GameObject::Create("Panel")->AddComponent<Panel>(); }

    // The centre of a drawn widget in the engine's input space (origin at
    // the bottom left).
    static glm::vec2 InputPoint(const engine::GuiItem& item) {
        // GUI rectangles count y downwards from the top, so the centre is flipped by the screen
        // height. For {100, 100, 120, 30} on the 600-high screen this gives x = 160 and y = 600 -
        // 115 = 485.
        return {item.rect.x + item.rect.width / 2, static_cast<float>(engine::Screen::height()) -
                                                       (item.rect.y + item.rect.height / 2)};
    }

    // Move, press and release each get a frame of their own, so the GUI sees the pointer over the
    // widget before the button goes down, and the press before the release.
    void Click(glm::vec2 at) {
        engine::Input::InjectMousePosition(at);
        runtime.Step(0.02);
        engine::Input::InjectKeyDown(engine::KeyCode::Mouse0);
        runtime.Step(0.02);
        engine::Input::InjectKeyUp(engine::KeyCode::Mouse0);
        runtime.Step(0.02);
    }
};

TEST_F(GuiTest, AStackOfWidgetsIsRecordedTopToBottomWithItsDrawData) {
    Panel* panel = MakePanel();
    engine::Gui::AddPass(panel, [] {
        engine::Gui::Label("first line");
        engine::Gui::Button("Press");
        engine::Gui::BeginHorizontal();
        engine::Gui::Label("a");
        engine::Gui::Label("b");
        engine::Gui::EndHorizontal();
    });
    runtime.Step(0.02);
    const auto& drawn = engine::Gui::Drawn();
    // Four items for six calls: beginning and ending a row records nothing. The ASSERT stops the
    // test before the indexing below could run past a shorter list.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].kind, engine::GuiItem::Kind::Label);
    EXPECT_EQ(drawn[0].text, "first line");
    EXPECT_EQ(drawn[1].kind, engine::GuiItem::Kind::Button);
    EXPECT_GT(drawn[1].rect.y, drawn[0].rect.y);
    // The row: side by side, 3 px apart, on one line.
    EXPECT_EQ(drawn[3].rect.y, drawn[2].rect.y);
    EXPECT_FLOAT_EQ(drawn[3].rect.x, drawn[2].rect.x + drawn[2].rect.width + 3.0f);
    // Text and a framed button make vertices.
    EXPECT_EQ(engine::Gui::DrawTotals().lists, 1);
    EXPECT_GT(engine::Gui::DrawTotals().vertices, 0);
    EXPECT_GT(engine::Gui::DrawTotals().indices, 0);
    EXPECT_EQ(engine::Gui::Frames(), 1);
}

TEST_F(GuiTest, FixedRectanglesKeepTheirPlaceAndSize) {
    Panel* panel = MakePanel();
    engine::Gui::AddPass(panel, [] {
        engine::Gui::Label({5, 0, 300, 20}, "top");
        engine::Gui::Button({5, 40, 800 - 10, 20}, "wide");
    });
    runtime.Step(0.02);
    const auto& drawn = engine::Gui::Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].rect.x, 5.0f);
    EXPECT_EQ(drawn[0].rect.y, 0.0f);
    EXPECT_EQ(drawn[1].rect, (engine::GuiRect{5, 40, 790, 20}));
}

TEST_F(GuiTest, AMouseClickOfTheEngineInputIsHandledInOneFrameOnly) {
    Panel* panel = MakePanel();
    int clicks = 0, otherClicks = 0;
    engine::Gui::AddPass(panel, [&] {
        if (engine::Gui::Button({100, 100, 120, 30}, "Here"))
            ++clicks;
        if (engine::Gui::Button({100, 300, 120, 30}, "There"))
            ++otherClicks;
    });
    // This first frame is needed to get the rectangles that the clicks aim at.
    runtime.Step(0.02);
    ASSERT_EQ(engine::Gui::Drawn().size(), 2u);
    Click(InputPoint(engine::Gui::Drawn()[0]));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(otherClicks, 0);
    // Two more frames without input: a button that went on reporting the old click would raise the
    // count here.
    runtime.Step(0.02);
    runtime.Step(0.02);
    EXPECT_EQ(clicks, 1);
    // A touch works as the pointer too.
    const glm::vec2 there = InputPoint(engine::Gui::Drawn()[1]);
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, there);
    runtime.Step(0.02);
    runtime.Step(0.02);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, there);
    runtime.Step(0.02);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, PassesFollowTheirOwnersAndCallsOutsideAPassAreIgnored) {
    Panel* shown = MakePanel();
    Panel* hidden = MakePanel();
    engine::Gui::AddPass(shown, [] { engine::Gui::Label("shown"); });
    engine::Gui::AddPass(hidden, [] { engine::Gui::Label("hidden"); });
    // The removed pass has the same active owner as the one that is drawn, so its absence from the
    // list comes from the removal and not from the owner.
    const engine::Gui::Id removed = engine::Gui::AddPass(shown, [] { engine::Gui::Label("gone"); });
    engine::Gui::RemovePass(removed);
    hidden->gameObject()->SetActive(false);
    runtime.Step(0.02);
    ASSERT_EQ(engine::Gui::Drawn().size(), 1u);
    EXPECT_EQ(engine::Gui::Drawn()[0].text, "shown");
    EXPECT_FALSE(engine::Gui::Button("outside"));
    EXPECT_TRUE(log.Contains("outside a GUI pass"));
    engine::DestroyImmediate(shown->gameObject());
    runtime.Step(0.02);
    // Destroying the owner drops its pass. The one left belongs to the inactive panel:
    // deactivating an owner stops the drawing but keeps the pass registered.
    EXPECT_EQ(engine::Gui::PassCount(), 1u);
}

}  // namespace
