#pragma once
// Absence reminders: whenever the application goes to the background or
// quits, reminders are left with the device's notification service, and
// whenever it starts or comes back, all are withdrawn. Which reminders, by
// how long ago the player first entered the game on this device:
//   Absent_1            first entrance + 1 day, only while today is the
//                       first entrance's day;
//   Absent_7            first entrance + 7 days;
//   Absent_more_than_7  base + 3 days and base + 6 days, weekly, where base
//                       is first entrance + 7 days while fewer than 7 days
//                       have passed, else now. The second one has its own
//                       id, SECOND_WEEKLY_ID, so it does not replace the first.
// No reminder fires at night: a time before 09:00 moves to 19:00 of the
// same day, a time after 22:59 to 19:00 of the next day, keeping its
// minutes and seconds. Times are the device's local wall clock, so a
// change of the zone's offset (daylight saving) keeps the time of day.
//
// The first entrance is stored once per installation as unix seconds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/component.h"
#include "game/platform/local_notifications.h"

class LocalNotificationWrapper final : public engine::Component {
public:
    static constexpr std::string_view FIRST_ENTRANCE_PREFS_KEY =
        "LocalNotificationWrapper_FirstEntrance";
    static constexpr int32_t MIN_NOTIFICATION_HOUR = 9;
    static constexpr int32_t MAX_NOTIFICATION_HOUR = 22;
    static constexpr int32_t HOUR_TO_SHOW_LATE_NOTIFICATIONS = 19;
    static constexpr int32_t SECOND_WEEKLY_ID = 3;

    // Made on first use on a persistent object "LocalNotificationManager".
    static LocalNotificationWrapper* Instance();

    // Prepares the manager and reads (or stores) the first entrance.
    void Init();
    void ScheduleNotifications();

    // The first entrance, local wall-clock ticks.
    int64_t FirstEntranceDateTime() const { return _firstEntrance; }
    static int64_t CurrentDateTime();

    // [SECTION] Hooks.
    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    LocalNotifications::BaseLocalNotificationsManager* Manager();
    void ScheduleNotification(
        int32_t id, LocalNotifications::NotificationType type, int64_t fireDate,
        LocalNotifications::CalendarUnit repeat = LocalNotifications::CalendarUnit::None);
    void CancelScheduleDispose();

    std::unique_ptr<LocalNotifications::BaseLocalNotificationsManager> _Manager;
    int64_t _firstEntrance = 0;
};
