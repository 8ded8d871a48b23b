/*
 * Schedules absence reminders when the player leaves and withdraws them when the player is back.
 * Init must run before scheduling, since the reminder dates derive from the first entrance it
 * reads or stores. Dates are worked out in local ticks, moved out of the night, and only then
 * turned into a delay in seconds from the current UTC time. Pausing and quitting share one path
 * that cancels, schedules and disposes, so running it twice in a row leaves no duplicates.
 */
#include "game/platform/local_notification_wrapper.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/local_time.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/localization/localization.h"
#include "engine/settings/settings.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/localization_helper.h"

namespace {

using engine::LocalTime;
using LocalNotifications::CalendarUnit;
using LocalNotifications::NotificationType;

constexpr int64_t kDay = LocalTime::kTicksPerDay;

// The division drops the part of a second, so later runs may see a first entrance slightly earlier
// than the first run did.
int64_t UnixSecondsOf(int64_t utcTicks) {
    return (utcTicks - engine::kUnixEpochTicks) / engine::kTicksPerSecond;
}

// The key is the common prefix, the type's name, an underscore and the suffix, so a new type needs
// both a "title" and a "msg" text.
std::string Term(NotificationType type, std::string_view suffix) {
    return engine::Localization::GetText(
        std::string(LocalizationHelper::LocalNotifTerm) +
        std::string(LocalNotifications::NotificationTypeName(type)) + "_" + std::string(suffix));
}

// 19 o'clock of the same day before 09:00, of the next day after 22:59.
int64_t OutOfTheNight(int64_t local) {
    const engine::CivilTime c = LocalTime::Civil(local);
    // Only the hour is compared, so 22:59:59 still passes. 08:20:05 becomes 19:20:05 the same day,
    // and 23:20:05 becomes 19:20:05 the next day.
    if (c.hour >= LocalNotificationWrapper::MIN_NOTIFICATION_HOUR &&
        c.hour <= LocalNotificationWrapper::MAX_NOTIFICATION_HOUR)
        return local;
    // The day is added to the finished ticks, not to the day number, so the end of a month or year
    // needs no special case.
    const int64_t day = c.hour > LocalNotificationWrapper::MAX_NOTIFICATION_HOUR ? kDay : 0;
    return LocalTime::FromCivil(c.year, c.month, c.day,
                                LocalNotificationWrapper::HOUR_TO_SHOW_LATE_NOTIFICATIONS, c.minute,
                                c.second) +
           day;
}

}  // namespace

LocalNotificationWrapper* LocalNotificationWrapper::Instance() {
    return engine::LazyPersistentComponent<LocalNotificationWrapper>("LocalNotificationManager");
}

int64_t LocalNotificationWrapper::CurrentDateTime() {
    return engine::Time::localNowTicks();
}

LocalNotifications::BaseLocalNotificationsManager* LocalNotificationWrapper::Manager() {
    // Created on demand because Awake needs the manager before Init has run. Dispose does not
    // clear the pointer, so the same object serves later pauses.
    if (!_Manager)
        _Manager = std::make_unique<LocalNotifications::TorvaAndroidLocalNotificationsManager>();
    return _Manager.get();
}

void LocalNotificationWrapper::Awake() {
    // A fresh start withdraws what the previous run left.
    Manager()->CancelAllNotifications();
}

void LocalNotificationWrapper::Init() {
    Manager()->Init();
    const int64_t nowUtc = engine::Time::utcNowTicks();
    if (engine::Settings::HasKey(FIRST_ENTRANCE_PREFS_KEY)) {
        const std::string text = engine::Settings::GetString(FIRST_ENTRANCE_PREFS_KEY);
        int64_t seconds = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // An unreadable value stays as it is: this run counts as the first.
        // So does a time before 1970 or after 9999, which no install has.
        constexpr int64_t kLastSecond = 253402300799;
        // The whole text must be a number: "123x" fails on the end check. The range check also
        // keeps the multiplication below from overflowing.
        const bool read = !text.empty() && ec == std::errc() && end == text.data() + text.size() &&
                          seconds >= 0 && seconds <= kLastSecond;
        const int64_t utc =
            read ? engine::kUnixEpochTicks + seconds * engine::kTicksPerSecond : nowUtc;
        _firstEntrance = LocalTime::ToLocalTicks(utc);
        return;
    }
    // The stored value is UTC, while the field holds local time; each later run converts it with
    // the zone then in force.
    engine::Settings::SetString(FIRST_ENTRANCE_PREFS_KEY, std::to_string(UnixSecondsOf(nowUtc)));
    engine::Settings::Save();  // once per installation
    _firstEntrance = LocalTime::ToLocalTicks(nowUtc);
}

