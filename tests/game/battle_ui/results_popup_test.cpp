// The results popup at a round's end: the result, the score lists, the
// player's earnings with and without premium, medals with their coins, the
// experience bar, contracts and the chest, filled from the round's score
// model as the roster leaves it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/battle_results_panels.h"
#include "game/battle_ui/score_rows.h"
#include "game/foundation/configuration.h"
#include "game/progression/quest.h"
#include "game/ui/ui_object_with_tabs.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::BattleResultsPopup;
using GameUI::BattleResultsPopupFillType;
using Team = ScoreTeam::TeamColor;

// Rounds are played in a test room, their figures written into the score model, and the results
// popup is then read back tab by tab. The figures must be in the model before the round ends,
// because the popup is filled from it at that moment. Tests find widgets by their path in the
// popup or through its fields, and tap the tab buttons as a player would. The contract lines are
// the exception: their panel is filled again directly with made-up quests. The arithmetic behind
// the earnings is also tested alone, without a room.
class ResultsPopupTest : public test::BattleUiTest {
protected:
    GameScore* Score() { return roster->GameScore(); }

    void Spawned(int16_t team) {
        // The HUD is put in the ready state before the spawn arrives, the same order in each test
        // that spawns the player.
        hud->SetPlayerState(State::DeadReady);
        SpawnMe(team);
    }
    // The round ends on the server's word: the popup is shown and filled.
    BattleResultsPopup* EndRound() {
        hud->TimeOver();
        // The popup is looked up only after two frames have run. Callers must still check the
        // result for null.
        runtime.RunFrames(2);
        return Shown<BattleResultsPopup>(PopupType::BattleResultsPopup);
    }
    static std::string Text(BattleResultsPopup* popup, const std::string& path) {
        engine::Transform* t = popup->transform()->Find(path);
        auto* label = t ? t->gameObject()->GetComponent<engine::ui::UILabel>() : nullptr;
        return label ? label->text() : "<none>";
    }
    static std::string Param(BattleResultsPopup* popup, const std::string& path, const char* name) {
        engine::Transform* t = popup->transform()->Find(path);
        auto* params = t ? t->gameObject()->GetComponent<engine::ui::UILocalizeParams>() : nullptr;
        return params ? params->GetParameterValue(name).value_or("<unset>") : "<none>";
    }
    // A path that does not exist counts as inactive. Only the object's own flag is read, so a
    // child of a hidden tab can still be active.
    static bool Active(BattleResultsPopup* popup, const std::string& path) {
        engine::Transform* t = popup->transform()->Find(path);
        return t && t->gameObject()->activeSelf();
    }
};

TEST(ResultFigures, PremiumAndChestAndFloatTexts) {
    struct Premium {
        float bank, exp;
        bool premium;
        GameUI::PremiumFigures want;
    };
    // The bank figure is cut to a whole number before the factor is applied: 100.9 becomes 100 and
    // then 150, while 100.9 * 1.5 would have given 151. For the premium player the sum runs
    // backwards, 150 / 1.5 = 100 and 500 / 2 = 250.
    const Premium premiums[] = {
        {100.9f, 250.0f, false, {100, 150, 250, 500}},
        // A premium player's own figures are the premium ones: the plain
        // ones are computed back.
        {150.0f, 500.0f, true, {100, 150, 250, 500}},
        {0.0f, 0.0f, true, {0, 0, 0, 0}},
    };
    for (const Premium& c : premiums) {
        const GameUI::PremiumFigures got =
            GameUI::PremiumFiguresFor(c.bank, c.exp, c.premium, 1.5f, 2.0f);
        EXPECT_EQ(got.money, c.want.money) << c.bank;
        EXPECT_EQ(got.premiumMoney, c.want.premiumMoney) << c.bank;
        EXPECT_EQ(got.exp, c.want.exp) << c.exp;
        EXPECT_EQ(got.premiumExp, c.want.premiumExp) << c.exp;
    }
    // Having no chest decides first, whatever the slot says. With a chest, -1 stands for no slot,
    // and slot 0 is a valid one.
    EXPECT_EQ(GameUI::ChestStateFor(false, 2), "noChest");
    EXPECT_EQ(GameUI::ChestStateFor(true, -1), "noSlot");
    EXPECT_EQ(GameUI::ChestStateFor(true, 0), "showChest");
    // Whole numbers carry no decimals, and large ones are written out in full, not with an
    // exponent.
    EXPECT_EQ(GameUI::FloatText(12.0f), "12");
    EXPECT_EQ(GameUI::FloatText(0.45f), "0.45");
    EXPECT_EQ(GameUI::FloatText(1234567.0f), "1234567");
}

