// The score bar: the remaining time with its throttle and the round-over
// countdown, the sides' scores per mode, the tint and mark of the local
// player's side, the score table per mode.

#include <gtest/gtest.h>

#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/hud_scores.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::HUD::HUDScores;
using State = GameHUD::GameState;
using Team = ScoreTeam::TeamColor;

class ScoresTest : public test::BattleUiTest {
protected:
    // Reached through the controller on each call, so it can be used as soon as the HUD has one,
    // even without a spawn.
    HUDScores* Scores() { return root->HUD()->Controller()->_scores.Get(); }
    // The room's start time is set against the network clock, so the tests have to use that one
    // and not engine time.
    int64_t Now() { return TimeManager::Instance()->NetworkTime(); }
    // The room's start so that `remainingMs` of its time limit are left.
    void LeaveOfLimit(int64_t remainingMs) {
        // The limit is in minutes and is widened before the multiplication. With a limit of 12 and
        // 65500 ms to be left, the start lies 720000 - 65500 = 654500 ms in the past.
        MyRoomSetting* room = roster->RoomSettings();
        room->SetStartTime(Now() - int64_t{room->TimeLimit()} * 60000 + remainingMs);
    }
    // Through the side choice in team modes, then the respawn popup.
    void SpawnIntoHud(int16_t team) {
        GameStateArrived();
        // Which popup comes first depends on the mode, so the wait accepts either one.
        ASSERT_TRUE(Until([&] {
            return IsShown(PopupType::RespawnPopup) || IsShown(PopupType::SwitchTeamPopup);
        }));
        if (IsShown(PopupType::SwitchTeamPopup)) {
            // The tap only gets past the popup; the side the player ends up on is the team handed
            // to SpawnMe below.
            ASSERT_NE(TapIn(PopupType::SwitchTeamPopup, "BtnBlue"), nullptr);
            ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
        }
        hud->SetPlayerState(State::DeadReady);
        SpawnMe(team);
        ASSERT_TRUE(root->HUD()->HudObject()->activeSelf());
    }
    // An unset reference counts as not active, so a missing mark reads the same as a hidden one.
    static bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
};

TEST(HudScoresTextTest, MinutesAndTwoDigitSeconds) {
    // Milliseconds are cut off, not rounded: 754999 is 754 s, which is 12 minutes and 34 seconds,
    // and 999 is still 0. Time below zero shows as zero.
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {{65000, "1 : 05"},   {600000, "10 : 00"}, {999, "0 : 00"},
                 {754999, "12 : 34"}, {59999, "0 : 59"},   {-4000, "0 : 00"}};
    for (const auto& c : cases)
        EXPECT_EQ(HUDScores::TimerText(c.ms), c.text) << c.ms;
}

TEST_F(ScoresTest, TheHudsTimerCountsTheRoundsLimitAndTheRoundOverCountdown) {
    EnterRoom(2);
    // The limit has to be set before LeaveOfLimit, which reads it to place the start.
    roster->RoomSettings()->SetTimeLimit(12);
    SpawnIntoHud(2);
    HUDScores* scores = Scores();
    ASSERT_NE(scores, nullptr);
    // Half a second of slack on every remaining time: the shown second
    // holds while the test runs.
    LeaveOfLimit(65500);
    ASSERT_TRUE(Until([&] { return scores->timeLabel->text() == "1 : 05"; }));
    // The round over counts its eleven seconds from the room's start.
    hud->SetPlayerState(State::TimeOver);
    // In this state the room's limit no longer counts. A start half a second ahead leaves 11.5 s
    // and shows 11, one 4.5 s ago leaves 6.5 s and shows 6, and one a minute ago stops at zero.
    roster->RoomSettings()->SetStartTime(Now() + 500);
    ASSERT_TRUE(Until([&] { return scores->timeLabel->text() == "0 : 11"; }));
    roster->RoomSettings()->SetStartTime(Now() - 4500);
    ASSERT_TRUE(Until([&] { return scores->timeLabel->text() == "0 : 06"; }));
    roster->RoomSettings()->SetStartTime(Now() - 60000);
    ASSERT_TRUE(Until([&] { return scores->timeLabel->text() == "0 : 00"; }));
}

