#pragma once
// NativeKeyboard: opens the phone's on-screen keyboard for screens without
// an input field (the chat tabs) and calls back when it closes. One lives
// per scene, on its own object "NativeKeyboard", made on first use.
//
// The wait follows the keyboard opened last: when a second keyboard takes
// the focus, the first caller is answered with the second keyboard's text
// once that one closes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/touch_screen_keyboard.h"

namespace GameUI {

class NativeKeyboard : public engine::Component {
public:
    using KeyboardProcessed = std::function<void(const std::string& text, bool wasCanceled)>;
    using KeyboardType = engine::ui::TouchScreenKeyboard::KeyboardType;

    NativeKeyboard() = default;
    NativeKeyboard(const NativeKeyboard&) = delete;

    static NativeKeyboard* Instance();

    // Opens the keyboard (no autocorrection, not secure, not an alert).
    // With a positive `characterLimit`, the text handed back is cut to that
    // many UTF-16 units at a character boundary.
    void Open(const std::string& text, const std::string& placeholderText,
              KeyboardType keyboardType, bool multiline, KeyboardProcessed callback,
              int32_t characterLimit = 0);

    const std::shared_ptr<engine::ui::TouchScreenKeyboard>& Keyboard() const { return _keyboard; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Task WaitForKeyboard(KeyboardProcessed callback, int32_t characterLimit);

    std::shared_ptr<engine::ui::TouchScreenKeyboard> _keyboard;
};

}  // namespace GameUI
