#pragma once
// The hosting page of the Linux provider (linux_provider.h): there is no
// page, so the provider plays its part when switched on, answering the
// game's requests for upload addresses with the ones it was given and
// logging what the game hands back. Internal to engine_platform.

#include <string>

#include "engine/platform/hosting_page.h"

namespace engine::platform::detail {

class LinuxHostingPage final : public HostingPage,
                               public std::enable_shared_from_this<LinuxHostingPage> {
public:
    LinuxHostingPage(bool enabled, std::string wallUploadUrl, std::string screenshotUploadUrl)
        : enabled_(enabled),
          wallUploadUrl_(std::move(wallUploadUrl)),
          screenshotUploadUrl_(std::move(screenshotUploadUrl)) {}

    bool Available() const override { return enabled_; }
    void Call(std::string_view function, std::string_view argument) override;

private:
    void Answer(std::string receiver, std::string value);

    bool enabled_;
    std::string wallUploadUrl_;
    std::string screenshotUploadUrl_;
};

}  // namespace engine::platform::detail
