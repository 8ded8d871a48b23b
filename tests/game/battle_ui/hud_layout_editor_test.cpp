// The HUD layout editor window: an inert copy of the battle HUD whose
// controls the player drags and resizes; drops over another control are
// undone, a resize into a neighbour is refused, and only saving writes the
// layout that the store reads back.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/render/immediate.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/hud_layout.h"
#include "game/battle_ui/hud_layout_editor.h"
#include "game/foundation/options_manager.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using GameHUDConstructor::BaseDraggableItemWithBounds;
using GameHUDConstructor::HUDConstructor;
using GameHUDConstructor::HUDConstructorWindow;
using GameHUDConstructor::HUDLayout;

class HudLayoutEditorTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver player{&runtime};
    HUDConstructorWindow* window = nullptr;

    void SetUp() override { engine::Localization::SetCurrentLanguageCode("en"); }

    HUDConstructor* Open() {
        if (!window)
            window = GameHUDConstructor::BuildHUDConstructorWindow(ui.panelObject);
        window->Show();
        HUDConstructor* editor = window->Constructor();
        if (!editor || !runtime.RunUntil([&] { return editor->Ready(); }, 5.0))
            return nullptr;
        return editor;
    }
    static BaseDraggableItemWithBounds* Control(HUDConstructor* editor, const std::string& name) {
        for (const auto& item : editor->Items())
            if (item && item->gameObject()->name() == name)
                return item.Get();
        return nullptr;
    }
    static glm::vec3 At(const BaseDraggableItemWithBounds* item) {
        return item->transform()->localPosition();
    }
    // Drags the control by `delta` root units.
    void DragBy(BaseDraggableItemWithBounds* item, glm::vec2 delta) {
        player.Drag(item->gameObject(), delta, 8);
    }
};

TEST_F(HudLayoutEditorTest, TheCopyIsInertAndKeepsOnlyThePlacedControls) {
    HUDConstructor* editor = Open();
    ASSERT_NE(editor, nullptr);
    engine::GameObject* copy = editor->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetComponentsInChildren<GameUI::HUD::BaseHUDObject>(true).empty());
    EXPECT_TRUE(copy->GetComponentsInChildren<engine::ui::UIButton>(true).empty());
    for (const char* name : {"FireBtn", "JumpBtn", "CrouchBtn", "LeftJoystick", "HealthBars"})
        EXPECT_NE(Control(editor, name), nullptr) << name;
    // What no control holds is gone (the score bar, the crosshairs).
    EXPECT_EQ(copy->transform()->Find("Scores"), nullptr);
    EXPECT_EQ(copy->transform()->Find("CrossHairs"), nullptr);
    // The weapon panel shows the scheme of the player's option, live.
    engine::Transform* buttons = copy->transform()->Find("WeaponPanel/ButtonsScheme");
    engine::Transform* swipe = copy->transform()->Find("WeaponPanel/SwipeScheme");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(swipe, nullptr);
    OptionsManager::SetWeaponSwitchScheme(WeaponSwitchScheme::Buttons);
    EXPECT_TRUE(buttons->gameObject()->activeSelf());
    EXPECT_FALSE(swipe->gameObject()->activeSelf());
    OptionsManager::SetWeaponSwitchScheme(WeaponSwitchScheme::Swipe);
    EXPECT_FALSE(buttons->gameObject()->activeSelf());
    EXPECT_TRUE(swipe->gameObject()->activeSelf());
}

TEST_F(HudLayoutEditorTest, ADropOverAnotherControlIsUndoneAndAFreeDropStays) {
    HUDConstructor* editor = Open();
    ASSERT_NE(editor, nullptr);
    BaseDraggableItemWithBounds* fire = Control(editor, "FireBtn");
    BaseDraggableItemWithBounds* jump = Control(editor, "JumpBtn");
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(jump, nullptr);
    const glm::vec3 start = At(fire);
    // Onto the jump button: back where it was.
    DragBy(fire, glm::vec2(At(jump) - start));
    EXPECT_EQ(At(fire), start);
    EXPECT_TRUE(editor->Intersections().empty());
    // Into the free middle of the screen: it stays.
    DragBy(fire, {-780.0f, 300.0f});
    EXPECT_NEAR(At(fire).x, start.x - 780.0f, 1.0f);
    EXPECT_NEAR(At(fire).y, start.y + 300.0f, 1.0f);
    EXPECT_EQ(editor->Selected(), fire);
}

TEST_F(HudLayoutEditorTest, TheSliderScalesTheSelectedControlAndRefusesAnOverlap) {
    HUDConstructor* editor = Open();
    ASSERT_NE(editor, nullptr);
    BaseDraggableItemWithBounds* jump = Control(editor, "JumpBtn");
    ASSERT_NE(jump, nullptr);
    const float base = jump->transform()->localScale().x;
    ASSERT_EQ(player.Tap(jump->gameObject()), jump->gameObject());
    ASSERT_TRUE(window->ScaleSliderShown());
    engine::ui::UIProgressBar* slider = window->_scaleSlider.Get();
    EXPECT_NEAR(slider->value(), 1.0f / 3.0f, 1e-4f);
    EXPECT_EQ(window->_sliderProgressLabel->text(), "100%");
    // The bottom of the slider stops at 0.05 of the span: 15 %.
    slider->Set(0.0f, true);
    EXPECT_NEAR(jump->transform()->localScale().x, base * 0.15f, 1e-4f);
    EXPECT_EQ(window->_sliderProgressLabel->text(), "15%");
    // Three times its size it would cover the fire button: refused.
    slider->Set(1.0f, true);
    EXPECT_NEAR(jump->transform()->localScale().x, base * 0.15f, 1e-4f);
    EXPECT_NEAR(slider->value(), 0.05f, 1e-4f);
    EXPECT_TRUE(editor->GetIntersections(jump).empty());
}

