// The battle UI root: the sequence set by mode, the count of open windows
// and popups behind the controls' block, and the sequences a closing popup
// or game menu brings back.

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "game/battle_ui/game_sequences.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/battle_ui/hud_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::GameMenuWindow;
using GameUI::GameWindowsManager;
using State = GameHUD::GameState;

// Drives the battle UI root through the shared fixture and reads its open counts, its block on the
// controls and the popups on screen. One parameterized suite checks which sequences a mode gives.
// The other tests enter a room, then push the HUD state, the roster and the popup and window
// managers by hand. Frames are run between steps where a fade or a sequence finishes only later.
class UiRootTest : public test::BattleUiTest {};

// A room mode and what the root must hold for it: whether the first entrance is the waiting
// sequence, and whether a respawn sequence exists.
struct ModeCase {
    uint8_t mode;
    bool waitsForPlayers;
    bool respawns;
};

class SequenceSetTest : public test::BattleUiTest,
                        public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SequenceSetTest, FollowsTheRoomsModeLearntAfterTheRootStarted) {
    const ModeCase c = GetParam();
    EnterRoom(c.mode, c.mode == 64);
    // The cast also gives null when there is no first entrance, so false here means only "not the
    // waiting sequence".
    const bool waits =
        dynamic_cast<GameUI::GameSequences::WaitPlayerSequence*>(root->FirstEntrance()) != nullptr;
    EXPECT_EQ(waits, c.waitsForPlayers);
    EXPECT_EQ(root->HasRespawnSequence(), c.respawns);
}

INSTANTIATE_TEST_SUITE_P(Modes, SequenceSetTest,
                         ::testing::Values(ModeCase{1, false, true}, ModeCase{2, false, true},
                                           ModeCase{64, true, false}));

TEST_F(UiRootTest, ControlsAreBlockedWhileAnyPopupOrWindowIsCountedOpenAndNeverBelowZero) {
    EnterRoom(2);
    // The enter-battle popup of the first frame.
    EXPECT_EQ(root->OpenedPopupsCount(), 1);
    EXPECT_TRUE(root->IsControllsBlocked());
    GameUI::PopupManager* popups = GameUI::PopupManager::Instance();
    // Ending the entry sequence takes its popup along: the count falls from 1 to 0 without the
    // room's state having come.
    root->StopPrefirstSequence();
    EXPECT_EQ(root->OpenedPopupsCount(), 0);
    EXPECT_FALSE(root->IsControllsBlocked());
    // A close heard twice leaves the count at 0.
    popups->OnPopupClose(nullptr);
    EXPECT_EQ(root->OpenedPopupsCount(), 0);

    // A window closed that the root never saw open does not make the count
    // negative: the next window still blocks.
    GameWindowsManager* windows = GameWindowsManager::Instance();
    ASSERT_NE(windows, nullptr);
    windows->OnWindowClosed(GameUI::WindowType::Settings, "x");
    EXPECT_EQ(root->OpenedWindowsCount(), 0);
    windows->FadeOutShow(GameUI::WindowType::Game_GameMenu);
    // The window becomes active only after the fade, so the count is read after this wait. Had the
    // stray close left -1, this opening would reach only 0 and the controls would stay free.
    ASSERT_TRUE(Until([&] { return windows->ActiveWindow() != nullptr; }));
    EXPECT_EQ(root->OpenedWindowsCount(), 1);
    EXPECT_TRUE(root->IsControllsBlocked());
    windows->HideCurrent();
    EXPECT_EQ(root->OpenedWindowsCount(), 0);
    EXPECT_FALSE(root->IsControllsBlocked());
}

TEST_F(UiRootTest, ADeathUnderAPromptShowsItsPopupWhenThePromptCloses) {
    EnterRoom(1);
    GameStateArrived();
    runtime.RunFrames(1);
    // Set by hand instead of waiting for the state, so that the spawn can follow at once and close
    // the first-spawn popup.
    hud->SetPlayerState(State::DeadReady);
    SpawnMe(0);
    ASSERT_FALSE(IsShown(PopupType::RespawnPopup));
    auto* prompt =
        GameUI::PopupManager::Instance()->ShowPopup<GameUI::PromptPopup>(PopupType::PromptPopup);
    ASSERT_NE(prompt, nullptr);
    // The HUD state turns Dead at once while the open prompt holds the popup back. Closing the
    // prompt shows it within the same call, with no frame run.
    roster->KillMe(false, nullptr, glm::vec3(0));
    EXPECT_EQ(hud->PlayerState(), State::Dead);
    EXPECT_FALSE(IsShown(PopupType::RespawnPopup));
    GameUI::PopupManager::Instance()->DestroyPopup(prompt);
    EXPECT_TRUE(IsShown(PopupType::RespawnPopup));
}

TEST_F(UiRootTest, TheGameMenuBringsTheStatesSequenceBackOnlyWhenResumedOutsideASequence) {
    EnterRoom(1);
    GameStateArrived();
    runtime.RunFrames(1);
    hud->SetPlayerState(State::DeadReady);
    SpawnMe(0);
    roster->KillMe(false, nullptr, glm::vec3(0));
    GameUI::PopupManager* popups = GameUI::PopupManager::Instance();
    // The death's popup is closed by the system meanwhile, as by the HUD's
    // own menu button opening the menu.
    popups->DestroyAllPopupsInAllLayers();
    // The frame lets whatever the first clearing sets off appear, and the second clearing removes
    // it. A popup left over would look like a sequence started again in the cases below.
    runtime.RunFrames(1);
    popups->DestroyAllPopupsInAllLayers();
    ASSERT_FALSE(IsShown(PopupType::RespawnPopup));
    GameWindowsManager* windows = GameWindowsManager::Instance();
    struct Case {
        const char* name;
        bool resume;
        bool fromSequence;
        bool startsAgain;
    };
    // The order matters: the last case leaves the respawn popup on screen, so a case after it that
    // expects none would fail.
    const Case cases[] = {
        {"settings", false, false, false},
        {"resume from a sequence", true, true, false},
        {"resume", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* menu =
            dynamic_cast<GameMenuWindow*>(windows->FadeOutShow(GameUI::WindowType::Game_GameMenu));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(Until([&] { return windows->ActiveWindow() == menu; }));
        // Stands in for a sequence opening the menu, the state the menu has when reached from the
        // respawn popup's own button.
        if (c.fromSequence)
            menu->SetState(GameMenuWindow::State::CalledFromComplicatedSequence);
        if (c.resume) {
            ASSERT_NE(player.Tap(menu->transform()->Find("BtnResume")->gameObject()), nullptr);
        } else {
            ASSERT_NE(player.Tap(menu->transform()->Find("BtnSettings")->gameObject()), nullptr);
            ASSERT_TRUE(Until([&] {
                return windows->ActiveWindow() &&
                       windows->ActiveWindow()->Type() == GameUI::WindowType::Settings;
            }));
            // Settings has taken the menu's place, so closing it brings the window count back to 0
            // without a resume.
            windows->HideCurrent();
        }
        // Gives a sequence its frame to show the popup; checked earlier, the cases expecting none
        // could pass too soon.
        runtime.RunFrames(1);
        EXPECT_EQ(IsShown(PopupType::RespawnPopup), c.startsAgain);
        EXPECT_EQ(root->OpenedWindowsCount(), 0);
    }
}

}  // namespace
