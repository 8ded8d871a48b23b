#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/scripted_platform.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::platform::AdShowResult;
using engine::platform::ScriptedAnswer;
using engine::platform::ScriptedPlatform;
using engine::platform::Services;

class PlatformServicesTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(PlatformServicesTest, AnswersComeOnTheNextFrameAndAResetDropsThem) {
    std::vector<int> order;
    Services::Later([&] {
        order.push_back(1);
        Services::Later([&] { order.push_back(3); });
    });
    Services::Later([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    runtime.Step();
    EXPECT_EQ(order, (std::vector<int>{1, 2})) << "an answer queued by an answer waits a frame";
    runtime.Step();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    Services::Later([&] { order.push_back(4); });
    engine::Statics::ResetAll();
    runtime.Step();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_FALSE(Services::Installed());
    Services::Later([&] { order.push_back(5); });
    runtime.Step();
    EXPECT_EQ(order.back(), 5) << "answers flow again after a reset";
}

TEST_F(PlatformServicesTest, TheLinuxProviderIsTheDefaultAndAProviderNeedsEveryPort) {
    EXPECT_EQ(Services::ProviderName(), "linux");
    engine::platform::Provider partial;
    partial.name = "partial";
    EXPECT_THROW(Services::Install(partial), std::invalid_argument);
    EXPECT_EQ(Services::ProviderName(), "linux");
}

TEST_F(PlatformServicesTest, ScriptedAnswersComeLaterNeverTwiceOrWhenReleased) {
    struct Case {
        ScriptedAnswer mode;
        std::vector<size_t> countsAfterFrames;  // after 0, 1, 2, 3 frames
        size_t afterRelease;                    // after ReleaseHeld and a frame
    };
    const Case cases[] = {
        {ScriptedAnswer::Later, {0, 1, 1, 1}, 1},
        {ScriptedAnswer::Never, {0, 0, 0, 0}, 0},
        {ScriptedAnswer::Twice, {0, 1, 2, 2}, 2},
        {ScriptedAnswer::Held, {0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto platform = ScriptedPlatform::Install();
        platform.ads->showAnswer = c.mode;
        platform.ads->showResult = AdShowResult::Skipped;
        std::vector<AdShowResult> outcomes;
        Services::Ads().Show("freeGold", [&](AdShowResult r) { outcomes.push_back(r); });
        for (size_t frame = 0; frame < c.countsAfterFrames.size(); ++frame) {
            EXPECT_EQ(outcomes.size(), c.countsAfterFrames[frame]) << "after frame " << frame;
            runtime.Step();
        }
        platform.ads->ReleaseHeld();
        runtime.Step();
        EXPECT_EQ(outcomes.size(), c.afterRelease);
        for (AdShowResult r : outcomes)
            EXPECT_EQ(r, AdShowResult::Skipped);
    }
}

}  // namespace