TEST_F(HudLayoutEditorTest, OnlySaveWritesTheLayoutAndDefaultPutsTheControlsBack) {
    HUDConstructor* editor = Open();
    ASSERT_NE(editor, nullptr);
    BaseDraggableItemWithBounds* fire = Control(editor, "FireBtn");
    const glm::vec3 start = At(fire);
    DragBy(fire, {-780.0f, 300.0f});
    const glm::vec3 moved = At(fire);
    ASSERT_NE(moved, start);
    // Cancel: nothing written; the next opening shows the stored layout.
    window->OnCancelBtnClicked();
    EXPECT_FALSE(HUDLayout::GetUserLayoutJSON().has_value());
    EXPECT_EQ(editor->Selected(), nullptr);
    window->gameObject()->SetActive(false);
    ASSERT_EQ(Open(), editor);
    EXPECT_EQ(At(fire), start);

    DragBy(fire, {-780.0f, 300.0f});
    window->OnSaveBtnClicked();
    const std::optional<std::string> stored = HUDLayout::GetUserLayoutJSON();
    ASSERT_TRUE(stored.has_value());
    // The store puts it on another HUD copy where the player left it.
    HUDLayout reader(editor->Copy());
    fire->transform()->SetLocalPosition(start);
    reader.Restore(*stored);
    EXPECT_NEAR(At(fire).x, moved.x, 1e-3f);
    EXPECT_NEAR(At(fire).y, moved.y, 1e-3f);

    // Default: the template's places, cleared selection; nothing written.
    window->OnDefaultBtnClicked();
    EXPECT_EQ(At(fire), start);
    EXPECT_EQ(editor->Selected(), nullptr);
    EXPECT_EQ(HUDLayout::GetUserLayoutJSON(), stored);
}

// The boxes over the view: the selected control's, the ones it overlaps
// (the selected one then warns), the other interactable controls'; save
// stops the drawing, and the next opening starts it again.
TEST_F(HudLayoutEditorTest, TheBoundsDrawerShowsTheSelectionItsOverlapsAndTheOthers) {
    engine::ui::UITools::AddChild(ui.rootObject, "Camera")->AddComponent<engine::ui::UICamera>();
    HUDConstructor* editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->BoundsDrawer(), nullptr);
    auto count = [](const std::string& material) {
        size_t n = 0;
        for (const engine::GL::Quad& q : engine::GL::Drawn())
            n += q.material == material;
        return n;
    };
    BaseDraggableItemWithBounds* fire = Control(editor, "FireBtn");
    BaseDraggableItemWithBounds* jump = Control(editor, "JumpBtn");
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(jump, nullptr);
    size_t interactable = 0;
    for (const auto& item : editor->Items())
        interactable += item && item->gameObject()->activeSelf() && item->interactable;
    ASSERT_GT(interactable, 2u);

    // Nothing selected: only the others, and no empty box.
    runtime.Step(0.02);
    EXPECT_EQ(count("BoundsDrawerDefault"), 0u);
    EXPECT_EQ(count("BoundsDrawerUninvolved"), interactable);

    ASSERT_EQ(player.Tap(fire->gameObject()), fire->gameObject());
    runtime.Step(0.02);
    ASSERT_EQ(count("BoundsDrawerDefault"), 1u);
    EXPECT_EQ(count("BoundsDrawerUninvolved"), interactable - 1);
    EXPECT_EQ(engine::GL::MatrixDepth(), 0u);
    // In the viewport: the fire button sits low on the right.
    for (const engine::GL::Quad& q : engine::GL::Drawn()) {
        EXPECT_TRUE(q.ortho);
        if (q.material != "BoundsDrawerDefault")
            continue;
        for (const engine::GL::Corner& c : q.corners) {
            EXPECT_GT(c.vertex.x, 0.5f);
            EXPECT_LT(c.vertex.x, 1.0f);
            EXPECT_GT(c.vertex.y, 0.0f);
            EXPECT_LT(c.vertex.y, 0.5f);
            EXPECT_EQ(c.color, glm::vec4(1));
        }
        EXPECT_EQ(q.corners[2].uv, glm::vec3(1, 1, 0));
    }

    // Dragged over the jump button: it overlaps, and the selection warns.
    fire->transform()->SetLocalPosition(At(jump));
    fire->UpdateBoundsCache();
    editor->OnDrag(fire, {0.0f, 0.0f});
    runtime.Step(0.02);
    EXPECT_EQ(count("BoundsDrawerDefault"), 0u);
    EXPECT_EQ(count("BoundsDrawerWarn"), 1u);
    EXPECT_GE(count("BoundsDrawerIntersection"), 1u);
    EXPECT_EQ(count("BoundsDrawerUninvolved") + count("BoundsDrawerIntersection"),
              interactable - 1);

    window->OnSaveBtnClicked();
    runtime.Step(0.02);
    EXPECT_TRUE(engine::GL::Drawn().empty());
    window->gameObject()->SetActive(false);
    ASSERT_EQ(Open(), editor);
    runtime.Step(0.02);
    EXPECT_EQ(count("BoundsDrawerUninvolved"), interactable);
}

}  // namespace
