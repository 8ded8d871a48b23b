#pragma once
// The reminders' types and repeat units, one notification as the device's
// service takes it, and the platform-neutral notification manager with its
// implementations: the one the client uses, which hands everything to the
// device's notification service through its proxy, and two that do nothing.

#include <cstdint>
#include <string>
#include <string_view>

namespace LocalNotifications {

// The number is the reminder's notification id.
enum class NotificationType : int32_t {
    Absent_1 = 0,
    Absent_7 = 1,
    Absent_more_than_7 = 2,
};
std::string_view NotificationTypeName(NotificationType type);

enum class CalendarUnit : int32_t {
    None = 0,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
};
// The unit's length in seconds; 0 (no repeat) for any other value.
int64_t CalendarUnitSeconds(CalendarUnit unit);

struct NotificationData {
    int32_t ID = 0;
    std::string Title;
    std::string Message;
    int64_t FireDate = 0;  // local wall-clock ticks
    int64_t DelayInSec = 0;
    CalendarUnit RepeatUnit = CalendarUnit::None;
    int64_t RepeatAfterSec = 0;

    NotificationData(int32_t id, std::string title, std::string message, int64_t delayInSec,
                     CalendarUnit repeatUnit);
};

class BaseLocalNotificationsManager {
public:
    virtual ~BaseLocalNotificationsManager() = default;

    // [SECTION] Operations, in slot order. The schedule operations take the
    // reminder's notification id.
    virtual void Init() = 0;
    virtual int32_t CancelAllNotifications() = 0;
    virtual bool CancelNotifications(int32_t id) = 0;
    virtual void ScheduleNotification(int32_t id, const std::string& title,
                                      const std::string& message, int32_t delay) = 0;
    virtual void ScheduleRepeatingNotification(int32_t id, const std::string& title,
                                               const std::string& message, int32_t delay,
                                               CalendarUnit repeat) = 0;
    virtual void Dispose() = 0;
};

// The bridge to the device's notification service.
class TorvaAndroidLocalNotificationsProxy {
public:
    void ScheduleLocalNotification(const NotificationData& data);
    bool CancelLocalNotification(int32_t id);
    int32_t CancelAllNotifications();
    void Dispose() {}
};

class TorvaAndroidLocalNotificationsManager final : public BaseLocalNotificationsManager {
public:
    void Init() override {}
    int32_t CancelAllNotifications() override { return _proxy.CancelAllNotifications(); }
    bool CancelNotifications(int32_t id) override { return _proxy.CancelLocalNotification(id); }
    void ScheduleNotification(int32_t id, const std::string& title, const std::string& message,
                              int32_t delay) override;
    void ScheduleRepeatingNotification(int32_t id, const std::string& title,
                                       const std::string& message, int32_t delay,
                                       CalendarUnit repeat) override;
    void Dispose() override { _proxy.Dispose(); }

private:
    TorvaAndroidLocalNotificationsProxy _proxy;
};

// Every operation does nothing.
class MockLocalNotificationsManager : public BaseLocalNotificationsManager {
public:
    void Init() override {}
    int32_t CancelAllNotifications() override { return 0; }
    bool CancelNotifications(int32_t) override { return false; }
    void ScheduleNotification(int32_t, const std::string&, const std::string&, int32_t) override {}
    void ScheduleRepeatingNotification(int32_t, const std::string&, const std::string&, int32_t,
                                       CalendarUnit) override {}
    void Dispose() override {}
};

class IOSLocalNotificationsManager final : public MockLocalNotificationsManager {};

}  // namespace LocalNotifications