TEST_F(ScoresTest, AFreshPanelShowsAtOnceThenRebuildsOnOneCallInTwentySix) {
    EnterRoom(2);
    roster->RoomSettings()->SetTimeLimit(12);
    // The state is set directly and the bar is made by hand. No frame runs afterwards, so the
    // calls counted are exactly those the test makes.
    hud->SetPlayerState(State::Play);
    auto* go = engine::GameObject::Create("Bar");
    auto* scores = go->AddComponent<HUDScores>();
    scores->timeLabel = go->AddComponent<engine::ui::UILabel>();
    LeaveOfLimit(65500);
    scores->UpdateTimer();
    EXPECT_EQ(scores->timeLabel->text(), "1 : 05");
    LeaveOfLimit(600500);
    // After the first call, one less than a whole period keeps the old text although the time left
    // has jumped to ten minutes. The call after the loop completes the period and rebuilds it.
    for (int32_t call = 1; call < HUDScores::kTimerPeriod; ++call) {
        scores->UpdateTimer();
        ASSERT_EQ(scores->timeLabel->text(), "1 : 05") << call;
    }
    scores->UpdateTimer();
    EXPECT_EQ(scores->timeLabel->text(), "10 : 00");
    // Loading shows no time left.
    hud->SetPlayerState(State::Load);
    // A full period is run because it is sure to contain one rebuild, wherever the count stands.
    for (int32_t call = 0; call < HUDScores::kTimerPeriod; ++call)
        scores->UpdateTimer();
    EXPECT_EQ(scores->timeLabel->text(), "0 : 00");
}

// Pairs a mode and its frag limit with the texts expected for red 3 and blue 7.
struct ModeCase {
    uint8_t mode;
    int16_t frags;
    const char* red;   // after red 3 before the spawn
    const char* blue;  // after blue 7 during play
};

class ScoresPerModeTest : public ScoresTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ScoresPerModeTest, TheSidesScoresFollowTheBattlesScoreInTheModesForm) {
    const ModeCase& c = GetParam();
    EnterRoom(c.mode);
    roster->RoomSettings()->SetFrags(c.frags);
    ::GameScore* score = roster->GameScore();
    ASSERT_NE(score, nullptr);
    // Set before the HUD is up, so no change is reported to the bar later: the red text can only
    // come from reading the score when the bar is shown.
    score->SetTeamPoints(Team::Red, 3);
    SpawnIntoHud(1);
    HUDScores* scores = Scores();
    // Shown with the HUD, then at each change the score reports.
    EXPECT_EQ(scores->redScore->text(), c.red);
    // No frame runs between the change and the check, so the bar has to update within the score's
    // own report.
    score->SetTeamPoints(Team::Blue, 7);
    EXPECT_EQ(scores->blueScore->text(), c.blue);
    ASSERT_TRUE(Until([&] { return scores->redScore->gameObject()->activeSelf(); }));
    EXPECT_TRUE(scores->blueScore->gameObject()->activeSelf());
}

// Only mode 4 with a limit above zero adds the limit, as 3/5. Without one it shows the plain
// number, and so does mode 8 even with a limit of 5.
INSTANTIATE_TEST_SUITE_P(Modes, ScoresPerModeTest,
                         ::testing::Values(ModeCase{2, 0, "3", "7"}, ModeCase{4, 5, "3/5", "7/5"},
                                           ModeCase{4, 0, "3", "7"}, ModeCase{8, 5, "3", "7"}));

