#include "game/foundation/rounding.h"

#include <cmath>

namespace game {

double RoundHalfToEven(double value) {
    if (!std::isfinite(value))
        return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int64_t DivRoundHalfToEven(int64_t n, int64_t d) {
    // Floor division first, so the remainder is in [0, d).
    int64_t q = n / d;
    int64_t r = n % d;
    if (r < 0) {
        --q;
        r += d;
    }
    const int64_t twice = 2 * r;  // r < d, so no overflow for d < 2^62
    if (twice > d || (twice == d && (q % 2 != 0)))
        ++q;
    return q;
}

}  // namespace game