TEST_F(ResultsPopupTest, ADeathmatchRoundShowsThePlayersPlaceGainsMedalsAndLevelBar) {
    EnterRoom(1);
    GameStateArrived();
    runtime.RunFrames(1);
    Spawned(0);
    // The factors and the medal price must be set before the round ends, since the popup works out
    // its figures with them: 12 * 1.5 = 18 coins, 80 * 2 = 160 experience and 5 coins for each
    // kill medal.
    Configuration::SetPremiumVCurKoef(1.5f);
    Configuration::SetPremiumExpKoef(2.0f);
    Configuration::AddRewardCostData(ZarvoRewardType::Kill, 5);
    GameScore* score = Score();
    // Three kills to two deaths give the "1.50" of the result tab, and the last figure, 9, is its
    // cups.
    score->UpdateUserGameScore(test::kMyUser, 3, 2, 40, 0, 60, 0, false, 9);
    score->UpdateUserGameScore(502, 2, 3, 20, 0, 30, 0, false, 4);
    // The player starts at level 4 with 150 experience, on a level that runs from 100 to 300. The
    // bar is measured from 100 and not from zero, so the start is (150 - 100) / 200, a quarter.
    score->localUserStartData = UserStartRoundData{4, 150, 100, 300};
    // Three kill medals during the round and one more, with a round-end
    // medal, in the round's end data.
    roster->AllReceivedRewards() = {0, 0, 0};
    // The 0 here is the same medal as the three above and brings the kills to four; 42 is a second
    // kind. The 80 is experience and the 12 earnings.
    score->AddUserEndData(test::kMyUser, 80.0f, 0.0f, 12, false, std::vector<uint8_t>{0, 42});
    score->AddUserEndData(502, 30.0f, 0.0f, 3, false, std::vector<uint8_t>{42});

    BattleResultsPopup* popup = EndRound();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->FillType(), BattleResultsPopupFillType::Full);
    EXPECT_EQ(popup->_resultLabel->term(), "Battlescreens/txtVictory");
    ASSERT_NE(popup->Tabs(), nullptr);
    EXPECT_EQ(popup->Tabs()->ActiveTab(), popup->_resultTab.Get());
    EXPECT_TRUE(Active(popup, "TopPanel"));
    EXPECT_EQ(Param(popup, "TopPanel/Count", "count"), "2");

    // Result tab: earnings 12 and experience 80, premium 18 and 160.
    EXPECT_EQ(Text(popup, "Tabs/ResultTab/Content/Cups"), "9");
    EXPECT_EQ(Text(popup, "Tabs/ResultTab/Content/Kd"), "1.50");
    EXPECT_EQ(Text(popup, "Tabs/ResultTab/Content/PremiumPanel/Money"), "12");
    EXPECT_EQ(Text(popup, "Tabs/ResultTab/Content/PremiumPanel/PremiumMoney"), "18");
    EXPECT_EQ(Text(popup, "Tabs/ResultTab/Content/PremiumPanel/Exp"), "80");
    EXPECT_EQ(Text(popup, "Tabs/ResultTab/Content/PremiumPanel/PremiumExp"), "160");

    // Progress tab: two medal kinds, the kill four times at 5 coins each.
    const std::string progress = "Tabs/ProgressTab/Content/";
    EXPECT_EQ(Param(popup, progress + "MedalPanel/Count", "value"), "2");
    engine::Transform* medals = popup->transform()->Find(progress + "MedalPanel/Medals");
    ASSERT_NE(medals, nullptr);
    std::vector<GameUI::ResultMedalItem*> shown;
    // The container may also hold hidden items or other children, so only active medal items are
    // collected, in the order they are laid out.
    for (size_t i = 0; i < medals->childCount(); ++i)
        if (auto* item = medals->GetChild(i)->gameObject()->GetComponent<GameUI::ResultMedalItem>();
            item && item->gameObject()->activeSelf())
            shown.push_back(item);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->Type(), ZarvoRewardType::Kill);
    EXPECT_EQ(shown[0]->Count(), 4);
    // Four kill medals at 5 coins each.
    EXPECT_EQ(shown[0]->Coins(), 20);
    EXPECT_EQ(shown[1]->Count(), 1);
    EXPECT_EQ(Text(popup, progress + "ExpPanel/Level"), "4");
    EXPECT_EQ(Text(popup, progress + "ExpPanel/NextLevel"), "5");
    EXPECT_EQ(Text(popup, progress + "ExpPanel/HaveNeed"), "150/300");
    EXPECT_EQ(Param(popup, progress + "ExpPanel/AddsExp", "value"), "80");
    EXPECT_TRUE(Active(popup, progress + "ChestPanel/Label"));
    EXPECT_FALSE(Active(popup, progress + "ChestPanel/Chest"));

    // The progress tab plays its bars when shown: a quarter, then 13/20.
    ASSERT_NE(TapIn(PopupType::BattleResultsPopup, "BtnProgressTab"), nullptr);
    EXPECT_EQ(popup->Tabs()->ActiveTab(), popup->_progressTab.Get());
    EXPECT_FALSE(popup->_resultTab->Content()->activeSelf());
    EXPECT_FLOAT_EQ(popup->_progressTab->_expPanel->_centerBlueSlider->value(), 0.25f);
    // The yellow bar adds the round's 80 experience to the start: (150 + 80 - 100) / 200 = 130/200
    // = 0.65.
    EXPECT_FLOAT_EQ(popup->_progressTab->_expPanel->_centerYellowFloatingSlider->value(), 0.65f);

    // Scores tab: the local player first, with the frame and no info button;
    // the other's row shows the round-end experience and earnings.
    ASSERT_NE(TapIn(PopupType::BattleResultsPopup, "BtnScoresTab"), nullptr);
    // A deathmatch has no sides, so its rows are kept under Team::None. The team test below asks
    // for Blue and Red instead.
    const auto& rows = popup->_scoresTab->Rows(Team::None);
    ASSERT_EQ(rows.size(), 2u);
    GameUI::TabScoreDMPopupListItem* first = rows[0].Get();
    GameUI::TabScoreDMPopupListItem* second = rows[1].Get();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->PlayerID(), test::kMyUser);
    EXPECT_EQ(first->_posLabel->text(), "1");
    EXPECT_TRUE(first->_frame->activeSelf());
    EXPECT_FALSE(first->_infoPopupBtnObj->activeSelf());
    EXPECT_EQ(second->_nameLabel->text(), "two");
    EXPECT_EQ(second->_expLabel->text(), "30");
    EXPECT_EQ(second->_moneyLabel->text(), "3");
    EXPECT_FALSE(second->_frame->activeSelf());
    EXPECT_TRUE(second->_infoPopupBtnObj->activeSelf());
    // Its info button opens the action panel with the user's name and id.
    ASSERT_NE(player.Tap(second->_infoPopupBtnObj.Get()), nullptr);
    GameUI::BattleEndUserActionPopup* panel = second->_battleEndUserActionPopup.Get();
    ASSERT_TRUE(panel->gameObject()->activeSelf());
    EXPECT_EQ(panel->_userNameLabel->text(), "two");
    EXPECT_EQ(panel->_userIDLocParams->GetParameterValue("value"), "502");
    ASSERT_NE(player.Tap(panel->transform()->Find("BtnClose")->gameObject()), nullptr);
    EXPECT_FALSE(panel->gameObject()->activeSelf());
}

