#include "game/platform/local_notifications.h"

#include "engine/core/clock.h"
#include "engine/core/local_time.h"
#include "engine/core/runtime.h"
#include "engine/platform/services.h"

namespace LocalNotifications {

std::string_view NotificationTypeName(NotificationType type) {
    switch (type) {
        case NotificationType::Absent_1:
            return "Absent_1";
        case NotificationType::Absent_7:
            return "Absent_7";
        case NotificationType::Absent_more_than_7:
            return "Absent_more_than_7";
    }
    return "Absent_1";
}

int64_t CalendarUnitSeconds(CalendarUnit unit) {
    switch (unit) {
        case CalendarUnit::Month:
            return 30 * 86400;
        case CalendarUnit::Day:
            return 86400;
        case CalendarUnit::Hour:
            return 3600;
        case CalendarUnit::Minute:
            return 60;
        case CalendarUnit::Second:
            return 1;
        case CalendarUnit::Week:
            return 7 * 86400;
        case CalendarUnit::None:
            break;
    }
    return 0;
}

NotificationData::NotificationData(int32_t id, std::string title, std::string message,
                                   int64_t delayInSec, CalendarUnit repeatUnit)
    : ID(id),
      Title(std::move(title)),
      Message(std::move(message)),
      FireDate(engine::Time::localNowTicks() + delayInSec * engine::kTicksPerSecond),
      DelayInSec(delayInSec),
      RepeatUnit(repeatUnit),
      RepeatAfterSec(CalendarUnitSeconds(repeatUnit)) {}

void TorvaAndroidLocalNotificationsProxy::ScheduleLocalNotification(const NotificationData& data) {
    const int64_t nowMs =
        (engine::Time::utcNowTicks() - engine::kUnixEpochTicks) / (engine::kTicksPerSecond / 1000);
    engine::platform::Services::NotificationService().Notify(
        {data.ID, data.Title, data.Message, data.DelayInSec, data.RepeatAfterSec, nowMs});
}

bool TorvaAndroidLocalNotificationsProxy::CancelLocalNotification(int32_t id) {
    engine::platform::Services::NotificationService().Cancel(id);
    return true;
}

int32_t TorvaAndroidLocalNotificationsProxy::CancelAllNotifications() {
    return engine::platform::Services::NotificationService().CancelAll();
}

void TorvaAndroidLocalNotificationsManager::ScheduleNotification(int32_t id,
                                                                 const std::string& title,
                                                                 const std::string& message,
                                                                 int32_t delay) {
    _proxy.ScheduleLocalNotification({id, title, message, delay, CalendarUnit::None});
}

void TorvaAndroidLocalNotificationsManager::ScheduleRepeatingNotification(
    int32_t id, const std::string& title, const std::string& message, int32_t delay,
    CalendarUnit repeat) {
    _proxy.ScheduleLocalNotification({id, title, message, delay, repeat});
}

}  // namespace LocalNotifications
