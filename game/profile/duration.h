#pragma once
// A count of whole seconds left, and the interface of everything that runs
// out after a time (timed items, premium, chest unlocks, bank offers,
// banners, the clan's request pause). Owners hold their Duration by shared
// reference; giving an owner a new Duration re-times it.
//
// The seconds left follow an end point on the engine's game clock, so a
// reading never depends on how often it is brought up to date: a count of
// 10 read 1.9 s later shows 9, and 3.8 s later 7.

#include <cstdint>
#include <memory>
#include <string>

class Duration {
public:
    explicit Duration(int64_t sec);
    // Seconds left and the end as unix seconds (carried for display and
    // identity; the counting never reads it).
    Duration(int64_t secLeft, int64_t totalSecUnixTimestamp);

    int64_t TotalSec() const { return _totalSec; }
    bool IsFinished() const { return _totalSec < 1; }
    int64_t TotalSecUnixTimestamp() const { return totalSecUnixTimestamp; }
    float LastCalculateTime() const { return _lastCalculateTime; }

    // Brings the seconds left up to date with the game clock: the whole
    // seconds until the end point, rounded up.
    void Calc();
    // Ends the count now (0 left).
    void Stop();

    // "[Duration] TotalSec={0}, IsFinished={1}, totalSecUnixTimestamp={2}, _lastCalculateTime={3}"
    std::string ToString() const;
    // The end stamp's two halves combined by exclusive or.
    int32_t GetHashCode() const;

private:
    int64_t _totalSec = 0;
    int64_t totalSecUnixTimestamp = 0;
    float _lastCalculateTime = 0;
    int64_t _endNanos = 0;  // the end on the game clock
};

// An owner of a Duration, known to the one-second ticker.
class IItemWithDuration {
public:
    virtual ~IItemWithDuration() = default;
    // Null: the owner is not timed.
    virtual std::shared_ptr<Duration> GetDuration() const = 0;
    virtual void SetDuration(std::shared_ptr<Duration> duration) = 0;
    virtual int32_t ItemID() const = 0;
    // The identity that keeps an owner from being registered twice.
    virtual int32_t ItemIDHashCode() const = 0;
    // The owner's debug text, for the ticker's error line.
    virtual std::string ToString() const = 0;
};
