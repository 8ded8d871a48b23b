// The HUD facade and controller (placement under the safe area, hiding all
// but the menu button and restoring, the buttons' states by the room's
// switches) and the small popups (the next round's countdown, the leave
// confirmation, the battle button's countdown, a contract line).

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/battle_popups.h"
#include "game/battle_ui/battle_ui_templates.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_cross_hairs.h"
#include "game/battle_ui/hud_impact.h"
#include "game/battle_ui/hud_left_joystick.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/sprite_info.h"
#include "game/foundation/configuration.h"
#include "game/fx/fx_hooks.h"
#include "game/progression/quest.h"
#include "game/soldier/cameras/fps_camera.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::HUDController;
using GameUI::HUDManager;
using State = GameHUD::GameState;

// Reaches the HUD through the root's facade, as other code does, and then checks the controller's
// objects directly.
class HudTest : public test::BattleUiTest {
protected:
    HUDController* Ctrl() { return root->HUD()->Controller(); }
    // Reads the object's own switch and not the hierarchy's, so a button counts as active even
    // below a hidden parent. An empty reference counts as inactive.
    static bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
};

// Checks that the four parts are direct children of the safe area, then loads a second manager on
// a root that has none.
TEST_F(HudTest, ThePartsHangBelowTheSafeAreaOrElseTheRoot) {
    EnterRoom(2);
    HUDManager* hud = root->HUD();
    ASSERT_NE(hud->HudObject(), nullptr);
    ASSERT_NE(Ctrl(), nullptr);
    engine::Transform* safe = root->UIRoot()->transform()->Find("SafeArea");
    ASSERT_NE(safe, nullptr);
    for (engine::GameObject* part :
         {hud->HudObject(), hud->KillTableObject(), hud->MessageTableObject(),
          hud->CenterMessagePanel()->gameObject()})
        EXPECT_EQ(part->transform()->parent(), safe) << part->name();

    // A root without a safe area takes them itself.
    engine::GameObject* bare = engine::GameObject::Create("BareRoot");
    // Only the first part is given here; the three nulls stand for absent ones. Load has to get
    // past them, and the kill table then stays null.
    HUDManager other(hud->HudObject(), nullptr, nullptr, nullptr, bare->transform());
    other.Load();
    ASSERT_NE(other.HudObject(), nullptr);
    EXPECT_EQ(other.HudObject()->transform()->parent(), bare->transform());
    EXPECT_EQ(other.KillTableObject(), nullptr);
}

TEST_F(HudTest, HidingAllButTheMenuButtonRestoresTheStatesOfTheFirstHide) {
    EnterRoom(2);
    HUDManager* hud = root->HUD();
    hud->ShowHUD();
    HUDController* ctrl = Ctrl();
    // Found by its path below the controller, because the hide has to spare this button and its
    // parent anchor too.
    engine::GameObject* menuBtn = ctrl->transform()->Find("LeftSideAnchor/MenuBtn")->gameObject();
    // The starting mix of two active buttons and one inactive one matters: a restore that merely
    // switched everything on would fail at the zombie fire button.
    ASSERT_TRUE(Active(ctrl->_jumpBtnObj));
    ASSERT_TRUE(Active(ctrl->_fireBtnObj));
    ASSERT_FALSE(Active(ctrl->_zombieFireBtnObj));
    hud->HideAllExceptMenuBtn();
    EXPECT_TRUE(hud->IsAllObjectsExceptMenuBtnHidden());
    EXPECT_FALSE(Active(ctrl->_jumpBtnObj));
    EXPECT_FALSE(Active(ctrl->_fireBtnObj));
    // Checked through the whole hierarchy: the button is of use only if none of its parents was
    // switched off by the hide.
    EXPECT_TRUE(menuBtn->activeInHierarchy());
    EXPECT_TRUE(hud->HudObject()->activeSelf());
    // Changed while hidden: the restore brings the state of the first hide.
    ctrl->_zombieFireBtnObj->SetActive(true);
    hud->RestoreAllStatesExceptMenuBtn();
    EXPECT_FALSE(hud->IsAllObjectsExceptMenuBtnHidden());
    EXPECT_TRUE(Active(ctrl->_jumpBtnObj));
    EXPECT_TRUE(Active(ctrl->_fireBtnObj));
    EXPECT_FALSE(Active(ctrl->_zombieFireBtnObj));
    // The snapshot is kept: a second round trip gives the same states.
    ctrl->_jumpBtnObj->SetActive(false);
    // The jump button is off at this second hide, yet it comes back on. The states saved by the
    // first hide are used again and not overwritten by the second.
    hud->HideAllExceptMenuBtn();
    hud->RestoreAllStatesExceptMenuBtn();
    EXPECT_TRUE(Active(ctrl->_jumpBtnObj));
}

