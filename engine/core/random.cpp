/*
 * Serves every draw from one Mersenne Twister, seeded from the steady clock on first use and again
 * when the registered reset runs.
 */
#include "engine/core/random.h"

#include <chrono>
#include <random>

#include "engine/core/statics.h"

namespace engine {
namespace {

uint32_t ClockSeed() {
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::mt19937& Generator() {
    static std::mt19937 generator{ClockSeed()};
    return generator;
}

const StaticReset kReset{"engine.Random", [] { Generator().seed(ClockSeed()); }};

}  // namespace

int32_t Random::Range(int32_t min, int32_t max) {
    if (max <= min)
        return min;
    // The distribution includes both ends, hence max - 1, which cannot overflow because max > min
    // here.
    return std::uniform_int_distribution<int32_t>(min, max - 1)(Generator());
}

void Random::InitState(uint32_t seed) {
    Generator().seed(seed);
}

}  // namespace engine
