// Text fields typed into through the on-screen keyboard.

#include "engine/ui/ui_input.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/touch_screen_keyboard.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::EventDelegate;
using engine::ui::TouchScreenKeyboard;
using engine::ui::UICamera;
using engine::ui::UIInput;
using engine::ui::UILabel;
using engine::ui::UITools;

// Types into a text field through the on-screen keyboard and follows the text into the field's
// value, its label and its callbacks. The constructor wires a field with a child label and records
// every change and submit, so the tests can check both the final text and how often the callbacks
// ran. Focus ends in a different way in different tests: by submitting, by cancelling or by a tap
// elsewhere.
class UIInputTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    UIInputTest() {
        field = ui.MakeWidget(ui.panelObject, "Name", {0, 0}, {300, 60});
        input = field->AddComponent<UIInput>();
        GameObject* text = UITools::AddChild(field, "Text");
        label = text->AddComponent<UILabel>();
        label->SetColor({0.5f, 0.5f, 0.5f, 1.0f});
        input->label = label;
        input->defaultText = "Enter a name";
        // The callback takes no argument, so it reads the field that is reporting from
        // UIInput::current().
        EventDelegate::Add(input->onChange,
                           [this] { changes.push_back(UIInput::current()->value()); });
        EventDelegate::Add(input->onSubmit, [this] { ++submits; });
        runtime.Step();
    }

    GameObject* field = nullptr;
    UIInput* input = nullptr;
    UILabel* label = nullptr;
    std::vector<std::string> changes;
    int submits = 0;
};

TEST_F(UIInputTest, TypedTextBecomesTheValueAndDoneSubmits) {
    EXPECT_EQ(label->text(), "Enter a name");
    ASSERT_TRUE(driver.Type(field, "Viper"));
    EXPECT_EQ(input->value(), "Viper");
    EXPECT_EQ(driver.Text(field), "Viper");
    EXPECT_EQ(label->color(), input->activeTextColor);
    // The whole word arrives as a single change, not one per letter.
    EXPECT_EQ(changes, (std::vector<std::string>{"Viper"}));
    EXPECT_EQ(submits, 1);
    EXPECT_FALSE(input->isSelected());
    EXPECT_FALSE(TouchScreenKeyboard::visible());
}

TEST_F(UIInputTest, KeyboardOpensWithTheCurrentTextAndCancelKeepsTheEdit) {
    // Passing false sets the value without a change notice, so the record stays empty.
    input->Set("Old", false);
    EXPECT_TRUE(changes.empty());
    driver.Tap(field);
    auto keyboard = TouchScreenKeyboard::visibleKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->text(), "Old");
    // The typed text replaces "Old" and is not appended to it.
    keyboard->Type("New");
    keyboard->Cancel();
    EXPECT_EQ(input->value(), "New");
    EXPECT_EQ(submits, 0);
    EXPECT_FALSE(input->isSelected());
}

TEST_F(UIInputTest, CharacterLimitCountsUtf16Units) {
    input->characterLimit = 5;
    // "ab" + a character outside the BMP (two units) + "cd": the limit ends after "c".
    ASSERT_TRUE(driver.Type(field,
                            "ab\xF0\x9F\x98\x80"
                            "cd",
                            false));
    EXPECT_EQ(input->value(),
              "ab\xF0\x9F\x98\x80"
              "c");
    EXPECT_EQ(TouchScreenKeyboard::visibleKeyboard()->text(), input->value());
    // A tap elsewhere takes the focus and closes the keyboard without submitting.
    driver.TapAt(ui.Screen({500, 400}));
    EXPECT_FALSE(input->isSelected());
    EXPECT_FALSE(TouchScreenKeyboard::visible());
    EXPECT_EQ(submits, 0);
}

TEST_F(UIInputTest, DisabledFieldOpensNoKeyboard) {
    input->SetEnabled(false);
    // Only the input component is disabled. The object keeps its collider, so the tap still
    // selects it, but no keyboard opens and Type reports failure.
    EXPECT_FALSE(driver.Type(field, "x"));
    EXPECT_EQ(input->value(), "");
    EXPECT_EQ(UICamera::selectedObject(), field);
}

}  // namespace