// Walks one HUD through the room's switches, the zombie's replacements, the grenade's cooldown and
// the crouch toggle. The steps share the same buttons, so their order matters.
TEST_F(HudTest, ButtonsFollowTheRoomsSwitchesAndTheirOwnStates) {
    EnterRoom(2);
    // Both switches are set ahead of Init, and the crouch and jump buttons are checked right after
    // it.
    Configuration::SetIsCrouchingAllowed(false);
    Configuration::SetIsJumpingAllowed(true);
    HUDManager* hud = root->HUD();
    HUDController* ctrl = Ctrl();
    SpawnMe(0);
    hud->Init();
    EXPECT_TRUE(hud->IsInited());
    EXPECT_FALSE(Active(ctrl->_crouchBtnObj));
    EXPECT_TRUE(Active(ctrl->_jumpBtnObj));
    EXPECT_FALSE(Active(ctrl->_zombiePanel));
    // The zombie's jump takes the jump button's place even where jumping is allowed.
    hud->SetZombieJumpButtonState(true);
    EXPECT_FALSE(Active(ctrl->_jumpBtnObj));
    EXPECT_TRUE(Active(ctrl->_zombieJumpBtnObj));
    // As with the jump, one call switches both buttons: the zombie's goes on and the ordinary one
    // off, so they are not shown together.
    hud->SetZombieFireButtonState(true);
    EXPECT_FALSE(Active(ctrl->_fireBtnObj));
    EXPECT_TRUE(Active(ctrl->_zombieFireBtnObj));
    // The grenade's cooldown look shows below 0.99.
    const std::pair<float, bool> cooldowns[] = {{0.98f, true}, {0.99f, false}, {0.2f, true}};
    // The bound is strict: 0.98 shows the inactive look and 0.99 does not. The last value, 0.2,
    // proves that the look comes back after it has gone. The sprite's fill takes the factor
    // unchanged in each case.
    for (const auto& [factor, inactive] : cooldowns) {
        hud->SetGrenadeCooldownProgress(factor);
        EXPECT_EQ(Active(ctrl->_grenadeInactiveState), inactive) << factor;
        EXPECT_FLOAT_EQ(ctrl->granadeCooldownSprite->fillAmount(), factor);
    }
    hud->SetGrenadeCount(3);
    EXPECT_EQ(ctrl->granadeCountLabel->text(), "3");
    // The root set the grenade and zombie buttons off when it built the HUD.
    EXPECT_FALSE(Active(ctrl->_grenadeBtnObj));
    EXPECT_FALSE(Active(ctrl->_zombieGrenadeBtnObj));
    // Crouch toggles per tap; the soldier reads it through the facade. No
    // popup may lie over the HUD for the tap to reach it.
    root->StopPrefirstSequence();
    hud->ShowHUD();
    Configuration::SetIsCrouchingAllowed(true);
    // Crouching was forbidden when the HUD was set up, which left the button off, so the test
    // switches it on itself before the tap.
    ctrl->_crouchBtnObj->SetActive(true);
    ASSERT_NE(player.Tap(ctrl->_crouchBtnObj.Get()), nullptr);
    EXPECT_TRUE(hud->IsCrouchBtnPressed());
    // Crouch is a toggle and would stay pressed after the tap; the reset has to clear it.
    hud->ResetHUD();
    EXPECT_FALSE(hud->IsCrouchBtnPressed());
}

