/*
 * Checks how the player's region is looked up, against a local web server. A region stored under
 * "uReg" answers without a request; otherwise the server is asked and a good answer is stored and
 * passed to the handler. A refused, failed or mistyped answer passes on an empty region and leaves
 * the setting unset, so a later lookup can ask again.
 */
#include "game/net/player_region.h"

#include <gtest/gtest.h>

#include <optional>

#include "backend/web_api/web_faults.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"
#include "tests/support/web_client_driver.h"

namespace {

using backend::WebFault;
using engine::Settings;

// The member order matters: the runtime takes the clock's address and the web driver takes the
// runtime and the server, so each is declared after what it uses.
class PlayerRegionTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};

    std::optional<std::string> Lookup() {
        // Stays empty until the handler has run, which keeps an empty region ("") apart from no
        // answer at all.
        std::optional<std::string> region;
        PlayerRegion::Create()->GetPlayerRegion([&](const std::string& r) { region = r; });
        EXPECT_TRUE(web.Drive([&] { return region.has_value(); }));
        return region;
    }
};

TEST_F(PlayerRegionTest, AStoredRegionAnswersAtOnceWithoutARequest) {
    ASSERT_TRUE(server.started);
    Settings::SetString("uReg", "NA");
    std::optional<std::string> region;
    PlayerRegion::Create()->GetPlayerRegion([&](const std::string& r) { region = r; });
    // No frame has run yet, so the handler must have been called inside GetPlayerRegion.
    EXPECT_EQ(region, "NA");
    // A second of game time lets a request that was merely delayed show up in the count.
    web.Advance(1.0);
    EXPECT_EQ(server.local.Web().Requests().Count(), 0u);
}

TEST_F(PlayerRegionTest, TheServersRegionIsStoredOnDiskAndPassedOn) {
    ASSERT_TRUE(server.started);
    server.local.Api().SetDefaultRegion("AS");
    EXPECT_EQ(Lookup(), "AS");
    const auto calls = web.Calls("account", "region");
    ASSERT_EQ(calls.size(), 1u);
    // The request sends a country parameter but no "kxid".
    EXPECT_NE(calls[0].target.find("&country="), std::string::npos);
    EXPECT_EQ(calls[0].target.find("kxid"), std::string::npos);

    // Flushed: the next run finds it without asking.
    web.Restart(fresh);
    EXPECT_EQ(Settings::GetString("uReg"), "AS");
}

TEST_F(PlayerRegionTest, AFalseAnswerGivesAnEmptyRegionAndStoresNothing) {
    ASSERT_TRUE(server.started);
    server.local.Api().Faults().Add("account", "region", WebFault::ErrorCode(100));
    EXPECT_EQ(Lookup(), "");
    EXPECT_FALSE(Settings::HasKey("uReg"));
}

TEST_F(PlayerRegionTest, SixFailedTransfersGiveOneReportAndAnEmptyRegion) {
    ASSERT_TRUE(server.started);
    // With kAlways the drop meets the retries too; a fault that ended earlier would let one of
    // them succeed.
    server.local.Api().Faults().Add("account", "region", WebFault::Drop(),
                                    backend::WebFaults::kAlways);
    EXPECT_EQ(Lookup(), "");
    runtime.RunFrames(3);
    const auto reports = test::HandedOverReports(log);
    ASSERT_EQ(reports.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(reports[0].rfind("[RegionManager] InitServer_OnResponse: ", 0), 0u) << reports[0];
    EXPECT_FALSE(Settings::HasKey("uReg"));
    // The six attempts end in the single report checked above, not in one for each attempt.
    EXPECT_EQ(web.Calls("account", "region").size(), 6u);
}

TEST_F(PlayerRegionTest, AMistypedAnswerIsReportedAndGivesAnEmptyRegion) {
    ASSERT_TRUE(server.started);
    // "result" is true here, so it is the number in "region" alone that makes the answer fail.
    server.local.Api().Faults().Add("account", "region",
                                    WebFault::Body(R"({"result": true, "region": 5})"));
    EXPECT_EQ(Lookup(), "");
    runtime.RunFrames(3);
    EXPECT_EQ(test::HandedOverReports(log),
              std::vector<std::string>{"[RegionManager] InitServer_OnResponse: the region answer: "
                                       "\"region\" is a whole number, not a text"});
    EXPECT_FALSE(Settings::HasKey("uReg"));
}

// Without a handler the lookup still learns and stores the region.
TEST_F(PlayerRegionTest, ALookupWithoutHandlerStillStores) {
    ASSERT_TRUE(server.started);
    PlayerRegion::Create()->GetPlayerRegion(nullptr);
    // No handler can signal the end, so the test waits for the stored setting itself.
    ASSERT_TRUE(web.Drive([] { return Settings::HasKey("uReg"); }));
    EXPECT_EQ(Settings::GetString("uReg"), "EU");
}

}  // namespace
