/*
 * Estimates server time by adding a stored offset to the device's UTC clock. SetTimeDifferent
 * derives the offset and CurrentTime applies it; before the first set, and after a static reset,
 * it is zero and CurrentTime equals the local time.
 */
#include "game/foundation/unix_time.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "game/foundation/rounding.h"

namespace {

constexpr int64_t _unixStarTime = engine::kUnixEpochTicks;
int64_t _timeDifferent = 0;

const engine::StaticReset kReset{"UnixTime", [] { _timeDifferent = 0; }};

}  // namespace

int64_t UnixTime::GetLocalUnixSeconds() {
    return game::DivRoundHalfToEven(engine::Time::utcNowTicks() - _unixStarTime,
                                    engine::kTicksPerSecond);
}

int64_t UnixTime::CurrentTime() {
    return GetLocalUnixSeconds() + _timeDifferent;
}

void UnixTime::SetTimeDifferent(int64_t stime) {
    const int64_t local = GetLocalUnixSeconds();
    // With stime 1050 and local 1000 the offset is 50, so at local 1010 CurrentTime gives 1060.
    _timeDifferent = stime - local;
    engine::Log::Info(
        "<color=purple>[UnixTime]</color> ServerTime: {0} CurrentTime: {1} TimeDifferent: {2}",
        stime, local, _timeDifferent);
}

int64_t UnixTime::UnixStartTime() {
    return _unixStarTime;
}
