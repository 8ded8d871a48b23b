/*
 * Buys from the shop over HTTP as a newly registered player, then compares the answer with what
 * the store holds: the wallet, the owned items and the profile. Cases of a table share one account
 * and run in order, so a row can depend on what an earlier one bought. Where a test needs a
 * certain balance or level, it writes that into the store before calling the route. The parallel
 * test sends its requests together to check that charging holds under competition. The last test
 * calls the price functions directly and needs no server.
 */
#include "backend/web_api/purchases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/backend/web_api/signed_in_player.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"

namespace {

using backend::Json;

// Registration, the session and the Get, Store and Now helpers come from the base. A new fixture
// is built for each test, so purchases do not carry over from one test to the next.
class PurchaseRoutesTest : public test::SignedInPlayerTest {};

// The order of the rows matters: each "again" row is refused, or adds time, because of the
// purchase before it.
TEST_F(PurchaseRoutesTest, EachPurchaseChargesItsSelectedTermInOneCurrencyAndKeepsWhatWasBought) {
    struct Case {
        std::string name;
        std::string query;
        bool result;
        int32_t code;
        int64_t money, gems;  // changes of the wallet
        std::string kind;     // the owned item expected, "" for none
        int32_t id = 0;
        int32_t count = 0;     // its count after (grenades)
        int64_t seconds = -1;  // its time left after, -1: for good
    };
    // A day counts as 86460 seconds, so a week is 7 * 86460 = 605220 and the second week brings
    // the taunt to 1210440. Grenade 2 starts with 2 pieces, and the bundle makes 102, which the
    // refused row after it must leave alone. The item set costs 2050 + 1150 + 1650 + 270 = 5120
    // gold. Weapons 11 and 41 are priced by the day but kept for good, so their rows leave seconds
    // at -1.
    const std::vector<Case> cases = {
        {"weapon priced by the day: the day's gold", "page=buy&act=bweap&id=11", true, 0, -120, 0,
         "we", 11},
        {"the same weapon again", "page=buy&act=bweap&id=11", false, 100, 0, 0, "we", 11},
        {"a weapon the catalogue lacks", "page=buy&act=bweap&id=99999", false, 100, 0, 0, ""},
        {"an id that is no number", "page=buy&act=bweap&id=11x", false, 100, 0, 0, ""},
        {"taunt for a week in gems", "page=buy&act=btaunt&id=3&dur=2", true, 0, 0, -4, "ta", 3, 0,
         605220},
        {"the taunt's second week adds on", "page=buy&act=btaunt&id=3&dur=2", true, 0, 0, -4, "ta",
         3, 0, 2 * 605220},
        {"grenades, the permanent bundle", "page=buy&act=bgr&id=2&d=4", true, 0, -300, 0, "gr", 2,
         2 + 100},
        {"grenades for a term without a price", "page=buy&act=bgr&id=2&d=3", false, 101, 0, 0, "gr",
         2, 102},
        {"gold pack for gems", "page=buy&act=bmon&id=1", true, 0, 1000, -10, ""},
        {"set pack: its price, its gold and its items", "page=buy&act=bpack&id=1", true, 0, 5000,
         -100, "wr", 42},
        {"the set pack again", "page=buy&act=bpack&id=1", false, 100, 0, 0, ""},
        // Wears 12, 23, 34 for good and weapon 41 by the day; wear 2 is owned.
        {"item set: the items still to pay", "page=buy&act=bassem&id=1", true, 0,
         -(2050 + 1150 + 1650 + 270), 0, "we", 41},
        {"the item set again", "page=buy&act=bassem&id=1", false, 100, 0, 0, "wr", 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, so the table can state changes and not running balances.
        const backend::Wallet before = Store().GetWallet(user);
        const Json answer = Get(c.query);
        // Get parses without exceptions, so a body that is not JSON arrives here as a discarded
        // value. Stopping now keeps value() from throwing on it.
        ASSERT_TRUE(answer.is_object());
        EXPECT_EQ(answer.value("result", false), c.result) << answer;
        if (!c.result) {
            // Gold packs are left out of the check for a signed text below.
            EXPECT_EQ(answer.value("code", 0), c.code) << answer;
        } else if (c.query.find("bmon") == std::string::npos) {
            EXPECT_FALSE(answer.value("req", std::string()).empty()) << "a signed text";
        }
        const backend::Wallet after = Store().GetWallet(user);
        EXPECT_EQ(after.money - before.money, c.money);
        EXPECT_EQ(after.gems - before.gems, c.gems);
        EXPECT_GE(after.money, 0);
        EXPECT_GE(after.gems, 0);
        // Rows without a kind check the answer and the wallet alone.
        if (c.kind.empty())
            continue;
        const auto owned = Store().FindOwnedItem(user, c.kind, c.id);
        ASSERT_TRUE(owned.has_value());
        // A count of 0 in the table means the count is not checked.
        if (c.count) {
            EXPECT_EQ(owned->count, c.count);
        }
        if (c.seconds < 0) {
            EXPECT_EQ(owned->endTime, 0);
        } else {
            // The clock moves on between the purchase and this line, hence the five seconds of
            // tolerance.
            EXPECT_NEAR(static_cast<double>(owned->endTime - Now()), static_cast<double>(c.seconds),
                        5.0);
        }
    }
    // Relies on the set pack bought in the table. The search is on the dumped text, which has no
    // spaces after the colons.
    const Json pack = Get("page=pl&act=bd");
    EXPECT_NE(pack.dump().find("\"bpa\":\"1\""), std::string::npos) << pack;
}

// Term 4 is the permanent one and has no seconds of its own, yet premium bought with it runs
// 2593800 seconds, the length of term 3.
TEST_F(PurchaseRoutesTest, PremiumTimeAddsOnAndAFeeNamesThePacksCurrency) {
    const Json first = Get("page=buy&act=bprem&id=1&dur=4");
    ASSERT_TRUE(first.value("result", false)) << first;
    // A permanent price still buys time that runs out.
    EXPECT_EQ(first.value("dur", int64_t{0}), 2593800);
    const int64_t end = Store().Profile(user).premiumEnd;
    EXPECT_NEAR(static_cast<double>(end - Now()), 2593800.0, 5.0);
    ASSERT_TRUE(Get("page=buy&act=bprem&id=1&dur=4").value("result", false));
    // The second purchase extends the stored end and does not start from the present, so the sum
    // is exact and needs no tolerance.
    EXPECT_EQ(Store().Profile(user).premiumEnd, end + 2593800);
    const Json pack = Get("page=buy&act=bpack&id=1");
    ASSERT_TRUE(pack.value("result", false)) << pack;
    // The pack costs 100 gems, but the fee carries the 5000 gold it contains.
    EXPECT_EQ(pack["fee"], Json::parse(R"({"vcur":5000,"rcur":0})"));
}

// A set pack is sold for in-game currency only within its sale window and
// the account's level range, and never when the platform's store sells it;
// a refusal charges nothing. The seed packs: 2 levels 1-10, 3 levels 10-40,
// 4 ended in 2021, 6 a store pack.
TEST_F(PurchaseRoutesTest, ASetPackOutsideItsSaleItsLevelsOrSoldByTheStoreIsRefused) {
    // With this many gems, a refusal below cannot be put down to a short wallet.
    backend::Wallet rich = Store().GetWallet(user);
    rich.gems = 100000;
    Store().SetWallet(user, rich);
    struct Case {
        const char* name;
        int32_t pack;
        int32_t level;
        bool sold;
    };
    // Both ends of a level range count as inside: pack 3 is refused at 9 and sold at 10, pack 2 is
    // sold at 10 and refused at 11. The refusals of packs 2 and 3 come before their sales, because
    // a pack already bought is refused for that reason alone.
    const Case cases[] = {
        {"its sale has ended", 4, 30, false}, {"sold by the platform's store", 6, 30, false},
        {"below its levels", 3, 9, false},    {"above its levels", 2, 11, false},
        {"at its lowest level", 3, 10, true}, {"at its highest level", 2, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend::ProfileRecord profile = Store().Profile(user);
        profile.level = c.level;
        Store().SetProfile(user, profile);
        const backend::Wallet before = Store().GetWallet(user);
        const Json answer = Get("page=buy&act=bpack&id=" + std::to_string(c.pack));
        EXPECT_EQ(answer.value("result", false), c.sold) << answer;
        if (!c.sold)
            EXPECT_EQ(Store().GetWallet(user).gems, before.gems);
        else
            EXPECT_LT(Store().GetWallet(user).gems, before.gems);
    }
}

TEST_F(PurchaseRoutesTest, TheFullProfileLoadNamesTheChestsTheShopOffers) {
    const Json full = Get("page=pl&act=i&v=1");
    ASSERT_TRUE(full.contains("sh")) << full;
    EXPECT_EQ(full["sh"]["ch"], Json(server.local.Api().Chests().Offered()));
    // Without this, two empty lists would satisfy the comparison above.
    EXPECT_FALSE(full["sh"]["ch"].empty());
    EXPECT_FALSE(Get("page=pl&act=i").contains("sh")) << "only the full load";
}

// Parallel purchases of one account: the wallet is read, checked and
// charged in one action, so no more are sold than the wallet pays for.
TEST_F(PurchaseRoutesTest, ParallelPurchasesNeverSellMoreThanTheWalletPays) {
    // The wallet holds 450 gold, so of eight requests at 150 each, three can be paid and five must
    // be refused with code 101.
    backend::Wallet wallet = Store().GetWallet(user);
    wallet.money = 3 * 150;  // three bundles of grenade 1
    Store().SetWallet(user, wallet);
    const int32_t countBefore = Store().FindOwnedItem(user, "gr", 1).value().count;
    std::vector<engine::http::TransferPtr> transfers;
    for (int i = 0; i < 8; ++i) {
        transfers.push_back(engine::http::Transfer::Get(server.local.BaseUrl() + session +
                                                        "page=buy&act=bgr&id=1&d=4"));
        // All requests are sent before the first is polled. Polling inside this loop would run
        // them one after another and test nothing parallel.
        transfers.back()->Send();
    }
    int sold = 0;
    for (auto& t : transfers) {
        ASSERT_TRUE(test::PollUntilDone(t));
        const Json answer = Json::parse(t->text(), nullptr, false);
        if (answer.value("result", false))
            ++sold;
        else
            EXPECT_EQ(answer.value("code", 0), 101) << answer;
    }
    EXPECT_EQ(sold, 3);
    EXPECT_EQ(Store().GetWallet(user).money, 0);
    EXPECT_EQ(Store().FindOwnedItem(user, "gr", 1).value().count, countBefore + 3 * 100);
}

// The pair holds the "v" amount first and the "r" amount second, and at most one of them is
// charged. Term 0 stands for the selected term: with {"t7r":4,"tPr":7} that is 2, charging 4,
// while asking for term 4 charges 7. When a term has both amounts, "v" is taken, as in 200 against
// 9.
TEST(PurchasePriceTest, TheSelectedTermIsTheFirstOfferedAndOneCurrencyIsCharged) {
    struct Case {
        const char* price;
        int32_t term;
        int32_t selected;
        std::pair<int64_t, int64_t> charge;
    };
    const Case cases[] = {
        {R"({"t1v":120,"t7v":300,"tPv":610})", 0, 1, {120, 0}},
        {R"({"t7r":4,"tPr":7})", 0, 2, {0, 4}},
        {R"({"t7r":4,"tPr":7})", 4, 2, {0, 7}},
        {R"({"tPv":200,"tPr":9})", 0, 4, {200, 0}},
        {R"({})", 0, 4, {0, 0}},
        {R"({"t1v":-5,"t1r":3})", 0, 1, {0, 3}},  // a negative amount counts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        const Json price = Json::parse(c.price);
        EXPECT_EQ(backend::PurchaseService::SelectedTerm(price), c.selected);
        EXPECT_EQ(backend::PurchaseService::ChargeOf(price, c.term), c.charge);
    }
    // One day is 86400 + 60 seconds, and term 3 is thirty of those: 30 * 86460 = 2593800. The
    // permanent term yields 0.
    EXPECT_EQ(backend::PurchaseService::TermSeconds(1), 86460);
    EXPECT_EQ(backend::PurchaseService::TermSeconds(3), 2593800);
    EXPECT_EQ(backend::PurchaseService::TermSeconds(4), 0);
}

}  // namespace