// An Init that comes before the roster is ready leaves the HUD not set up and does no harm. The
// spawn then completes the setup without a second call from the test.
TEST_F(HudTest, TheHudSetsUpOnceTheRosterHasItsLocalPlayerReady) {
    EnterRoom(2);
    HUDManager* hud = root->HUD();
    // The early Init below proves something only while the roster is not ready yet.
    ASSERT_FALSE(roster->IsInit());
    hud->Init();
    EXPECT_FALSE(hud->IsInited());
    SpawnMe(0);
    EXPECT_TRUE(hud->IsInited());
}

class PopupsTest : public test::BattleUiTest {};

// Follows the popup between two rounds: the number it shows, then its closing once the player's
// state turns ready.
TEST_F(PopupsTest, TheNextRoundsCountdownUsesWholeSecondsAndClosesOnReady) {
    EnterRoom(2);
    root->StopPrefirstSequence();
    auto* wait = GameUI::PopupManager::Instance()->ShowPopup<GameUI::EnterBattlePopup>(
        PopupType::EnterBattlePopup);
    ASSERT_NE(wait, nullptr);
    wait->Fill(GameUI::EnterBattlePopupState::EndRoundEnter);
    EXPECT_FALSE(wait->_defaultState->activeSelf());
    EXPECT_TRUE(wait->_endRoundState->activeSelf());
    // The countdown belongs to the time after a round's end, so the state is set before the first
    // frame updates the popup.
    hud->SetPlayerState(State::TimeOver);
    // 11 − (13 − 10): whole seconds of both times first.
    const int64_t now = TimeManager::Instance()->NetworkTime();
    // Removing the remainder puts the start on a whole second, three before the current one. With
    // a network time of 13400 this gives 13400 - 3500 + 500 - 400 = 10000, so 13 - 10 = 3 seconds
    // have passed and 11 - 3 = 8 is shown.
    roster->RoomSettings()->SetStartTime(now - 3500 + 500 - (now % 1000));
    runtime.RunFrames(1);
    EXPECT_EQ(*wait->_nextRoundTime->GetParameterValue("value"), "8");
    std::string closed;
    // Registered before the state changes, so that the result passed on closing is caught. That
    // result tells a close by the countdown's end from one by other means.
    wait->AddDestroyEventListener([&](const std::string& r) { closed = r; });
    hud->SetPlayerState(State::DeadReady);
    runtime.RunFrames(1);
    EXPECT_EQ(closed, GameUI::EnterBattlePopup::TIMEOUT_CLOSE_RESULT);
}

// Goes through the exit button twice with the same experience in the score row: during the round
// it brings the question, after the round's end it leaves.
TEST_F(PopupsTest, LeavingAsksOnlyWhileExperienceIsAtStakeAndNeverAfterTheRound) {
    EnterRoom(1);
    GameUI::GameWindowsManager* windows = GameUI::GameWindowsManager::Instance();
    auto* menu = dynamic_cast<GameUI::GameMenuWindow*>(
        windows->FadeOutShow(GameUI::WindowType::Game_GameMenu));
    // The menu becomes the active window only after a fade, so the test waits for it before
    // pressing its buttons.
    ASSERT_TRUE(Until([&] { return windows->ActiveWindow() == menu; }));
    SpawnMe(0);
    ScorePlayer* row = roster->GameScore()->GetScore(test::kMyUser);
    ASSERT_NE(row, nullptr);
    row->SetExp(12);
    menu->OnExitButton();
    auto* leave = Shown<GameUI::LeaveBattlePopup>(PopupType::LeaveBattlePopup);
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(*leave->_earnedParams->GetParameterValue("EARNED_EXP"), "12");
    EXPECT_EQ(*leave->_willGetParams->GetParameterValue("WILL_EARNED_EXP"), "60");
    // The round ended while the question was open: leaving now is refused.
    hud->SetPlayerState(State::TimeOver);
    // The state is looked at again when the answer is given, not only when the question opens. The
    // refusal leaves the menu as the active window, so the player can press exit again.
    leave->OnLeaveBtnClicked();
    EXPECT_FALSE(menu->Leaving());
    EXPECT_EQ(windows->ActiveWindow(), menu);
    // After the round's end nothing is at stake: it leaves at once.
    menu->OnExitButton();
    EXPECT_FALSE(IsShown(PopupType::LeaveBattlePopup));
    // The row still holds its 12 experience; the round's end alone is what makes the question
    // unnecessary.
    EXPECT_TRUE(menu->Leaving());
}

