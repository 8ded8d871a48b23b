#pragma once
// The notifications of the Linux provider (linux_provider.h): kept in a
// store beside the settings so that they survive the run, and shown when
// due while the client runs, on the desktop when it can, else in the log.
// Internal to engine_platform.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/platform/linux/desktop_bus.h"
#include "engine/platform/linux/sqlite_file.h"
#include "engine/platform/notifications.h"

namespace engine::platform::detail {

struct StoredNotification {
    int32_t id = 0;
    std::string title;
    std::string message;
    int64_t fireAtMs = 0;  // UTC unix milliseconds
    int64_t repeatSeconds = 0;
};

class StoredNotifications final : public Notifications,
                                  public std::enable_shared_from_this<StoredNotifications> {
public:
    StoredNotifications(std::filesystem::path file, bool desktop);
    ~StoredNotifications() override;

    void Notify(const LocalNotification& notification) override;
    bool Cancel(int32_t id) override;
    int32_t CancelAll() override;

    // What the store holds, by fire time.
    std::vector<StoredNotification> Pending();
    // Shows every notification due at `nowMs` and moves repeating ones on;
    // returns how many were shown. The frame hook calls it with the clock.
    int32_t ShowDue(int64_t nowMs);
    // Starts checking the clock each frame (once, after construction).
    void Watch();

private:
    void Show(const StoredNotification& n);
    void RefreshNextDue();

    SqliteFile db_;
    bool desktop_;
    std::unique_ptr<DesktopBus> bus_;
    std::optional<int64_t> nextDueMs_;
    FrameHookId hook_ = 0;
};

}  // namespace engine::platform::detail
