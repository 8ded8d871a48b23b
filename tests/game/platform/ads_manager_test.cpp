/*
 * Runs the ad manager's static entry points against a scripted ad service and a clock that moves
 * when told to. A show is accepted or refused at once, while its outcome comes in a later frame,
 * so the tests step the runtime between asking and checking. Counts per place and in total live in
 * shared settings and open up again when the period ends, which the tests reach by moving the
 * clock or by feeding in the backend's values. Late, doubled and lost answers from the service are
 * played out as well.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/scripted_platform.h"
#include "game/foundation/configuration.h"
#include "game/foundation/unix_time.h"
#include "game/platform/ads_manager.h"
#include "game/platform/ads_setting.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::platform::AdShowResult;
using engine::platform::ScriptedAnswer;
using Torva::ADS::ADSSetting;
using Torva::ADS::ADSType;
using Torva::ADS::ShowResult;

class AdsManagerTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the scripted service is already
    // installed when its placements are marked ready. Each place in kPlaces must have a placement,
    // since the id is dereferenced unchecked.
    AdsManagerTest() {
        for (ADSType type : Torva::ADS::kPlaces)
            platform.ads->ready.emplace(*Torva::ADS::PlacementId(type));
        ADSManager::Initialize();
    }

    // Asks for a video and records its outcome; whether it started.
    bool Show(ADSType type) {
        // The callback writes into the fixture, so a show still open must not be answered after
        // the test object is gone.
        return ADSManager::Show(type, [this](ShowResult r, const std::string& place) {
            outcomes.emplace_back(r, place);
        });
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // Takes the address of the clock, so the clock has to be declared above it and outlive it.
    engine::Runtime runtime{&clock};
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    std::vector<std::pair<ShowResult, std::string>> outcomes;
};

TEST_F(AdsManagerTest, TheServiceStartsOnceWithTheGameId) {
    ADSManager::Initialize();
    EXPECT_EQ(platform.ads->initializations, std::vector<std::string>{ADSSetting::GameId()});
}

// With the fixture's settings an hour gives one free gold and five videos in total. Of two free
// gold tries one starts, and of six chest tries four start, because 1 + 4 reaches the total.
TEST_F(AdsManagerTest, EachHourAllowsOneFreeGoldAndFiveVideosInAllOverADay) {
    int freeGold = 0, chests = 0;
    for (int hour = 0; hour < 24; ++hour) {
        for (int i = 0; i < 2; ++i) {
            if (Show(ADSType::FreeGold)) {
                ++freeGold;
                // Delivers the outcome and ends the show; without this frame the next Show would
                // be refused because one is still running.
                runtime.Step();
            }
        }
        EXPECT_FALSE(ADSManager::HaveAds(ADSType::FreeGold)) << "hour " << hour;
        EXPECT_TRUE(ADSManager::HaveAds(ADSType::VideoChest)) << "hour " << hour;
        for (int i = 0; i < 6; ++i) {
            if (Show(ADSType::VideoChest)) {
                ++chests;
                runtime.Step();
            }
        }
        for (ADSType type : Torva::ADS::kPlaces)
            EXPECT_FALSE(ADSManager::HaveAds(type)) << "the total of five binds, hour " << hour;
        clock.Advance(3601);  // the period ends once its last second has passed
    }
    EXPECT_EQ(freeGold, 24);
    EXPECT_EQ(chests, 24 * 4);
    EXPECT_EQ(outcomes.size(), static_cast<size_t>(24 * 5));
}

TEST_F(AdsManagerTest, APlaceWithoutCeilingNeverShowsAndNoTotalMeansNoSource) {
    // Zero closes the place; it does not mean unlimited. The other places keep their own ceilings.
    Configuration::SetAdsPlaceDailyBonus(0);
    EXPECT_FALSE(ADSManager::HaveAds(ADSType::DailyBonus));
    EXPECT_TRUE(ADSManager::HaveAds(ADSType::FreeGold));
    EXPECT_FALSE(ADSManager::HaveAds(ADSType::None)) << "a place without a placement";

    fresh.Restart();
    platform = engine::platform::ScriptedPlatform::Install();
    // The restart dropped the state the constructor had set up and Initialize is not called again,
    // so the service is marked as started by hand. That leaves the zero total as the reason for
    // the refusal.
    platform.ads->initialized = true;
    platform.ads->ready.emplace("freeGold");
    Configuration::SetAdsVideoMaxCount(0);
    EXPECT_FALSE(ADSManager::HaveAds(ADSType::FreeGold));
    EXPECT_FALSE(Show(ADSType::FreeGold));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[ADSManager] ADS not have"));
    EXPECT_TRUE(ADSManager::Instance()->Sources().empty());
}

TEST_F(AdsManagerTest, EveryOutcomeCountsAndReachesTheCallbackWithThePlaceNumber) {
    for (AdShowResult outcome :
         {AdShowResult::Failed, AdShowResult::Skipped, AdShowResult::Finished}) {
        // A failed or skipped video uses up the allowance just as a finished one does. The casts
        // below also require both result enums to give these three outcomes the same numbers.
        platform.ads->showResult = outcome;
        outcomes.clear();
        ASSERT_TRUE(Show(ADSType::LeaveBattle));
        EXPECT_TRUE(ADSManager::Instance()->InProgress());
        runtime.Step();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(static_cast<int>(outcomes[0].first), static_cast<int>(outcome));
        EXPECT_EQ(outcomes[0].second, "4");
        EXPECT_FALSE(ADSManager::HaveAds(ADSType::LeaveBattle)) << "the video was not counted";
        // LeaveBattle has no video left after one show, so the next outcome needs a new period.
        clock.Advance(3601);
    }
}

TEST_F(AdsManagerTest, OneShowAtATimeAndOneOutcomeEach) {
    platform.ads->showAnswer = ScriptedAnswer::Twice;
    ASSERT_TRUE(Show(ADSType::VideoChest));
    bool secondCalled = false;
    EXPECT_FALSE(ADSManager::Show(ADSType::FreeGold,
                                  [&](ShowResult, const std::string&) { secondCalled = true; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[ADSManager] ADS now is showed"));
    // Three frames leave room for the service's second answer to arrive; stopping after one could
    // miss it.
    runtime.RunFrames(3);
    EXPECT_EQ(outcomes.size(), 1u) << "the service's second answer reached the caller";
    EXPECT_FALSE(secondCalled);
    EXPECT_TRUE(ADSManager::HaveAds(ADSType::FreeGold)) << "the refused show was counted";
}

TEST_F(AdsManagerTest, AShowThatNeverEndsTimesOutAndVideosWorkAgain) {
    platform.ads->showAnswer = ScriptedAnswer::Held;
    ASSERT_TRUE(Show(ADSType::VideoChest));
    // Stops one second short of the limit; the later RunFor(2) passes it by one, so the two checks
    // enclose the timeout.
    runtime.RunFor(ADSManager::SHOW_TIMEOUT - 1);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(Show(ADSType::FreeGold));
    runtime.RunFor(2);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].first, ShowResult::Failed);
    EXPECT_EQ(outcomes[0].second, "1");
    EXPECT_FALSE(ADSManager::Instance()->InProgress());

    // The lost video's outcome comes at last, just before the next one's.
    platform.ads->ReleaseHeld();
    // The new show is held too, so the outcome that the next frame delivers can come only from the
    // show that timed out.
    platform.ads->showAnswer = ScriptedAnswer::Held;
    ASSERT_TRUE(Show(ADSType::FreeGold));
    runtime.Step();
    EXPECT_EQ(outcomes.size(), 1u) << "the late outcome was taken as the new show's";
    EXPECT_TRUE(ADSManager::Instance()->InProgress());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "of an ended show"));
    platform.ads->ReleaseHeld();
    runtime.Step();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].second, "5");
}

TEST_F(AdsManagerTest, TheBackendsCountsHoldUntilThePeriodEnds) {
    struct Case {
        const char* name;
        // Added to the current time again inside the loop, which gives the absolute end that is
        // sent as "t".
        int64_t endFromNow;  // seconds
        bool freeGoldLeft;
    };
    // Free gold allows one video and the backend reports one as used, so the answer depends on the
    // period alone. The last end, 4102444800, is above 2147483647 and would become -192522496 in a
    // signed 32-bit number, which looks long past.
    const Case cases[] = {
        {"a period still running", 600, false},
        {"a period that ended", -1, true},
        // Past 2038: a 32-bit end would wrap and end the period at once.
        {"a period ending after 2038", 4102444800LL - UnixTime::CurrentTime(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh.Restart();
        platform = engine::platform::ScriptedPlatform::Install();
        platform.ads->initialized = true;
        platform.ads->ready.emplace("freeGold");
        const int64_t end = UnixTime::CurrentTime() + c.endFromNow;
        ADSSetting::UpdatePlayerSettingV2(nlohmann::json{
            {"t", std::to_string(end)}, {"u", "1"}, {"t5", "1"}, {"t1", "not a number"}});
        EXPECT_EQ(ADSSetting::AdsTimeout, end);
        EXPECT_EQ(ADSSetting::CountPlaceVideoChest, 0) << "an unreadable count was taken";
        // Asking is what rolls an ended period over: HaveAds clears the old count and sets the new
        // end, so the timeout must be read after this call. AdsTimeoutRefresh is in minutes, hence
        // the factor 60.
        EXPECT_EQ(ADSManager::HaveAds(ADSType::FreeGold), c.freeGoldLeft);
        if (c.freeGoldLeft) {
            EXPECT_EQ(ADSSetting::AdsTimeout,
                      UnixTime::CurrentTime() + 60 * Configuration::AdsTimeoutRefresh())
                << "the new period starts when asked";
        }
    }
}

}  // namespace
