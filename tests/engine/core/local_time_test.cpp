/*
 * Checks the conversions between civil fields, ticks, UTC and local time against a clock whose
 * zone rule is written out in the test, so the outcome does not depend on the zone of the machine.
 * The fixture hands that clock to a runtime, and the zone conversions are expected to follow its
 * offsets. One test stays with pure calendar arithmetic, the other crosses both offset changes of
 * 2026.
 */
#include "engine/core/local_time.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::LocalTime;

// UTC+1, and UTC+2 from 2026-03-29 01:00 UTC to 2026-10-25 01:00 UTC.
class EuropeanClock final : public engine::ClockSource {
public:
    int64_t MonotonicNanos() override { return nanos; }
    int64_t UtcTicks() override { return utc; }
    // The argument is an instant in UTC ticks, compared directly with the two bounds. The range is
    // half open: at exactly 01:00 UTC on 25 October the offset is already 3600.
    int32_t UtcOffsetSeconds(int64_t t) override {
        static const int64_t start = LocalTime::FromCivil(2026, 3, 29, 1, 0);
        static const int64_t end = LocalTime::FromCivil(2026, 10, 25, 1, 0);
        return t >= start && t < end ? 7200 : 3600;
    }
    void SleepNanos(int64_t n) override { nanos += n; }
    int64_t nanos = 0;
    int64_t utc = engine::kUnixEpochTicks;
};

class LocalTimeTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    EuropeanClock clock;
    // Takes the address of the clock, so the clock must be declared before it and destroyed after
    // it.
    engine::Runtime runtime{&clock};
};

TEST_F(LocalTimeTest, CalendarFieldsRoundTripAcrossLeapYearsAndTheUnixEpoch) {
    EXPECT_EQ(LocalTime::FromCivil(1970, 1, 1), engine::kUnixEpochTicks);
    struct Case {
        int32_t y, m, d, h, mi, s, dayOfYear;
    };
    // The last number is the day of the year counted from 1. 2100 is no leap year, so its 1 March
    // is 31 + 28 + 1 = 60, while 2000 is one and gives 61.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 1},        {2024, 2, 29, 23, 59, 59, 60}, {2024, 12, 31, 12, 0, 0, 366},
        {2025, 12, 31, 1, 2, 3, 365}, {2100, 3, 1, 0, 0, 0, 60},     {2000, 3, 1, 0, 0, 0, 61},
    };
    for (const Case& c : cases) {
        const auto civil = LocalTime::Civil(LocalTime::FromCivil(c.y, c.m, c.d, c.h, c.mi, c.s));
        EXPECT_EQ(civil.year, c.y);
        EXPECT_EQ(civil.month, c.m);
        EXPECT_EQ(civil.day, c.d);
        EXPECT_EQ(civil.hour, c.h);
        EXPECT_EQ(civil.minute, c.mi);
        EXPECT_EQ(civil.second, c.s);
        EXPECT_EQ(civil.dayOfYear, c.dayOfYear) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST_F(LocalTimeTest, WallClockTimesMapToTheirInstantsAroundTheZonesChanges) {
    struct Case {
        const char* name;
        int32_t d, month, h, mi;              // local
        int32_t utcD, utcMonth, utcH, utcMi;  // the instant
    };
    // 02:30 on 29 March does not exist on the wall; it maps to 01:30 UTC, which reads 03:30 at the
    // new offset. 02:30 on 25 October happens at 00:30 and at 01:30 UTC, and the earlier instant
    // is expected.
    const Case cases[] = {
        {"winter", 28, 3, 10, 0, 28, 3, 9, 0},
        {"summer", 30, 3, 10, 0, 30, 3, 8, 0},
        {"skipped by spring: an hour later on the wall", 29, 3, 2, 30, 29, 3, 1, 30},
        {"repeated in autumn: the first", 25, 10, 2, 30, 25, 10, 0, 30},
        {"after the repeat", 25, 10, 3, 30, 25, 10, 2, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t utc =
            LocalTime::ToUtcTicks(LocalTime::FromCivil(2026, c.month, c.d, c.h, c.mi));
        EXPECT_EQ(utc, LocalTime::FromCivil(2026, c.utcMonth, c.utcD, c.utcH, c.utcMi));
    }
    const int64_t summer = LocalTime::FromCivil(2026, 7, 1, 12, 0);
    EXPECT_EQ(LocalTime::ToLocalTicks(summer), LocalTime::FromCivil(2026, 7, 1, 14, 0));
}

}  // namespace
