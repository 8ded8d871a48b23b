#pragma once
// Rounding to a whole number with halves going to the even neighbour, the
// rule every rounded figure of the client follows (0.5 -> 0, 1.5 -> 2,
// 2.5 -> 2). Independent of the floating-point environment.

#include <cstdint>

namespace game {

double RoundHalfToEven(double value);

// n / d rounded half to even, exact for every int64 (d > 0).
int64_t DivRoundHalfToEven(int64_t n, int64_t d);

}  // namespace game