// Covers the answer that goes on fighting: it closes the question and the menu under it, and no
// leaving is started.
TEST_F(PopupsTest, FightResumesAndNothingEarnedLeavesAtOnce) {
    EnterRoom(1);
    SpawnMe(0);
    ScorePlayer* row = roster->GameScore()->GetScore(test::kMyUser);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Exp(), 0);
    GameUI::GameWindowsManager* windows = GameUI::GameWindowsManager::Instance();
    // Returns the menu, so the wait is checked with EXPECT: the ASSERT macros cannot be used in a
    // function that returns a value.
    auto show = [&] {
        auto* menu = dynamic_cast<GameUI::GameMenuWindow*>(
            windows->FadeOutShow(GameUI::WindowType::Game_GameMenu));
        EXPECT_TRUE(Until([&] { return windows->ActiveWindow() == menu; }));
        return menu;
    };
    GameUI::GameMenuWindow* menu = show();
    // A fresh row has no experience and would bring no question; 4 is enough for one.
    row->SetExp(4);
    menu->OnExitButton();
    auto* leave = Shown<GameUI::LeaveBattlePopup>(PopupType::LeaveBattlePopup);
    ASSERT_NE(leave, nullptr);
    leave->OnFightBtnClicked();
    // No window is left active, which gives the screen back to the battle.
    EXPECT_EQ(windows->ActiveWindow(), nullptr);
    EXPECT_FALSE(menu->Leaving());
}

// The score row is left untouched after the spawn, so it holds no experience and the exit button
// starts leaving without a question.
TEST_F(PopupsTest, NothingEarnedLeavesAtOnceWithTheButtonsDisabled) {
    EnterRoom(1);
    SpawnMe(0);
    GameUI::GameWindowsManager* windows = GameUI::GameWindowsManager::Instance();
    auto* menu = dynamic_cast<GameUI::GameMenuWindow*>(
        windows->FadeOutShow(GameUI::WindowType::Game_GameMenu));
    ASSERT_TRUE(Until([&] { return windows->ActiveWindow() == menu; }));
    menu->OnExitButton();
    EXPECT_FALSE(IsShown(PopupType::LeaveBattlePopup));
    EXPECT_TRUE(menu->Leaving());
    // Leaving has already begun at this point, and both buttons stay locked from the press on.
    EXPECT_FALSE(menu->_settingsBtn->isEnabled());
    EXPECT_FALSE(menu->_leaveBtn->isEnabled());
}

// Hiding the object pauses the countdown and showing it resumes it: the time left is kept and the
// end is neither lost nor reported early.
TEST_F(PopupsTest, TheBattleButtonsCountdownGoesOnAfterItsObjectWasHidden) {
    EnterRoom(2);
    engine::GameObject* go = engine::GameObject::Create("Button");
    auto* button = go->AddComponent<GameUI::UIStartBattleButton>();
    engine::GameObject* timer = engine::GameObject::Create("Timer", go->transform());
    // The button is built by hand here, without a template, so its timer references have to be
    // filled in before the countdown starts.
    button->_battleBtnWithTimerObj = timer;
    button->_battleBtnTimerLoc = timer->AddComponent<engine::ui::UILocalizeParams>();
    button->SetBattleBtnState(false);
    float left = 3.0f;
    bool done = false;
    // The first callback takes off the frame's time and says whether to go on, the second gives
    // the number to show, the third reports the end. Because the first does the counting, time
    // passes only on frames where the button asks. The number is rounded down plus one, so 2.4
    // seconds left reads as 3.
    button->StartBattleBtnTimer(
        [&] {
            left -= engine::Time::deltaTime();
            return left > 0;
        },
        [&] { return static_cast<int32_t>(left) + 1; }, [&] { done = true; });
    runtime.RunFor(1.0);
    go->SetActive(false);
    // Five seconds would use up the rest easily if the countdown ran on. About 2 of the 3 seconds
    // are left after the first run, and they must still be there afterwards.
    runtime.RunFor(5.0);
    EXPECT_FALSE(done);
    EXPECT_GT(left, 1.0f);
    go->SetActive(true);
    // About two seconds remain, so a limit of three is enough for the resumed countdown to finish.
    ASSERT_TRUE(Until([&] { return done; }, 3.0));
    EXPECT_FALSE(button->CountdownRunning());
}

