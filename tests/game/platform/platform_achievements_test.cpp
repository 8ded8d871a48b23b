/*
 * Exercises how achievements and leaderboard scores travel from the game to a scripted Android
 * bridge or game centre. The fixture writes an id map, fills the bridge with achievements and
 * answers the game's hooks from its own members; the tests then raise events and step the runtime
 * so that queued answers arrive. Checks placed before a step show that nothing happened too early,
 * so the order of calls and steps is part of what is tested.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/platform/scripted_platform.h"
#include "engine/settings/settings.h"
#include "game/platform/achievement_helper.h"
#include "game/platform/base_social_platform.h"
#include "game/platform/game_center_social_platform.h"
#include "game/platform/google_play_manager_social_platform.h"
#include "game/platform/leaderboards_helper.h"
#include "game/platform/platform_hooks.h"
#include "game/profile/local_user.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::platform::PlatformAchievement;
using engine::platform::ScriptedAnswer;
using SocialPlatforms::AchievementState;

class PlatformAchievementsTest : public ::testing::Test {
protected:
    PlatformAchievementsTest() {
        // The text mixes CRLF, LF and a lone CR as line ends and has one line without a tab. Ids
        // 11 to 14 remain, and 14 names an achievement that the bridge is not given below. Refresh
        // has to follow the write for the engine to see the new file.
        data.Write(
            "android_achievements.txt",
            "11\tach_first_blood\r\n12\tach_veteran\n13\tach_hidden\rbad line\n14\tach_gone");
        engine::Resources::Refresh();
        auto add = [this](const char* id, int32_t state) {
            PlatformAchievement a;
            a.id = id;
            a.state = state;
            platform.bridge->achievements[id] = a;
        };
        // The number is the platform state. In these tests only state 1 leads to an unlock; 0 and
        // 2 are passed over with a log line.
        add("ach_first_blood", 1);
        add("ach_veteran", 0);  // unlocked already
        add("ach_hidden", 2);
        // Both hooks read the members when they are called, so a test can set completed or kills
        // after the fixture is built.
        PlatformHooks::CompletedAchievementsSlot() = [this] { return completed; };
        PlatformHooks::CurrentUserKillsSlot() = [this] { return kills; };
    }

    // Members are built in this order and destroyed in reverse, so the fresh engine exists before
    // everything that uses it and outlives it. The clock must likewise stand before the runtime
    // that takes its address.
    test::FreshEngine fresh;
    test::DataFolder data;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    std::vector<int32_t> completed;
    std::optional<int64_t> kills;
};

TEST_F(PlatformAchievementsTest, TheMapReadsEveryLineEndAndSkipsMalformedLines) {
    // The first entry for an id wins: the later 1 only gives a warning and the text stays a. An id
    // must be numeric to its end, which drops 4x, while 5 with nothing after its tab is kept with
    // an empty text.
    const auto map =
        AchievementHelper::ParseMap("1\ta\r\n2\tb c\r3\td\n\n4x\te\nno tab\n1\tagain\n5\t");
    EXPECT_EQ(map, (std::map<int32_t, std::string>{{1, "a"}, {2, "b c"}, {3, "d"}, {5, ""}}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "maps id 1 again"));
    // This counts the fixture's own file, not the text parsed above: ids 11, 12, 13 and 14.
    EXPECT_EQ(AchievementHelper::Instance()->MappedCount(), 4u);
}

TEST_F(PlatformAchievementsTest, CompletedAchievementsUnlockTheirRevealedPlatformOnesOnceLoaded) {
    // Each id takes a different path: 11 can be unlocked, 12 is unlocked already, 13 is in state
    // 2, 14 is mapped but absent from the bridge, and 99 is not in the map at all.
    completed = {11, 12, 13, 14, 99};
    AchievementHelper::Instance()->Init();
    EXPECT_EQ(platform.bridge->achievementLoads, 0) << "loaded before the model";
    PlatformHooks::AchievementsLoaded()();
    EXPECT_EQ(platform.bridge->achievementLoads, 1);
    EXPECT_TRUE(platform.bridge->unlocked.empty()) << "unlocked before the platform loaded";
    // The bridge answers the load on the next step, and the unlocks follow from that answer.
    runtime.Step();
    EXPECT_EQ(platform.bridge->unlocked, std::vector<std::string>{"ach_first_blood"});
    for (int id : {12, 13, 14, 99})
        EXPECT_TRUE(log.Contains("(serverAchievementID=" + std::to_string(id) + ")]"))
            << "no line for " << id;
    EXPECT_TRUE(log.Contains(
        "[AchievementHelper] GetSocialIDByServerID serverAchievementID:99 not contains"));

    // The model's completion flag, set again, finds the platform's unlocked.
    PlatformHooks::AchievementsLoaded()();
    // Clearing here makes sure that the line found below comes from this direct call and not from
    // the first round.
    log.Clear();
    AchievementHelper::Instance()->UnlockPlatformAchievement(11);
    EXPECT_EQ(platform.bridge->unlocked.size(), 1u);
    EXPECT_TRUE(log.Contains("socialID=ach_first_blood. Cant find platform achievement!"));
}

TEST_F(PlatformAchievementsTest, AFailedLoadStillReportsItsEndOnceEvenWhenTheBridgeAnswersTwice) {
    platform.bridge->loadResult = {false, 7, "network"};
    platform.bridge->loadAnswer = ScriptedAnswer::Twice;
    auto* gp = SocialPlatforms::GooglePlayManagerSocialPlatform::Instance();
    int loaded = 0;
    auto sub = gp->OnAchievementsLoaded.Subscribe([&] { ++loaded; });
    gp->LoadAchievements();
    // Several frames give the second answer time to arrive, so a count of one shows that it was
    // ignored.
    runtime.RunFrames(3);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "code 7 network"));
}

TEST_F(PlatformAchievementsTest, TheAndroidVariantIsReadyOnlyWhileTheBridgeIsConnected) {
    auto* gp = SocialPlatforms::GooglePlayManagerSocialPlatform::Instance();
    EXPECT_TRUE(gp->IsReady());
    // Being authenticated with the games service is not enough: a bridge that is still connecting
    // is not ready.
    platform.games->authenticated = true;
    platform.bridge->connection = engine::platform::GamesConnectionState::Connecting;
    EXPECT_FALSE(gp->IsReady());
    platform.bridge->connection = engine::platform::GamesConnectionState::Connected;
    // The connection is good again here, so the services status alone turns readiness off.
    platform.bridge->servicesStatus = 2;
    EXPECT_FALSE(gp->IsReady());
}

TEST_F(PlatformAchievementsTest, TheIosVariantLoadsBoardsTwiceAndShowsAchievementsRevealed) {
    // The platform is set before the factory is asked, because the factory picks the variant by
    // it. The app identifier becomes the prefix of each board id requested below.
    engine::Device::SetPlatform(engine::Platform::iOS);
    engine::Device::SetAppIdentifier("org.example.shooter");
    auto* platformSocial = SocialPlatforms::SocialPlatformFactory::Get();
    ASSERT_EQ(platformSocial, SocialPlatforms::GameCenterSocialPlatform::Instance());
    int loaded = 0;
    auto sub = platformSocial->OnLeaderboardsLoaded.Subscribe([&] { ++loaded; });
    platformSocial->LoadLeaderboards();
    EXPECT_EQ(loaded, 1) << "at once";
    EXPECT_EQ(platform.gameCenter->infoRequests,
              (std::vector<std::string>{"org.example.shooter.leaderboard_kills",
                                        "org.example.shooter.leaderboard_exp",
                                        "org.example.shooter.leaderboard_cups"}));
    runtime.Step();
    EXPECT_EQ(loaded, 2) << "and once the three boards answered";

    // Progress of 40 percent is handed on as the current steps with a total of 0, so the two
    // cannot be divided to get a fraction.
    platform.gameCenter->achievements["ach_x"] = {"ach_x", "X", "d", 40.0f, ""};
    auto wrapper = platformSocial->GetAchievement("ach_x");
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->State, AchievementState::STATE_REVEALED);
    EXPECT_EQ(wrapper->TotalSteps, 0);
    EXPECT_EQ(wrapper->CurrentSteps, 40.0f);
    platformSocial->UnlockAchievement("ach_x");
    ASSERT_EQ(platform.gameCenter->reported.size(), 1u);
    // An unlock is reported as full progress, 100, whatever progress was there before.
    EXPECT_EQ(platform.gameCenter->reported[0].second, 100.0f);
}

TEST_F(PlatformAchievementsTest, FiguresAreSubmittedOnChangeOnlyWhenNewAndTheMarkersKeepTheLast) {
    // The marker holds the last score sent. With both the marker and the experience at 500 there
    // is nothing new, so only cups and kills go out after the first step.
    engine::Settings::SetInt(LeaderboardsHelper::EXP_SCORE_KEY, 500);
    LocalUser::SetExp(500);
    kills = 12;
    LocalUser::SetTrophies(30);  // before the boards loaded: not heard
    LeaderboardsHelper::Init();
    EXPECT_TRUE(platform.bridge->submitted.empty());
    runtime.Step();
    EXPECT_EQ(platform.bridge->submitted, (std::vector<std::pair<std::string, int64_t>>{
                                              {"leaderboard_cups", 30}, {"leaderboard_kills", 12}}))
        << "experience equals its marker; the others catch up";
    EXPECT_EQ(engine::Settings::GetInt(LeaderboardsHelper::CUP_SCORE_KEY), 30);

    // A score that cannot be sent must leave its marker at 30. If the marker moved to 31 anyway,
    // the later retry would take the figure for already sent.
    platform.bridge->submitted.clear();
    platform.bridge->connection = engine::platform::GamesConnectionState::Disconnected;
    LocalUser::SetTrophies(31);
    EXPECT_TRUE(log.Contains("Cannot send Leaderboard Cups Scores. IsReady=False"));
    EXPECT_EQ(engine::Settings::GetInt(LeaderboardsHelper::CUP_SCORE_KEY), 30);

    platform.bridge->connection = engine::platform::GamesConnectionState::Connected;
    LocalUser::SetExp(600);
    LocalUser::UserTrophiesChanged()();  // the cups not sent while disconnected
    // Kills still equal their marker of 12, so the statistics event adds no third entry to the
    // list.
    kills = 12;
    PlatformHooks::StatisticsChanged()();
    EXPECT_EQ(platform.bridge->submitted, (std::vector<std::pair<std::string, int64_t>>{
                                              {"leaderboard_exp", 600}, {"leaderboard_cups", 31}}));

    // The next start: the same figures and markers submit nothing, and
    // the events are heard once.
    LeaderboardsHelper::Init();
    runtime.Step();
    platform.bridge->submitted.clear();
    LocalUser::SetTrophies(40);
    EXPECT_EQ(platform.bridge->submitted.size(), 1u);
    EXPECT_TRUE(LeaderboardsHelper::IsSubscribedToUsersEvents());
}

}  // namespace
