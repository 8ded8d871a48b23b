#include <gtest/gtest.h>

#include <limits>

#include "engine/platform/linux/sqlite_file.h"
#include "engine/platform/linux/stored_notifications.h"
#include "tests/engine/platform/platform_fixture.h"

namespace {

using engine::platform::LocalNotification;
using engine::platform::Services;
using engine::platform::detail::StoredNotifications;

constexpr int64_t kStart = 1767225600000;  // the manual clock's start, UTC ms

class StoredNotificationsTest : public test::LinuxPlatformTest {
protected:
    std::vector<std::string> Pending() {
        std::vector<std::string> out;
        StoredNotifications store(fresh.storage / "persistent" / "reminders.sqlite", false);
        for (const auto& n : store.Pending())
            out.push_back(std::to_string(n.id) + "@" +
                          std::to_string((n.fireAtMs - kStart) / 1000));
        return out;
    }
};

TEST_F(StoredNotificationsTest, RemindersSurviveTheRunAndShowWhenDue) {
    auto& service = Services::NotificationService();
    service.Notify({0, "Come back", "Your chest is ready", 60, 0, kStart});
    service.Notify({1, "A week", "We miss you", 120, 0, kStart});
    service.Notify({1, "A week", "We miss you", 180, 0, kStart});  // replaces the pending 1
    service.Notify({2, "Weekly", "New contracts", 30, 100, kStart});
    EXPECT_EQ(Pending(), (std::vector<std::string>{"2@30", "0@60", "1@180"}));

    NextRun();
    clock.Advance(29);
    runtime.Step(0);
    EXPECT_FALSE(log.Contains("[Reminders] Weekly"));
    clock.Advance(2);
    runtime.Step(0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Reminders] Weekly: New contracts"));
    EXPECT_EQ(Pending(), (std::vector<std::string>{"0@60", "2@130", "1@180"}));

    clock.Advance(330);  // 361 s: 0, 1 and the repeat due at 130 and 230 are past
    runtime.Step(0);
    EXPECT_TRUE(log.Contains("[Reminders] Come back: Your chest is ready"));
    EXPECT_TRUE(log.Contains("[Reminders] A week: We miss you"));
    EXPECT_EQ(Pending(), (std::vector<std::string>{"2@430"})) << "one showing for missed repeats";
}

// A damaged or edited file may hold any times: a repeat that cannot be
// stepped on within 64 bits ends its reminder after its showing, never
// wraps it into the past (or into undefined behaviour).
TEST_F(StoredNotificationsTest, StoredTimesTooLargeToStepOnEndTheirReminder) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const auto file = fresh.storage / "persistent" / "edited.sqlite";
    {
        engine::platform::detail::SqliteFile db("[test]", file, R"(
CREATE TABLE IF NOT EXISTS reminders(
  id INTEGER PRIMARY KEY, title TEXT NOT NULL, message TEXT NOT NULL,
  fire_at_ms INTEGER NOT NULL, repeat_seconds INTEGER NOT NULL);)");
        ASSERT_TRUE(db.Open());
        const int64_t rows[][3] = {
            {1, kStart, kMax},                // the repeat in milliseconds overflows
            {2, kMin, 60},                    // the time since it was due overflows
            {3, kStart - 1000, kMax / 1000},  // the next time overflows
            {4, kStart - 90000, 60},          // an ordinary repeat, 1.5 periods late
        };
        for (const auto& r : rows)
            ASSERT_TRUE(
                db.Run("INSERT INTO reminders VALUES (?, 't', 'm', ?, ?)", {r[0], r[1], r[2]}));
    }
    StoredNotifications store(file, false);
    EXPECT_EQ(store.ShowDue(kStart), 4);
    const auto left = store.Pending();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 4);
    EXPECT_EQ(left[0].fireAtMs, kStart + 30000);
}

TEST_F(StoredNotificationsTest, CancellingWithdrawsAndCounts) {
    auto& service = Services::NotificationService();
    EXPECT_EQ(service.CancelAll(), 0);
    service.Notify({0, "a", "b", 60, 0, kStart});
    service.Notify({2, "c", "d", 60, 0, kStart});
    service.Notify({5, "e", "f", 60, 0, kStart});
    EXPECT_TRUE(service.Cancel(2));
    EXPECT_TRUE(service.Cancel(9)) << "nothing pending under it, the request is still taken";
    EXPECT_EQ(Pending(), (std::vector<std::string>{"0@60", "5@60"}));
    EXPECT_EQ(service.CancelAll(), 2);
    clock.Advance(100);
    runtime.Step(0);
    EXPECT_FALSE(log.Contains("[Reminders] a: b"));
    EXPECT_TRUE(Pending().empty());
}

}  // namespace
