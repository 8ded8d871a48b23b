/*
 * Checks the server-corrected clock against a manual device clock. SetTimeDifferent stores the gap
 * between the server's time and the device's, and CurrentTime adds that gap to the device time
 * from then on. The local readings, GetLocalUnixSeconds and CurrentDateInSeconds, are checked for
 * rounding and for the time zone.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/foundation/time_utils.h"
#include "game/foundation/unix_time.h"
#include "tests/support/fresh_engine.h"

namespace {

class UnixTimeTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // Sets the device's UTC time from Unix seconds. extraTicks adds a fraction of a second for the
    // rounding tests.
    void SetUnixTicks(int64_t seconds, int64_t extraTicks = 0) {
        clock.SetUtcTicks(engine::kUnixEpochTicks + seconds * engine::kTicksPerSecond + extraTicks);
    }
};

TEST_F(UnixTimeTest, ServerOffsetIsReplacedNotAdded) {
    SetUnixTicks(1'700'000'000);
    EXPECT_EQ(UnixTime::CurrentTime(), 1'700'000'000);  // before any answer: the device's time
    UnixTime::SetTimeDifferent(1'700'000'120);
    EXPECT_EQ(UnixTime::CurrentTime(), 1'700'000'120);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             "<color=purple>[UnixTime]</color> ServerTime: 1700000120 "
                             "CurrentTime: 1700000000 TimeDifferent: 120"));
    // The device moves on by 10 seconds and the stored gap of 120 still applies, which gives 130.
    SetUnixTicks(1'700'000'010);
    EXPECT_EQ(UnixTime::CurrentTime(), 1'700'000'130);
    // The new gap is 70 - 10 = 60. Adding it to the old 120 would give 190 instead of 70.
    UnixTime::SetTimeDifferent(1'700'000'070);
    EXPECT_EQ(UnixTime::CurrentTime(), 1'700'000'070);
}

TEST_F(UnixTimeTest, LocalSecondsRoundHalfToEven) {
    const int64_t half = engine::kTicksPerSecond / 2;
    // 1000.5 goes down to the even 1000 and 1001.5 up to the even 1002; one tick under the half
    // always goes down.
    SetUnixTicks(1000, half);
    EXPECT_EQ(UnixTime::GetLocalUnixSeconds(), 1000);
    SetUnixTicks(1001, half);
    EXPECT_EQ(UnixTime::GetLocalUnixSeconds(), 1002);
    SetUnixTicks(1001, half - 1);
    EXPECT_EQ(UnixTime::GetLocalUnixSeconds(), 1001);
    EXPECT_EQ(UnixTime::UnixStartTime(), engine::kUnixEpochTicks);
}

TEST_F(UnixTimeTest, LocalDateSecondsCountTheZonesClock) {
    SetUnixTicks(1'700'000'000);
    clock.SetUtcOffsetSeconds(3 * 3600);
    UnixTime::SetTimeDifferent(1'700'000'050);
    EXPECT_EQ(TimeUtils::CurrentDateInSeconds(), 1'700'000'000 + 3 * 3600);
    // The zone's three hours are in the first value only and the server's 50 seconds in the second
    // only, so the two clocks can't be mixed.
    EXPECT_EQ(TimeUtils::CurrentDateInSeconds() - UnixTime::CurrentTime(), 3 * 3600 - 50);
}

}  // namespace