TEST_F(ScoresTest, DeathmatchHidesTheScoresAndMarksAndIgnoresScoreChanges) {
    EnterRoom(1);
    SpawnIntoHud(0);
    HUDScores* scores = Scores();
    // Kept from before the calls, because the bar's own tint has to survive them unchanged.
    const glm::vec4 tint = scores->_sprite->color();
    ASSERT_TRUE(Until([&] { return !scores->redScore->gameObject()->activeSelf(); }));
    EXPECT_FALSE(scores->blueScore->gameObject()->activeSelf());
    // Both ways to write a score are called directly, so the mode check has to sit in the bar and
    // not just in its callers.
    scores->UpdateTeamScore(1, 9);
    scores->UpdateTeamsScores();
    EXPECT_EQ(scores->redScore->text(), "");
    scores->UpdateTeamHighlightColor();
    EXPECT_FALSE(Active(scores->_redTeamIndicatorGO));
    EXPECT_FALSE(Active(scores->_blueTeamIndicatorGO));
    EXPECT_EQ(scores->_sprite->color(), tint);
}

TEST_F(ScoresTest, TheTintAndMarkFollowTheLocalPlayersSide) {
    EnterRoom(2);
    SpawnIntoHud(2);
    HUDScores* scores = Scores();
    ASSERT_TRUE(Until([&] { return Active(scores->_blueTeamIndicatorGO); }));
    EXPECT_EQ(scores->_sprite->color(), scores->_blueTeamColor);
    EXPECT_FALSE(Active(scores->_redTeamIndicatorGO));
    // Each case names its colour by pointer to member, so the value is read from the bar itself.
    // Team -1 is no side: both marks are off and the neutral tint is used. Team 5 is treated as
    // blue.
    const struct {
        int16_t team;
        bool red, blue;
        glm::vec4 HUDScores::*tint;
    } cases[] = {{1, true, false, &HUDScores::_redTeamColor},
                 {-1, false, false, &HUDScores::_notSelectedTeamColor},
                 {2, false, true, &HUDScores::_blueTeamColor},
                 {5, false, true, &HUDScores::_blueTeamColor}};
    for (const auto& c : cases) {
        roster->LocalPlayer()->SetTeam(c.team);
        // Changing the team alone does not recolour the bar; the HUD has to be told.
        root->HUD()->UpdateTeamHighlightColor();
        EXPECT_EQ(Active(scores->_redTeamIndicatorGO), c.red) << c.team;
        EXPECT_EQ(Active(scores->_blueTeamIndicatorGO), c.blue) << c.team;
        EXPECT_EQ(scores->_sprite->color(), scores->*c.tint) << c.team;
    }
}

struct TableCase {
    uint8_t mode;
    PopupType table;
};

class ScoreTablePerModeTest : public ScoresTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(ScoreTablePerModeTest, TheScoreButtonOpensTheModesScoreTable) {
    const TableCase& c = GetParam();
    // A bare table where the game has none of that kind yet.
    const std::string path = std::string(GameUI::PopupManager::POPUP_PATH) + PopupTypeName(c.table);
    if (!engine::Resources::HasPrefab(path))
        engine::Resources::RegisterPrefab(path, [type = c.table] {
            auto* go = engine::GameObject::Create("Table");
            go->SetActive(false);
            go->AddComponent<GameUI::PopupInfo>()->SetCurrentType(type);
            return go;
        });
    EnterRoom(c.mode);
    // Without this check a table left open from before would satisfy the wait below.
    ASSERT_FALSE(IsShown(c.table));
    if (c.mode == 64) {
        // The zombie round's own entry; the bar asks the same way.
        Scores()->ShowScoresPopup();
    } else {
        SpawnIntoHud(1);
        // Taps the bar's sprite as a player would, so the way from input to popup is covered too.
        ASSERT_NE(player.Tap(Scores()->_sprite->gameObject()), nullptr);
    }
    EXPECT_TRUE(Until([&] { return IsShown(c.table); }));
    // The other two tables have to stay closed, which rules out a bar that opens more than its own
    // mode's table.
    for (PopupType other :
         {PopupType::TabScoreDMPopup, PopupType::TabScoreTDMPopup, PopupType::TabScoreZMPopup}) {
        if (other != c.table) {
            EXPECT_FALSE(IsShown(other));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ScoreTablePerModeTest,
                         ::testing::Values(TableCase{1, PopupType::TabScoreDMPopup},
                                           TableCase{8, PopupType::TabScoreTDMPopup},
                                           TableCase{64, PopupType::TabScoreZMPopup}));

}  // namespace
