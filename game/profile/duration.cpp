/*
 * Fixes an end point in nanoseconds on the game clock when constructed. Calc derives the whole
 * seconds left from it, so the stored count stands still between calls.
 */
#include "game/profile/duration.h"

#include "engine/core/runtime.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/stable_hash.h"

namespace {
constexpr int64_t kNanosPerSecond = 1000000000;

// Whole seconds from `nanos`, rounded up (toward +infinity).
int64_t CeilSeconds(int64_t nanos) {
    int64_t q = nanos / kNanosPerSecond;
    // Integer division drops the fraction toward zero, so only a positive remainder needs the
    // extra second: 8.1 s gives 8, then 9, while -1.5 s is already -1.
    if (nanos % kNanosPerSecond > 0)
        ++q;
    return q;
}
}  // namespace

Duration::Duration(int64_t sec) : Duration(sec, 0) {}

Duration::Duration(int64_t secLeft, int64_t unixEnd)
    : _totalSec(secLeft),
      totalSecUnixTimestamp(unixEnd),
      _lastCalculateTime(static_cast<float>(engine::Time::time())),
      _endNanos(engine::Time::timeNanos() + secLeft * kNanosPerSecond) {}

void Duration::Calc() {
    const int64_t now = engine::Time::timeNanos();
    _totalSec = CeilSeconds(_endNanos - now);
    _lastCalculateTime = static_cast<float>(engine::Time::time());
}

void Duration::Stop() {
    _totalSec = 0;
    // The end point moves too, otherwise the next Calc would bring the old time back.
    _endNanos = engine::Time::timeNanos();
}

std::string Duration::ToString() const {
    return game::FormatComposite(
        "[Duration] TotalSec={0}, IsFinished={1}, totalSecUnixTimestamp={2}, "
        "_lastCalculateTime={3}",
        _totalSec, IsFinished(), totalSecUnixTimestamp, _lastCalculateTime);
}

int32_t Duration::GetHashCode() const {
    return game::HashInt64(totalSecUnixTimestamp);
}
