// Paying actions called many times at once: each check and its change are
// one transaction, so a price is taken and a reward given once.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "backend/web_api/chests.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"

namespace {

using backend::Json;

// Registers an account over HTTP and gives the tests direct access to the same server's store, so
// they can set up a state, send a burst of calls and read the result.
class PayingActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started);
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + "page=auth&act=reg&v=1.0.0&type=android",
            engine::http::Form());
        t->Send();
        ASSERT_TRUE(test::PollUntilDone(t));
        const Json reg = Json::parse(t->text());
        user = reg["user_id"].get<uint32_t>();
        session = "kxid=" + std::to_string(user) + "&kxkey=" + reg["key"].get<std::string>() + "&";
        // The account's stored state has to exist before the tests change its wallet and chests
        // directly.
        server.local.Api().Chests().EnsureAccount(user);
    }

    // Sends `n` copies of the call at once; the answers' "result" values.
    std::vector<bool> AllAtOnce(const std::string& query, int n) {
        std::vector<engine::http::TransferPtr> calls;
        for (int i = 0; i < n; ++i) {
            // Each call is sent without waiting for the one before, so the whole burst is under
            // way together.
            calls.push_back(engine::http::Transfer::Get(server.local.BaseUrl() + session + query));
            calls.back()->Send();
        }
        // Done once no call is still pending; the answers are read after that, in the order of
        // sending.
        EXPECT_TRUE(test::PollUntil([&] {
            for (const auto& c : calls)
                if (!c->isDone())
                    return false;
            return true;
        }));
        std::vector<bool> results;
        for (const auto& c : calls) {
            // With exceptions turned off, a body that is not JSON becomes a discarded value and
            // counts as a no, as does an answer without "result". The calls used here have to give
            // "result" as a boolean.
            const Json answer = Json::parse(c->text(), nullptr, false);
            results.push_back(answer.is_object() && answer.value("result", false));
        }
        return results;
    }

    backend::Store& store() { return server.local.Api().State(); }

    test::FreshEngine fresh;
    test::LocalBackendFixture server;
    uint32_t user = 0;
    std::string session;
};

