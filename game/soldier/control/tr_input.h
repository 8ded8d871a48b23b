#pragma once
// The keyboard and mouse bindings of the game's actions: process-wide key
// codes with fixed defaults. TRInputHelper resets and changes them and gives
// their display texts, which are localisation terms.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/input/key_code.h"

class TRInput {
public:
    // The actions, each valued with its default key code.
    enum class TRKeyCodeDefault : int32_t {
        Forward = 119,
        Backward = 115,
        LeftStrafe = 97,
        RightStrafe = 100,
        Jump = 32,
        Crouch = 306,
        RollIn = 280,
        RollOut = 281,
        Weapon1 = 49,
        Weapon2 = 50,
        Weapon3 = 51,
        Weapon4 = 52,
        Weapon5 = 53,
        Weapon6 = 54,
        Weapon7 = 55,
        EnterChat = 13,
        CallTechnic = 102,
        Enhancer1 = 56,
        Enhancer2 = 57,
        Fire1 = 323,
        QuickChange = 113,
        ScreenShot = 112,
        Zoom = 324,
        Reload = 114,
        Taunt1 = 101,
        Taunt2 = 116,
        Taunt3 = 121,
    };

    static engine::KeyCode Forward;
    static engine::KeyCode Backward;
    static engine::KeyCode LeftStrafe;
    static engine::KeyCode RightStrafe;
    static engine::KeyCode Jump;
    static engine::KeyCode Crouch;
    static engine::KeyCode RollIn;
    static engine::KeyCode RollOut;
    static engine::KeyCode Weapon1;
    static engine::KeyCode Weapon2;
    static engine::KeyCode Weapon3;
    static engine::KeyCode Weapon4;
    static engine::KeyCode Weapon5;
    static engine::KeyCode Weapon6;
    static engine::KeyCode Weapon7;
    static engine::KeyCode EnterChat;
    static engine::KeyCode CallTechnic;
    static engine::KeyCode Enhancer1;
    static engine::KeyCode Enhancer2;
    static engine::KeyCode Fire1;
    static engine::KeyCode QuickChange;
    static engine::KeyCode ScreenShot;
    static engine::KeyCode Zoom;
    static engine::KeyCode Reload;
    static engine::KeyCode Taunt1;
    static engine::KeyCode Taunt2;
    static engine::KeyCode Taunt3;
};

// One action of the bindings: its member name, the display string attached
// to it (empty: none), and the field that holds its key.
struct TRInputAction {
    TRInput::TRKeyCodeDefault action;
    std::string_view name;
    std::string_view displayString;
    engine::KeyCode* field;
};

class EnumDisplayStringAttribute {
public:
    explicit EnumDisplayStringAttribute(std::string_view value) : StringValue(value) {}
    std::string_view StringValue;

    // The localised display string of the action, or of its name when it
    // has none.
    static std::string ToDisplayString(TRInput::TRKeyCodeDefault value);
};

class TRInputHelper {
public:
    static void ResetDefault();
    static bool SetButton(TRInput::TRKeyCodeDefault button, engine::KeyCode keyCode);
    static std::string ToDisplayString(TRInput::TRKeyCodeDefault button);
    // Digits as themselves, the three mouse buttons localised, any other key
    // by the engine's name.
    static std::string ToDisplayString(engine::KeyCode keyCode);
    // The 27 actions in their declared order.
    static std::span<const TRInputAction> Actions();
};
