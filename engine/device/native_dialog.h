#pragma once
// Native dialogs of the phone: a title, a message and one or two buttons,
// answered by the player. Headless, an open dialog waits in the list of open
// dialogs until a test or the program's operator presses one of its
// buttons; the completion event then carries the button (0 the first, the
// "yes" one; 1 the second). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class NativeDialog {
public:
    NativeDialog(std::string title, std::string message, std::vector<std::string> buttons)
        : title_(std::move(title)), message_(std::move(message)), buttons_(std::move(buttons)) {}

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::vector<std::string>& buttons() const { return buttons_; }
    bool isOpen() const { return open_; }

    // Raised once, with the pressed button.
    Event<int32_t> completed;

private:
    friend class NativeDialogs;
    std::string title_;
    std::string message_;
    std::vector<std::string> buttons_;
    bool open_ = true;
};

class NativeDialogs {
public:
    // One button: an information dialog; two: a yes/no dialog.
    static std::shared_ptr<NativeDialog> Show(std::string title, std::string message,
                                              std::vector<std::string> buttons);
    static std::vector<std::shared_ptr<NativeDialog>> Open();
    // Presses the button of an open dialog: it closes and raises its
    // completion. False for a closed dialog or a button it has not.
    static bool Press(const std::shared_ptr<NativeDialog>& dialog, int32_t button);
};

}  // namespace engine
