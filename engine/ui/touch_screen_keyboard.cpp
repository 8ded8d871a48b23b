/*
 * Keeps the one keyboard on show in a shared slot and runs its life from Open to a single close.
 * Open closes the keyboard in the slot with LostFocus before storing the new one; Submit, Cancel
 * and SetActive(false) also end in Close. Once the status has left Visible, later edits by the
 * user and further closes do nothing.
 */
#include "engine/ui/touch_screen_keyboard.h"

#include "engine/core/statics.h"

namespace engine::ui {
namespace {

// The slot lives inside the function, so it is built on first use, and its reset hook is
// registered along with it.
std::shared_ptr<TouchScreenKeyboard>& Shown() {
    static std::shared_ptr<TouchScreenKeyboard> shown;
    static StaticReset reset("engine.ui.TouchScreenKeyboard", [] { shown.reset(); });
    return shown;
}

}  // namespace

TouchScreenKeyboard::TouchScreenKeyboard(std::string text, KeyboardType type, bool multiline,
                                         bool secure, std::string placeholder)
    : text_(std::move(text)),
      placeholder_(std::move(placeholder)),
      type_(type),
      multiline_(multiline),
      secure_(secure) {}

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Open(std::string text, KeyboardType type,
                                                               bool /*autocorrection*/,
                                                               bool multiline, bool secure,
                                                               bool /*alert*/,
                                                               std::string placeholder) {
    if (auto previous = Shown())
        previous->Close(Status::LostFocus);
    auto keyboard = std::make_shared<TouchScreenKeyboard>(std::move(text), type, multiline, secure,
                                                          std::move(placeholder));
    Shown() = keyboard;
    return keyboard;
}

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::visibleKeyboard() {
    const auto& shown = Shown();
    return shown && shown->active() ? shown : nullptr;
}

void TouchScreenKeyboard::SetActive(bool active) {
    if (!active)
        Close(Status::LostFocus);
}

// The text is stored before the notice, so listeners that call text() already see the new value.
void TouchScreenKeyboard::Type(std::string text) {
    if (!active())
        return;
    text_ = std::move(text);
    textChanged(text_);
}

void TouchScreenKeyboard::Submit() {
    Close(Status::Done);
}
void TouchScreenKeyboard::Cancel() {
    Close(Status::Canceled);
}

// The status is set and the slot emptied before statusChanged runs, so a listener can open another
// keyboard without this one being closed a second time.
void TouchScreenKeyboard::Close(Status status) {
    if (!active())
        return;
    status_ = status;
    // Keep this keyboard alive while its listeners run.
    const auto self = Shown().get() == this ? Shown() : nullptr;
    if (self)
        Shown().reset();
    statusChanged(status_);
}

}  // namespace engine::ui
