#pragma once
// The clock source every engine time is read from. The runtime reads it once
// per frame for frame times; wall-clock readings go to it directly. Tests use
// ManualClock, which moves only when told.

#include <cstdint>

namespace engine {

// 100 ns ticks since 0001-01-01, the form the system's wall-clock and weapon
// timings use. Unix time 0 in those ticks:
inline constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
inline constexpr int64_t kTicksPerSecond = 10000000LL;

class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Monotonic time in nanoseconds from an arbitrary origin.
    virtual int64_t MonotonicNanos() = 0;
    // UTC wall clock in 100 ns ticks since 0001-01-01.
    virtual int64_t UtcTicks() = 0;
    // Offset of the device's zone from UTC, in seconds, at the given instant.
    virtual int32_t UtcOffsetSeconds(int64_t utcTicks) = 0;
    // Real-time runs wait here between frames; a manual clock just advances.
    virtual void SleepNanos(int64_t nanos) = 0;
};

class SystemClock final : public ClockSource {
public:
    int64_t MonotonicNanos() override;
    int64_t UtcTicks() override;
    int32_t UtcOffsetSeconds(int64_t utcTicks) override;
    void SleepNanos(int64_t nanos) override;
};

// The system's monotonic clock run `speed` times faster from the moment it
// is made: a headless client and its embedded backend share one to play a
// battle (frames, game time, the battle server's clock) in a fraction of its
// time. Wall time stays the system's: the web API's answers, signatures and
// item timers are judged on it. Reads are const after construction, so
// threads may share it.
class ScaledClock final : public ClockSource {
public:
    explicit ScaledClock(double speed);

    double speed() const { return speed_; }
    int64_t MonotonicNanos() override;
    int64_t UtcTicks() override;
    int32_t UtcOffsetSeconds(int64_t utcTicks) override;
    void SleepNanos(int64_t nanos) override;

private:
    SystemClock system_;
    double speed_;
    int64_t monotonicStart_;
};

class ManualClock final : public ClockSource {
public:
    // Starts at 2026-01-01T00:00:00Z with a UTC zone unless told otherwise.
    ManualClock();

    void Advance(double seconds);
    void AdvanceNanos(int64_t nanos);
    void SetUtcTicks(int64_t ticks) { utcTicks_ = ticks; }
    void SetUnixSeconds(int64_t seconds) {
        utcTicks_ = kUnixEpochTicks + seconds * kTicksPerSecond;
    }
    void SetUtcOffsetSeconds(int32_t offset) { offset_ = offset; }

    int64_t MonotonicNanos() override { return nanos_; }
    int64_t UtcTicks() override { return utcTicks_; }
    int32_t UtcOffsetSeconds(int64_t) override { return offset_; }
    void SleepNanos(int64_t nanos) override { AdvanceNanos(nanos); }

private:
    int64_t nanos_ = 0;
    int64_t utcTicks_;
    int32_t offset_ = 0;
};

}  // namespace engine