void LocalNotificationWrapper::ScheduleNotifications() {
    const int64_t now = CurrentDateTime();
    const engine::CivilTime today = LocalTime::Civil(now);
    const engine::CivilTime first = LocalTime::Civil(_firstEntrance);
    // Calendar days are compared, not 24 hours: a player who first enters at 23:50 and leaves at
    // 00:10 gets no one-day reminder.
    if (today.year == first.year && today.dayOfYear == first.dayOfYear)
        ScheduleNotification(0, NotificationType::Absent_1, _firstEntrance + kDay);
    ScheduleNotification(1, NotificationType::Absent_7, _firstEntrance + 7 * kDay);
    const bool firstWeek = now - _firstEntrance < 7 * kDay;
    // Counting from the first entrance as day 0, leaving on day 2 gives weekly reminders from days
    // 10 and 13, clear of the one on day 7. Leaving on day 20 gives days 23 and 26.
    const int64_t base = firstWeek ? _firstEntrance + 7 * kDay : now;
    ScheduleNotification(static_cast<int32_t>(NotificationType::Absent_more_than_7),
                         NotificationType::Absent_more_than_7, base + 3 * kDay, CalendarUnit::Week);
    ScheduleNotification(SECOND_WEEKLY_ID, NotificationType::Absent_more_than_7, base + 6 * kDay,
                         CalendarUnit::Week);
}

void LocalNotificationWrapper::ScheduleNotification(int32_t id, NotificationType type,
                                                    int64_t fireDate, CalendarUnit repeat) {
    const int64_t nowUtc = engine::Time::utcNowTicks();
    // A single reminder whose time has passed is withdrawn under its id, as the seven-day one is
    // after the first week. The date is tested before the night shift, so one due at 08:00 is not
    // revived for 19:00.
    if (LocalTime::ToUtcTicks(fireDate) < nowUtc && repeat == CalendarUnit::None) {
        Manager()->CancelNotifications(id);
        return;
    }
    const std::string title = Term(type, "title");
    const std::string message = Term(type, "msg");
    // The shift works on the local hour, so it has to come before the conversion to UTC.
    const int64_t fireUtc = LocalTime::ToUtcTicks(OutOfTheNight(fireDate));
    const int64_t ticks = fireUtc - nowUtc;
    // Rounded up to whole seconds.
    const int64_t delay =
        ticks / engine::kTicksPerSecond + (ticks % engine::kTicksPerSecond > 0 ? 1 : 0);
    // A delay outside 32 bits, possible after a large clock change, is held at the limit instead
    // of wrapping to the other sign.
    const auto delay32 = static_cast<int32_t>(std::clamp<int64_t>(delay, INT32_MIN, INT32_MAX));
    if (repeat != CalendarUnit::None)
        Manager()->ScheduleRepeatingNotification(id, title, message, delay32, repeat);
    else
        Manager()->ScheduleNotification(id, title, message, delay32);
}

void LocalNotificationWrapper::CancelScheduleDispose() {
    // Cancelling first clears reminders that this round may not schedule again, such as the
    // one-day reminder on a later day. Dispose comes last, as scheduling still needs the manager.
    Manager()->CancelAllNotifications();
    ScheduleNotifications();
    Manager()->Dispose();
}

void LocalNotificationWrapper::OnApplicationPause(bool paused) {
    if (paused)
        CancelScheduleDispose();
    else
        Manager()->CancelAllNotifications();
}

void LocalNotificationWrapper::OnApplicationQuit() {
    // An exception is reported here with an empty stack trace and does not leave the quit hook; on
    // a pause it would pass on to the caller.
    try {
        CancelScheduleDispose();
    } catch (const std::exception& e) {
        ExceptionAnalytic::Instance()->AddException(
            "[LocalNotificationWrapper.OnApplicationQuit] Exception msg={0}, stacktrace={1}",
            std::string(e.what()), std::string());
    }
}