TEST_F(ResultsPopupTest, TeamRoundsNameTheWinnerAndATieIsADefeatForBoth) {
    struct Case {
        int32_t red, blue;
        const char* result;
        const char* mine;
        const char* enemy;
    };
    // The player is on the blue side, so blue's points decide the result. At 2:2 neither side has
    // more, and both labels read "Defeat".
    const Case cases[] = {
        {1, 3, "Battlescreens/txtVictory", "Victory", "Defeat"},
        {3, 1, "Battlescreens/txtDefeat", "Defeat", "Victory"},
        {2, 2, "Battlescreens/txtDefeat", "Defeat", "Defeat"},
    };
    EnterRoom(2);
    GameStateArrived();
    runtime.RunFrames(1);
    // The player picks the blue side in the team choice, then spawns there.
    ASSERT_TRUE(Until([&] { return IsShown(PopupType::SwitchTeamPopup); }));
    ASSERT_NE(TapIn(PopupType::SwitchTeamPopup, "BtnBlue"), nullptr);
    ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
    Spawned(2);
    // The respawn popup has to be gone before the first round ends, so that it does not mix with
    // the results.
    ASSERT_TRUE(Until([&] { return !IsShown(PopupType::RespawnPopup); }));
    // The server's score then lists the player in the blue team.
    Score()->AddUser(test::kMyUser, "me", 1, false, 2, {}, 0, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.red) + ":" + std::to_string(c.blue));
        GameScore* score = Score();
        score->SetTeamPoints(Team::Red, c.red);
        score->SetTeamPoints(Team::Blue, c.blue);
        BattleResultsPopup* popup = EndRound();
        ASSERT_NE(popup, nullptr);
        // Each expectation below is written from the blue side. Were the player on another team,
        // the comparisons would say nothing about the popup, so the case stops here.
        ASSERT_EQ(roster->LocalPlayer()->Team(), 2);
        EXPECT_EQ(popup->_resultLabel->term(), c.result);
        GameUI::BattleResultsScoresTab* scores = popup->_scoresTab.Get();
        // The labels are split into mine and enemy, not red and blue: for a blue player at 1:3
        // mine reads 3 and the enemy's 1.
        EXPECT_EQ(scores->_myTeamScoreLabel->text(), std::to_string(c.blue));
        EXPECT_EQ(scores->_enemyTeamScoreLabel->text(), std::to_string(c.red));
        // Without a translation the term's format itself is filled in.
        EXPECT_EQ(scores->_myTeamLabel->text(),
                  "Battlescreens/txtYourTeam(" + std::string(c.mine) + ")");
        EXPECT_EQ(scores->_enemyTeamLabel->text(),
                  "Battlescreens/txtEnemyTeam(" + std::string(c.enemy) + ")");
        EXPECT_EQ(scores->_myTeamHighlight->spriteName(), "BgScoreBlue");
        EXPECT_TRUE(scores->_TDMContent->activeSelf());
        EXPECT_FALSE(scores->_DMContent->activeSelf());
        ASSERT_EQ(scores->Rows(Team::Blue).size(), 1u);
        EXPECT_EQ(scores->Rows(Team::Blue)[0]->PlayerID(), test::kMyUser);
        ASSERT_EQ(scores->Rows(Team::Red).size(), 1u);
        EXPECT_EQ(scores->Rows(Team::Red)[0]->PlayerID(), 502);
        // The popup is closed and then destroyed, so the next case gets a newly made one and no
        // text of this case can pass for its result. The frames let each step take effect.
        popup->OnMenuBtnClicked();
        runtime.RunFrames(1);
        GameUI::PopupManager::Instance()->DestroyPopup(
            GameUI::PopupManager::Instance()->GetPopupIfItContained(PopupType::BattleResultsPopup));
        runtime.RunFrames(1);
    }
}

