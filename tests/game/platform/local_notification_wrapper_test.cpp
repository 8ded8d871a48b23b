/*
 * Checks when the game's reminders are scheduled, using a clock whose wall time and zone offset
 * the tests set freely. The wrapper remembers the first entrance in the settings, withdraws
 * reminders at start and on return, and schedules them when the game is paused or quits. Fire
 * times are worked out in local time from the first entrance, or from the moment of leaving once
 * that lies far back. The scripted notification service keeps what was scheduled and cancelled,
 * and the tests turn its delays back into local dates.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/core/clock.h"
#include "engine/core/local_time.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/localization/localization.h"
#include "engine/platform/scripted_platform.h"
#include "engine/settings/settings.h"
#include "game/platform/local_notification_wrapper.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::LocalTime;

// A zone whose offset changes once, at `switchAt` (UTC ticks), the way a
// zone starts daylight saving.
class ZoneClock final : public engine::ClockSource {
public:
    int64_t MonotonicNanos() override { return nanos; }
    int64_t UtcTicks() override { return utc; }
    // The new offset already applies at the switching instant itself.
    int32_t UtcOffsetSeconds(int64_t ticks) override { return ticks >= switchAt ? after : before; }
    // Moves both clocks together. A tick is 100 nanoseconds, so 30 seconds are 30,000,000,000
    // nanoseconds and 300,000,000 ticks.
    void SleepNanos(int64_t n) override {
        nanos += n;
        utc += n / 100;
    }

    // Moves the wall clock to a local time of the zone.
    void SetLocal(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi) {
        // The conversion needs the zone's offset, so the runtime must be up and the offsets set
        // before this is called. At the default offset of 3600 seconds, 10:00 local is stored as
        // 09:00 UTC. The monotonic time does not move.
        utc = LocalTime::ToUtcTicks(LocalTime::FromCivil(y, mo, d, h, mi));
    }

    int64_t nanos = 0;
    int64_t utc = 0;
    // The largest value means that the offset never changes.
    int64_t switchAt = INT64_MAX;
    int32_t before = 3600;
    int32_t after = 3600;
};

struct LocalMinute {
    int32_t year, month, day, hour, minute;
};

class ReminderTimesTest : public ::testing::Test {
protected:
    // "id@MM-DD HH:MM" of each reminder left, "+week" for a weekly one, and
    // "-id" for each withdrawn.
    std::vector<std::string> Left() const {
        std::vector<std::string> out;
        for (int32_t id : platform.notifications->cancelled)
            out.push_back("-" + std::to_string(id));
        for (const auto& n : platform.notifications->notified) {
            // The service is given a delay, not a date, so the date is rebuilt: the moment of
            // scheduling in whole Unix seconds plus the delay, turned into ticks. It is then shown
            // with the offset in force at that moment, so a daylight saving mistake appears as a
            // wrong hour.
            const int64_t fireUtc = engine::kUnixEpochTicks +
                                    (n.nowUtcMs / 1000 + n.delaySeconds) * engine::kTicksPerSecond;
            const auto c = LocalTime::Civil(LocalTime::ToLocalTicks(fireUtc));
            out.push_back(fmt::format("{}@{:02}-{:02} {:02}:{:02}{}", n.id, c.month, c.day, c.hour,
                                      c.minute, n.repeatSeconds == 7 * 86400 ? "+week" : ""));
        }
        return out;
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    ZoneClock clock;
    engine::Runtime runtime{&clock};
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
};

TEST_F(ReminderTimesTest, RemindersFollowTheFirstEntranceInLocalTimeOutOfTheNight) {
    // The zone moves from UTC+1 to UTC+2 at 2026-03-29 01:00 UTC.
    const int64_t dstStart = LocalTime::FromCivil(2026, 3, 29, 1, 0);
    struct Case {
        const char* name;
        LocalMinute first;
        LocalMinute leave;
        bool dst;
        std::vector<std::string> left;
    };
    // Reminders 0 to 3 fall 1, 7, 10 and 13 days after the first entrance, so 2 March gives 3, 9,
    // 12 and 15 March. After a long absence the weekly two fall 3 and 6 days after leaving
    // instead, and reminder 1 is withdrawn. Times in the night move to the evening: 23:30 becomes
    // 19:30 on the next day, 07:05 becomes 19:05. In the daylight saving case 1 April 10:00 is
    // 08:00 UTC, while the first entrance was at 09:00 UTC.
    const std::vector<Case> cases = {
        {"leaving on the first day",
         {2026, 3, 2, 10, 0},
         {2026, 3, 2, 11, 0},
         false,
         {"0@03-03 10:00", "1@03-09 10:00", "2@03-12 10:00+week", "3@03-15 10:00+week"}},
        {"leaving the next day",
         {2026, 3, 2, 10, 0},
         {2026, 3, 3, 12, 0},
         false,
         {"1@03-09 10:00", "2@03-12 10:00+week", "3@03-15 10:00+week"}},
        {"first entrance twenty days ago",
         {2026, 2, 10, 10, 0},
         {2026, 3, 2, 15, 20},
         false,
         {"-1", "2@03-05 15:20+week", "3@03-08 15:20+week"}},
        {"first entrance late at night",
         {2026, 3, 2, 23, 30},
         {2026, 3, 2, 23, 45},
         false,
         {"0@03-04 19:30", "1@03-10 19:30", "2@03-13 19:30+week", "3@03-16 19:30+week"}},
        {"first entrance early in the morning",
         {2026, 3, 2, 7, 5},
         {2026, 3, 2, 8, 0},
         false,
         {"0@03-03 19:05", "1@03-09 19:05", "2@03-12 19:05+week", "3@03-15 19:05+week"}},
        {"daylight saving begins before the reminders",
         {2026, 3, 25, 10, 0},
         {2026, 3, 25, 11, 0},
         true,
         {"0@03-26 10:00", "1@04-01 10:00", "2@04-04 10:00+week", "3@04-07 10:00+week"}},
        {"the same day of another year",
         {2025, 3, 2, 10, 0},
         {2026, 3, 2, 11, 0},
         false,
         {"-1", "2@03-05 11:00+week", "3@03-08 11:00+week"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh.Restart();
        // Stored settings survive a restart, so without this the first entrance of the previous
        // case would be used again.
        engine::Settings::DeleteAll();  // a new installation
        platform = engine::platform::ScriptedPlatform::Install();
        // The zone has to be in place before SetLocal, which converts with these offsets.
        clock.before = 3600;
        clock.after = c.dst ? 7200 : 3600;
        clock.switchAt = c.dst ? dstStart : INT64_MAX;
        clock.SetLocal(c.first.year, c.first.month, c.first.day, c.first.hour, c.first.minute);
        LocalNotificationWrapper* wrapper = LocalNotificationWrapper::Instance();
        wrapper->Init();
        clock.SetLocal(c.leave.year, c.leave.month, c.leave.day, c.leave.hour, c.leave.minute);
        // Forgets withdrawals made during the start, so that Left shows only those made on
        // leaving.
        platform.notifications->cancelled.clear();
        wrapper->OnApplicationPause(true);
        EXPECT_EQ(Left(), c.left);
        EXPECT_EQ(platform.notifications->cancelAllCalls, 2) << "at wake and before leaving";
    }
}

TEST_F(ReminderTimesTest, TheFirstEntranceIsKeptAsUnixSecondsOnce) {
    clock.SetLocal(2026, 3, 2, 10, 0);
    const int64_t firstUtc = clock.utc;
    LocalNotificationWrapper::Instance()->Init();
    // Kept as decimal text without any zone: 2 March 2026 10:00 at UTC+1 is stored as
    // "1772442000".
    EXPECT_EQ(engine::Settings::GetString(LocalNotificationWrapper::FIRST_ENTRANCE_PREFS_KEY),
              std::to_string((firstUtc - engine::kUnixEpochTicks) / engine::kTicksPerSecond));

    clock.SetLocal(2026, 3, 9, 12, 0);
    fresh.Restart();
    platform = engine::platform::ScriptedPlatform::Install();
    // A week later the stored value must win over the clock, or the reminders would start over at
    // each run.
    LocalNotificationWrapper::Instance()->Init();
    EXPECT_EQ(LocalNotificationWrapper::Instance()->FirstEntranceDateTime(),
              LocalTime::ToLocalTicks(firstUtc));

    // An unreadable value (or a time no install has, whose ticks would not
    // fit 64 bits): this run counts as the first, and the value stays.
    for (const char* stored : {"3/2/2026", "9223372036854775807", "-1", "253402300800"}) {
        engine::Settings::SetString(LocalNotificationWrapper::FIRST_ENTRANCE_PREFS_KEY, stored);
        // Init reads the setting afresh on each call, which is why the loop needs no restart.
        LocalNotificationWrapper::Instance()->Init();
        EXPECT_EQ(LocalNotificationWrapper::Instance()->FirstEntranceDateTime(),
                  LocalTime::ToLocalTicks(clock.utc))
            << stored;
        EXPECT_EQ(engine::Settings::GetString(LocalNotificationWrapper::FIRST_ENTRANCE_PREFS_KEY),
                  stored);
    }
}

TEST_F(ReminderTimesTest, EveryStartAndReturnWithdrawsAndEveryLeaveSchedules) {
    clock.SetLocal(2026, 3, 2, 10, 0);
    engine::Localization::SetText("English", "LocalNotifications/Absent_1_title", "We miss you");
    // Put in place before the wrapper exists, as a reminder that outlived the last run. Creating
    // the wrapper is enough to withdraw it; Init has not run yet at the check below.
    platform.notifications->pending[7] = {7, "left", "by the last run", 60, 0, 0};
    LocalNotificationWrapper* wrapper = LocalNotificationWrapper::Instance();
    EXPECT_TRUE(platform.notifications->pending.empty()) << "a fresh start withdraws";
    wrapper->Init();
    wrapper->OnApplicationPause(true);
    EXPECT_EQ(platform.notifications->pending.size(), 4u);
    clock.SleepNanos(30'000'000'000);
    wrapper->OnApplicationPause(false);
    EXPECT_TRUE(platform.notifications->pending.empty()) << "a return withdraws";
    // Quitting schedules without a pause before it, and the return above had emptied the list, so
    // the four counted next come from this call.
    wrapper->OnApplicationQuit();
    EXPECT_EQ(platform.notifications->pending.size(), 4u);
    EXPECT_EQ(platform.notifications->notified[0].title, "We miss you");
    EXPECT_EQ(platform.notifications->notified[0].message, "")
        << "a text the tables lack is left as the tables give it";
}

}  // namespace
