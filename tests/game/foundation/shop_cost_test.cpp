/*
 * Checks how ShopCost decides which rental term a price offers and what the shop then shows for
 * it. Prices come from a JSON_ShopCost, two permanent amounts, setters or JSON nodes, and the
 * tests read back the selected term, its amounts and the texts and sprite names derived from them.
 * A V amount and an R amount may stand side by side, and the V amount is the one shown when both
 * are set. The tests build their own prices and share no state.
 */
#include "game/foundation/shop_cost.h"

#include <gtest/gtest.h>

#include "engine/json/json_read.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

using GameLogic::JSON::JSON_ShopCost;

TEST(ShopCostTest, TheFirstOfferedTermIsSelectedAndItsAmountsAreShown) {
    JSON_ShopCost weekGems;
    weekGems.t7r = 40;
    const ShopCost week(weekGems);
    // One non-zero amount is enough to offer a term, so setting t7r alone makes the week available
    // and selects it.
    EXPECT_TRUE(week.isTime7());
    EXPECT_FALSE(week.isTime1() || week.isTime30() || week.isTimeP());
    EXPECT_EQ(week.SelectedDuration(), DurationType::WEEK);
    EXPECT_EQ(week.SelectedRCost(), 40u);
    EXPECT_EQ(week.SelectedVCost(), 0u);
    // The V amount is 0 here, so the shown price falls back to the R amount, and the gem-side
    // button sprite goes with it.
    EXPECT_EQ(ShopCostHelper::GetSelectedShopPrice(week), 40u);
    EXPECT_FALSE(ShopCostHelper::IsCoins(week));
    EXPECT_EQ(ShopCostHelper::GetBuyBtnCostSprite(week), "BtnGreenBuy");
    EXPECT_EQ(ShopCostHelper::GetItemClass(week), ItemRarityType::Rare);

    JSON_ShopCost dayAndPermanent;
    dayAndPermanent.t1v = 100;
    dayAndPermanent.tPv = 900;
    const ShopCost both(dayAndPermanent);
    // Two terms are on offer and the day comes before the permanent one, so the selected amount is
    // 100 while the permanent 900 stays readable through its own getter.
    EXPECT_EQ(both.SelectedDuration(), DurationType::DAY);
    EXPECT_EQ(both.SelectedVCost(), 100u);
    EXPECT_EQ(both.TimePVCost(), 900u);  // what the local settlement charges
    EXPECT_EQ(ShopCostHelper::GetSelectedShopType(both), "GoldIcon");
    EXPECT_EQ(ShopCostHelper::GetSelectedShopSprite(both), "IconContrabucks");
    EXPECT_EQ(ShopCostHelper::GetPrevSelectedShopType(both), "IconGoldWhiteMood");
    EXPECT_EQ(ShopCostHelper::GetBuyBtnCostSprite(both), "BtnYellowBattle");
}

TEST(ShopCostTest, APriceWithoutAmountsOffersNothingAndShowsGems) {
    const ShopCost none{JSON_ShopCost{}};
    EXPECT_FALSE(none.isTime1() || none.isTime7() || none.isTime30() || none.isTimeP());
    // PERMANENT is also the answer when nothing is offered. Code that needs to tell a real
    // permanent offer from this default has to ask isTimeP().
    EXPECT_EQ(none.SelectedDuration(), DurationType::PERMANENT);
    EXPECT_EQ(none.SelectedVCost() + none.SelectedRCost() + none.SelectedPVPCost(), 0u);
    EXPECT_EQ(ShopCostHelper::GetSelectedShopType(none), "GemIcon");
    EXPECT_EQ(ShopCostHelper::GetSelectedShopSprite(none), "IconGem");
}

TEST(ShopCostTest, WritingZeroNeverWithdrawsAnOfferedTerm) {
    ShopCost cost;
    // A non-zero amount turns the term's offer on. The later zero replaces the amount but leaves
    // the offer standing, so an amount of 0 doesn't prove that a term is unavailable.
    cost.SetTime30PVPCost(7);
    ASSERT_TRUE(cost.isTime30());
    cost.SetTime30PVPCost(0);
    EXPECT_TRUE(cost.isTime30());
    EXPECT_FALSE(cost.isTime7());
}

TEST(ShopCostTest, SelectedAmountsAreZeroForNoTermOrOneOutOfRange) {
    JSON_ShopCost r;
    r.t1v = 5;
    r.t1r = 6;
    ShopCost cost(r);
    // The price does offer a day for 5 and 6, so the zeros below can come only from the term. The
    // cast produces a value past the named terms, which must give 0 instead of reading outside the
    // amounts.
    for (DurationType d : {DurationType::NONE, static_cast<DurationType>(9)}) {
        cost.SetSelectedDuration(d);
        EXPECT_EQ(cost.SelectedVCost(), 0u);
        EXPECT_EQ(cost.SelectedRCost(), 0u);
        EXPECT_EQ(ShopCostHelper::GetBoosterShopPrice(cost, d, true), 0u);
    }
}

// The lengths are multiples of 86460 seconds, a day plus one minute: 7 * 86460 = 605220 and 30 *
// 86460 = 2593800. NONE shares the day's length but has an empty bundle, and PERMANENT has length
// 0, so 0 must not be read as already expired.
TEST(ShopCostTest, TermTableGivesSecondsAndBundleSizes) {
    struct Row {
        DurationType term;
        int32_t seconds;
        int32_t bundle;
    };
    for (const Row& row :
         {Row{DurationType::NONE, 86460, 0}, Row{DurationType::DAY, 86460, 10},
          Row{DurationType::WEEK, 605220, 30}, Row{DurationType::MONTH, 2593800, 50},
          Row{DurationType::PERMANENT, 0, 100}}) {
        SCOPED_TRACE(std::string(DurationTypeName(row.term)));
        EXPECT_EQ(TermDurationInSecs(row.term), row.seconds);
        EXPECT_EQ(BoostersHelper::GetBoosterOfferCount(row.term), row.bundle);
    }
}

