#pragma once
// The device's local wall clock: instants (UTC ticks) to local wall-clock
// ticks of the zone in force at that instant and back, and the calendar
// fields of a tick count. Ticks are 100 ns since 0001-01-01 (clock.h);
// wall-clock ticks count as if the local day had no zone, so adding a day
// keeps the time of day across a change of the zone's offset. The zone is
// the running clock's (the system's when no runtime runs).

#include <cstdint>

namespace engine {

struct CivilTime {
    int32_t year = 1;
    int32_t month = 1;  // 1-12
    int32_t day = 1;    // 1-31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t dayOfYear = 1;  // 1-366
};

class LocalTime {
public:
    static constexpr int64_t kTicksPerDay = 864000000000LL;

    static int64_t ToLocalTicks(int64_t utcTicks);
    // The instant whose local wall clock shows `localTicks`. A time the
    // clocks skipped (the hour a zone springs forward) maps to the instant
    // an hour later on the wall clock; a repeated one to its first instant.
    static int64_t ToUtcTicks(int64_t localTicks);

    static CivilTime Civil(int64_t ticks);
    static int64_t FromCivil(int32_t year, int32_t month, int32_t day, int32_t hour = 0,
                             int32_t minute = 0, int32_t second = 0);
};

}  // namespace engine
