/*
 * Keeps the shown dialogs in one process-wide list. Showing a dialog adds it there, and pressing
 * one of its buttons takes it out and then raises its event. The list and the caller share
 * ownership of each dialog.
 */
#include "engine/device/native_dialog.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/statics.h"

namespace engine {
namespace {

std::vector<std::shared_ptr<NativeDialog>>& OpenList() {
    static std::vector<std::shared_ptr<NativeDialog>> open;
    static StaticReset reset("engine.NativeDialogs", [] { open.clear(); });
    return open;
}

}  // namespace

std::shared_ptr<NativeDialog> NativeDialogs::Show(std::string title, std::string message,
                                                  std::vector<std::string> buttons) {
    auto dialog =
        std::make_shared<NativeDialog>(std::move(title), std::move(message), std::move(buttons));
    Log::Info("[NativeDialog] \"{}\": {}", dialog->title(), dialog->message());
    OpenList().push_back(dialog);
    return dialog;
}

std::vector<std::shared_ptr<NativeDialog>> NativeDialogs::Open() {
    // Returned by value, so a caller can walk its copy while presses change the list.
    return OpenList();
}

bool NativeDialogs::Press(const std::shared_ptr<NativeDialog>& dialog, int32_t button) {
    if (!dialog || !dialog->open_ || button < 0 ||
        static_cast<size_t>(button) >= dialog->buttons_.size())
        return false;
    // Closed and unlisted before the event, so a handler that presses it again gets false.
    dialog->open_ = false;
    std::erase(OpenList(), dialog);
    dialog->completed(button);
    return true;
}

}  // namespace engine
