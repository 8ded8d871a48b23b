#include <gtest/gtest.h>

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