// Compares an open contract with a completed one. The line's content is worked out in the
// constructor, so no popup or room is needed.
TEST_F(PopupsTest, AContractLineShowsProgressUntilCompleted) {
    const Quests::Quest open(7, 0, 3, 10, "Quests/kill", Quests::QuestRewardType::NONE, 0);
    const GameUI::FillingData line(open);
    EXPECT_EQ(line.id, 7);
    EXPECT_EQ(line.desc, "Quests/kill");
    EXPECT_EQ(line.progressText, "3/10");
    EXPECT_FALSE(line.isCompleted);
    // Progress equal to the goal, 10 of 10, is what completes it.
    const Quests::Quest done(8, 0, 10, 10, "Quests/win", Quests::QuestRewardType::NONE, 0);
    const GameUI::FillingData completed(done);
    EXPECT_TRUE(completed.isCompleted);
    // A completed line carries no texts at all: both are unset, which is different from being
    // empty.
    EXPECT_FALSE(completed.desc);
    EXPECT_FALSE(completed.progressText);
}

// The two kinds of fade treat the callback differently, so code that waits for it must use the one
// that starts at once.
TEST_F(PopupsTest, TheSmoothInFadeNeverCallsBackAndTheImmediateOneDoes) {
    EnterRoom(2);
    GameUI::GameWindowsManager* windows = GameUI::GameWindowsManager::Instance();
    int calls = 0;
    windows->RapidPingPongFade(GameUI::GameWindowsManager::FadePingPongType::SmoothInImmediateOut,
                               [&] { ++calls; });
    // Three seconds give the smooth fade time to play out before the missing call is taken as
    // proof.
    runtime.RunFor(3.0);
    EXPECT_EQ(calls, 0);
    windows->RapidPingPongFade(GameUI::GameWindowsManager::FadePingPongType::ImmediateInSmoothOut,
                               [&] { ++calls; });
    // The counter is shared by both fades, so reaching exactly 1 also shows that the first one did
    // not call late.
    ASSERT_TRUE(Until([&] { return calls == 1; }, 3.0));
}

}  // namespace

