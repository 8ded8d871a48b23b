/*
 * Checks that rounding sends exact halves to the even neighbour, for doubles and for integer
 * division, on both sides of zero.
 */
#include <gtest/gtest.h>

#include "game/foundation/rounding.h"

namespace {

TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {{0.5, 0.0},    {1.5, 2.0},    {2.5, 2.0},
                                               {-0.5, -0.0},  {-1.5, -2.0},  {-2.5, -2.0},
                                               {2.4999, 2.0}, {2.5001, 3.0}, {7.0, 7.0}};
    // Zero and negative zero compare equal, so the -0.5 case does not check the sign of its
    // result.
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(game::RoundHalfToEven(value), rounded) << value;
}

TEST(RoundingTest, IntegerDivisionRoundsHalfToEven) {
    struct Case {
        int64_t n, d, q;
    };
    const Case cases[] = {{15, 10, 2},
                          {25, 10, 2},
                          {-15, 10, -2},
                          {-25, 10, -2},
                          {14, 10, 1},
                          {-14, 10, -1},
                          {16, 10, 2},
                          {-16, 10, -2},
                          {0, 10, 0},
                          // a unix time in 100 ns ticks, exactly half a second past
                          {17'000'000'005'000'000, 10'000'000, 1'700'000'000}};
    // In the large case the quotient is 1,700,000,000.5, and the even neighbour is the lower one.
    // Working in integers keeps that half exact.
    for (const Case& c : cases)
        EXPECT_EQ(game::DivRoundHalfToEven(c.n, c.d), c.q) << c.n;
}

}  // namespace
