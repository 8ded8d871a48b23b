// The battle's UI flow over the real popups, window stack and HUD: entering
// a room, team choice, the first spawn, death with the killer panel and the
// menu's detour, the round's end, and the zombie round's chain.

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/ui/ui_localize.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/battle/zombie_mode_config.h"
#include "game/battle_ui/battle_popups.h"
#include "game/battle_ui/game_sequences.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/message_panel.h"
#include "game/foundation/configuration.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::BattleResultsPopup;
using GameUI::EnterBattlePopup;
using GameUI::GameMenuWindow;
using GameUI::GameWindowsManager;
using GameUI::RespawnPopup;
using GameUI::SwitchTeamPopup;
using State = GameHUD::GameState;

class SequencesTest : public test::BattleUiTest {
protected:
    RespawnPopup* Respawn() { return Shown<RespawnPopup>(PopupType::RespawnPopup); }
    GameUI::WindowBase* ActiveWindow() {
        GameWindowsManager* windows = GameWindowsManager::Instance();
        return windows ? windows->ActiveWindow() : nullptr;
    }
    // Waits for the popup's battle button to offer its click, then taps it.
    void TapBattleButtonOnceReady(PopupType type) {
        ASSERT_TRUE(Until([&] {
            GameUI::PopupInfo* popup =
                GameUI::PopupManager::Instance()->GetPopupIfItContained(type);
            engine::Transform* plain =
                popup ? popup->transform()->Find("BattleButton/BtnBattle") : nullptr;
            return plain && plain->gameObject()->activeInHierarchy();
        }));
        ASSERT_NE(TapIn(type, "BattleButton/BtnBattle"), nullptr);
    }
};

TEST_F(SequencesTest, TheNormalChainRunsFromEntryThroughTeamChoiceSpawnDeathAndTheMenu) {
    EnterRoom(2);
    // The root's first frame covers the screen until the room's state comes.
    ASSERT_TRUE(IsShown(PopupType::EnterBattlePopup));
    EXPECT_TRUE(root->IsControllsBlocked());
    EXPECT_FALSE(root->HUD()->HudObject()->activeSelf());

    GameStateArrived();
    EXPECT_FALSE(IsShown(PopupType::EnterBattlePopup));
    ASSERT_TRUE(IsShown(PopupType::SwitchTeamPopup));
    ASSERT_NE(TapIn(PopupType::SwitchTeamPopup, "BtnRed"), nullptr);
    // The pick waits for the fade, then closes with the team chosen.
    ASSERT_TRUE(Until([&] { return Respawn() != nullptr; }));
    EXPECT_FALSE(IsShown(PopupType::SwitchTeamPopup));
    EXPECT_EQ(roster->LocalPlayer()->Team(), 1);
    EXPECT_EQ(Respawn()->PopupViewState(), RespawnPopup::State::FirstSpawn);
    // The player not yet spawned is ready at once: no countdown for a death
    // he never had.
    EXPECT_EQ(hud->PlayerState(), State::DeadReady);
    EXPECT_EQ(hud->CurrentRespawnDelay(), 0.0f);

    TapBattleButtonOnceReady(PopupType::RespawnPopup);
    EXPECT_EQ(hud->PlayerState(), State::DeadReady);
    EXPECT_EQ(Respawn(), nullptr);
    // The state machine took the request on its next frame.
    ASSERT_TRUE(Until([&] { return !hud->IsSpawnButtonClicked; }));
    SpawnMe(1);
    EXPECT_EQ(hud->PlayerState(), State::Play);
    EXPECT_TRUE(root->HUD()->IsInited());
    EXPECT_TRUE(root->HUD()->HudObject()->activeSelf());
    EXPECT_TRUE(root->HUD()->KillTableObject()->activeSelf());
    EXPECT_FALSE(root->IsControllsBlocked());

    // Death: the popup after the killer panel's time, then the menu from it.
    roster->KillMe(false, nullptr, glm::vec3(0));
    ASSERT_NE(Respawn(), nullptr);
    EXPECT_FALSE(root->HUD()->HudObject()->activeSelf());
    EXPECT_EQ(Respawn()->PopupViewState(), RespawnPopup::State::Death);
    ASSERT_TRUE(
        Until([&] { return Respawn()->PopupViewState() == RespawnPopup::State::Death_2; }, 5.0));
    ASSERT_NE(TapIn(PopupType::RespawnPopup, "MenuBtn"), nullptr);
    ASSERT_TRUE(Until([&] { return dynamic_cast<GameMenuWindow*>(ActiveWindow()) != nullptr; }));
    auto* menu = dynamic_cast<GameMenuWindow*>(ActiveWindow());
    EXPECT_EQ(menu->CurrentState, GameMenuWindow::State::CalledFromComplicatedSequence);
    EXPECT_TRUE(root->IsControllsBlocked());
    ASSERT_NE(player.Tap(menu->transform()->Find("BtnResume")->gameObject()), nullptr);
    // Back from the menu: the same popup's situation, not a fresh death.
    ASSERT_TRUE(Until([&] { return Respawn() != nullptr; }));
    EXPECT_EQ(ActiveWindow(), nullptr);
    EXPECT_EQ(Respawn()->PopupViewState(), RespawnPopup::State::Death_2);
    EXPECT_EQ(root->OpenedWindowsCount(), 0);

    // The memento was used once: the next death starts afresh.
    TapBattleButtonOnceReady(PopupType::RespawnPopup);
    ASSERT_TRUE(Until([&] { return !hud->IsSpawnButtonClicked; }));
    SpawnMe(1);
    roster->KillMe(false, nullptr, glm::vec3(0));
    ASSERT_NE(Respawn(), nullptr);
    EXPECT_EQ(Respawn()->PopupViewState(), RespawnPopup::State::Death);
}

