// The score tables opened from the respawn popup: one row per player in rank
// order, refreshed in place on a score change, rebuilt when a player joins,
// and closed by a tap beside the table.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/score_tables.h"
#include "game/profile/local_user.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::TabScoreDMPopup;
using GameUI::TabScoreTDMPopup;

class ScoreTablesTest : public test::BattleUiTest {
protected:
    std::string Names(const GameUI::UITeamScoreFiller::Items& rows) {
        std::string out;
        for (const auto& row : rows)
            out += (out.empty() ? "" : ",") + row->_nameLabel->text();
        return out;
    }
};

TEST_F(ScoreTablesTest, TheKindFollowsTheRoomsMode) {
    const std::pair<int, PopupType> cases[] = {
        {1, PopupType::TabScoreDMPopup},   {2, PopupType::TabScoreTDMPopup},
        {4, PopupType::TabScoreTDMPopup},  {8, PopupType::TabScoreTDMPopup},
        {16, PopupType::TabScoreTDMPopup}, {32, PopupType::TabScoreTDMPopup},
        {64, PopupType::TabScoreZMPopup}};
    for (const auto& [mode, kind] : cases)
        EXPECT_EQ(TabScoreDMPopup::KindFor(static_cast<MapMode::MODE>(mode)), kind) << mode;
}

TEST_F(ScoreTablesTest, TheDeathmatchTableFollowsTheScoreAndClosesBesideIt) {
    EnterRoom(1);
    GameStateArrived();
    ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
    GameScore* score = roster->GameScore();
    // The server's score lists the player before the first spawn.
    score->AddUser(test::kMyUser, "me", 1, false, 0, {}, 0, "");
    score->UpdateUserGameScore(502, 4, 1, 40, 0, 30, 0, false, 8);
    score->UpdateUserGameScore(test::kMyUser, 1, 2, 10, 0, 12, 0, false, 2);
    ASSERT_NE(TapIn(PopupType::RespawnPopup, "ScoreBtn"), nullptr);
    auto* table = Shown<TabScoreDMPopup>(PopupType::TabScoreDMPopup);
    ASSERT_NE(table, nullptr);
    runtime.RunFrames(1);
    ASSERT_EQ(Names(table->Items()), "two,me");
    EXPECT_EQ(table->_expLabel->text(), "12");
    EXPECT_EQ(table->_playerCountLabel->GetParameterValue("count"), "2");
    GameUI::TabScoreDMPopupListItem* two = table->Items()[0].Get();
    EXPECT_EQ(two->_killsLabel->text(), "4");
    EXPECT_EQ(two->_posLabel->text(), "1");

    // A kill refreshes the rows concerned in place, order kept.
    score->UpdateUserGameScore(test::kMyUser, 9, 2, 90, 0, 50, 0, false, 20);
    ASSERT_EQ(Names(table->Items()), "two,me");
    EXPECT_EQ(table->Items()[1]->_killsLabel->text(), "9");
    EXPECT_EQ(table->_expLabel->text(), "50");
    // A player joining rebuilds the list in rank order.
    score->AddUser(503, "three", 1, false, 0, {}, 0, "");
    EXPECT_EQ(Names(table->Items()), "me,two,three");

    // A tap beside the table closes it; the respawn popup stands again.
    ASSERT_NE(player.Tap(table->_blockingAreaObj.Get()), nullptr);
    EXPECT_FALSE(IsShown(PopupType::TabScoreDMPopup));
    EXPECT_TRUE(IsShown(PopupType::RespawnPopup));
}

