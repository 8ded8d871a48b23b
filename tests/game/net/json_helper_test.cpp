/*
 * Exercises the helpers that take single values out of parsed server answers: the result flag,
 * pack fees, item ids and end times. Fees are observed through the events of ProfileChanges, the
 * other values through what the helpers return or throw. The last test runs against a signed-in
 * game-logic connection and compares the reports that arrive there with the "req" texts handed in.
 */
#include "game/net/json_helper.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/json/json_read.h"
#include "game/net/profile_changes.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::realtime::Value;
using nlohmann::json;

// GoogleTest builds a new fixture object for each test, so no test works with the FreshEngine of
// another.
class JSONHelperTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(JSONHelperTest, OnlyABooleanTrueResultIsTrue) {
    EXPECT_TRUE(JSONHelper::IsResultTrue(json::parse(R"({"result":true})")));
    // The text "true" and the number 1 do not count as true, and a list or a bare text as the
    // whole answer gives false without an exception.
    for (const char* text : {R"({"result":"true"})", R"({"result":1})", R"({"result":false})",
                             R"({"code":0})", R"([true])", R"("result")"})
        EXPECT_FALSE(JSONHelper::IsResultTrue(json::parse(text))) << text;
}

TEST_F(JSONHelperTest, APackFeeAddsBothCurrencies) {
    std::vector<std::string> seen;
    auto money = ProfileChanges::OnMoneyAdded().Subscribe(
        [&](int32_t n) { seen.push_back("money " + std::to_string(n)); });
    auto gems = ProfileChanges::OnGemsAdded().Subscribe(
        [&](int32_t n) { seen.push_back("gems " + std::to_string(n)); });
    JSONHelper::AddPackFee(json::parse(R"({"result":true,"fee":{"vcur":100,"rcur":5}})"));
    // An answer without "fee" raises neither event, not even with 0, so the list below holds the
    // entries of the first call alone.
    JSONHelper::AddPackFee(json::parse(R"({"result":true})"));
    EXPECT_EQ(seen, (std::vector<std::string>{"money 100", "gems 5"}));
}

TEST_F(JSONHelperTest, APackFeeReadsItsAmountsAsNumbersOrAsTheirText) {
    std::vector<int32_t> money, gems;
    auto m = ProfileChanges::OnMoneyAdded().Subscribe([&](int32_t n) { money.push_back(n); });
    auto g = ProfileChanges::OnGemsAdded().Subscribe([&](int32_t n) { gems.push_back(n); });
    JSONHelper::AddPackFee(json::parse(R"({"fee":{"vcur":"250","rcur":"7"}})"));
    JSONHelper::AddPackFee(json::parse(R"({"fee":{"rcur":3}})"));  // absent: 0
    // A currency absent from a fee that is present still raises its event with 0, which is why
    // both lists have two entries.
    EXPECT_EQ(money, (std::vector<int32_t>{250, 0}));
    EXPECT_EQ(gems, (std::vector<int32_t>{7, 3}));
    // Refused are a text with a letter after the digits, a boolean, and a text whose number is
    // above the int32 maximum of 2147483647.
    for (const char* text : {R"({"fee":{"vcur":"12a"}})", R"({"fee":{"vcur":true}})",
                             R"({"fee":{"rcur":"99999999999"}})"})
        EXPECT_THROW(JSONHelper::AddPackFee(json::parse(text)), engine::json::Error) << text;
    // The last text has no "vcur", which would count as money 0, and fails on "rcur". No third
    // money entry appears, so both amounts must be read before either event is raised.
    EXPECT_EQ(money.size(), 2u) << "a refused fee adds nothing";
}

TEST_F(JSONHelperTest, ItemIdsComeFromTheirKeys) {
    // With both keys present as numbers "w_id" wins: 12, not 7.
    EXPECT_EQ(JSONHelper::ParseWeaponID(json::parse(R"({"w_id":12,"id":7})")), 12);
    EXPECT_EQ(JSONHelper::ParseWeaponID(json::parse(R"({"id":"7"})")), 7);
    EXPECT_EQ(JSONHelper::ParseWearID(json::parse(R"({"id":31})")), 31);
    // "w_id" counts only as a number.
    EXPECT_EQ(JSONHelper::ParseWeaponID(json::parse(R"({"w_id":"12","id":3})")), 3);
    EXPECT_EQ(JSONHelper::ParseUpgradeID(json::parse(R"({"u_id":5})")), 5);
    // A missing upgrade id gives 0, while the weapon, wear and enhancer ids throw, as the table
    // below shows.
    EXPECT_EQ(JSONHelper::ParseUpgradeID(json::parse(R"({})")), 0);
    EXPECT_EQ(JSONHelper::ParseTauntID(json::parse(R"({"t_id":3})")), 3);
    EXPECT_EQ(JSONHelper::ParseEnhancerID(json::parse(R"({"e_id":4})")), 4);

    struct Missing {
        // Lambdas without captures convert to this plain function pointer, and their int() casts
        // bring the parsers' results to one type.
        int (*parse)(const json&);
        const char* text;
        const char* names;
    };
    // "7a" is not a number as a whole, so the weapon item counts as having neither key. 70000 fits
    // an int but is still refused for "t_id", with an error that names the key.
    const Missing missing[] = {
        {[](const json& j) { return int(JSONHelper::ParseWeaponID(j)); }, R"({"id":"7a"})",
         "weapon item has neither \"w_id\" nor \"id\""},
        {[](const json& j) { return int(JSONHelper::ParseWearID(j)); }, R"({})",
         "wear item has neither \"w_id\" nor \"id\""},
        {[](const json& j) { return int(JSONHelper::ParseTauntID(j)); }, R"({"t_id":70000})",
         "\"t_id\""},
        {[](const json& j) { return int(JSONHelper::ParseEnhancerID(j)); }, R"({})",
         "item has no \"e_id\""},
    };
    for (const Missing& m : missing) {
        // Caught by hand and not with EXPECT_THROW, because the message has to name the key; a
        // parser that returns normally is reported by ADD_FAILURE.
        try {
            m.parse(json::parse(m.text));
            ADD_FAILURE() << m.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(m.names), std::string::npos) << e.what();
        }
    }
}