namespace {

using Impact = GameUI::HUD::HUDImpact::GUIImpact;

// Shows three icons with different times and follows how the remaining ones close up when one runs
// out.
TEST_F(HudTest, ImpactIconsStackInColumnsForTheirTimesAndTheEffectsReachThem) {
    EnterRoom(2);
    root->HUD()->ShowHUD();
    runtime.RunFrames(1);
    GameUI::HUD::HUDImpact* impacts = Ctrl()->_impact.Get();
    ASSERT_NE(impacts, nullptr);
    // Kinds are numbered from 1, so the loop starts there and includes the last one.
    for (int k = 1; k <= GameUI::HUD::HUDImpact::kKinds; ++k)
        EXPECT_FALSE(impacts->IsShown(static_cast<Impact>(k)));
    // Through the effects' slot, as the effect manager shows them.
    ASSERT_TRUE(FxHooks::showImpact);
    // Frost comes first here but ends up last in the layout, since places go by kind and not by
    // the order of showing.
    FxHooks::showImpact(static_cast<int32_t>(Impact::Frost), 5.0f);
    FxHooks::showImpact(static_cast<int32_t>(Impact::Fire), 1.0f);
    // A negative time asks for the default duration.
    root->HUD()->ShowImpact(static_cast<int32_t>(Impact::Poison), -1.0f);
    auto at = [&](Impact kind) { return impacts->Icon(kind)->transform()->localPosition(); };
    // Kind order, two a row: fire, poison; then frost.
    EXPECT_EQ(at(Impact::Fire), glm::vec3(0, 0, 0));
    EXPECT_EQ(at(Impact::Poison), glm::vec3(-20, 0, 0));
    EXPECT_EQ(at(Impact::Frost), glm::vec3(0, 0, 20));
    ASSERT_TRUE(Until([&] { return !impacts->IsShown(Impact::Fire); }));
    EXPECT_TRUE(impacts->IsShown(Impact::Poison));
    // With fire gone the others move up one place each: poison from 1 to 0, and frost from 2 to 1,
    // which brings it back into the first row.
    EXPECT_EQ(at(Impact::Poison), glm::vec3(0, 0, 0));
    EXPECT_EQ(at(Impact::Frost), glm::vec3(-20, 0, 0));
    // The time-less form lasts two seconds; a renewed icon keeps its place.
    const double shown = engine::Time::time();
    ASSERT_TRUE(Until([&] { return !impacts->IsShown(Impact::Poison); }));
    // Poison was shown together with fire, which has just run out after its one second. Of the
    // default two seconds one is left.
    EXPECT_NEAR(engine::Time::time() - shown, 1.0, 0.1);
    EXPECT_TRUE(impacts->IsShown(Impact::Frost));
}

// Separates the amount of blood, which the player's state computes, from the panel that shows it:
// the switch holds back only the panel.
TEST_F(HudTest, TheBloodOverlayFollowsItsSwitchAndTheZombieOverlayItsState) {
    EnterRoom(2);
    root->HUD()->ShowHUD();
    SpawnMe(0);
    GameUI::HUD::HUDOverlay* overlay = Ctrl()->_overlay.Get();
    ASSERT_NE(overlay, nullptr);
    // The client's switch keeps the blood overlay off whatever hits.
    ASSERT_EQ(Configuration::ENABLE_BLOOD_OVERLAY(), 0);
    hud->ShotMe();
    runtime.RunFrames(2);
    // The hit raises the amount close to 1 and it then falls to exactly 0 within two seconds,
    // although nothing is drawn.
    EXPECT_GT(hud->BloodOverlayAmount(), 0.9f);
    EXPECT_FALSE(overlay->_bloodObj->activeSelf());
    ASSERT_TRUE(Until([&] { return hud->BloodOverlayAmount() == 0.0f; }, 2.0));
    // The panel itself: shown exactly while above 0, at that strength.
    overlay->SetBloodOverlay(0.4f);
    EXPECT_TRUE(overlay->_bloodObj->activeSelf());
    EXPECT_FLOAT_EQ(overlay->_bloodOverlayWidget->alpha(), 0.4f);
    overlay->SetBloodOverlay(0.0f);
    EXPECT_FALSE(overlay->_bloodObj->activeSelf());
    root->HUD()->SetZombieOverlay(true);
    EXPECT_TRUE(overlay->_zombieObj->activeSelf());
}

// Runs without the battle fixture, so it creates its own clock and runtime and installs the battle
// UI's services itself.
TEST(BillboardTest, AnInvertedBillboardFacesAwayFromTheCamera) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    BattleUiServices::Install();
    engine::GameObject* camera = engine::GameObject::Create("Main");
    camera->AddComponent<engine::Camera>();
    // The camera stands at z -10 and the plate at the origin, so facing the camera means a forward
    // z near -1 and facing away means one near +1.
    camera->transform()->SetPosition({0, 0, -10});
    engine::GameObject* number = engine::GameObject::Create("Number");
    engine::GameObject* plate = engine::GameObject::Create("Plate", number->transform());
    auto* billboard = plate->AddComponent<GameUI::SpriteInfo>();
    runtime.RunFrames(1);
    const glm::vec3 facing = plate->transform()->forward();
    EXPECT_LT(facing.z, -0.99f);
    ASSERT_TRUE(FxHooks::invertBillboard);
    // The hook gets the parent object, while the billboard sits on its child: the flag has to be
    // passed down.
    FxHooks::invertBillboard(number);
    EXPECT_TRUE(billboard->Invert);
    // The flag alone turns nothing; the plate takes its new direction during the next frame.
    runtime.RunFrames(1);
    EXPECT_GT(plate->transform()->forward().z, 0.99f);
}

}  // namespace

