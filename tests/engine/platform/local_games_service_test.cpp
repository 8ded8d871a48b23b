#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/local_auth_code.h"
#include "engine/settings/settings.h"
#include "tests/engine/platform/platform_fixture.h"

namespace {

using engine::platform::GamesConnectionState;
using engine::platform::Services;

constexpr const char* kDefinitions = R"({
  "achievements": [
    {"id": "ach_first_blood", "name": "First blood", "description": "Win a duel"},
    {"id": "ach_veteran", "name": "Veteran", "type": 1, "totalSteps": 10, "state": 2}
  ],
  "leaderboards": [{"id": "lb_kills", "name": "Kills"}]
})";

class LocalGamesServiceTest : public test::LinuxPlatformTest {
protected:
    LocalGamesServiceTest() {
        WriteData("platform/games_service.json", kDefinitions);
        Install();
    }

    // Signs in and waits for the answer; the answer's flag.
    bool SignIn() {
        std::optional<bool> answer;
        Services::Games().Authenticate([&](bool ok) { answer = ok; });
        EXPECT_FALSE(answer) << "the answer came inside the call";
        runtime.Step();
        EXPECT_TRUE(answer);
        return answer.value_or(false);
    }
};

TEST_F(LocalGamesServiceTest, SignInMakesOnePlayerPerInstallWhoseCodesProveItsId) {
    auto& games = Services::Games();
    games.Configure({.requestServerAuthCode = true});
    EXPECT_FALSE(games.IsAuthenticated());
    EXPECT_EQ(games.GetServerAuthCode(), "") << "a code before sign-in";
    ASSERT_TRUE(SignIn());
    auto user = games.LocalUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->displayName, "Dana");

    const std::string code = games.GetServerAuthCode();
    auto parsed = engine::platform::ParseLocalAuthCode(code);
    ASSERT_TRUE(parsed) << code;
    EXPECT_TRUE(engine::platform::VerifyLocalAuthCode(*parsed));
    EXPECT_EQ(engine::platform::LocalPlayerId(parsed->publicKey), user->id);
    EXPECT_NE(games.GetServerAuthCode(), code) << "codes are one-time, each fresh";
    EXPECT_FALSE(log.Contains(code)) << "an auth code reached the log";

    NextRun();
    EXPECT_TRUE(Services::Games().IsAuthenticated());
    ASSERT_TRUE(Services::Games().LocalUser());
    EXPECT_EQ(Services::Games().LocalUser()->id, user->id);
    Services::Games().SignOut();
    NextRun();
    EXPECT_FALSE(Services::Games().IsAuthenticated());
    EXPECT_FALSE(Services::Games().LocalUser());
}

TEST_F(LocalGamesServiceTest, CodesNeedTheServerCodeRequestedAndAnotherCodeSignsInWhenAsked) {
    auto& games = Services::Games();
    ASSERT_TRUE(SignIn());
    EXPECT_EQ(games.GetServerAuthCode(), "") << "not configured to request codes";
    games.SignOut();

    std::optional<std::string> code;
    games.GetAnotherServerAuthCode(true, [&](std::string c) { code = std::move(c); });
    runtime.Step();
    ASSERT_TRUE(code);
    EXPECT_TRUE(engine::platform::ParseLocalAuthCode(*code)) << *code;
    EXPECT_TRUE(games.IsAuthenticated());
}

TEST_F(LocalGamesServiceTest, TamperedOrMalformedCodesAreRefused) {
    Services::Games().Configure({.requestServerAuthCode = true});
    ASSERT_TRUE(SignIn());
    const std::string good = Services::Games().GetServerAuthCode();
    std::string changedTime = good;
    const size_t timeAt = good.find('.', good.find('.', 5) + 1) + 1;
    changedTime[timeAt] = changedTime[timeAt] == '1' ? '2' : '1';
    std::string changedKey = good;
    changedKey[5] = changedKey[5] == 'a' ? 'b' : 'a';

    for (const std::string& signedWrong : {changedTime, changedKey}) {
        auto parsed = engine::platform::ParseLocalAuthCode(signedWrong);
        ASSERT_TRUE(parsed) << signedWrong;
        EXPECT_FALSE(engine::platform::VerifyLocalAuthCode(*parsed)) << signedWrong;
    }
    const std::string malformed[] = {
        "",
        "lgs1.",
        good.substr(0, good.size() - 2),
        "lgs2" + good.substr(4),
        good + "00",
        good.substr(0, timeAt) + "-5" + good.substr(good.find('.', timeAt)),
    };
    for (const std::string& text : malformed)
        EXPECT_FALSE(engine::platform::ParseLocalAuthCode(text)) << text;
}

TEST_F(LocalGamesServiceTest, AchievementsAndBestScoresAreKeptAcrossRuns) {
    auto& bridge = Services::Bridge();
    EXPECT_EQ(bridge.ConnectionState(), GamesConnectionState::Disconnected);
    ASSERT_TRUE(SignIn());
    EXPECT_EQ(bridge.ConnectionState(), GamesConnectionState::Connected);

    std::vector<std::string> loaded;
    auto sub = bridge.AchievementsLoaded.Subscribe([&](const auto& r) {
        EXPECT_TRUE(r.result.success);
        for (const auto& a : r.achievements)
            loaded.push_back(a.id + ":" + std::to_string(a.state));
    });
    bridge.LoadAchievements();
    runtime.Step();
    EXPECT_EQ(loaded, (std::vector<std::string>{"ach_first_blood:1", "ach_veteran:2"}));

    bridge.UnlockAchievement("ach_first_blood");
    bridge.UnlockAchievement("ach_unknown");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "ach_unknown"));
    bridge.SubmitScore("lb_kills", 40);
    bridge.SubmitScore("lb_kills", 25);
    bridge.SubmitScore("lb_unknown", 7);

    NextRun();
    auto unlocked = Services::Bridge().GetAchievement("ach_first_blood");
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(unlocked->state, 0);
    EXPECT_EQ(Services::Bridge().GetAchievement("ach_veteran")->state, 2);
    EXPECT_FALSE(Services::Bridge().GetAchievement("ach_unknown"));
    log.Clear();
    Services::Bridge().ShowLeaderboardsView();
    EXPECT_TRUE(log.Contains("leaderboard lb_kills \"Kills\": 40"));
}

TEST_F(LocalGamesServiceTest, AnUnreadableStoreIsMovedAsideAndStartedAfresh) {
    const auto file = engine::Settings::Folder() / "games_service.sqlite";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "this is not a database, only some text that fills the header";
    Install();
    EXPECT_TRUE(SignIn());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "moved an unreadable"));
    bool aside = false;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        aside =
            aside || entry.path().filename().string().starts_with("games_service.sqlite.corrupt");
    EXPECT_TRUE(aside);
}

TEST_F(LocalGamesServiceTest, UnreadableDefinitionsAreReportedAndOfferNothing) {
    WriteData("platform/games_service.json", R"({"achievements": [{"name": "no id"}]})");
    Install();
    ASSERT_TRUE(SignIn());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "an entry has no id"));
    EXPECT_FALSE(Services::Bridge().GetAchievement("ach_first_blood"));
}

}  // namespace
