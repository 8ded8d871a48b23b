// Seed files with wrong-typed or malformed members: a clear error naming the
// file and the key, or, in a list of independent entries, the bad entry
// skipped with a warning.

#include <gtest/gtest.h>

#include "backend/web_api/web_api.h"
#include "engine/core/log.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/seed_data_copy.h"

namespace {

// The members point at string literals, which live as long as the program, so the test framework
// can keep copies of a case until it runs.
struct SeedCase {
    const char* name;
    const char* file;
    const char* content;
    const char* error;  // after "<file>: "
    // The test framework finds this by argument lookup and prints the case's name. Without it, a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }
};

// The api starts unloaded, so a test can replace a seed file first and call Load afterwards. The
// log capture is constructed before the api and so is in place for the first Load. Write replaces
// a file whole and does not merge it with what was there.
class SeedDataTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::SeedDataCopy seed;
    backend::WebApi api;
};

// The parameter is added in a class of its own, so the plain tests below can use SeedDataTest
// without one.
class BrokenSeedTest : public SeedDataTest, public ::testing::WithParamInterface<SeedCase> {};

// One file is broken per case while the rest of the seed stays as it was, so the error can be
// traced to that file. The text is compared in full, path included, which fixes the wording as
// well as the key.
TEST_P(BrokenSeedTest, FailsTheLoadNamingTheFileAndTheKey) {
    const SeedCase& c = GetParam();
    seed.Write(c.file, c.content);
    std::string error;
    EXPECT_FALSE(api.Load(seed.backend(), &error));
    EXPECT_EQ(error, (seed.backend() / c.file).string() + ": " + c.error);
}

