// Key bindings: the defaults, a changed binding until reset, and display
// texts of actions and keys.

#include "game/soldier/control/tr_input.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/fresh_engine.h"

namespace {

using A = TRInput::TRKeyCodeDefault;
using engine::KeyCode;

// These tests check the key bindings kept in static fields, which code reads directly and the
// helper changes, resets and turns into display text. The helper's action table links each action
// to its field, and an action's numeric value is also the code of its default key. As the bindings
// are shared by the whole process, a test that changes one should restore the defaults.
class TRInputTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(TRInputTest, EveryActionStartsAtItsDefaultKey) {
    struct Case {
        // A reference, so the check reads the live binding and not a copy.
        KeyCode& field;
        int32_t code;
    };
    // Plain numbers pin the codes themselves, so renumbering an enum is noticed; Jump, for
    // example, must be 32, which is KeyCode::Space.
    const Case cases[] = {
        {TRInput::Forward, 119},     {TRInput::Backward, 115},    {TRInput::LeftStrafe, 97},
        {TRInput::RightStrafe, 100}, {TRInput::Jump, 32},         {TRInput::Crouch, 306},
        {TRInput::RollIn, 280},      {TRInput::RollOut, 281},     {TRInput::Weapon1, 49},
        {TRInput::Weapon4, 52},      {TRInput::Weapon7, 55},      {TRInput::EnterChat, 13},
        {TRInput::CallTechnic, 102}, {TRInput::Enhancer1, 56},    {TRInput::Enhancer2, 57},
        {TRInput::Fire1, 323},       {TRInput::QuickChange, 113}, {TRInput::ScreenShot, 112},
        {TRInput::Zoom, 324},        {TRInput::Reload, 114},      {TRInput::Taunt1, 101},
        {TRInput::Taunt2, 116},      {TRInput::Taunt3, 121},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int32_t>(c.field), c.code);
    // The table has the 27 actions, each holding its own default.
    std::set<int32_t> codes;
    for (const TRInputAction& a : TRInputHelper::Actions()) {
        EXPECT_EQ(*a.field, static_cast<KeyCode>(static_cast<int32_t>(a.action))) << a.name;
        codes.insert(static_cast<int32_t>(a.action));
    }
    // The set drops duplicates, so a size of 27 also proves that no two actions share a default
    // key.
    EXPECT_EQ(codes.size(), 27u);
}

TEST_F(TRInputTest, AChangedBindingHoldsUntilTheDefaultsAreRestored) {
    EXPECT_TRUE(TRInputHelper::SetButton(A::Zoom, KeyCode::Z));
    EXPECT_EQ(TRInput::Zoom, KeyCode::Z);
    // Rebinding Zoom must leave the other mouse action alone.
    EXPECT_EQ(TRInput::Fire1, KeyCode::Mouse0);
    EXPECT_TRUE(TRInputHelper::SetButton(A::Jump, KeyCode::J));
    TRInputHelper::ResetDefault();
    EXPECT_EQ(TRInput::Zoom, KeyCode::Mouse1);
    EXPECT_EQ(TRInput::Jump, KeyCode::Space);
}

TEST_F(TRInputTest, DisplayTextsAreLocalisationTermsOfTheActionsAndKeys) {
    // The language manager marks every term it hands back.
    const std::string mark = "LM-";
    struct ActionCase {
        A action;
        std::string text;
    };
    for (const ActionCase& c :
         {ActionCase{A::Enhancer1, mark + "Booster 1"}, ActionCase{A::Jump, mark + "Jump"},
          ActionCase{A::LeftStrafe, mark + "LeftStrafe"}, ActionCase{A::Weapon3, mark + "Weapon 3"},
          ActionCase{A::QuickChange, mark + "Prev. weapon"}})
        EXPECT_EQ(TRInputHelper::ToDisplayString(c.action), c.text);
    struct KeyCase {
        KeyCode key;
        std::string text;
    };
    // Digits appear bare and without the mark, mouse buttons go through localisation, and other
    // keys such as W show their plain key name.
    for (const KeyCase& c : {KeyCase{KeyCode::Alpha5, "5"}, KeyCase{KeyCode::Alpha0, "0"},
                             KeyCase{KeyCode::Mouse0, mark + "Left Mouse"},
                             KeyCase{KeyCode::Mouse1, mark + "Right Mouse"},
                             KeyCase{KeyCode::Mouse2, mark + "Middle Mouse"},
                             KeyCase{KeyCode::W, engine::KeyCodeName(KeyCode::W)},
                             KeyCase{KeyCode::LeftControl, "LeftControl"}})
        EXPECT_EQ(TRInputHelper::ToDisplayString(c.key), c.text);
}

}  // namespace