TEST_F(JSONHelperTest, EndTimesGiveTheTimeLeftFromTheServerTime) {
    using D = JSONHelper::ItemDuration;
    constexpr uint32_t kServer = 1'700'000'000;
    struct Case {
        const char* item;
        std::optional<D> duration;
    };
    // A missing, null or zero "eD" means no duration. Otherwise the first number is the end time
    // minus the server time: 1700003600 - 1700000000 = 3600. A past end is not clamped to 0, so
    // 1699999990 gives -10.
    const Case cases[] = {
        {R"({"id":3})", std::nullopt},
        {R"({"eD":0})", std::nullopt},
        {R"({"eD":null})", std::nullopt},
        {R"({"eD":1700003600})", D{3600, 1'700'003'600}},
        {R"({"eD":1699999990})", D{-10, 1'699'999'990}},  // run out since
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JSONHelper::ParseDuration(json::parse(c.item), kServer), c.duration) << c.item;
        // The overload that takes the end time itself must agree with the one that reads it from
        // the item.
        if (c.duration) {
            EXPECT_EQ(JSONHelper::ParseDuration(c.duration->EndTime, kServer), c.duration);
        }
    }
    EXPECT_EQ(JSONHelper::ParseDuration(int64_t{0}, kServer), std::nullopt);
    EXPECT_THROW(JSONHelper::ParseDuration(json::parse(R"({"eD":"soon"})"), kServer),
                 engine::json::Error);
    EXPECT_THROW(JSONHelper::ParseDuration(json::parse("[]"), kServer), engine::json::Error);
}

// Needs the whole game-logic connection, since the forwarded texts are checked where they arrive.
class ForwardingTest : public test::GameLogicTest {};

TEST_F(ForwardingTest, TheSignedReqTextReachesTheGameLogicServerUnchanged) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(SignInAs(7));
    ASSERT_TRUE(ConnectHub());
    // Escapes and non-ASCII text decode once and then travel as they are.
    const std::string signedText = "eyJ1IjoiNyJ9.c2ln\xc3\xa9\"x\\y";
    const json withReq = json::parse(R"({"result":true,"req":"eyJ1IjoiNyJ9.c2ln\u00e9\"x\\y"})");
    const json withoutReq = json::parse(R"({"result":true})");
    const json numberReq = json::parse(R"({"result":true,"req":5})");
    const engine::json::Context ctx("the answer");
    const auto typed = GameLogic::JSON::JSON_GMRequestResponse::FromJson(withReq, ctx);
    const auto typedEmpty = GameLogic::JSON::JSON_GMRequestResponse::FromJson(withoutReq, ctx);
    EXPECT_EQ(typed.ToString(), "[JSON_GMRequestResponse] result=True, req=" + signedText);

    JSONHelper::SendChangeRequest(withReq);        // shop: forwarded
    JSONHelper::SendChangeRequest(withoutReq);     // shop: nothing
    JSONHelper::SendChangeRequest(numberReq);      // shop: not a signed text
    JSONHelper::SendSetChangeRequest(withReq);     // item set: forwarded
    JSONHelper::SendSetChangeRequest(withoutReq);  // item set: a report without data
    JSONHelper::SendChangeRequest(typed);          // typed: forwarded
    JSONHelper::SendChangeRequest(typedEmpty);     // typed: nothing
    ASSERT_TRUE(Drive([&] { return Reports().size() >= 4u; }));
    // Waiting for four reports alone would miss a fifth; the extra 0.2 s gives a wrongly sent one
    // time to arrive.
    Advance(0.2);
    const auto reports = Reports();
    // Seven calls give four reports, in call order. The third, with an empty Value, comes from the
    // item set without "req"; the shop calls without a usable text leave no entry.
    const std::vector<std::pair<uint8_t, Value>> expected{
        {uint8_t{1}, Value(signedText)},
        {uint8_t{1}, Value(signedText)},
        {uint8_t{1}, Value()},
        {uint8_t{1}, Value(signedText)},
    };
    EXPECT_EQ(reports, expected);
}

}  // namespace
