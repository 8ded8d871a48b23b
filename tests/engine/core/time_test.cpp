#include <gtest/gtest.h>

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