TEST_F(PayingActionsTest, ParallelCallsPayAndRewardOnce) {
    constexpr int kCalls = 16;
    const int64_t now = server.local.Api().Now();
    struct Case {
        const char* name;
        std::function<void(backend::Store&, uint32_t)> setUp;
        std::string query;
        // At least one yes is required as well, so a backend that refuses the whole burst fails
        // too.
        int maxTrue;         // answers allowed to say yes
        int64_t gemsChange;  // what the whole burst may change
        int64_t moneyChange;
    };
    const std::vector<Case> cases = {
        {"chest complete",
         [](backend::Store& s, uint32_t u) {
             // The entry with t 2 and v 7 is paid in gems, which gives the +7 expected below.
             s.PutChest(u, {.slot = 1, .chestId = 2, .result = R"([{"t":2,"i":0,"v":7}])"});
         },
         "page=ch&act=co&id=2&sl=1", 1, +7, 0},
        {"chest buy", [](backend::Store& s, uint32_t u) { s.RemoveChest(u, 99); },
         "page=buy&act=bch&id=3", 1, -30, 0},
        {"chest reroll",
         [](backend::Store& s, uint32_t u) {
             s.PutChest(u, {.slot = 2, .chestId = 3, .rollsLeft = 1, .result = "[]"});
         },
         "page=ch&act=rop&id=3&sl=2", 1, -5, 0},
        // Once bought off the countdown is over: later calls cost nothing.
        {"force unlock",
         [now](backend::Store& s, uint32_t u) {
             // The countdown has an hour left by the backend's own clock, matching the 3600
             // seconds whose price is expected below.
             s.PutChest(u, {.slot = 3, .chestId = 8, .openTime = now + 3600});
         },
         "page=ch&act=fun&id=8&sl=3", kCalls, -backend::ChestService::ForceUnlockPrice(3600), 0},
        {"free gold for one video",
         [this](backend::Store&, uint32_t u) { server.local.Api().Rewards().VideoFinished(u, 5); },
         "page=ads&act=fg&ads=5", 1, +5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wallet holds 20000 money and 1000 gems. Sixteen purchases at 30 gems would cost 480,
        // so a lack of gems cannot be what stops a second one: a single purchase leaves 970, a
        // double one 940.
        store().SetWallet(user, {20000, 1000, 0});
        c.setUp(store(), user);
        // Read after the case's own setup, so that the difference covers the burst alone.
        const auto before = store().GetWallet(user);
        const auto results = AllAtOnce(c.query, kCalls);
        const int yes = static_cast<int>(std::count(results.begin(), results.end(), true));
        EXPECT_GE(yes, 1);
        EXPECT_LE(yes, c.maxTrue);
        const auto after = store().GetWallet(user);
        EXPECT_EQ(after.gems - before.gems, c.gemsChange);
        EXPECT_EQ(after.money - before.money, c.moneyChange);
    }
}

// Careless parsing could turn these spellings into the valid id 3. 4294967299 is 2^32 + 3 and
// -4294967293 is -2^32 + 3, so both become 3 when cut to 32 bits; the others rely on ignored
// trailing text, a sign, a space or a hex prefix.
TEST_F(PayingActionsTest, NumbersOutsideThirtyTwoBitsNameNothing) {
    store().SetWallet(user, {20000, 1000, 0});
    store().RemoveChest(user, 99);
    for (const char* id : {"4294967299", "-4294967293", "3x", "+3", "%203", "0x3", "3.0"}) {
        SCOPED_TRACE(id);
        const auto results = AllAtOnce(std::string("page=buy&act=bch&id=") + id, 1);
        EXPECT_FALSE(results[0]);
        EXPECT_FALSE(store().ChestInSlot(user, 99).has_value());
    }
    EXPECT_EQ(store().GetWallet(user).gems, 1000);
    // The same purchase works with a plain 3, so the refusals came from the spelling and not from
    // the wallet or the slot.
    EXPECT_TRUE(AllAtOnce("page=buy&act=bch&id=3", 1)[0]) << "the plain id buys";
}

TEST_F(PayingActionsTest, FreeGoldNeedsAReportedVideoAndStaysWithinTheDaysLimit) {
    // Starting from nothing makes the final gems equal to what the videos earned.
    store().SetWallet(user, {0, 0, 0});
    EXPECT_FALSE(AllAtOnce("page=ads&act=fg&ads=5", 1)[0]) << "no video reported";
    server.local.Api().Rewards().VideoFinished(user, 5);
    // A claim for another place must not use up the report for place 5, which is still paid two
    // calls later.
    EXPECT_FALSE(AllAtOnce("page=ads&act=fg&ads=999", 1)[0]) << "another place";
    EXPECT_FALSE(AllAtOnce("page=ads&act=fg", 1)[0]) << "no place";
    EXPECT_TRUE(AllAtOnce("page=ads&act=fg&ads=5", 1)[0]);
    EXPECT_FALSE(AllAtOnce("page=ads&act=fg&ads=5", 1)[0]) << "the video was rewarded";
    // Reports beyond the day's limit (5 by default) earn nothing more.
    for (int i = 0; i < 20; ++i)
        server.local.Api().Rewards().VideoFinished(user, 5);
    const auto results = AllAtOnce("page=ads&act=fg&ads=5", 20);
    // One of the day's five rewards is already taken, so 4 of these 20 calls succeed despite 20
    // new reports. Five rewards of 5 gems make the 25 checked next.
    EXPECT_EQ(std::count(results.begin(), results.end(), true), 4);
    EXPECT_EQ(store().GetWallet(user).gems, 5 * 5);
}

}  // namespace
