/*
 * Checks the game settings that a list of id and text pairs can change, together with the build
 * kind, respawn delay and reward values. Tests apply items through Configuration::Update and read
 * the result back through the static getters. Items that cannot be read show up as pending reports
 * in ExceptionAnalytic, so a test can tell a value kept by rule from one kept because of an error.
 * The settings are static, and the fixture's FreshEngine comes first so that every test begins
 * from the defaults.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/json/json_read.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "tests/support/fresh_engine.h"

namespace {

using GameLogic::JSON::JSON_FrontConfig;
using Cost = Configuration::JSON_ClanActionCost;

class ConfigurationTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;

    // Takes a vector so that tests can write braced lists; the span only views it for the length
    // of the call.
    static void Apply(std::vector<JSON_FrontConfig> items) {
        Configuration::Update(std::span<const JSON_FrontConfig>(items));
    }
    // Reports waiting to be sent, used here as the number of items that could not be read.
    static size_t Reports() { return ExceptionAnalytic::Instance()->PendingCount(); }
};

// One item and the getter it should affect. For items that are ignored, `expected` is the
// setting's default.
struct RuleCase {
    const char* name;
    int32_t id;
    const char* value;
    // A pointer to the getter lets a single test body serve all settings.
    int32_t (*read)();
    int32_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class FrontConfigRuleTest : public ConfigurationTest,
                            public ::testing::WithParamInterface<RuleCase> {};

TEST_P(FrontConfigRuleTest, SetsItsValue) {
    const RuleCase& c = GetParam();
    Apply({{c.id, c.value}});
    EXPECT_EQ(c.read(), c.expected);
}

// The "Keeps" cases all come down to 0: "99999999999" does not fit an int32_t and "1.5" is not
// whole, so both count as 0 and the ping limit stays at 1000. For id 91 the same 0 from "x" is
// stored, replacing the default 6. The last argument names each test after its case, so the names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ids, FrontConfigRuleTest,
    ::testing::Values(
        // 10, 20, 30 and 50 ignore a 0, and a text that is no number counts as 0.
        RuleCase{"ClearStatsZeroKeeps", 10, "0", &Configuration::CLEAR_STATS_COST, 100},
        RuleCase{"ClearStatsNoNumberKeeps", 10, "ten", &Configuration::CLEAR_STATS_COST, 100},
        RuleCase{"ClearStatsSet", 10, "250", &Configuration::CLEAR_STATS_COST, 250},
        RuleCase{"ChangeNameBlanksAround", 20, " 300 ", &Configuration::CHANGE_NAME_COST, 300},
        RuleCase{"LevelUpNegative", 30, "-5", &Configuration::LEVEL_UP_REWARD, -5},
        RuleCase{"PingOverflowKeeps", 50, "99999999999", &Configuration::GAME_SRV_MAX_PING, 1000},
        RuleCase{"PingFractionKeeps", 50, "1.5", &Configuration::GAME_SRV_MAX_PING, 1000},
        // Ad and clan values take the number, 0 included.
        RuleCase{"AdsRefreshZero", 80, "0", &Configuration::AdsTimeoutRefresh, 0},
        RuleCase{"AdsMaxCount", 81, "9", &Configuration::AdsVideoMaxCount, 9},
        RuleCase{"VideoChestZero", 91, "0", &Configuration::AdsPlaceVideoChest, 0},
        RuleCase{"VideoChestNoNumber", 91, "x", &Configuration::AdsPlaceVideoChest, 0},
        RuleCase{"SupplyChest", 92, "3", &Configuration::AdsPlaceVideoSupplyChest, 3},
        RuleCase{"ChangeContract", 93, "4", &Configuration::AdsPlaceChangeContract, 4},
        RuleCase{"LeaveBattle", 94, "5", &Configuration::AdsPlaceLeaveBattle, 5},
        RuleCase{"FreeGold", 95, "6", &Configuration::AdsPlaceFreeGold, 6},
        RuleCase{"OpenChestTime", 96, "7", &Configuration::AdsPlaceOpenChestTime, 7},
        RuleCase{"DailyBonus", 97, "8", &Configuration::AdsPlaceDailyBonus, 8},
        RuleCase{"CreateClanZero", 112, "0", &Configuration::MinLevelToCreateClan, 0},
        RuleCase{"EnterClan", 113, "+7", &Configuration::MinLevelToEnterClan, 7},
        RuleCase{"BlueprintPause", 114, "3600",
                 &Configuration::MinSecBetweenBlueprintsRequestsInClan, 3600},
        RuleCase{"BlueprintsPerRequest", 115, "12", &Configuration::BlueprintsCountByOneRequest,
                 12},
        RuleCase{"Donations", 116, "1", &Configuration::MaxBlueprintDonationCount, 1},
        // Unknown ids change nothing.
        RuleCase{"UnknownId", 11, "5", &Configuration::CLEAR_STATS_COST, 100},
        RuleCase{"UnknownAdId", 90, "5", &Configuration::AdsPlaceVideoChest, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigurationTest, ALaterItemWithTheSameIdWins) {
    // Items are applied in list order, so 300 is set first and then overwritten.
    Apply({{20, "300"}, {20, "700"}});
    EXPECT_EQ(Configuration::CHANGE_NAME_COST(), 700);
}

TEST_F(ConfigurationTest, ClanCostsArePermanentPricesFromJsonTexts) {
    // There is no built-in price: the cost is empty until an item or a setter supplies one.
    EXPECT_FALSE(Configuration::ClanCreationCost().has_value());
    // A key left out of the text reads as 0, so {"rcur": 20} gives the cost {0, 20}.
    Apply({{110, R"({"vcur": 5000, "rcur": 0})"}, {111, R"({"rcur": 20})"}});
    EXPECT_EQ(Configuration::ClanCreationCost(), (Cost{5000, 0}));
    EXPECT_EQ(Configuration::ClanNameTagChangingCost(), (Cost{0, 20}));
    // No object (empty text, null) keeps the price without a report.
    Apply({{110, ""}, {111, "null"}});
    EXPECT_EQ(Configuration::ClanCreationCost(), (Cost{5000, 0}));
    EXPECT_EQ(Configuration::ClanNameTagChangingCost(), (Cost{0, 20}));
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(ConfigurationTest, OneBrokenItemIsSkippedAndReportedWhileTheOthersApply) {
    // A price set beforehand shows that the broken item 110 leaves it alone, while 111 starts
    // empty and must stay empty.
    Configuration::SetClanCreationCost(Cost{1, 2});
    // The entries fail in different ways: 110 holds cut-off JSON, 111 a text where a number
    // belongs, one entry is no object, and one has its id as a text. The entries with ids 10, 20
    // and 91 around them still apply.
    const auto cnf = nlohmann::json::parse(R"([
        {"i": 10, "v": "150"},
        {"i": 110, "v": "{\"vcur\": 5000"},
        {"i": 111, "v": "{\"vcur\": \"lots\"}"},
        "not an item",
        {"i": "20", "v": "900"},
        {"i": 20, "v": "600"},
        {"i": 91, "v": 2}
    ])");
    Configuration::Update(cnf);
    EXPECT_EQ(Configuration::CLEAR_STATS_COST(), 150);
    // The text id "20" is not converted, so 900 is never applied and 600 comes from the later
    // item.
    EXPECT_EQ(Configuration::CHANGE_NAME_COST(), 600);
    EXPECT_EQ(Configuration::AdsPlaceVideoChest(), 2);  // a number read as its text
    EXPECT_EQ(Configuration::ClanCreationCost(), (Cost{1, 2}));
    EXPECT_FALSE(Configuration::ClanNameTagChangingCost().has_value());
    EXPECT_EQ(Reports(), 4u);  // two clan texts, the string item, the text id
    // The summary is logged once the items are applied: it has the new 150 and 600 beside defaults
    // that no item touched.
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error,
                     "[Configuration.Update] CLEAR_STATS_COST=150 CHANGE_NAME_COST=600 "
                     "LEVEL_UP_REWARD=400 GAME_SRV_MAX_PING=1000, MinLevelToCreateClan=5, "
                     "MinLevelToEnterToClan=3, MinSecBetweenBlueprintsRequestsInClan=28800, "
                     "BlueprintsCountByOneRequest=10, MaxBlueprintDonationCount=2"));
}

TEST_F(ConfigurationTest, ACnfThatIsNoArrayChangesNothingAndIsReported) {
    // The object would be a valid item inside a list, but on its own it is not taken as a list of
    // one.
    Configuration::Update(nlohmann::json::parse(R"({"i": 10, "v": "150"})"));
    EXPECT_EQ(Configuration::CLEAR_STATS_COST(), 100);
    EXPECT_EQ(Reports(), 1u);
}

TEST_F(ConfigurationTest, FrontItemsReadWithDefaults) {
    // The context's name becomes the start of each error text, as in "cnf: ...".
    const engine::json::Context ctx("cnf");
    // Unknown keys are skipped and missing ones keep their defaults, 0 and empty text.
    const auto item = JSON_FrontConfig::FromJson(nlohmann::json::parse(R"({"x": 1})"), ctx);
    EXPECT_EQ(item.i, 0);
    EXPECT_EQ(item.v, "");
    const std::pair<const char*, const char*> unreadable[] = {
        {R"({"i": 1.5})", "cnf: \"i\" is not a whole number"},
        {R"({"i": "20"})", "cnf: \"i\" is a text, not a whole number"},
        {"[1]", "cnf: is a list, not an object"},
    };
    for (const auto& [text, error] : unreadable) {
        try {
            JSON_FrontConfig::FromJson(nlohmann::json::parse(text), ctx);
            // Reached only when the read did not throw.
            ADD_FAILURE() << "read: " << text;
        } catch (const engine::json::Error& e) {
            EXPECT_EQ(std::string(e.what()), error);
        }
    }
}

struct BuildCase {
    const char* version;
    BuildType expected;
};

// Quotes keep the empty version visible in the test output.
void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << '"' << c.version << '"';
}

class BuildKindTest : public ConfigurationTest, public ::testing::WithParamInterface<BuildCase> {};

// The kind is checked for a version passed in and again for the version the device reports.
TEST_P(BuildKindTest, ComesFromTheVersionsLastLetter) {
    EXPECT_EQ(Configuration::GetBuildType(GetParam().version), GetParam().expected);
    engine::Device::SetAppVersion(GetParam().version);
    EXPECT_EQ(Configuration::BuildType(), GetParam().expected);
}

// Upper and lower case count the same. A last character that is a digit or another letter, or no
// character at all, gives Release.
INSTANTIATE_TEST_SUITE_P(
    Versions, BuildKindTest,
    ::testing::Values(BuildCase{"1.0.3a", BuildType::Alpha}, BuildCase{"1.0.3B", BuildType::Beta},
                      BuildCase{"2.1d", BuildType::Dev}, BuildCase{"2.1D", BuildType::Dev},
                      BuildCase{"1.0.3", BuildType::Release},
                      BuildCase{"1.0.3x", BuildType::Release}, BuildCase{"", BuildType::Release}));

TEST_F(ConfigurationTest, BuildKindFollowsAChangedVersion) {
    engine::Device::SetAppVersion("1.0a");
    EXPECT_EQ(Configuration::BuildType(), BuildType::Alpha);
    // The second version must take effect without a restart, so the kind may not be remembered
    // from the first call.
    engine::Device::SetAppVersion("1.0b");
    EXPECT_EQ(Configuration::BuildType(), BuildType::Beta);
}

TEST_F(ConfigurationTest, RespawnDelayOfARoomNeedsBothKeys) {
    // Mode 2 uses only the first value, yet the missing second one is enough to fall back to the
    // default 4 and log it.
    Configuration::SetRespawnDelayFromRoom(2, int16_t{7}, std::nullopt);
    EXPECT_EQ(Configuration::RespawnDelay(), 4);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Configuration Respawn Delay DEFAULT: 4"));
    // The mode decides between the two values: mode 1 takes the second, 9, and mode 2 below takes
    // the first, 7.
    Configuration::SetRespawnDelayFromRoom(1, int16_t{7}, int16_t{9});  // deathmatch: key 96
    EXPECT_EQ(Configuration::RespawnDelay(), 9);
    Configuration::SetRespawnDelayFromRoom(2, int16_t{7}, int16_t{9});  // other modes: key 95
    EXPECT_EQ(Configuration::RespawnDelay(), 7);
}

TEST_F(ConfigurationTest, RewardKindsAreAddedOnceAndKeepTheirFirstValue) {
    const auto kill = static_cast<ZarvoRewardType>(1);
    const auto win = static_cast<ZarvoRewardType>(2);
    Configuration::AddRewardCostData(kill, 10);
    // The kind is already known, so 20 is dropped and 10 stays.
    Configuration::AddRewardCostData(kill, 20);
    Configuration::AddRewardCostData(win, 5);
    EXPECT_EQ(Configuration::rewardCostData(),
              (std::map<ZarvoRewardType, int32_t>{{kill, 10}, {win, 5}}));
}

TEST_F(ConfigurationTest, AFreshStartBringsBackTheDefaults) {
    // Moves two settings off their defaults, 100 and 6, so that the reset has something to undo.
    Apply({{10, "1"}, {91, "0"}});
    Configuration::SetIsJumpingAllowed(true);
    // The settings live in engine statics, so this one call restores them along with the rest.
    engine::Statics::ResetAll();
    EXPECT_EQ(Configuration::CLEAR_STATS_COST(), 100);
    EXPECT_EQ(Configuration::AdsPlaceVideoChest(), 6);
    EXPECT_FALSE(Configuration::IsJumpingAllowed());
    EXPECT_EQ(static_cast<int32_t>(Configuration::MouseMode()), 7);
}

}  // namespace
