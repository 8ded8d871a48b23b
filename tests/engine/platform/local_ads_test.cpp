/*
 * Runs the local ad service through loading, showing and reporting a video, with the runtime's
 * time deciding when each stage ends. Options are set before Install, Initialize starts the
 * loading, and Show hands its outcome to a callback on a later frame. A finished video is also
 * reported through `adFinished`, ahead of that callback.
 */
#include <gtest/gtest.h>

#include "tests/engine/platform/platform_fixture.h"

namespace {

using engine::platform::AdShowResult;
using engine::platform::Services;

class LocalAdsTest : public test::LinuxPlatformTest {
protected:
    // The waits in the tests are built around these lengths: 2.1 just passes the load of 2, and
    // 4.8 then 0.4 straddle the video's 5.
    LocalAdsTest() {
        options.adPlacements = {"freeGold", "videoChest"};
        options.adLoadSeconds = 2;
        options.adVideoSeconds = 5;
    }
};

TEST_F(LocalAdsTest, AVideoIsReadyAfterLoadingPlaysItsTimeAndReportsItsOutcomeOnce) {
    for (AdShowResult outcome :
         {AdShowResult::Finished, AdShowResult::Skipped, AdShowResult::Failed}) {
        SCOPED_TRACE(std::string(engine::platform::AdShowResultName(outcome)));
        options.adOutcome = outcome;
        // The network's own report, which the game's server trusts.
        std::vector<std::string> reported;
        // 99 stands for "not recorded". Starting from 0 would let the check for a report before
        // the callback pass without any report.
        size_t outcomesAtReport = 99;
        // A pointer, because the list of outcomes is declared only after Install, while the lambda
        // below must already be able to refer to it.
        std::vector<AdShowResult>* seen = nullptr;
        options.adFinished = [&](std::string_view placement) {
            reported.emplace_back(placement);
            outcomesAtReport = seen ? seen->size() : 99;
        };
        Install();
        auto& ads = Services::Ads();
        EXPECT_FALSE(ads.IsReady("freeGold")) << "ready before it was started";
        ads.Initialize("1234567");
        EXPECT_TRUE(ads.IsInitialized());
        EXPECT_FALSE(ads.IsReady("freeGold"));
        runtime.RunFor(2.1);
        EXPECT_TRUE(ads.IsReady("freeGold"));
        EXPECT_FALSE(ads.IsReady("leaveBattle")) << "a placement it does not offer";

        std::vector<AdShowResult> outcomes;
        seen = &outcomes;
        ads.Show("freeGold", [&](AdShowResult r) { outcomes.push_back(r); });
        EXPECT_FALSE(ads.IsReady("videoChest")) << "a second video while one plays";
        runtime.RunFor(4.8);
        EXPECT_TRUE(outcomes.empty()) << "ended before its length";
        runtime.RunFor(0.4);
        EXPECT_EQ(outcomes, std::vector<AdShowResult>{outcome});
        // About 0.2 has passed since the video ended, short of the 2 a load takes. The other
        // placement keeps its own loaded video and is ready as soon as nothing plays.
        EXPECT_FALSE(ads.IsReady("freeGold")) << "the next video loads first";
        EXPECT_TRUE(ads.IsReady("videoChest"));
        runtime.RunFor(2.1);
        EXPECT_TRUE(ads.IsReady("freeGold"));
        // Runs on well past another video's length to catch a callback that fires twice.
        runtime.RunFor(10);
        EXPECT_EQ(outcomes.size(), 1u);
        if (outcome == AdShowResult::Finished) {
            EXPECT_EQ(reported, std::vector<std::string>{"freeGold"});
            EXPECT_EQ(outcomesAtReport, 0u) << "reported before the show's callback";
        } else {
            EXPECT_TRUE(reported.empty()) << "only a finished video is reported";
        }
    }
}

TEST_F(LocalAdsTest, AShowWithoutAReadyVideoFailsOnTheNextFrame) {
    Install();
    auto& ads = Services::Ads();
    ads.Initialize("");
    EXPECT_FALSE(ads.IsInitialized()) << "started without a game id";
    std::vector<AdShowResult> outcomes;
    ads.Show("freeGold", [&](AdShowResult r) { outcomes.push_back(r); });
    // Even an immediate failure is not delivered from inside Show, so callers never have their
    // callback run before the call returns.
    EXPECT_TRUE(outcomes.empty());
    runtime.Step();
    EXPECT_EQ(outcomes, std::vector<AdShowResult>{AdShowResult::Failed});
}

}  // namespace
