#pragma once
// The engine's random numbers: one shared generator, seeded from the clock
// at start and again by a fresh start (engine::Statics), and reseedable so a
// test can replay a draw. Main thread only.

#include <cstdint>

namespace engine {

class Random {
public:
    // A whole number in [min, max), every value equally likely; min when
    // the range is empty (max <= min).
    static int32_t Range(int32_t min, int32_t max);
    // Restarts the shared generator from a seed.
    static void InitState(uint32_t seed);
};

}  // namespace engine
