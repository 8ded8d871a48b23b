/*
 * Checks that adding to a counter stops at the limits of the counter's own type, whatever the type
 * of the gain, and that AddGain turns negative gains away.
 */
#include "engine/core/saturating.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

TEST(SaturatingTest, SumsHoldTheCountersRange) {
    struct Case {
        int32_t value;
        int64_t gain;
        int32_t sum;
    };
    const Case cases[] = {
        {500, 100, 600},      {500, kMax32, kMax32},
        {kMax32, 1, kMax32},  {0, int64_t{1} << 40, kMax32},
        {-5, kMin32, kMin32}, {kMin32, -1, kMin32},
        {10, -20, -10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::SaturatingAdd(c.value, c.gain), c.sum) << c.value << " + " << c.gain;
    // 3 - 5 would wrap around in an unsigned type; the sum stops at 0 instead.
    EXPECT_EQ(engine::SaturatingAdd(uint32_t{3}, int32_t{-5}), 0u);
    // 33000 does not fit in 16 signed bits, so the limit 32767 comes back.
    EXPECT_EQ(engine::SaturatingAdd(int16_t{32000}, uint64_t{1000}), int16_t{32767});
}

TEST(SaturatingTest, GainsBelowZeroAreRefused) {
    int32_t money = 500;
    EXPECT_TRUE(engine::AddGain(money, kMax32));
    EXPECT_EQ(money, kMax32);
    money = 500;
    // 499 would fit, yet the gain is refused and the counter keeps its value.
    EXPECT_FALSE(engine::AddGain(money, -1));
    EXPECT_EQ(money, 500);
    uint32_t exp = 7;
    // Reaching the limit still counts as success: only the sign of the gain decides the result.
    EXPECT_TRUE(engine::AddGain(exp, uint64_t{1} << 33));
    EXPECT_EQ(exp, std::numeric_limits<uint32_t>::max());
}

}  // namespace
