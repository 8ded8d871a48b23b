// Many clients at once, each holding its kept-alive connection busy: every
// one is served without waiting for the others to finish.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "backend/web/region_route.h"
#include "backend/web/web_server.h"
#include "engine/core/log.h"
#include "tests/support/web_crowd.h"

namespace {

TEST(WebServerLoadTest, TwoHundredFiftySixBusyClientsAreAllAnswered) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    backend::WebServer server;
    backend::RegisterRegionRoute(server, "EU");
    ASSERT_TRUE(server.Start());
    constexpr int kClients = 256;
    test::WebCrowd crowd(server.Port(), kClients, "/ajax.php?page=account&act=region");
    // Served in turn, all are answered within a second on an idle machine;
    // the bound leaves room for a busy one. Clients stuck behind others'
    // connections waited a minute and more.
    const bool all = crowd.WaitForAll(std::chrono::seconds(60));
    crowd.Stop();
    const auto waits = crowd.FirstAnswerSeconds();
    ASSERT_TRUE(all) << crowd.Answered() << " of " << kClients << " clients answered";
    const double median = waits[waits.size() / 2];
    const double worst = waits.back();
    std::printf("first answers of %d clients: median %.3f s, worst %.3f s, %zu requests\n",
                kClients, median, worst, crowd.Requests());
    RecordProperty("median_first_answer_ms", static_cast<int>(median * 1000));
    RecordProperty("worst_first_answer_ms", static_cast<int>(worst * 1000));
    EXPECT_LT(worst, 10.0);
    server.Stop();
}

}  // namespace
