/*
 * Reads time from the system, from the system at a chosen speed, or from a clock moved by hand.
 * ScaledClock wraps a SystemClock and scales only monotonic time and sleeps, passing wall-clock
 * calls straight through.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace engine {

int64_t SystemClock::MonotonicNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::UtcTicks() {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return kUnixEpochTicks + ns / 100;
}

int32_t SystemClock::UtcOffsetSeconds(int64_t utcTicks) {
    std::time_t t = static_cast<std::time_t>((utcTicks - kUnixEpochTicks) / kTicksPerSecond);
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int32_t>(local.tm_gmtoff);
}

void SystemClock::SleepNanos(int64_t nanos) {
    if (nanos > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(nanos));
}

// A zero, negative, infinite or NaN speed falls back to 1, so the division in SleepNanos is well
// defined.
ScaledClock::ScaledClock(double speed)
    : speed_(std::isfinite(speed) && speed > 0 ? speed : 1.0),
      monotonicStart_(system_.MonotonicNanos()) {}

int64_t ScaledClock::MonotonicNanos() {
    // Only the time since construction is scaled: at speed 4, one real second later the clock
    // reads its start plus 4 seconds.
    const double real = static_cast<double>(system_.MonotonicNanos() - monotonicStart_);
    return monotonicStart_ + std::llround(real * speed_);
}

int64_t ScaledClock::UtcTicks() {
    return system_.UtcTicks();
}

int32_t ScaledClock::UtcOffsetSeconds(int64_t utcTicks) {
    return system_.UtcOffsetSeconds(utcTicks);
}

void ScaledClock::SleepNanos(int64_t nanos) {
    // The wait shrinks by the same factor: 20 ms at speed 4 sleeps 5 real ms.
    system_.SleepNanos(std::llround(static_cast<double>(nanos) / speed_));
}

ManualClock::ManualClock() {
    SetUnixSeconds(1767225600);
}

void ManualClock::Advance(double seconds) {
    AdvanceNanos(std::llround(seconds * 1e9));
}

// Zero and negative steps are ignored, so monotonic time cannot run backwards.
void ManualClock::AdvanceNanos(int64_t nanos) {
    if (nanos <= 0)
        return;
    nanos_ += nanos;
    utcTicks_ += nanos / 100;
}

}  // namespace engine