TEST_F(ResultsPopupTest, ASpectatorWithoutARowSeesOnlyTheScores) {
    EnterRoom(1);
    GameStateArrived();
    runtime.RunFrames(1);
    hud->SetPlayerState(State::DeadReady);
    SpawnMe(0);
    // The row is removed before the round ends, since a missing row is what makes the popup show
    // the scores alone.
    Score()->RemoveUser(test::kMyUser);
    root->ShowBattleResultSequence();
    hud->TimeOver();
    runtime.RunFrames(2);
    auto* popup = Shown<BattleResultsPopup>(PopupType::BattleResultsPopup);
    if (!popup) {
        // The round's end shows nothing without the player's row; the
        // popup is made as the results sequence would make it.
        popup = GameUI::PopupManager::Instance()->ShowPopup<BattleResultsPopup>(
            PopupType::BattleResultsPopup);
        runtime.RunFrames(2);
    }
    ASSERT_NE(popup, nullptr);
    // Without a row there are no earnings or medals to show: the top panel and the other two tabs
    // stay hidden, and the scores tab opens first.
    EXPECT_EQ(popup->FillType(), BattleResultsPopupFillType::OnlyScore);
    EXPECT_FALSE(popup->_topPanel->activeSelf());
    EXPECT_EQ(popup->Tabs()->ActiveTab(), popup->_scoresTab.Get());
    EXPECT_FALSE(popup->_resultTab->Content()->activeSelf());
    EXPECT_FALSE(popup->_progressTab->Content()->activeSelf());
    // Only the other player's row is left, as the local one was removed from the model.
    ASSERT_EQ(popup->_scoresTab->Rows(Team::None).size(), 1u);
    EXPECT_EQ(popup->_scoresTab->Rows(Team::None)[0]->PlayerID(), 502);
}

