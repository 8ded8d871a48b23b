#include "game/battle/lagometer.h"

#include <gtest/gtest.h>

#include "game/matchmaking/network_dev.h"
#include "tests/support/fresh_engine.h"

namespace {

constexpr int64_t kSecond = 10'000'000;

class LagometerTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkDev::SetRoomDefaults();
        Lagometer::Restart(0);
    }
    // One report per 100 ms of a window starting at `from`.
    int64_t Window(int64_t from, int late, int onTime, int32_t ping = 40) {
        int64_t now = from;
        for (int i = 0; i < late + onTime; ++i)
            Lagometer::Report(i < late ? 450 : 100, ping, now += kSecond / 10);
        return now;
    }
    test::FreshEngine fresh;
};

TEST_F(LagometerTest, CountsLateMovesPerWindowAfterAFirstWindowWithoutAValue) {
    // The first window gives -1 however much arrived.
    int64_t now = Window(0, 10, 30);
    Lagometer::Report(100, 40, now = 6 * kSecond);
    EXPECT_EQ(Lagometer::LagValue(), -1);
    // 13 counted moves (the one that closed the window among them), 4 late:
    // 4 * 100000 / (13 * 100) = 307.
    now = Window(now, 4, 8);
    Lagometer::Report(100, 40, now + 6 * kSecond);
    EXPECT_EQ(Lagometer::LagValue(), 307);
    EXPECT_EQ(Lagometer::LagLine(), " 307");
}

TEST_F(LagometerTest, ThinWindowsAndHighPingPlayersGiveNoValue) {
    int64_t now = Window(0, 1, 20);
    Lagometer::Report(100, 40, now += 6 * kSecond);  // -1, the window restarts
    now = Window(now, 5, 8);
    Lagometer::Report(100, 40, now += 6 * kSecond);
    ASSERT_GT(Lagometer::LagValue(), 0);
    // Only 12 counted: too little data.
    now = Window(now, 6, 5);
    Lagometer::Report(100, 40, now += 6 * kSecond);
    EXPECT_EQ(Lagometer::LagValue(), -1);
    // Moves of a player with a ping of 150 never count.
    now = Window(now, 20, 20, 150);
    Lagometer::Report(100, 40, now += 6 * kSecond);
    EXPECT_EQ(Lagometer::LagValue(), -1);
    Lagometer::Restart(now);
    EXPECT_EQ(Lagometer::LagValue(), -2);
    EXPECT_EQ(Lagometer::LagLine(), "");
}

}  // namespace
