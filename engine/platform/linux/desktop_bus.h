#pragma once
// Freedesktop notifications over the session bus (sd-bus). The bus is
// opened on first use; a session without a bus or without a notification
// service takes nothing and says so once. Calls do not wait for the
// service's answer; Process drains what came back. Internal to
// engine_platform.

#include <string_view>

struct sd_bus;

namespace engine::platform::detail {

class DesktopBus {
public:
    DesktopBus() = default;
    ~DesktopBus();
    DesktopBus(const DesktopBus&) = delete;
    DesktopBus& operator=(const DesktopBus&) = delete;

    // Hands the notification to the desktop; false when there is no
    // notification service to take it.
    bool Notify(std::string_view appName, std::string_view title, std::string_view body);
    // Reads the answers that arrived; cheap when there are none.
    void Process();

private:
    bool Connect();

    sd_bus* bus_ = nullptr;
    bool tried_ = false;
    bool available_ = false;
};

}  // namespace engine::platform::detail
