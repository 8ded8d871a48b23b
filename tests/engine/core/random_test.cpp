/*
 * Checks the bounds of Random::Range and that a seed fixes the sequence it draws.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/support/fresh_engine.h"

namespace {

using engine::Random;

class RandomTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(RandomTest, RangeExcludesItsUpperBoundAndReachesEveryValue) {
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        // Five values are possible, so 2000 draws make it practically impossible to miss one by
        // chance.
        const int32_t v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{-2, -1, 0, 1, 2}));
}

TEST_F(RandomTest, EmptyRangeGivesItsLowerBound) {
    EXPECT_EQ(Random::Range(4, 4), 4);
    // Reversed bounds count as empty too and give the first argument.
    EXPECT_EQ(Random::Range(7, 1), 7);
}

TEST_F(RandomTest, SeedReplaysTheSameDraws) {
    auto draw = [] {
        std::vector<int32_t> out;
        for (int i = 0; i < 20; ++i)
            out.push_back(Random::Range(0, 1000));
        return out;
    };
    // The state is shared by all draws, so it is set again right before each sequence that is
    // compared.
    Random::InitState(42);
    const auto first = draw();
    Random::InitState(42);
    EXPECT_EQ(draw(), first);
    Random::InitState(43);
    EXPECT_NE(draw(), first);
}

}  // namespace
