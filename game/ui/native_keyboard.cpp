/*
 * Opens the on-screen keyboard, waits in a task until it is done, then hands the typed text and
 * the cancel flag to the caller.
 */
#include "game/ui/native_keyboard.h"

#include <string_view>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/singleton.h"
#include "engine/core/utf8.h"

namespace GameUI {

NativeKeyboard* NativeKeyboard::Instance() {
    if (NativeKeyboard* live = engine::SceneInstance<NativeKeyboard>::Get())
        return live;
    // Awake stores the new component as the scene's instance, so the next call finds it instead of
    // making another.
    return engine::GameObject::Create("NativeKeyboard")->AddComponent<NativeKeyboard>();
}

void NativeKeyboard::Awake() {
    engine::SceneInstance<NativeKeyboard>::Set(this);
}

void NativeKeyboard::OnDestroy() {
    engine::SceneInstance<NativeKeyboard>::Clear(this);
}

void NativeKeyboard::Open(const std::string& text, const std::string& placeholderText,
                          KeyboardType keyboardType, bool multiline, KeyboardProcessed callback,
                          int32_t characterLimit) {
    _keyboard = engine::ui::TouchScreenKeyboard::Open(text, keyboardType, false, multiline, false,
                                                      false, placeholderText);
    StartTask(WaitForKeyboard(std::move(callback), characterLimit));
}

engine::Task NativeKeyboard::WaitForKeyboard(KeyboardProcessed callback, int32_t characterLimit) {
    co_await engine::While([this] { return _keyboard && !_keyboard->done(); });
    if (!callback || !_keyboard)
        co_return;
    std::string_view typed = _keyboard->text();
    // A limit of zero or less leaves the text whole; the test also keeps a negative number from
    // becoming a huge size_t.
    if (characterLimit > 0)
        typed = engine::utf8::Utf16Prefix(typed, static_cast<size_t>(characterLimit));
    // The callback gets its own string, not a view.
    callback(std::string(typed), _keyboard->wasCanceled());
}

}  // namespace GameUI