TEST(ShopCostTest, TermTextsNameOneCurrency) {
    JSON_ShopCost r;
    r.t1v = 150;
    r.t1r = 3;
    r.t7r = 12;
    const ShopCost cost(r);
    // The day has both amounts and the V one, 150, gives the text. With no V amount the R currency
    // is named, even when its amount is 0 as for the permanent term.
    EXPECT_EQ(cost.Time1_ToString(), "150 credit");
    EXPECT_EQ(cost.Time7_ToString(), "12 thorium");
    EXPECT_EQ(cost.TimeP_ToString(), "0 thorium");
    // The R amounts 3 and 12 are smaller numbers, yet the minimum is the V amount 150, so the two
    // currencies aren't compared with each other.
    EXPECT_EQ(ShopCostHelper::GetMinShopPrice(cost), 150u);
    EXPECT_EQ(ShopCostHelper::GetSelectedShopPrice(0, 9), 9u);
}

TEST(ShopCostTest, TwoAmountsArePermanentPrices) {
    // The first argument is the V amount and the second the R amount, both for the permanent term.
    // Two zeros offer nothing, as the last check shows.
    const ShopCost clan(50000, 0);
    EXPECT_TRUE(clan.isTimeP());
    EXPECT_EQ(clan.SelectedDuration(), DurationType::PERMANENT);
    EXPECT_EQ(clan.SelectedVCost(), 50000u);
    EXPECT_FALSE(ShopCost(0, 0).isTimeP());
}

TEST(ShopCostTest, NodeFormsReadNumbersTextsAndWrapNegatives) {
    // FromNode takes digits in quotes as well as plain numbers, for the id and the amounts alike.
    // Text that isn't a number, or a node that isn't an object, throws std::invalid_argument.
    const ShopCost fromTexts =
        ShopCost::FromNode(nlohmann::json::parse(R"({"sc_id":"12","t30v":"300","t30r":4})"));
    EXPECT_EQ(fromTexts.ShopCostID(), 12u);
    EXPECT_EQ(fromTexts.SelectedDuration(), DurationType::MONTH);
    EXPECT_EQ(fromTexts.Time30VCost(), 300u);
    EXPECT_EQ(fromTexts.Time30RCost(), 4u);
    EXPECT_THROW(ShopCost::FromNode(nlohmann::json::array()), std::invalid_argument);
    EXPECT_THROW(ShopCost::FromNode(nlohmann::json::parse(R"({"t1v":"lots"})")),
                 std::invalid_argument);

    const engine::json::Context ctx("the base lists", "abil[0].sc");
    // A negative whole number keeps its 32-bit pattern when it becomes unsigned, so -1 reads as
    // 2^32 - 1.
    const ShopCost typed = ShopCost::FromTypedNode(nlohmann::json::parse(R"({"tPr":-1})"), ctx);
    EXPECT_EQ(typed.TimePRCost(), 0xFFFFFFFFu);
}

// Typed prices hold whole numbers from -2^31 to 2^32 - 1; anything past
// either end (as an integer or a floating number) is the readers' error,
// naming the member, never a silent wrap or an undefined conversion.
TEST(ShopCostTest, TypedPricesOutOfRangeAreTheReadersError) {
    // The second argument is the path of the node being read. The reader appends the member's name
    // to it, which gives the "abil[0].sc.tPp" expected below.
    const engine::json::Context ctx("the base lists", "abil[0].sc");
    // permanentPvp is compared only when reads is true; the 0 in the refused rows has no meaning.
    struct Case {
        const char* text;
        bool reads;
        uint32_t permanentPvp;
    };
    // The rows sit on both sides of each limit. -2147483648 wraps to 2^32 - 2^31 = 2147483648, a
    // fraction such as 12.75 is cut to 12, and quoted digits are refused here although FromNode
    // accepts them.
    const Case cases[] = {
        {R"({"tPp":55555555555555555555})", false, 0},
        {R"({"tPp":2147483648})", true, 2147483648u},
        {R"({"tPp":4294967295})", true, 4294967295u},
        {R"({"tPp":4294967296})", false, 0},
        {R"({"tPp":2147483648.0})", true, 2147483648u},
        {R"({"tPp":1e20})", false, 0},
        {R"({"tPp":-2147483648})", true, 2147483648u},
        {R"({"tPp":-2147483649})", false, 0},
        {R"({"tPp":-3e9})", false, 0},
        {R"({"tPp":12.75})", true, 12u},
        {R"({"tPp":"12"})", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto node = nlohmann::json::parse(c.text);
        if (c.reads) {
            EXPECT_EQ(ShopCost::FromTypedNode(node, ctx).TimePPVPCost(), c.permanentPvp);
            continue;
        }
        try {
            (void)ShopCost::FromTypedNode(node, ctx);
            // Reached only if the read didn't throw. Without it, a value wrongly accepted would
            // pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const engine::json::Error& e) {
            EXPECT_EQ(e.path(), "abil[0].sc.tPp");
        }
    }
    EXPECT_THROW(ShopCost::FromTypedNode(nlohmann::json::array(), ctx), engine::json::Error);
}

}  // namespace