TEST_F(ResultsPopupTest, ContractLinesShowProgressCheckmarkOrTheNextContractTimer) {
    EnterRoom(1);
    GameStateArrived();
    runtime.RunFrames(1);
    Spawned(0);
    BattleResultsPopup* popup = EndRound();
    ASSERT_NE(popup, nullptr);
    GameUI::BattleResultsDetailsTabContractsPanel* panel =
        popup->_progressTab->_contractsPanel.Get();
    // The panel has three fixed lines, one for each quest made below.
    ASSERT_EQ(panel->_items.size(), 3u);
    // The three quests differ in id and progress: 7 stands at 2 of 5, 8 is full at 5 of 5, and the
    // last is full too but has id 0, which turns its line into the timer for the next contract.
    Quests::Quest open(7, 0, 2, 5, "DailyContract/Kills", Quests::QuestRewardType::NONE, 0);
    Quests::Quest done(8, 0, 5, 5, "DailyContract/Wins", Quests::QuestRewardType::NONE, 0);
    Quests::Quest taken(0, 0, 5, 5, "DailyContract/Flags", Quests::QuestRewardType::NONE, 0);
    panel->Fill({GameUI::FillingData(open), GameUI::FillingData(done), GameUI::FillingData(taken)});
    // Both full quests count as complete, the one with id 0 included, hence 2.
    EXPECT_EQ(panel->_overalContractsComplete->GetParameterValue("value"), "2");
    GameUI::BattleResultContractItem* a = panel->_items[0].Get();
    GameUI::BattleResultContractItem* b = panel->_items[1].Get();
    GameUI::BattleResultContractItem* c = panel->_items[2].Get();
    EXPECT_EQ(a->_description->term(), "DailyContract/Kills");
    EXPECT_EQ(a->_progressCount->text(), "2/5");
    EXPECT_FALSE(a->_checkmark->activeSelf());
    EXPECT_EQ(a->_descriptionLabel->color(), a->_normalColor);
    // The term of a finished contract is built from its id, 8, and not from the "Wins" text the
    // quest was given. The open one above keeps its own text.
    EXPECT_EQ(b->_description->term(), "DailyContract/DC8");
    EXPECT_TRUE(b->_checkmark->activeSelf());
    EXPECT_EQ(b->_descriptionLabel->color(), b->_completeColor);
    EXPECT_EQ(c->_description->term(), "Gui/txtNextContractIn");
    EXPECT_FALSE(c->_checkmark->activeSelf());
    // The timer takes the place of the progress count, so the two are not shown together on this
    // line.
    EXPECT_FALSE(c->_progressCount->gameObject()->activeSelf());
    EXPECT_TRUE(c->_timeParam->gameObject()->activeSelf());
}

}  // namespace
