// The client program plays its battles as a newcomer's run does: from the
// menu into a quick battle against the embedded backend's bots on the fast
// clock, to the results and back to the menu, with the save in the store
// and in the profile the client shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/store/store.h"
#include "tests/apps/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

struct Figures {
    int64_t level = 0, exp = 0, money = 0;
};

class ClientBattleRoadTest : public ::testing::Test {
protected:
    std::string Client(const std::string& options) const {
        return std::string(CLIENT_PROGRAM) + " --settings " + settings.path().string() +
               " --speed 10 " + options;
    }
    std::filesystem::path StoreFile() const {
        return settings.path() / "local_backend" / "state.sqlite";
    }
    // The first start makes the account; the store is then changed as the
    // test needs while no program holds it.
    uint32_t FirstStart() {
        const auto run = test::RunProgram(Client("--battles 0"), 90);
        EXPECT_EQ(run.status, 0) << run.output;
        std::smatch m;
        if (!std::regex_search(run.output, m, std::regex(R"(profile: user (\d+), level)"))) {
            ADD_FAILURE() << run.output;
            return 0;
        }
        return static_cast<uint32_t>(std::stoul(m[1]));
    }
    void SetLevel(uint32_t user, int32_t level, int64_t exp) {
        backend::Store store;
        std::string error;
        ASSERT_TRUE(store.Open(StoreFile(), &error)) << error;
        backend::ProfileRecord profile = store.Profile(user);
        profile.level = level;
        store.SetProfile(user, profile);
        backend::Wallet wallet = store.GetWallet(user);
        wallet.exp = exp;
        store.SetWallet(user, wallet);
    }
    Figures Stored(uint32_t user) {
        backend::Store store;
        std::string error;
        EXPECT_TRUE(store.Open(StoreFile(), &error)) << error;
        return {store.Profile(user).level, store.GetWallet(user).exp, store.GetWallet(user).money};
    }
    // The front configuration's level-up reward (item 30 of the base lists).
    static int64_t LevelUpReward() {
        std::ifstream in(std::filesystem::path(SHOOTER_DATA_DIR) / "backend" / "catalogues" /
                         "base.json");
        const nlohmann::json base = nlohmann::json::parse(in);
        for (const auto& item : base.at("cnf"))
            if (item.at("i") == 30)
                return std::stoll(item.at("v").get<std::string>());
        ADD_FAILURE() << "no level-up reward in the base lists";
        return 0;
    }
    // The figures a "profile ..." line of the run shows.
    static std::optional<Figures> Shown(const std::string& output, const std::string& which) {
        std::smatch m;
        if (!std::regex_search(
                output, m,
                std::regex(which +
                           R"(: (?:user \d+, )?level (\d+), experience (\d+), money (\d+))")))
            return std::nullopt;
        return Figures{std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3])};
    }

    test::TempFolder settings;
};

TEST_F(ClientBattleRoadTest, AQuickBattleFromTheHomeWindowEndsInTheMenuWithTheSaveApplied) {
    const uint32_t user = FirstStart();
    ASSERT_NE(user, 0u);
    // One experience point short of the next level: any gain levels up.
    const int64_t start = backend::LevelStartExp(2) - 1;
    SetLevel(user, 1, start);
    const Figures before = Stored(user);

    const auto run = test::RunProgram(Client("--road battle"), 150);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("purchase: "), std::string::npos) << run.output;
    // The road as the terminal shows it, in order.
    size_t at = 0;
    for (const char* step : {"road: quick battle from the home window", "scene: LoadingBattle",
                             "servers: ", "room: joined", "team: chose",
                             "results:", "gains: experience", "scene: UnloadBattleScene",
                             "scene: Menu", "profile after battle 1", "road: 1 battle(s) played"}) {
        const size_t found = run.output.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after the earlier steps\n"
                                            << run.output;
        at = found;
    }
    std::smatch gains;
    ASSERT_TRUE(std::regex_search(run.output, gains,
                                  std::regex(R"(gains: experience (\d+), money (\d+))")));
    const int64_t exp = std::stoll(gains[1]);
    const int64_t money = std::stoll(gains[2]);
    ASSERT_GT(exp, 0) << run.output;

    // The level reached shows its popup in the menu, and its confirmation
    // pays the level-up reward.
    EXPECT_NE(run.output.find("road: popup \"NewLevelPopup"), std::string::npos) << run.output;
    // The store holds the gains, the reward and the level they reach; the
    // client's profile after the battle shows the same.
    const Figures stored = Stored(user);
    EXPECT_EQ(stored.exp, before.exp + exp);
    EXPECT_EQ(stored.money, before.money + money + LevelUpReward());
    EXPECT_EQ(stored.level, 2);
    const auto shown = Shown(run.output, "profile after battle 1");
    ASSERT_TRUE(shown) << run.output;
    EXPECT_EQ(shown->level, stored.level);
    EXPECT_EQ(shown->exp, stored.exp);
    EXPECT_EQ(shown->money, stored.money);
}