namespace {

// Checks the joystick's geometry first, then the two ways its knob is moved: by soldier control
// and by a drag.
TEST_F(HudTest, TheJoystickGivesItsScreenCentreAndRadiusAndPlacesItsKnobInside) {
    EnterRoom(2);
    root->StopPrefirstSequence();
    root->HUD()->ShowHUD();
    SpawnMe(0);
    root->HUD()->Init();
    runtime.RunFrames(1);
    GameUI::HUD::HUDLeftJoystick* joystick = Ctrl()->_leftjoystick.Get();
    ASSERT_NE(joystick, nullptr);
    joystick->Init();
    // The ring of radius 100 sits 700 left and 300 below the centre of a
    // 1920 x 1080 screen, in the root's virtual pixels.
    const float pixel = root->UIRoot()->pixelSizeAdjustment();
    const glm::vec2 centre = root->HUD()->GetLeftJoystickScreenPos();
    EXPECT_NEAR(centre.x, 960.0f - 700.0f / pixel, 0.5f);
    EXPECT_NEAR(centre.y, 540.0f - 300.0f / pixel, 0.5f);
    const float radius = 100.0f / pixel;
    // The value returned is the square of the radius, which can be compared with a squared
    // distance without a root. A radius of 100 screen pixels gives 10000.
    EXPECT_NEAR(root->HUD()->GetLeftJoystickScreenRadius(), radius * radius, 1.0f);

    // Soldier control places the knob only outside drag mode, at n times
    // the free radius: full deflection touches the rim from inside.
    engine::Transform* knob = joystick->_insideMarker.Get();
    // Drag mode is still on, so this call must leave the knob at the centre.
    root->HUD()->SetLeftJoystickInsideMarkerPos({0.5f, 0.0f});
    EXPECT_EQ(knob->localPosition(), glm::vec3(0.0f));
    joystick->updateByDragInside = false;
    // The free radius is 99 inside the ring of 100, so a deflection of 0.5 puts the knob at 49.5
    // and a full one at 99.
    const std::pair<glm::vec2, glm::vec3> placed[] = {
        {{0.5f, 0.0f}, {49.5f, 0, 0}}, {{1.0f, 0.0f}, {99.0f, 0, 0}}, {{0, -1.0f}, {0, -99.0f, 0}}};
    for (const auto& [n, at] : placed) {
        root->HUD()->SetLeftJoystickInsideMarkerPos(n);
        EXPECT_NEAR(knob->localPosition().x, at.x, 1e-4f);
        EXPECT_NEAR(knob->localPosition().y, at.y, 1e-4f);
        EXPECT_EQ(joystick->NormalizedValue(), n);
    }

    // A drag far out keeps the knob on the free circle in its direction;
    // the release brings it back.
    joystick->updateByDragInside = true;
    engine::ui::UICamera::Press(centre);
    // The pointer moves in steps of 100 pixels with a frame after each, so the drag is handled
    // over several frames and ends 400 pixels out, far beyond the ring.
    for (int step = 1; step <= 4; ++step) {
        engine::ui::UICamera::Move(centre + glm::vec2(100.0f * static_cast<float>(step), 0.0f));
        runtime.RunFrames(1);
    }
    EXPECT_NEAR(knob->localPosition().x, joystick->MaxRadius(), 0.01f);
    EXPECT_NEAR(knob->localPosition().y, 0.0f, 0.01f);
    engine::ui::UICamera::Release(centre + glm::vec2(400.0f, 0.0f));
    runtime.RunFrames(1);
    // The release clears the value as well as the knob; a value left standing would keep reporting
    // a deflection without a finger on the stick.
    EXPECT_EQ(joystick->NormalizedValue(), glm::vec2(0.0f));
    EXPECT_EQ(knob->localPosition(), glm::vec3(0.0f));
}

}  // namespace

