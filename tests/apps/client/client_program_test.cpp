// The client program run as a user runs it: broken seed data of the
// embedded backend ends it at once, non-zero, saying which file and key; a
// bad entry of a list is skipped with a warning and the client runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/apps/program_run.h"
#include "tests/support/seed_data_copy.h"

namespace {

class ClientProgramTest : public ::testing::Test {
protected:
    test::ProgramRun Run(const std::string& options) {
        return test::RunProgram(std::string(CLIENT_PROGRAM) + " --data " + seed.data().string() +
                                " --settings " + (settings / "s").string() + " " + options);
    }
    test::SeedDataCopy seed;
    test::TempFolder settings;
};

TEST_F(ClientProgramTest, BrokenSeedDataEndsTheRunNamingTheFileAndKey) {
    seed.Write("web_api.json", R"({"version": 1, "ipv6": false})");
    const auto run = Run("--seconds 5 --quiet");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("client: the embedded backend did not start: web API seed data: " +
                              (seed.backend() / "web_api.json").string() +
                              ": \"version\" is a whole number, not a text"),
              std::string::npos)
        << run.output;
}

TEST_F(ClientProgramTest, ABadAccountIsSkippedWithAWarning) {
    seed.Write("accounts.json", R"([{"user_id": "abc", "reguid": "a"},
                                    {"user_id": 100002, "reguid": "b"}])");
    const auto run = Run("--seconds 0.2");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find((seed.backend() / "accounts.json").string() +
                              ": \"[0].user_id\" is a text, not a whole number"),
              std::string::npos)
        << run.output;
}

TEST_F(ClientProgramTest, AFreshStartReachesTheMenuAndASecondStartSignsInAgain) {
    for (int run = 0; run < 2; ++run) {
        // The checkout's data: the menu needs its interface resources.
        const auto result =
            test::RunProgram(std::string(CLIENT_PROGRAM) + " --settings " +
                                 (settings / "menu").string() + " --until-scene Menu --seconds 60",
                             90);
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find("scene: FirstLoadingMain"), std::string::npos) << run;
        EXPECT_NE(result.output.find("loading: 100% Last step"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("start-up: \"Menu\" reached in"), std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("error shown:"), std::string::npos) << result.output;
        // By default the terminal holds the road lines and warnings, and
        // never a label's markup.
        EXPECT_FALSE(std::regex_search(result.output, std::regex(R"(\d\d\.\d{3} (info|debug) )")))
            << result.output;
        EXPECT_EQ(result.output.find("<color="), std::string::npos) << result.output;
        // The terms are asked for once per device.
        EXPECT_EQ(result.output.find("terms: shown") != std::string::npos, run == 0) << run;
    }
}

// A newcomer's first start and quick battle print the road's lines and
// nothing the player should worry about (every weapon's reload sounds and
// kill-feed icon are in the data); the errors the system logs for normal
// events (the connections' ends, the configuration's values) are in the
// full log, which the terminal names once.
TEST_F(ClientProgramTest, AFreshStartAndBattlePrintNoWarningOrErrorAndNameTheFullLog) {
    const auto run = test::RunProgram(std::string(CLIENT_PROGRAM) + " --settings " +
                                          (settings / "clean").string() + " --speed 10",
                                      240);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("scene: Menu"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("road: 1 battle(s) played"), std::string::npos) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex(R"(\d\d\.\d{3} (warning|error) )")))
        << run.output;
    const std::filesystem::path file = settings / "clean" / "client.log";
    const std::string named = "log: the full log is in " + file.string() + "\n";
    const size_t at = run.output.find(named);
    EXPECT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(named, at + 1), std::string::npos) << run.output;
    std::ifstream in(file);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* line : {"error   [Configuration.Update] CLEAR_STATS_COST=",
                             "error   ConnectionManager Disconnect",
                             "info    [NetworkTypeChecker] "
                             "Chosen IP type=IPV4"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log.substr(0, 4000);
}

}  // namespace

namespace {

// A new player's first start plays the menu tutorial through the copies
// above its dim, each step told, its last press starting the first battle;
// the next start on the same device goes to the home screen without it.
TEST(ClientProgramTutorialTest, AFirstStartPlaysTheMenuTutorialAndASecondStartSkipsIt) {
    test::TempFolder settings;
    const std::string program =
        std::string(CLIENT_PROGRAM) + " --settings " + (settings.path() / "t").string();
    const auto first = test::RunProgram(program + " --speed 10", 240);
    ASSERT_EQ(first.status, 0) << first.output;
    size_t at = 0;
    for (const char* step :
         {"OpenContractsWindowStep", "TakeTutorialContractRewardStep", "OpenTutorChestStep",
          "OpenWeaponsWindowStep", "EquipDroppedMachineGunStep", "OpenUpgradeWindowStep",
          "UpgradeMachineGunStep", "OpenEquipmentWindowStep", "BuyAndEquipArmorStep",
          "PressBattleButtonStep"}) {
        at = first.output.find(std::string(step) + " finished", at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << first.output;
    }
    const size_t done = first.output.find("menu tutorial: done");
    EXPECT_NE(done, std::string::npos) << first.output;
    EXPECT_LT(done, first.output.find("road: quick battle from the home window")) << first.output;
    EXPECT_NE(first.output.find("road: 1 battle(s) played"), std::string::npos) << first.output;

    const auto second = test::RunProgram(program + " --speed 10 --battles 0", 120);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output.find("menu tutorial"), std::string::npos) << second.output;
}

}  // namespace