// The modes and maps a player can choose in the modes window's quick battle
// whose rounds run to their results with our player standing.
struct ModeCase {
    const char* options;
    const char* chosen;  // as the road line names the choice
    const char* room;    // as the room line names mode and map
    const char* name;
    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class ClientBattleRoadModeTest : public ClientBattleRoadTest,
                                 public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ClientBattleRoadModeTest, AQuickBattleOfTheChosenModeOrMapIsPlayedToItsResults) {
    const uint32_t user = FirstStart();
    ASSERT_NE(user, 0u);
    // Modes and maps open with the player's level.
    SetLevel(user, 12, backend::LevelStartExp(12));
    const auto run = test::RunProgram(Client(GetParam().options), 150);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("road: quick battle from the modes window: ") +
                              GetParam().chosen),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(GetParam().room), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("results:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("road: 1 battle(s) played"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ClientBattleRoadModeTest,
    ::testing::Values(ModeCase{"--mode team_deathmatch", "TEAM_DEATHMATCH", ", TEAM_DEATHMATCH on ",
                               "TEAM_DEATHMATCH"},
                      ModeCase{"--mode deathmatch", "DEATHMATCH", ", DEATHMATCH on ", "DEATHMATCH"},
                      ModeCase{"--mode zombie", "ZOMBIE", ", ZOMBIE on ", "ZOMBIE"},
                      ModeCase{"--map Desert", "TEAM_DEATHMATCH on Desert",
                               ", TEAM_DEATHMATCH on Desert", "DesertMap"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientBattleRoadTest, AModeOrMapTheModesWindowDoesNotOfferEndsTheRunSayingSo) {
    const auto locked = test::RunProgram(Client("--mode control_points"), 90);
    EXPECT_EQ(locked.status, 1) << locked.output;
    // The player taps the locked mode, and the access hover says why.
    EXPECT_NE(locked.output.find("road: the mode CONTROL_POINTS is locked for this player (coming "
                                 "soon): \"Coming soon\""),
              std::string::npos)
        << locked.output;
    const auto noMap = test::RunProgram(Client("--map Atlantis"), 90);
    EXPECT_EQ(noMap.status, 1) << noMap.output;
    EXPECT_NE(noMap.output.find("does not offer the map Atlantis (offered: "), std::string::npos)
        << noMap.output;
    // A new player's map still above his level.
    const auto lockedMap = test::RunProgram(Client("--map Desert"), 90);
    EXPECT_EQ(lockedMap.status, 1) << lockedMap.output;
    std::smatch said;
    std::regex_search(
        lockedMap.output, said,
        std::regex(
            R"re(road: the map Desert is locked for this player \(level (\d+)\): "Opens at level (\d+)")re"));
    ASSERT_EQ(said.size(), 3u) << lockedMap.output;
    EXPECT_EQ(said[1], said[2]) << lockedMap.output;
}

}  // namespace