TEST_F(SequencesTest, ADeathmatchRoomSkipsTeamChoiceAndASpawnByTheServerClosesThePopup) {
    EnterRoom(1);
    GameStateArrived();
    EXPECT_FALSE(IsShown(PopupType::SwitchTeamPopup));
    EXPECT_EQ(roster->LocalPlayer()->Team(), 0);
    // The first-spawn popup comes at the end of the frame.
    EXPECT_EQ(Respawn(), nullptr);
    runtime.RunFrames(1);
    ASSERT_NE(Respawn(), nullptr);
    EXPECT_EQ(Respawn()->PopupViewState(), RespawnPopup::State::FirstSpawn);
    // The server spawns the player without the button: the popup must not
    // stay over the HUD with the controls blocked.
    hud->SetPlayerState(State::DeadReady);
    SpawnMe(0);
    EXPECT_EQ(Respawn(), nullptr);
    EXPECT_FALSE(root->IsControllsBlocked());
    EXPECT_TRUE(root->HUD()->HudObject()->activeSelf());
}

TEST_F(SequencesTest, TheRespawnClickWindowEndsInARespawnRequest) {
    EnterRoom(1);
    GameStateArrived();
    runtime.RunFrames(1);
    ASSERT_NE(Respawn(), nullptr);
    ASSERT_TRUE(Until([&] { return hud->PlayerState() == State::DeadReady; }));
    const double ready = engine::Time::time();
    // Nobody taps: the window of 31.5 s closes the popup as if tapped.
    ASSERT_TRUE(Until([&] { return Respawn() == nullptr; }, 40.0));
    const double waited = engine::Time::time() - ready;
    EXPECT_GT(waited, 30.5);
    EXPECT_LT(waited, 32.0);
    ASSERT_TRUE(Until([&] { return !hud->IsSpawnButtonClicked; }));
}

TEST_F(SequencesTest, TheRoundsEndShowsResultsOrWithAnEmptyScoreTheNextRoundsWait) {
    EnterRoom(1);
    GameStateArrived();
    runtime.RunFrames(1);
    hud->SetPlayerState(State::DeadReady);
    SpawnMe(0);
    // A battle button tapped while the round is still over: results again.
    hud->TimeOver();
    ASSERT_TRUE(IsShown(PopupType::BattleResultsPopup));
    ASSERT_NE(TapIn(PopupType::BattleResultsPopup, "BattleButton/BtnBattleTimer"), nullptr);
    EXPECT_FALSE(IsShown(PopupType::BattleResultsPopup));
    runtime.RunFrames(1);
    EXPECT_TRUE(IsShown(PopupType::BattleResultsPopup));
    EXPECT_FALSE(hud->IsSpawnButtonClicked);
    // Once the new round began the same button asks for the spawn.
    hud->SetTimeOverReadyState();
    TapBattleButtonOnceReady(PopupType::BattleResultsPopup);
    EXPECT_TRUE(hud->IsSpawnButtonClicked);

    // Nobody scored: the wait for the next round instead of the results.
    GameScore* score = roster->GameScore();
    score->RemoveUser(test::kMyUser);
    score->RemoveUser(502);
    ASSERT_TRUE(score->IsEmpty());
    hud->SetPlayerState(State::Play);
    hud->TimeOver();
    // Without the player's row the round's end shows nothing by itself ...
    runtime.RunFrames(1);
    EXPECT_FALSE(IsShown(PopupType::BattleResultsPopup));
    EXPECT_FALSE(IsShown(PopupType::EnterBattlePopup));
    // ... and the results asked for (a popup closed by the system) wait.
    root->ShowBattleResultSequence();
    runtime.RunFrames(1);
    EXPECT_FALSE(IsShown(PopupType::BattleResultsPopup));
    auto* wait = Shown<EnterBattlePopup>(PopupType::EnterBattlePopup);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->State(), GameUI::EnterBattlePopupState::EndRoundEnter);
    hud->SetTimeOverReadyState();
    ASSERT_TRUE(Until([&] { return Respawn() != nullptr; }));
    EXPECT_FALSE(IsShown(PopupType::EnterBattlePopup));
    EXPECT_EQ(Respawn()->PopupViewState(), RespawnPopup::State::FirstSpawn);
}

