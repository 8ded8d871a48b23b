// The achievement claim, statistics reset and rating routes as a client
// without the client's own checks would call them: the server refuses a
// second claim, an unfinished level and a reset it cannot charge for.

#include <gtest/gtest.h>

#include <string>

#include "backend/local/local_backend.h"
#include "backend/web_api/web_api.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"

namespace {

using backend::Json;

// The player is registered through the API object and not over HTTP, so the session has to be
// opened by hand before Call can use it.
class RatingsRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = api().Account().Register({}).account.userId;
        server.local.Web().Sessions().Open(user, "key");
        api().Chests().EnsureAccount(user);
    }
    backend::WebApi& api() { return server.local.Api(); }
    // A timeout is recorded with the query that caused it, but the parse still runs and throws if
    // the text is not JSON.
    Json Call(const std::string& query) {
        auto t = engine::http::Transfer::Get(
            server.local.BaseUrl() + "kxid=" + std::to_string(user) + "&kxkey=key&" + query);
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t)) << query;
        return Json::parse(t->text());
    }

    test::FreshEngine fresh;
    test::LocalBackendFixture server;
    uint32_t user = 0;
};

// Count takes the total reached, not an increase: 24 and then 25 end at 25, as the last check
// confirms, and not at 49.
TEST_F(RatingsRoutesTest, ALevelIsClaimedOnceAndOnlyWhenComplete) {
    const int64_t money = api().State().GetWallet(user).money;
    EXPECT_EQ(Call("page=pl&act=ra&id=1")["result"], false);  // nothing counted yet
    api().Achievements().Count(user, 1, 24);
    EXPECT_EQ(Call("page=pl&act=ra&id=1")["result"], false);  // one short of 25
    api().Achievements().Count(user, 1, 25);
    EXPECT_EQ(Call("page=pl&act=ra&id=1")["result"], true);
    EXPECT_EQ(Call("page=pl&act=ra&id=1")["result"], false);
    EXPECT_EQ(Call("page=pl&act=ra&id=x")["result"], false);
    // Five claims were sent and one succeeded, so the reward of 500 must have been paid exactly
    // once.
    EXPECT_EQ(api().State().GetWallet(user).money, money + 500);
    const auto uach = api().Achievements().UserAchievements(user);
    ASSERT_EQ(uach.size(), 1u);
    // The whole entry is compared, so an additional member would fail the test too.
    EXPECT_EQ(uach[0], (Json{{"i", 1}, {"v", 25}, {"c", true}, {"r", true}}));
}

TEST_F(RatingsRoutesTest, TheResetChargesWhatItClearsAndRefusesWithoutTheGems) {
    api().Statistics().PutRecord(user, {{"ud", {{"k", 4}}}, {"wd", Json::array({{{"wid", 3}}})}});
    backend::Wallet wallet = api().State().GetWallet(user);
    // 150 gems pay for one reset at 100 and leave 50, too few for a second.
    wallet.gems = 150;
    api().State().SetWallet(user, wallet);

    // Reset 1 clears "wd" and must leave "ud" in place.
    const Json first = Call("page=stats&act=reset&t=1");
    EXPECT_EQ(first["result"], true);
    EXPECT_TRUE(first["req"].is_string());
    EXPECT_EQ(api().State().GetWallet(user).gems, 50);
    EXPECT_FALSE(api().Statistics().Record(user).contains("wd"));
    EXPECT_TRUE(api().Statistics().Record(user).contains("ud"));

    EXPECT_EQ(Call("page=stats&act=reset&t=2")["result"], false);  // 50 of 100
    EXPECT_EQ(Call("page=stats&act=reset&t=3")["result"], false);
    // Neither refusal may take gems or clear "ud".
    EXPECT_EQ(api().State().GetWallet(user).gems, 50);
    EXPECT_TRUE(api().Statistics().Record(user).contains("ud"));
}

// The record is stored without "wd" to show how a list that is absent gets sent.
TEST_F(RatingsRoutesTest, TheStatisticsAnswerCarriesItsListsAsTexts) {
    api().Statistics().PutRecord(user, {{"ud", {{"k", 4}, {"d", 2}}}, {"tr", 800}});
    const Json answer = Call("page=pl&act=i&v=1&w=1&ui=" + std::to_string(user));
    EXPECT_EQ(answer["result"], true);
    EXPECT_EQ(answer["info"]["u_id"], user);
    // "ud" arrives as a text that itself holds JSON, so it is parsed a second time. The absent
    // "wd" is an empty text, not null or an empty list.
    EXPECT_EQ(Json::parse(answer["sA"]["ud"].get<std::string>())["k"], 4);
    EXPECT_EQ(answer["sA"]["wd"], "");
    // 77777 is an id this test never registered.
    EXPECT_EQ(Call("page=pl&act=i&v=1&w=1&ui=77777")["result"], false);

    const Json leagues = Call("page=stats&act=league");
    EXPECT_EQ(leagues["u"]["tr"], 800);
    // 4 divided by 2 is 2, sent in thousandths as 2000.
    EXPECT_EQ(leagues["u"]["kd"], 2000);
    EXPECT_EQ(leagues["ls"]["v5"], Json::array({6000, 0}));
}

}  // namespace
