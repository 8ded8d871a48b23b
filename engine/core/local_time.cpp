#include "engine/core/local_time.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

int32_t OffsetSeconds(int64_t utcTicks) {
    if (Runtime* runtime = Runtime::Current())
        return runtime->clock().UtcOffsetSeconds(utcTicks);
    SystemClock system;
    return system.UtcOffsetSeconds(utcTicks);
}

// Days from 0001-01-01 of a proleptic Gregorian date, and back (the
// civil-from-days algorithm on an era of 400 years).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // days since 0000-03-01, moved to 0001-01-01
}

bool IsLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

int64_t LocalTime::ToLocalTicks(int64_t utcTicks) {
    return utcTicks + int64_t{OffsetSeconds(utcTicks)} * kTicksPerSecond;
}

int64_t LocalTime::ToUtcTicks(int64_t localTicks) {
    constexpr int64_t kAround = 3 * 3600 * kTicksPerSecond;
    const int64_t near = localTicks - int64_t{OffsetSeconds(localTicks)} * kTicksPerSecond;
    // The offsets in force a little before and after: one of them, or both
    // in a repeated hour, give the instant.
    const int64_t early = localTicks - int64_t{OffsetSeconds(near - kAround)} * kTicksPerSecond;
    const int64_t late = localTicks - int64_t{OffsetSeconds(near + kAround)} * kTicksPerSecond;
    const bool earlyShows = ToLocalTicks(early) == localTicks;
    const bool lateShows = ToLocalTicks(late) == localTicks;
    if (earlyShows && lateShows)
        return std::min(early, late);
    if (lateShows)
        return late;
    // Shown by the earlier offset, or skipped by the clocks: the earlier
    // offset puts a skipped time that much later on the wall clock.
    return early;
}

CivilTime LocalTime::Civil(int64_t ticks) {
    const int64_t seconds = ticks / kTicksPerSecond;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    CivilTime c;
    c.hour = static_cast<int32_t>(rest / 3600);
    c.minute = static_cast<int32_t>(rest % 3600 / 60);
    c.second = static_cast<int32_t>(rest % 60);
    // Back from days since 0001-01-01 to a date.
    const int64_t z = days + 306;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    c.year = static_cast<int32_t>(y);
    c.month = static_cast<int32_t>(m);
    c.day = static_cast<int32_t>(d);
    static constexpr int32_t kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    c.dayOfYear = kBefore[c.month - 1] + c.day + (c.month > 2 && IsLeap(y) ? 1 : 0);
    return c;
}

int64_t LocalTime::FromCivil(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second) {
    const int64_t days = DaysFromCivil(year, month, day);
    return (days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second) * kTicksPerSecond;
}

}  // namespace engine