TEST_F(ScoreTablesTest, TheTeamTableShowsBothSidesAndTheirPoints) {
    EnterRoom(2);
    GameStateArrived();
    ASSERT_TRUE(Until([&] { return IsShown(PopupType::SwitchTeamPopup); }));
    GameScore* score = roster->GameScore();
    score->AddUser(test::kMyUser, "me", 1, false, 2, {}, 0, "");
    score->AddUser(504, "four", 1, false, 2, {}, 0, "");
    score->SetTeamPoints(ScoreTeam::TeamColor::Red, 3);
    score->SetTeamPoints(ScoreTeam::TeamColor::Blue, 5);
    ASSERT_NE(TapIn(PopupType::SwitchTeamPopup, "ScoreBtn"), nullptr);
    auto* table = Shown<TabScoreTDMPopup>(PopupType::TabScoreTDMPopup);
    ASSERT_NE(table, nullptr);
    runtime.RunFrames(1);
    EXPECT_EQ(Names(table->GetItemsListByColor(ScoreTeam::TeamColor::Blue)), "me,four");
    EXPECT_EQ(Names(table->GetItemsListByColor(ScoreTeam::TeamColor::Red)), "two");
    EXPECT_EQ(table->_redTeamScore->GetParameterValue("score"), "3");
    EXPECT_EQ(table->_blueTeamScore->GetParameterValue("score"), "5");
    // The local player's row shows the frame and no info button.
    ASSERT_FALSE(table->GetItemsListByColor(ScoreTeam::TeamColor::Blue).empty());
    GameUI::TabScoreDMPopupListItem* me =
        table->GetItemsListByColor(ScoreTeam::TeamColor::Blue)[0].Get();
    EXPECT_TRUE(me->_frame->activeSelf());
    EXPECT_FALSE(me->_infoPopupBtnObj->activeSelf());
    // Leaving blue rebuilds the blue list only.
    score->RemoveUser(504);
    EXPECT_EQ(Names(table->GetItemsListByColor(ScoreTeam::TeamColor::Blue)), "me");
    EXPECT_EQ(Names(table->GetItemsListByColor(ScoreTeam::TeamColor::Red)), "two");
}

TEST_F(ScoreTablesTest, AnAdminSeesEachPingAfterTheNameRefreshedEveryThreeSeconds) {
    EnterRoom(2);
    GameStateArrived();
    ASSERT_TRUE(Until([&] { return IsShown(PopupType::SwitchTeamPopup); }));
    GameScore* score = roster->GameScore();
    score->AddUser(test::kMyUser, "me", 1, false, 2, {}, 0, "");
    // The server's pings, less the 20 ms the score takes off.
    score->GetScore(test::kMyUser)->SetPing(40);
    score->GetScore(502)->SetPing(100);
    auto open = [&] {
        EXPECT_NE(TapIn(PopupType::SwitchTeamPopup, "ScoreBtn"), nullptr);
        auto* table = Shown<TabScoreTDMPopup>(PopupType::TabScoreTDMPopup);
        runtime.RunFrames(1);
        return table;
    };
    auto red = [](TabScoreTDMPopup* table) {
        return table->GetItemsListByColor(ScoreTeam::TeamColor::Red);
    };

    // Other players see names only, however long the table stays.
    TabScoreTDMPopup* table = open();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Names(table->GetItemsListByColor(ScoreTeam::TeamColor::Blue)), "me");
    EXPECT_EQ(Names(red(table)), "two");
    score->GetScore(502)->SetPing(110);
    runtime.RunFor(2 * TabScoreDMPopup::kPingPeriod);
    EXPECT_EQ(Names(red(table)), "two");
    ASSERT_NE(player.Tap(table->_blockingAreaObj.Get()), nullptr);

    // Staff see the ping at once, in both lists.
    const nlohmann::json admin = {{"a", 1}};
    LocalUser::MutablePermission().Update(&admin);
    table = open();
    ASSERT_NE(table, nullptr);
    const double opened = engine::Time::realtimeSinceStartup();
    EXPECT_EQ(Names(table->GetItemsListByColor(ScoreTeam::TeamColor::Blue)), "me : 20");
    EXPECT_EQ(Names(red(table)), "two : 90");
    // A new ping shows at the next refresh, three seconds on, and again
    // three seconds after that.
    double last = opened;
    for (int32_t ping : {140, 200}) {
        score->GetScore(502)->SetPing(ping + 20);
        const std::string want = "two : " + std::to_string(ping);
        ASSERT_TRUE(Until([&] { return Names(red(table)) == want; }));
        const double now = engine::Time::realtimeSinceStartup();
        EXPECT_GE(now - last, TabScoreDMPopup::kPingPeriod - 1.0 / 60.0) << ping;
        EXPECT_LT(now - last, TabScoreDMPopup::kPingPeriod + 0.5) << ping;
        last = now;
    }
    LocalUser::MutablePermission().SetDefault();
}

}  // namespace