TEST_F(SequencesTest, ATeamChoiceClosedByTheSystemWaitsForTheNextRoundAndOffersTheChoiceAgain) {
    EnterRoom(2);
    GameStateArrived();
    auto* teams = Shown<SwitchTeamPopup>(PopupType::SwitchTeamPopup);
    ASSERT_NE(teams, nullptr);
    teams->SetClosingResult(GameUI::PopupInfo::INTERRUPTION_CLOSING_RESULT);
    GameUI::PopupManager::Instance()->DestroyPopup(teams);
    runtime.RunFrames(1);
    auto* wait = Shown<EnterBattlePopup>(PopupType::EnterBattlePopup);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->State(), GameUI::EnterBattlePopupState::EndRoundEnter);
    hud->SetPlayerState(State::TimeOver);
    hud->SetTimeOverReadyState();
    ASSERT_TRUE(Until([&] { return IsShown(PopupType::SwitchTeamPopup); }));
    EXPECT_FALSE(IsShown(PopupType::EnterBattlePopup));
}

TEST_F(SequencesTest, TheZombieChainWaitsSpectatesCountsAndShowsResultsWithoutABattleButton) {
    EnterRoom(64, true);
    ASSERT_NE(Configuration::ZombieModeConfig(), nullptr);
    GameUI::HUDManager* hudManager = root->HUD();
    GameUI::MessagePanel* message = hudManager->CenterMessagePanel();
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(root->HasRespawnSequence());
    hud->SetZombieMode(ZombieMode::WaitForPlayers);
    GameStateArrived();
    EXPECT_FALSE(IsShown(PopupType::SwitchTeamPopup));
    EXPECT_TRUE(hudManager->IsMessagePanelActive());
    EXPECT_EQ(message->_messageTextLocalization->term(), "Battlescreens/txtWaitingPlayers");

    // The infection's countdown replaces it; the living player sees the HUD.
    SpawnMe(2);
    hud->SetPlayerState(State::Zombie_Waiting_Players);
    hud->SetZombieMode(ZombieMode::BossInfection);
    runtime.RunFrames(2);
    EXPECT_EQ(message->_messageTextLocalization->term(), "Battlescreens/txtWaitingBossIfection");
    EXPECT_TRUE(hudManager->HudObject()->activeSelf());

    // Infected: spectating until the state moves on.
    roster->KillMe(false, nullptr, glm::vec3(0));
    EXPECT_EQ(hud->PlayerState(), State::Zombie_Dead_Player);
    ASSERT_NE(Respawn(), nullptr);
    EXPECT_EQ(Respawn()->PopupViewState(), RespawnPopup::State::JustSpectate);
    hud->SetZombieMode(ZombieMode::End);
    EXPECT_EQ(Respawn(), nullptr);
    runtime.RunFrames(1);
    EXPECT_EQ(message->_messageTextLocalization->term().rfind(
                  "Battlescreens/txtZombieEndOfRoundInfo_", 0),
              0u);

    // The pause: results without a battle button, closed by the next round.
    hud->SetZombieMode(ZombieMode::Pause);
    auto* results = Shown<BattleResultsPopup>(PopupType::BattleResultsPopup);
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->_battleBtn->gameObject()->activeSelf());
    hud->SetTimeOverReadyState();
    EXPECT_FALSE(IsShown(PopupType::BattleResultsPopup));
    ASSERT_TRUE(Until([&] {
        return hudManager->IsMessagePanelActive() &&
               message->_messageTextLocalization->term() == "Battlescreens/txtWaitingPlayers";
    }));
}

}  // namespace
