#pragma once
// The device's local notification service: it keeps notifications and shows
// each when its delay has passed, again every repeat interval when it has
// one. A second notification under an id already pending replaces it. Main
// thread only.

#include <cstdint>
#include <string>

namespace engine::platform {

struct LocalNotification {
    int32_t id = 0;
    std::string title;
    std::string message;
    int64_t delaySeconds = 0;
    int64_t repeatSeconds = 0;  // 0: once
    int64_t nowUtcMs = 0;       // the caller's clock when it scheduled
};

class Notifications {
public:
    virtual ~Notifications() = default;

    virtual void Notify(const LocalNotification& notification) = 0;
    // True when the service took the request (whether or not one was pending).
    virtual bool Cancel(int32_t id) = 0;
    // The number withdrawn.
    virtual int32_t CancelAll() = 0;
};

}  // namespace engine::platform
