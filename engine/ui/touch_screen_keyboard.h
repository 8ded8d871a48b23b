#pragma once
// TouchScreenKeyboard: the headless model of the phone's on-screen keyboard.
// The game opens it with a text; the user side (tests, the UI test driver,
// a developer console) types into it and closes it with done or cancel.
// One keyboard shows at a time: opening another takes the focus from the
// previous one.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/event.h"

namespace engine::ui {

class TouchScreenKeyboard {
public:
    enum class KeyboardType : int32_t {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7,
        Social = 8,
        Search = 9,
    };
    enum class Status : int32_t { Visible = 0, Done = 1, Canceled = 2, LostFocus = 3 };

    static std::shared_ptr<TouchScreenKeyboard> Open(std::string text,
                                                     KeyboardType type = KeyboardType::Default,
                                                     bool autocorrection = true,
                                                     bool multiline = false, bool secure = false,
                                                     bool alert = false,
                                                     std::string placeholder = {});

    // [SECTION] The game's side.
    const std::string& text() const { return text_; }
    // Replaces the text without a change notice (the game's own edit).
    void SetText(std::string text) { text_ = std::move(text); }
    bool active() const { return status_ == Status::Visible; }
    // Hiding the keyboard from code loses its focus.
    void SetActive(bool active);
    Status status() const { return status_; }
    bool done() const { return status_ != Status::Visible; }
    bool wasCanceled() const { return status_ == Status::Canceled; }
    KeyboardType type() const { return type_; }
    const std::string& placeholder() const { return placeholder_; }
    bool multiline() const { return multiline_; }
    bool secure() const { return secure_; }

    // [SECTION] The user's side.
    // The keyboard shown now, null when none is.
    static std::shared_ptr<TouchScreenKeyboard> visibleKeyboard();
    static bool visible() { return visibleKeyboard() != nullptr; }
    // The user edits the text to `text`.
    void Type(std::string text);
    void Submit();
    void Cancel();

    // Raised with the new text after each user edit, and when the status changes.
    Event<const std::string&> textChanged;
    Event<Status> statusChanged;

    TouchScreenKeyboard(std::string text, KeyboardType type, bool multiline, bool secure,
                        std::string placeholder);

private:
    void Close(Status status);

    std::string text_;
    std::string placeholder_;
    KeyboardType type_;
    bool multiline_;
    bool secure_;
    Status status_ = Status::Visible;
};

}  // namespace engine::ui