namespace {

// The machine gun has a scope object of its own, while the sniper rifle and the shotgun share the
// other one.
TEST_F(HudTest, TheFirstPersonCamerasZoomShowsTheScopeOverlayOfTheWeaponsType) {
    EnterRoom(2);
    root->HUD()->ShowHUD();
    GameUI::HUD::HUDCrossHairs* crossHairs = Ctrl()->_crossHairs.Get();
    ASSERT_NE(crossHairs, nullptr);
    engine::GameObject* scope = crossHairs->_zoomObj.Get();
    engine::GameObject* mg = crossHairs->_mgZoomObj.Get();
    struct Case {
        bool state;
        WeaponType type;
        bool scopeShown, mgShown;
    };
    // The rows run in this order on the same crosshairs, each starting from what the one before
    // left on screen. The shotgun's row depends on the machine gun's scope still being up.
    const Case cases[] = {
        {true, WeaponType::SNIPER_RIFLE, true, false},
        {false, WeaponType::SNIPER_RIFLE, false, false},
        {true, WeaponType::MACHINE_GUN, false, true},
        // Another type while the machine gun's scope shows: that one goes.
        {true, WeaponType::SHOT_GUN, true, false},
        {false, WeaponType::SHOT_GUN, false, false},
    };
    // The camera reaches the HUD only through this slot, so it must be filled before the cases
    // call it.
    ASSERT_TRUE(FPSCamera::ZoomOverlaySlot());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(WeaponTypeName(c.type)) + (c.state ? " on" : " off"));
        // Through the slot the first-person camera calls.
        FPSCamera::ZoomOverlaySlot()(c.state, c.type);
        EXPECT_EQ(scope->activeSelf(), c.scopeShown);
        EXPECT_EQ(mg->activeSelf(), c.mgShown);
    }
    // Selecting alone shows nothing.
    root->HUD()->SetOverlayType(WeaponType::MACHINE_GUN);
    // Choosing the overlay and showing it are separate steps: the machine gun's is now the current
    // one but stays switched off.
    EXPECT_EQ(crossHairs->CurrentOverlay(), mg);
    EXPECT_FALSE(mg->activeSelf());
}

}  // namespace

namespace {

// Follows both numbers from the spawn through later changes, reading the labels the player sees.
TEST_F(HudTest, HealthAndArmourShowTheLocalPlayersNumbersFromTheSpawnOn) {
    EnterRoom(1);
    GameUI::HUD::HUDHealthBars* bars = Ctrl()->_healthBars.Get();
    ASSERT_NE(bars, nullptr);
    GameStateArrived();
    runtime.RunFrames(1);
    ASSERT_TRUE(IsShown(PopupType::RespawnPopup));
    // The spawn enters play from this state, and that is what brings the HUD up.
    hud->SetPlayerState(State::DeadReady);
    // The spawn's sequence shows the HUD: the numbers the server gave.
    SpawnMe(0);
    ASSERT_TRUE(root->HUD()->HudObject()->activeSelf());
    // No frame is run after the spawn, so the labels must be filled during it.
    EXPECT_EQ(bars->_healtValue->text(), "100");
    EXPECT_EQ(bars->_armorValue->text(), "20");
    // Then each change the server reports.
    roster->LocalPlayer()->SetHealth(64);
    roster->LocalPlayer()->SetEnergy(5);
    EXPECT_EQ(bars->_healtValue->text(), "64");
    EXPECT_EQ(bars->_armorValue->text(), "5");
}

}  // namespace
