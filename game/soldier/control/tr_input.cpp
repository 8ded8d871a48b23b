/*
 * Defines the key field of each action and a table that ties the action to its name, display text
 * and field. Resetting, rebinding and naming an action go through that table, so a new action
 * needs an enumerator, a field, a TR_INPUT_FIELD line and a table row. The fields are plain
 * statics without a lock.
 */
#include "game/soldier/control/tr_input.h"

#include <array>

#include "engine/core/statics.h"
#include "game/foundation/language_manager.h"

namespace {

using A = TRInput::TRKeyCodeDefault;

// The enumerator's number is itself the key code, so Jump = 32 becomes key code 32. Being
// constexpr, it lets the fields below hold their defaults before any dynamic initialisation runs.
constexpr engine::KeyCode Default(A action) {
    return static_cast<engine::KeyCode>(static_cast<int32_t>(action));
}

}  // namespace

#define TR_INPUT_FIELD(name) engine::KeyCode TRInput::name = Default(A::name);
TR_INPUT_FIELD(Forward)
TR_INPUT_FIELD(Backward)
TR_INPUT_FIELD(LeftStrafe)
TR_INPUT_FIELD(RightStrafe)
TR_INPUT_FIELD(Jump)
TR_INPUT_FIELD(Crouch)
TR_INPUT_FIELD(RollIn)
TR_INPUT_FIELD(RollOut)
TR_INPUT_FIELD(Weapon1)
TR_INPUT_FIELD(Weapon2)
TR_INPUT_FIELD(Weapon3)
TR_INPUT_FIELD(Weapon4)
TR_INPUT_FIELD(Weapon5)
TR_INPUT_FIELD(Weapon6)
TR_INPUT_FIELD(Weapon7)
TR_INPUT_FIELD(EnterChat)
TR_INPUT_FIELD(CallTechnic)
TR_INPUT_FIELD(Enhancer1)
TR_INPUT_FIELD(Enhancer2)
TR_INPUT_FIELD(Fire1)
TR_INPUT_FIELD(QuickChange)
TR_INPUT_FIELD(ScreenShot)
TR_INPUT_FIELD(Zoom)
TR_INPUT_FIELD(Reload)
TR_INPUT_FIELD(Taunt1)
TR_INPUT_FIELD(Taunt2)
TR_INPUT_FIELD(Taunt3)
#undef TR_INPUT_FIELD

namespace {

// The size must match the number of rows: with too few rows the array still compiles, but its tail
// holds null field pointers that ResetDefault would write through. An empty display string makes
// ToDisplayString fall back to the name.
const std::array<TRInputAction, 27> kActions{{
    {A::Forward, "Forward", "Forward", &TRInput::Forward},
    {A::Backward, "Backward", "", &TRInput::Backward},
    {A::LeftStrafe, "LeftStrafe", "", &TRInput::LeftStrafe},
    {A::RightStrafe, "RightStrafe", "", &TRInput::RightStrafe},
    {A::Jump, "Jump", "", &TRInput::Jump},
    {A::Crouch, "Crouch", "", &TRInput::Crouch},
    {A::RollIn, "RollIn", "", &TRInput::RollIn},
    {A::RollOut, "RollOut", "", &TRInput::RollOut},
    {A::Weapon1, "Weapon1", "Weapon 1", &TRInput::Weapon1},
    {A::Weapon2, "Weapon2", "Weapon 2", &TRInput::Weapon2},
    {A::Weapon3, "Weapon3", "Weapon 3", &TRInput::Weapon3},
    {A::Weapon4, "Weapon4", "Weapon 4", &TRInput::Weapon4},
    {A::Weapon5, "Weapon5", "Weapon 5", &TRInput::Weapon5},
    {A::Weapon6, "Weapon6", "Weapon 6", &TRInput::Weapon6},
    {A::Weapon7, "Weapon7", "Weapon 7", &TRInput::Weapon7},
    {A::EnterChat, "EnterChat", "Enter Chat", &TRInput::EnterChat},
    {A::CallTechnic, "CallTechnic", "Call Technic", &TRInput::CallTechnic},
    {A::Enhancer1, "Enhancer1", "Booster 1", &TRInput::Enhancer1},
    {A::Enhancer2, "Enhancer2", "Booster 2", &TRInput::Enhancer2},
    {A::Fire1, "Fire1", "Prim. Fire", &TRInput::Fire1},
    {A::QuickChange, "QuickChange", "Prev. weapon", &TRInput::QuickChange},
    {A::ScreenShot, "ScreenShot", "Screenshot", &TRInput::ScreenShot},
    {A::Zoom, "Zoom", "Zoom", &TRInput::Zoom},
    {A::Reload, "Reload", "Reload", &TRInput::Reload},
    {A::Taunt1, "Taunt1", "Taunt 1", &TRInput::Taunt1},
    {A::Taunt2, "Taunt2", "Taunt 2", &TRInput::Taunt2},
    {A::Taunt3, "Taunt3", "Taunt 3", &TRInput::Taunt3},
}};

// Gives null for a value without a row, such as a number cast to the enum, so callers test the
// result.
const TRInputAction* ActionOf(A action) {
    for (const TRInputAction& a : kActions)
        if (a.action == action)
            return &a;
    return nullptr;
}

// A reset brings back the default keys, not zeroes, and drops any key set through SetButton.
const engine::StaticReset kReset{"TRInput.bindings", [] { TRInputHelper::ResetDefault(); }};

// Without a language manager the term itself is the text, so a label is still readable.
std::string Localised(std::string_view term) {
    LanguageManager* language = LanguageManager::Instance();
    return language ? language->GetText(term) : std::string(term);
}

}  // namespace

std::span<const TRInputAction> TRInputHelper::Actions() {
    return kActions;
}

void TRInputHelper::ResetDefault() {
    for (const TRInputAction& a : kActions)
        *a.field = Default(a.action);
}

// Other actions are not searched for the same key, so two actions can share one.
bool TRInputHelper::SetButton(A button, engine::KeyCode keyCode) {
    if (const TRInputAction* a = ActionOf(button))
        *a->field = keyCode;
    return true;
}

std::string EnumDisplayStringAttribute::ToDisplayString(A value) {
    const TRInputAction* a = ActionOf(value);
    // A value outside the table is shown by its number, so 5 gives the term "5".
    if (!a)
        return Localised(std::to_string(static_cast<int32_t>(value)));
    // Enhancer1 looks up "Booster 1", while Backward has no display string and looks up
    // "Backward".
    return Localised(a->displayString.empty() ? a->name : a->displayString);
}

std::string TRInputHelper::ToDisplayString(A button) {
    return EnumDisplayStringAttribute::ToDisplayString(button);
}

std::string TRInputHelper::ToDisplayString(engine::KeyCode keyCode) {
    const auto code = static_cast<int32_t>(keyCode);
    // Relies on the ten digit codes being consecutive: Alpha0 + 3 gives "3", without a
    // localisation lookup.
    if (code >= static_cast<int32_t>(engine::KeyCode::Alpha0) &&
        code <= static_cast<int32_t>(engine::KeyCode::Alpha9))
        return std::to_string(code - static_cast<int32_t>(engine::KeyCode::Alpha0));
    switch (keyCode) {
        case engine::KeyCode::Mouse0:
            return Localised("Left Mouse");
        case engine::KeyCode::Mouse1:
            return Localised("Right Mouse");
        case engine::KeyCode::Mouse2:
            return Localised("Middle Mouse");
        default:
            return engine::KeyCodeName(keyCode);
    }
}
