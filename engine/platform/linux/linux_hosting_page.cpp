/*
 * Plays the page's side of the conversation. Call matches the function name, and the two address
 * requests are answered through Answer, which raises Received later rather than inside Call. Other
 * calls are logged by name and argument size only.
 */
#include "engine/platform/linux/linux_hosting_page.h"

#include "engine/core/log.h"
#include "engine/platform/services.h"

namespace engine::platform::detail {
namespace {

constexpr std::string_view kTag = "[HostingPage]";

}  // namespace

void LinuxHostingPage::Answer(std::string receiver, std::string value) {
    // The weak pointer drops the answer if the page object is gone by then.
    Services::Later(
        [weak = weak_from_this(), receiver = std::move(receiver), value = std::move(value)] {
            if (auto self = weak.lock())
                self->Received(receiver, value);
        });
}

void LinuxHostingPage::Call(std::string_view function, std::string_view argument) {
    if (!enabled_)
        return;
    if (function == "NeedWallUploadUrl") {
        // With no address configured the request gets no answer at all, not an empty one.
        if (!wallUploadUrl_.empty())
            Answer("WallManager.UploadUrl", wallUploadUrl_);
    } else if (function == "NeedUploadUrl") {
        if (!screenshotUploadUrl_.empty())
            Answer("ScreenshotManager.UploadUrl", screenshotUploadUrl_);
    } else {
        Log::Info("{} {}({} bytes)", kTag, function, argument.size());
    }
}

}  // namespace engine::platform::detail
