#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Time;

// Records what deltaTime reads in each hook of a frame.
struct DeltaReader : engine::Component {
    std::vector<std::pair<std::string, float>> reads;
    float fixedStepToSet = 0;  // set inside the first FixedUpdate when > 0
    void Update() override { reads.emplace_back("Update", Time::deltaTime()); }
    void LateUpdate() override { reads.emplace_back("LateUpdate", Time::deltaTime()); }
    void FixedUpdate() override {
        if (fixedStepToSet > 0) {
            Time::SetFixedDeltaTime(std::exchange(fixedStepToSet, 0.0f));
            reads.emplace_back("FixedUpdate after set", Time::deltaTime());
            return;
        }
        reads.emplace_back("FixedUpdate", Time::deltaTime());
    }
};

class TimeTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    DeltaReader* reader = engine::GameObject::Create("reader")->AddComponent<DeltaReader>();
};

TEST_F(TimeTest, DeltaTimeIsTheStepOfThePhaseItIsReadIn) {
    using Reads = std::vector<std::pair<std::string, float>>;
    Time::SetTimeScale(0.5f);
    runtime.Step(0.1);  // 0.05 scaled: two fixed steps of 0.02
    EXPECT_EQ(reader->reads, (Reads{{"FixedUpdate", 0.02f},
                                    {"FixedUpdate", 0.02f},
                                    {"Update", 0.05f},
                                    {"LateUpdate", 0.05f}}));

    reader->reads.clear();
    reader->fixedStepToSet = 0.01f;
    runtime.Step(0.02);  // 0.01 + 0.01 left over: one step, which shortens the next ones
    EXPECT_EQ(reader->reads,
              (Reads{{"FixedUpdate after set", 0.01f}, {"Update", 0.01f}, {"LateUpdate", 0.01f}}));
    reader->reads.clear();
    runtime.Step(0.02);
    EXPECT_EQ(reader->reads,
              (Reads{{"FixedUpdate", 0.01f}, {"Update", 0.01f}, {"LateUpdate", 0.01f}}));

    // A hitch is capped at the maximum delta before scaling.
    reader->reads.clear();
    Time::SetTimeScale(0);
    runtime.Step(5.0);
    EXPECT_EQ(reader->reads, (Reads{{"Update", 0.0f}, {"LateUpdate", 0.0f}}));
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), Time::maximumDeltaTime());

    engine::Statics::ResetAll();
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_EQ(Time::fixedDeltaTime(), 0.02f);
}

}  // namespace

namespace {

// The scaled clock's advance lies between `speed` times the real time read
// just inside and just outside its two readings, however slow the machine.
TEST(ScaledClockTest, RunsSpeedTimesTheSystemClockAndSleepsThatMuchLess) {
    for (double speed : {1.0, 4.0, 25.0}) {
        SCOPED_TRACE(speed);
        engine::SystemClock real;
        engine::ScaledClock scaled(speed);
        const int64_t outerStart = real.MonotonicNanos();
        const int64_t monotonic0 = scaled.MonotonicNanos();
        const int64_t innerStart = real.MonotonicNanos();
        // Two scaled milliseconds: at least that much passes on the scaled clock.
        scaled.SleepNanos(2'000'000);
        const int64_t innerEnd = real.MonotonicNanos();
        const int64_t monotonic1 = scaled.MonotonicNanos();
        const int64_t outerEnd = real.MonotonicNanos();

        const double advance = static_cast<double>(monotonic1 - monotonic0);
        EXPECT_GE(advance, speed * static_cast<double>(innerEnd - innerStart) - 2);
        EXPECT_LE(advance, speed * static_cast<double>(outerEnd - outerStart) + 2);
        EXPECT_GE(monotonic1 - monotonic0, 2'000'000);
    }
}

TEST(ScaledClockTest, ASpeedThatIsNoSpeedRunsAtOneAndWallTimeIsTheSystems) {
    for (double speed : {0.0, -3.0, std::nan(""), HUGE_VAL})
        EXPECT_EQ(engine::ScaledClock(speed).speed(), 1.0) << speed;
    engine::SystemClock real;
    engine::ScaledClock scaled(10);
    const int64_t before = real.UtcTicks();
    const int64_t at = scaled.UtcTicks();
    const int64_t after = real.UtcTicks();
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
}

}  // namespace