// Keys are written as paths with list positions counted from 0, so "ach[1].id" is the second
// entry's id. Byte positions count from 1 and point just past a text that ends too early:
// {"version": with its trailing space is 12 bytes, so the error is at 13, and a lone brace gives
// 2. Round minutes of 61 and -1 lie just outside the allowed 0 to 60. The lambda turns each case's
// name into the test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSeedTest,
    ::testing::Values(
        SeedCase{"Version", "web_api.json", R"({"version": 1})",
                 "\"version\" is a whole number, not a text"},
        SeedCase{"Ipv6Flag", "web_api.json", R"({"ipv6": "yes"})",
                 "\"ipv6\" is a text, not true or false"},
        SeedCase{"SettingsNotJson", "web_api.json", R"({"version": )",
                 "is not valid JSON (at byte 13)"},
        SeedCase{"SettingsNotAnObject", "web_api.json", "[]", "is a list, not an object"},
        SeedCase{"RoundMinutesText", "web_api.json", R"({"battles": {"roundMinutes": "one"}})",
                 "\"battles.roundMinutes\" is a text, not a whole number"},
        SeedCase{"RoundMinutesOverAnHour", "web_api.json", R"({"battles": {"roundMinutes": 61}})",
                 "\"battles.roundMinutes\" is 0 (no cap) to 60 minutes"},
        SeedCase{"RoundMinutesNegative", "web_api.json", R"({"battles": {"roundMinutes": -1}})",
                 "\"battles.roundMinutes\" is 0 (no cap) to 60 minutes"},
        SeedCase{"DefaultRegion", "regions.json", R"({"default": 7})",
                 "\"default\" is a whole number, not a text"},
        SeedCase{"Countries", "regions.json", R"({"countries": ["DE"]})",
                 "\"countries\" is a list, not an object"},
        SeedCase{"AccountsNotAList", "accounts.json", R"({"user_id": 1})",
                 "is an object, not a list"},
        SeedCase{"CatalogueNotAnObject", "catalogues/shop.json", "[1]", "is a list, not an object"},
        SeedCase{"AchievementIdTwice", "achievements.json",
                 R"({"ach": [{"id": 1, "i": "10101"}, {"id": 1, "i": "10102"}]})",
                 "\"ach[1].id\" repeats an id"},
        SeedCase{"LeaguesNotAList", "leagues.json", R"({"leagues": {}})",
                 "\"leagues\" is an object, not a list"},
        SeedCase{"ChestStartNotRecords", "chest_drops.json", R"({"start": [1]})",
                 "\"start[0]\" is a whole number, not an object"},
        SeedCase{"ChestWalletAList", "chest_drops.json", R"({"wallet": []})",
                 "\"wallet\" is a list, not an object"},
        SeedCase{"ChestKindNotAnId", "chest_drops.json", R"({"kinds": {"x": {}}})",
                 "\"kinds.x\" is not a chest id"},
        SeedCase{"ChestDropValue", "chest_drops.json",
                 R"({"kinds": {"3": {"drops": [{"t": 1, "max": "lots"}]}}})",
                 "\"kinds.3.drops[0].max\" is a text, not a whole number"},
        SeedCase{"ChestFixedNotAFlag", "chest_drops.json", R"({"kinds": {"3": {"fixed": 1}}})",
                 "\"kinds.3.fixed\" is a whole number, not true or false"},
        SeedCase{"ChestsNotJson", "chest_drops.json", "{", "is not valid JSON (at byte 2)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A wrong member inside one account costs that account alone, whereas a file that is not a list at
// all fails the load, as the AccountsNotAList case shows.
TEST_F(SeedDataTest, ABadAccountIsSkippedWithAWarningAndTheOthersLoad) {
    seed.Write("accounts.json", R"([
        {"user_id": "abc", "reguid": "u1"},
        {"user_id": 100005, "reguid": "u2", "name": "Five"},
        {"user_id": 100006, "reguid": "u3", "playerId": 6},
        "not an account",
        {"user_id": 100007}
    ])");
    std::string error;
    ASSERT_TRUE(api.Load(seed.backend(), &error)) << error;
    // Of the five entries, just 100005 has every member it needs in the right type.
    EXPECT_EQ(api.Account().Count(), 1u);
    ASSERT_TRUE(api.Account().Find(100005).has_value());
    EXPECT_EQ(api.Account().Find(100005)->name, "Five");
    const std::string file = (seed.backend() / "accounts.json").string();
    // The positions are those in the file, with skipped entries counted. Entry 3 is no object, so
    // the warning names the entry itself and not a member of it. Entry 4 shows that a missing
    // "reguid" is reported differently from one of the wrong type.
    for (const char* why : {"\"[0].user_id\" is a text, not a whole number",
                            "\"[2].playerId\" is a whole number, not a text",
                            "\"[3]\" is a text, not an object", "\"[4].reguid\" is missing"})
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, file + ": " + why)) << why;
}

// The same api is loaded three times, so each load has to replace the value of the one before.
TEST_F(SeedDataTest, TheBattlesRoundLengthIsTheSeedsOrNone) {
    std::string error;
    ASSERT_TRUE(api.Load(seed.backend(), &error)) << error;
    EXPECT_EQ(api.BattleRoundMinutes(), 1) << "the checkout's seed keeps a newcomer's round short";
    seed.Write("web_api.json", R"({"battles": {"roundMinutes": 7}})");
    ASSERT_TRUE(api.Load(seed.backend(), &error)) << error;
    EXPECT_EQ(api.BattleRoundMinutes(), 7);
    // This file has no "battles" member. The result must fall back to 0, no cap, and not keep the
    // 7 from the previous load.
    seed.Write("web_api.json", R"({"version": "1.0.0"})");
    ASSERT_TRUE(api.Load(seed.backend(), &error)) << error;
    EXPECT_EQ(api.BattleRoundMinutes(), 0);
}

// One country with a wrong type is skipped and the load succeeds. The Countries case above
// differs: there the whole member is a list, and the load fails.
TEST_F(SeedDataTest, ABadCountryIsSkippedWithAWarning) {
    seed.Write("regions.json", R"({"default": "AS", "countries": {"DE": "EU", "US": 1}})");
    std::string error;
    ASSERT_TRUE(api.Load(seed.backend(), &error)) << error;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             (seed.backend() / "regions.json").string() +
                                 ": \"countries.US\" is a whole number, not a text"));
}

}  // namespace
