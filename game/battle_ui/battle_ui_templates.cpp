// The battle UI's templates, built from UI widgets: the UI root object with
// its camera, safe area and in-battle window stack (the game menu and the
// settings window), the HUD with its buttons, the kill table, the message
// table, the centre message, and the popups of the battle's sequences.

#include "game/battle_ui/battle_ui_templates.h"

#include <string>
#include <type_traits>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/battle_ui/battle_chat_view.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/battle_ui/battle_popups.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_cross_hairs.h"
#include "game/battle_ui/hud_extra_panels.h"
#include "game/battle_ui/hud_hit_feedback.h"
#include "game/battle_ui/hud_impact.h"
#include "game/battle_ui/hud_item_buttons.h"
#include "game/battle_ui/hud_left_joystick.h"
#include "game/battle_ui/hud_taunt.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/battle_ui/kill_feed.h"
#include "game/battle_ui/killer_panel.h"
#include "game/battle_ui/message_panel.h"
#include "game/battle_ui/progress_widgets.h"
#include "game/battle_ui/score_tables.h"
#include "game/foundation/battle_scene_loader.h"
#include "game/menu/settings_window.h"
#include "game/menu/settings_window_template.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

using engine::GameObject;
using namespace TemplateWidgets;

constexpr glm::vec3 kCentre{0.0f};

// Like a single-parameter helper, but puts several names on one component, each with an empty
// value. The names are the keys under which later code sets the values.
engine::ui::UILocalizeParams* Params(engine::ui::UILocalize* text,
                                     std::initializer_list<const char*> names) {
    auto* params = text->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    for (const char* name : names)
        params->SetParameterValue(name, "", false);
    return params;
}

// A full-screen sprite with a collider: what lies behind a popup's content.
GameObject* Backdrop(GameObject* parent, const char* name) {
    // At 4000 by 4000 the sprite reaches well past the 1920 by 1080 the layouts are drawn for, so
    // wider screens show no uncovered edge. The collider makes it catch touches meant for what
    // lies behind.
    engine::ui::UISprite* back = Sprite(parent, name, kCentre, 4000, 4000, "Backdrop");
    engine::ui::UITools::AddWidgetCollider(back->gameObject(), true);
    return back->gameObject();
}

// Makes just the holder with its component. BattleButtonForms has to follow, or the component's
// fields for its two forms stay unset.
UIStartBattleButton* BattleButton(GameObject* parent, glm::vec3 at, UIStartBattleButton** out) {
    GameObject* go = Child(parent, "BattleButton", at);
    auto* button = go->AddComponent<UIStartBattleButton>();
    *out = button;
    return button;
}

// The battle button's two forms; both click through to `onClick`.
template <class P>
void BattleButtonForms(UIStartBattleButton* button, P* popup, void (P::*onClick)()) {
    // Both forms have the same place and size and stand for one button, so exactly one should be
    // active at a time. The template starts with the plain form, and the component swaps them by
    // switching their objects.
    GameObject* go = button->gameObject();
    engine::ui::UIButton* plain =
        Button(go, "BtnBattle", kCentre, 320, 100, "BtnYellowBattle", popup, onClick);
    engine::ui::UILocalize* plainCaption = Caption(plain);
    plainCaption->SetTerm("Battlescreens/btnBattle");
    button->_battleBtnObj = plain->gameObject();
    // The parameter component goes on the caption's object, beside the localiser. This form fills
    // "value" and the timer form "time", so the two names are not interchangeable.
    button->_battleBtnLoc = Params(plainCaption, {"value"});
    engine::ui::UIButton* timer =
        Button(go, "BtnBattleTimer", kCentre, 320, 100, "BtnGreyBattle", popup, onClick);
    engine::ui::UILocalize* timerCaption = Caption(timer);
    timerCaption->SetTerm("Battlescreens/btnBattleIn");
    button->_battleBtnWithTimerObj = timer->gameObject();
    button->_battleBtnTimerLoc = Params(timerCaption, {"time"});
    timer->gameObject()->SetActive(false);
}

// Creates a popup's root object, adds the component T and marks it with its type. The component is
// returned for wiring, and the object comes back through `root` because a builder has to return
// that. The type given here should be the one whose name the builder is registered under in
// RegisterBattleUiTemplates.
template <class T>
T* PopupRoot(const char* name, PopupType type, GameObject** root) {
    *root = Root(name);
    auto* popup = (*root)->AddComponent<T>();
    popup->SetCurrentType(type);
    return popup;
}

// [SECTION] Popups

GameObject* BuildEnterBattlePopup() {
    GameObject* root = nullptr;
    auto* popup =
        PopupRoot<EnterBattlePopup>("EnterBattlePopup", PopupType::EnterBattlePopup, &root);
    engine::ui::UISprite* container = Sprite(root, "Container", kCentre, 1920, 1080, "Backdrop");
    popup->_containerWidget = container;
    // The popup has two states, each an object of its own under the container. "Default" is
    // visible from the start and "EndRound" is hidden, so a popup shown without further set-up
    // reads as entering the battle.
    GameObject* entering = Child(container->gameObject(), "Default", kCentre);
    Term(entering, "Text", kCentre, 900, 40, "Battlescreens/txtEnteringBattle");
    popup->_defaultState = entering;
    GameObject* next = Child(container->gameObject(), "EndRound", kCentre);
    engine::ui::UILocalize* countdown =
        Term(next, "Text", kCentre, 900, 40, "Battlescreens/txtNextRoundIn");
    // Just the countdown value is kept; the sentence around it comes from the term and does not
    // change.
    popup->_nextRoundTime = Params(countdown, {"value"});
    popup->_endRoundState = next;
    next->SetActive(false);
    return root;
}

GameObject* BuildLeaveBattlePopup() {
    GameObject* root = nullptr;
    auto* popup =
        PopupRoot<LeaveBattlePopup>("LeaveBattlePopup", PopupType::LeaveBattlePopup, &root);
    Sprite(root, "Back", kCentre, 800, 500, "PopupBack");
    // Both lines keep the localiser as well as its parameters, so the popup can change the
    // sentence or merely the amount. The localiser has to be stored first, as the next statement
    // reads it back from the field.
    popup->_earnedLoc = Term(root, "Earned", {0.0f, 120.0f, 0.0f}, 700, 32, "Popups/txtYouEarn");
    popup->_earnedParams = Params(popup->_earnedLoc.Get(), {"EARNED_EXP"});
    popup->_willGetLoc =
        Term(root, "WillGet", {0.0f, 40.0f, 0.0f}, 700, 32, "Popups/txtIfYouWaitBattleEnd");
    popup->_willGetParams = Params(popup->_willGetLoc.Get(), {"WILL_EARNED_EXP"});
    Caption(Button(root, "BtnLeave", {-180.0f, -150.0f, 0.0f}, 300, 90, "BtnRed", popup,
                   &LeaveBattlePopup::OnLeaveBtnClicked))
        ->SetTerm("Popups/btnLeave");
    Caption(Button(root, "BtnFight", {180.0f, -150.0f, 0.0f}, 300, 90, "BtnYellowBattle", popup,
                   &LeaveBattlePopup::OnFightBtnClicked))
        ->SetTerm("Popups/btnFight");
    return root;
}

GameObject* BuildWaitingPlayerPopup() {
    GameObject* root = nullptr;
    auto* popup =
        PopupRoot<WaitingPlayerPopup>("WaitingPlayerPopup", PopupType::WaitingPlayerPopup, &root);
    // Takes the term from MessagePanel, so this popup and the centre message for waiting players
    // cannot drift apart in wording.
    popup->_textLocalization =
        Term(root, "Text", kCentre, 900, 40,
             MessagePanel::GetMessageTerm(CenterMessageType::WaitingPlayers).c_str());
    // The centre message's names: both show the same term's text.
    popup->_currentParams = Params(popup->_textLocalization.Get(), {"p0", "p1"});
    // The button is kept as an object, so the popup can show or hide it as a whole.
    popup->_menuButton = Button(root, "MenuBtn", {800.0f, 450.0f, 0.0f}, 100, 100, "BtnMenu", popup,
                                &WaitingPlayerPopup::OnMenuButtonClick)
                             ->gameObject();
    return root;
}

GameObject* BuildRespawnPopup() {
    GameObject* root = nullptr;
    auto* popup = PopupRoot<RespawnPopup>("RespawnPopup", PopupType::RespawnPopup, &root);
    UIStartBattleButton* button = nullptr;
    // The holder comes back through `button`, and the next call builds its two forms, which both
    // click through to this popup's handler.
    BattleButton(root, {0.0f, -350.0f, 0.0f}, &button);
    BattleButtonForms(button, popup, &RespawnPopup::OnBattleBtnClicked);
    popup->_battleBtn = button;
    Button(root, "MenuBtn", {880.0f, 480.0f, 0.0f}, 100, 100, "BtnMenu", popup,
           &RespawnPopup::OnMenuBtnClicked);
    Button(root, "ScoreBtn", {760.0f, 480.0f, 0.0f}, 100, 100, "BtnScore", popup,
           &RespawnPopup::OnScoreBtnClicked);
    popup->_leftArrowBtn = Button(root, "BtnLeft", {-800.0f, 0.0f, 0.0f}, 120, 160, "BtnArrow",
                                  popup, &RespawnPopup::OnLeftBtnClicked);
    popup->_rightArrowBtn = Button(root, "BtnRight", {800.0f, 0.0f, 0.0f}, 120, 160, "BtnArrow",
                                   popup, &RespawnPopup::OnRightBtnClicked);
    // Kept as an object and hidden from the start, so the popup must switch it on where changing
    // the team is possible.
    engine::ui::UIButton* team = Button(root, "BtnChangeTeam", {600.0f, -350.0f, 0.0f}, 280, 90,
                                        "BtnBlue", popup, &RespawnPopup::OnChangeTeamBtnClicked);
    Caption(team)->SetTerm("Battlescreens/btnChangeTeam");
    popup->_changeTeamBtn = team->gameObject();
    team->gameObject()->SetActive(false);
    // This text has the same place as the battle button above, (0, -350), so it is meant to stand
    // in for the button and starts hidden.
    GameObject* wait = Term(root, "WaitForEndRound", {0.0f, -350.0f, 0.0f}, 900, 36,
                            "Battlescreens/txtWaitingForEndround")
                           ->gameObject();
    popup->_waitForEndroundText = wait;
    wait->SetActive(false);
    GameObject* killer = Child(root, "KillerPanel", {0.0f, 200.0f, 0.0f});
    Sprite(killer, "Back", kCentre, 700, 200, "PanelBack");
    popup->_killerNameLabel = Label(killer, "KillerName", {0.0f, 50.0f, 0.0f}, 600, 36);
    // The popup and the killer panel share one label, so text written through either shows in the
    // same place. The label must be made before this line, which reads it back from the popup.
    BuildKillerPanel(killer)->_killerNameLabel = popup->_killerNameLabel.Get();
    popup->_killerPanel = killer;
    // Hidden as a whole, with its back, name and the parts BuildKillerPanel added, until a killer
    // is to be shown.
    killer->SetActive(false);
    return root;
}

GameObject* BuildSwitchTeamPopup() {
    GameObject* root = nullptr;
    auto* popup = PopupRoot<SwitchTeamPopup>("SwitchTeamPopup", PopupType::SwitchTeamPopup, &root);
    Sprite(root, "Back", kCentre, 1200, 700, "PopupBack");
    Term(root, "Title", {0.0f, 280.0f, 0.0f}, 900, 40, "Battlescreens/txtChooseTeam");
    popup->redTeamButton = Button(root, "BtnRed", {-250.0f, 0.0f, 0.0f}, 400, 300, "BtnRedTeam",
                                  popup, &SwitchTeamPopup::OnRedButtonClick);
    // The counts are children of their team's button, so they move and hide with it. That is why
    // the button has to be stored before its label is made.
    popup->redTeamCountLabel =
        Label(popup->redTeamButton->gameObject(), "Count", {0.0f, -100.0f, 0.0f}, 300, 36);
    popup->blueTeamButton = Button(root, "BtnBlue", {250.0f, 0.0f, 0.0f}, 400, 300, "BtnBlueTeam",
                                   popup, &SwitchTeamPopup::OnBlueButtonClick);
    popup->blueTeamCountLabel =
        Label(popup->blueTeamButton->gameObject(), "Count", {0.0f, -100.0f, 0.0f}, 300, 36);
    popup->_menuBtn = Button(root, "MenuBtn", {540.0f, 300.0f, 0.0f}, 100, 100, "BtnMenu", popup,
                             &SwitchTeamPopup::OnMenuBtnClicked)
                          ->gameObject();
    // The close button has the same position as the menu button above, (540, 300), and starts
    // hidden. Code that shows one of them has to hide the other, or they lie on top of each other.
    popup->_closeBtn = Button(root, "BtnClose", {540.0f, 300.0f, 0.0f}, 80, 80, "BtnClose", popup,
                              &SwitchTeamPopup::OnCloseBtnClicked)
                           ->gameObject();
    popup->_closeBtn->SetActive(false);
    Button(root, "ScoreBtn", {420.0f, 300.0f, 0.0f}, 100, 100, "BtnScore", popup,
           &SwitchTeamPopup::OnScoreBtnClicked);
    return root;
}

GameObject* BuildBattleResultsPopup() {
    GameObject* root = nullptr;
    auto* popup =
        PopupRoot<BattleResultsPopup>("BattleResultsPopup", PopupType::BattleResultsPopup, &root);
    Sprite(root, "Back", kCentre, 1600, 900, "PopupBack");
    Term(root, "Title", {0.0f, 380.0f, 0.0f}, 900, 44, "Battlescreens/txtBattleResults");
    UIStartBattleButton* button = nullptr;
    // The battle button is placed on the root and not inside a tab, so it stays in view whichever
    // tab is open.
    BattleButton(root, {0.0f, -380.0f, 0.0f}, &button);
    BattleButtonForms(button, popup, &BattleResultsPopup::OnBattleBtnClicked);
    popup->_battleBtn = button;
    Button(root, "MenuBtn", {740.0f, 400.0f, 0.0f}, 100, 100, "BtnMenu", popup,
           &BattleResultsPopup::OnMenuBtnClicked);
    // Adds the top panel, the tab buttons and the three tabs to this root, and fills the popup's
    // fields for them.
    BuildBattleResultsTabs(root, popup);
    // The players talk on over the round's results.
    HUD::BattleChatView* chat = HUD::BuildBattleChatView(root, {-500.0f, -260.0f, 0.0f}, 3);
    // The click goes to the chat view, not to the popup, so the popup needs neither a field nor a
    // handler for the chat.
    Button(root, "ChatBtn", {-740.0f, -380.0f, 0.0f}, 100, 100, "BtnChat", chat,
           &HUD::BattleChatView::OnChatBtnClick);
    return root;
}

// [SECTION] HUD, tables and centre message

template <class T>
GameObject* HudButton(GameObject* parent, const char* name, glm::vec3 at, T* target,
                      void (T::*onClick)()) {
    // The name serves twice, as the object's name and as the sprite's, so renaming a button here
    // also changes the picture it asks for.
    return Button(parent, name, at, 140, 140, name, target, onClick)->gameObject();
}

// A view of four strokes around the centre; a dynamic one adds a frame of
// four hit marks whose width is their spread. Views start hidden.
template <class View>
View* CrosshairView(GameObject* frame, const char* name, engine::ui::UIWidget* frameRect) {
    GameObject* go = Child(frame, name, kCentre);
    auto* view = go->AddComponent<View>();
    // The order is left, right, up, down, each 30 units from the centre. Strokes and hit marks are
    // both made from this array, so the same index means the same side in both of the view's
    // lists.
    const glm::vec3 strokes[] = {
        {-30.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}, {0.0f, 30.0f, 0.0f}, {0.0f, -30.0f, 0.0f}};
    for (const glm::vec3& at : strokes)
        view->_crosshairSprites.emplace_back(Sprite(go, "Stroke", at, 16, 4, name));
    // The test is made at compile time, so the fields named in this block have to exist in the
    // dynamic view alone. An ordinary `if` would demand them of the static view too. For a static
    // view `frameRect` goes unused.
    if constexpr (std::is_same_v<View, HUD::DynamicCrosshairView>) {
        engine::ui::UISprite* hitFrame = Sprite(go, "HitFrame", kCentre, 2, 2, "HitFrame");
        view->_hitRect = hitFrame;
        // The dynamic views are given the same outer frame, so a size set on it counts for
        // whichever of them is showing.
        view->_crosshairRect = frameRect;
        for (const glm::vec3& at : strokes)
            view->_hitSprites.emplace_back(
                Sprite(hitFrame->gameObject(), "Hit", at, 12, 12, "HitMark"));
    }
    go->SetActive(false);
    return view;
}

void BuildCrosshairViews(GameObject* panel, HUD::HUDCrossHairs* crossHairs) {
    // One frame holds the five views. The first three below are dynamic and the last two static;
    // as they share one centre, a weapon change should hide the old view before it shows the next.
    engine::ui::UISprite* frame = Sprite(panel, "Frame", kCentre, 100, 100, "CrosshairFrame");
    crossHairs->_crosshairRect = frame;
    GameObject* f = frame->gameObject();
    crossHairs->_machineGunView = CrosshairView<HUD::DynamicCrosshairView>(f, "MachineGun", frame);
    crossHairs->_shotgunView = CrosshairView<HUD::DynamicCrosshairView>(f, "Shotgun", frame);
    crossHairs->_gatlingGunView = CrosshairView<HUD::DynamicCrosshairView>(f, "GatlingGun", frame);
    crossHairs->_pointView = CrosshairView<HUD::StaticCrosshairView>(f, "Point", frame);
    crossHairs->_rocketLauncherView =
        CrosshairView<HUD::StaticCrosshairView>(f, "RocketLauncher", frame);
}

// A cooldown fill over a zombie button, which the click starts.
template <class B>
void CooldownButton(GameObject* go, void (B::*onClick)()) {
    // Adds to an object that already has its sprite, so collider and button are attached by hand
    // instead of through Button. B is deduced from the handler, which means that the handler
    // passed in also decides which component the object gets.
    auto* component = go->AddComponent<B>();
    component->_fillSprite = Sprite(go, "Fill", kCentre, 140, 140, "CooldownFill");
    component->_fillSprite->SetFillAmount(1.0f);
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* button = go->AddComponent<engine::ui::UIButton>();
    // The component is the target of its own button's click, so it can start the cooldown and draw
    // it in its fill sprite. It also keeps the button.
    button->onClick.emplace_back(component, onClick);
    component->_button = button;
}

// Needs the zombie's jump and grenade objects already stored in `ctrl`, because it turns them into
// cooldown buttons at the end. BuildHud makes them before this call.
void BuildActionButtons(GameObject* root, HUDController* ctrl) {
    GameObject* pickup = Child(root, "PickUpPanel", {400.0f, -100.0f, 0.0f});
    auto* panel = pickup->AddComponent<HUDPickUpPanel>();
    engine::ui::UIButton* button =
        Button(pickup, "PickUpBtn", kCentre, 160, 100, "", panel, &HUDPickUpPanel::PickUpItem);
    panel->_buttonIconSprite = button->GetComponent<engine::ui::UISprite>();
    panel->_weaponNameLabel = Label(button->gameObject(), "Name", {0.0f, -60.0f, 0.0f}, 160, 24);
    // Hides the button and not the panel around it. The panel's component stays on an active
    // object and can bring the button back when there is something to pick up.
    button->gameObject()->SetActive(false);
    ctrl->_pickupPanel = panel;
    CooldownButton(ctrl->_zombieJumpBtnObj.Get(), &HUD::HUDZombieJumpButton::OnJumpButtonClick);
    CooldownButton(ctrl->_zombieGrenadeBtnObj.Get(),
                   &HUD::HUDZombieSpecialButton::OnSpecialButtonClick);
}

// The score bar; its background is the button to the score table.
void BuildScores(GameObject* root, HUDController* ctrl) {
    GameObject* bar = Child(root, "Scores", {0.0f, 480.0f, 0.0f});
    auto* scores = bar->AddComponent<HUD::HUDScores>();
    // The click goes to the HUD's controller, not to the scores component, which merely displays.
    engine::ui::UIButton* back = Button(bar, "ScoreBtn", kCentre, 420, 90, "ScoreBar", ctrl,
                                        &HUDController::OnScoreBtnClick);
    scores->_sprite = back->GetComponent<engine::ui::UISprite>();
    scores->timeLabel = Label(bar, "Time", kCentre, 160, 36);
    scores->redScore = Label(bar, "RedScore", {-140.0f, 0.0f, 0.0f}, 100, 36);
    scores->blueScore = Label(bar, "BlueScore", {140.0f, 0.0f, 0.0f}, 100, 36);
    // Colours are red, green, blue and alpha from 0 to 1; this one is an opaque mid grey.
    scores->_notSelectedTeamColor = {0.6f, 0.6f, 0.6f, 1.0f};
    scores->_redTeamColor = {0.85f, 0.25f, 0.2f, 1.0f};
    scores->_blueTeamColor = {0.2f, 0.45f, 0.9f, 1.0f};
    // Both team marks are active in the template, so the scores component has to hide the one that
    // does not apply.
    scores->_redTeamIndicatorGO =
        Sprite(bar, "RedIndicator", {-140.0f, -40.0f, 0.0f}, 40, 12, "TeamMark")->gameObject();
    scores->_blueTeamIndicatorGO =
        Sprite(bar, "BlueIndicator", {140.0f, -40.0f, 0.0f}, 40, 12, "TeamMark")->gameObject();
    ctrl->_scores = scores;
}

// Builds the whole HUD under one root and stores its parts in HUDController. Order matters in
// places: a part is stored in the controller before a helper that reads it from there is called.
// The root is switched off at the end, so a copy of the HUD starts hidden.
GameObject* BuildHud(GameObject* parent) {
    GameObject* root = Child(parent, "HUD", kCentre);
    // The panels of the battle UI are layered by depth: HUD 5, the tables 6, centre message 7,
    // windows 20, their blocker 50 and the fader 60. A new panel needs a number that fits into
    // this order.
    root->AddComponent<engine::ui::UIPanel>()->SetDepth(5);
    auto* ctrl = root->AddComponent<HUDController>();
    GameObject* left = Child(root, "LeftSideAnchor", {-800.0f, 400.0f, 0.0f});
    HudButton(left, "MenuBtn", kCentre, ctrl, &HUDController::OnMenuBtnClick);
    // Fire and jump get a collider but no click handler, unlike crouch or grenade: a click reports
    // once, while these two are read as touches on their objects.
    ctrl->_fireBtnObj =
        Sprite(root, "FireBtn", {780.0f, -300.0f, 0.0f}, 180, 180, "FireBtn")->gameObject();
    engine::ui::UITools::AddWidgetCollider(ctrl->_fireBtnObj.Get(), true);
    GameObject* crouch = HudButton(root, "CrouchBtn", {600.0f, -420.0f, 0.0f}, ctrl,
                                   &HUDController::OnCrouchBtnClick);
    ctrl->_crouchBtnObj = crouch;
    ctrl->_crouchBtnSprite = crouch->GetComponent<engine::ui::UISprite>();
    HudButton(root, "ReverseBtn", {-520.0f, -460.0f, 0.0f}, ctrl,
              &HUDController::OnReverseBtnClick);
    ctrl->_jumpBtnObj =
        Sprite(root, "JumpBtn", {880.0f, -120.0f, 0.0f}, 140, 140, "JumpBtn")->gameObject();
    engine::ui::UITools::AddWidgetCollider(ctrl->_jumpBtnObj.Get(), true);
    GameObject* grenade =
        Sprite(root, "GrenadeBtn", {600.0f, -200.0f, 0.0f}, 120, 120, "GrenadeBtn")->gameObject();
    ctrl->_grenadeBtnObj = grenade;
    engine::ui::UITools::AddWidgetCollider(grenade, true);
    // The grenade sprite already exists, so the button component is added to it directly and its
    // click is bound to the controller.
    grenade->AddComponent<engine::ui::UIButton>()->onClick.emplace_back(
        ctrl, &HUDController::OnGrenadeBtnClick);
    // Count, cooldown and the inactive picture are children of the grenade button and vanish with
    // it when the zombie's button takes its place.
    ctrl->granadeCountLabel = Label(grenade, "Count", {40.0f, -40.0f, 0.0f}, 60, 28);
    ctrl->granadeCooldownSprite = Sprite(grenade, "Cooldown", kCentre, 120, 120, "CooldownFill");
    ctrl->_grenadeInactiveState =
        Sprite(grenade, "Inactive", kCentre, 120, 120, "GrenadeInactive")->gameObject();
    // The zombie's three buttons lie exactly where the soldier's grenade, jump and fire buttons
    // are. The two sets have to take turns, or both would be drawn at one spot.
    ctrl->_zombieGrenadeBtnObj =
        Sprite(root, "ZombieSpitBtn", {600.0f, -200.0f, 0.0f}, 120, 120, "ZombieSpit")
            ->gameObject();
    ctrl->zombieSpecialCooldownSprite =
        Sprite(ctrl->_zombieGrenadeBtnObj.Get(), "Cooldown", kCentre, 120, 120, "CooldownFill");
    ctrl->_zombieJumpBtnObj =
        Sprite(root, "ZombieJumpBtn", {880.0f, -120.0f, 0.0f}, 140, 140, "ZombieJump")
            ->gameObject();
    ctrl->_zombieFireBtnObj =
        Sprite(root, "ZombieFireBtn", {780.0f, -300.0f, 0.0f}, 180, 180, "ZombieFire")
            ->gameObject();
    ctrl->_zombieFireBtnObj->SetActive(false);
    // The zombie's buttons show only in the zombie's states.
    ctrl->_zombieJumpBtnObj->SetActive(false);
    ctrl->_zombieGrenadeBtnObj->SetActive(false);
    // Has to come after the zombie's buttons above, as it reads two of them from the controller
    // and adds their fill, collider and click.
    BuildActionButtons(root, ctrl);
    HUD::BuildItemPlaceButtons(root);
    HUD::BuildBattleChatViews(root);
    BuildTauntButton(root, ctrl);
    ctrl->_zombiePanel = Child(root, "ZombiePanel", kCentre);
    ctrl->_radarPanel = Child(root, "RadarPanel", {-800.0f, 200.0f, 0.0f});
    engine::ui::UISprite* radial = Sprite(root, "CenterRadialBar", kCentre, 160, 160, "RadialFill");
    // As a Filled sprite the ring can be drawn in part, which is how it shows the time that has
    // passed.
    radial->SetType(engine::ui::UISprite::Type::Filled);
    radial->gameObject()->AddComponent<HUDCentralRadialProgressBarPanel>()->_spriteSource = radial;
    ctrl->_centerRadialProgressBar = radial->gameObject();
    ctrl->_centerRadialProgressBar->SetActive(false);
    GameObject* impacts = Child(root, "Impact", {-700.0f, 300.0f, 0.0f});
    // Kinds count from 1 up to and including kKinds; 0 gets no sprite. Each sprite is named after
    // its kind, so a new kind needs a name in KindName and a higher kKinds, and this loop then
    // picks it up.
    for (int32_t k = 1; k <= HUD::HUDImpact::kKinds; ++k) {
        const char* kind = HUD::HUDImpact::KindName(static_cast<HUD::HUDImpact::GUIImpact>(k));
        Sprite(impacts, kind, kCentre, 64, 64, kind);
    }
    // Added after the sprites, so they are already its children when the component starts.
    ctrl->_impact = impacts->AddComponent<HUD::HUDImpact>();
    GameObject* overlays = Child(root, "Overlay", kCentre);
    auto* overlay = overlays->AddComponent<HUD::HUDOverlay>();
    engine::ui::UISprite* blood = Sprite(overlays, "Blood", kCentre, 1920, 1080, "BloodOverlay");
    // The blood overlay is kept both as an object, to switch it, and as a widget, to change how it
    // is drawn. Both fields refer to the same sprite.
    overlay->_bloodObj = blood->gameObject();
    overlay->_bloodOverlayWidget = blood;
    blood->gameObject()->SetActive(false);
    overlay->_zombieObj =
        Sprite(overlays, "Zombie", kCentre, 10, 10, "ZombieOverlay")->gameObject();
    overlay->_zombieObj->SetActive(false);
    ctrl->_overlay = overlay;
    engine::ui::UISprite* ring =
        Sprite(root, "LeftJoystick", {-700.0f, -300.0f, 0.0f}, 200, 200, "JoystickRing");
    engine::ui::UITools::AddWidgetCollider(ring->gameObject(), true);
    auto* joystick = ring->gameObject()->AddComponent<HUD::HUDLeftJoystick>();
    joystick->_insideMarker =
        Sprite(ring->gameObject(), "Knob", kCentre, 60, 60, "JoystickKnob")->transform();
    // Half of the ring's width of 200, so the radius ends at the ring's edge. If the ring is
    // resized, this has to follow.
    joystick->_colliderRadius = 100.0f;
    ctrl->_leftjoystick = joystick;
    GameObject* crossHairsObj = Child(root, "CrossHairs", kCentre);
    auto* crossHairs = crossHairsObj->AddComponent<HUD::HUDCrossHairs>();
    // The two scope pictures are drawn for the full 1920 by 1080 layout and start hidden, so
    // nothing covers the view before the player zooms.
    crossHairs->_zoomObj =
        Sprite(crossHairsObj, "ZoomOverlay", kCentre, 1920, 1080, "ScopeOverlay")->gameObject();
    crossHairs->_zoomObj->SetActive(false);
    crossHairs->_mgZoomObj =
        Sprite(crossHairsObj, "MGZoomOverlay", kCentre, 1920, 1080, "MGScopeOverlay")->gameObject();
    crossHairs->_mgZoomObj->SetActive(false);
    BuildCrosshairViews(crossHairsObj, crossHairs);
    ctrl->_crossHairs = crossHairs;
    GameObject* bars = Child(root, "HealthBars", {-700.0f, 480.0f, 0.0f});
    auto* health = bars->AddComponent<HUD::HUDHealthBars>();
    health->_healtValue = Label(bars, "Health", {-60.0f, 0.0f, 0.0f}, 120, 36);
    health->_armorValue = Label(bars, "Armor", {80.0f, 0.0f, 0.0f}, 120, 36);
    ctrl->_healthBars = health;
    // These helpers take the same root and controller: they add their widgets under the one and
    // store them in the other.
    BuildWeaponPanel(root, ctrl);
    BuildHitFeedback(root, ctrl);
    BuildHudRewardAndModePanels(root, ctrl);
    BuildScores(root, ctrl);
    // A copy keeps this flag, so the HUD stays hidden even under an active parent until it is
    // switched on.
    root->SetActive(false);
    return root;
}

// Makes an empty, hidden panel. BuildGameUIManager fills it afterwards with the kill feed or the
// message lines.
GameObject* BuildTable(GameObject* parent, const char* name) {
    GameObject* root = Child(parent, name, kCentre);
    root->AddComponent<engine::ui::UIPanel>()->SetDepth(6);
    root->SetActive(false);
    return root;
}

GameObject* BuildCenterMessage(GameObject* parent) {
    GameObject* root = Child(parent, "CenterMessagePanel", kCentre);
    root->AddComponent<engine::ui::UIPanel>()->SetDepth(7);
    auto* panel = root->AddComponent<MessagePanel>();
    engine::ui::UILocalize* text =
        Term(root, "Message", {0.0f, 200.0f, 0.0f}, 1200, 44, "Battlescreens/txtWaitingPlayers");
    // Uses the same two names as the waiting popup, whose text comes from the same set of terms.
    Params(text, {"p0", "p1"});
    // Text and menu button are hidden one by one while the root stays active, so the panel's
    // component runs and can show either of them by itself.
    text->gameObject()->SetActive(false);
    panel->_messageTextLocalization = text;
    panel->mainMenuButton = Button(root, "MenuBtn", {-800.0f, 400.0f, 0.0f}, 100, 100, "BtnMenu",
                                   panel, &MessagePanel::OnMenuButtonClick)
                                ->gameObject();
    panel->mainMenuButton->SetActive(false);
    return root;
}

// [SECTION] UI root with the window stack

GameObject* BuildGameMenuWindow(GameObject* parent) {
    GameObject* go = Child(parent, "GameMenuWindow", kCentre);
    auto* menu = go->AddComponent<GameMenuWindow>();
    menu->SetType(WindowType::Game_GameMenu);
    // The window brings its own back button further down, so it asks for no shared head.
    menu->SetNeedHead(false);
    Sprite(go, "Back", kCentre, 1920, 1080, "MenuBack");
    Caption(Button(go, "BtnResume", {0.0f, 150.0f, 0.0f}, 420, 100, "BtnYellowBattle", menu,
                   &GameMenuWindow::OnResumeClick))
        ->SetTerm("Battlescreens/btnResume");
    menu->_settingsBtn = Button(go, "BtnSettings", {0.0f, 0.0f, 0.0f}, 420, 100, "BtnBlue", menu,
                                &GameMenuWindow::OnSettingsBtnClicked);
    Caption(menu->_settingsBtn.Get())->SetTerm("Battlescreens/btnSettings");
    menu->_leaveBtn = Button(go, "BtnLeave", {0.0f, -150.0f, 0.0f}, 420, 100, "BtnRed", menu,
                             &GameMenuWindow::OnExitButton);
    Caption(menu->_leaveBtn.Get())->SetTerm("Battlescreens/btnLeaveBattle");
    // The back button calls the same handler as resume, so leaving the menu by either way has the
    // same effect.
    menu->_backBtn = Button(go, "BtnBack", {-860.0f, 460.0f, 0.0f}, 100, 100, "BtnBack", menu,
                            &GameMenuWindow::OnResumeClick);
    go->SetActive(false);
    return go;
}

}  // namespace

// Creates the window manager on the copy that wakes and hands it the parts collected in this
// component. It relies on the references already pointing to the copy's own children, which
// OnCloned sees to. The shared parts are set before the window templates are added.
void GameWindowsSetUp::Awake() {
    auto* windows = gameObject()->AddComponent<GameWindowsManager>();
    windows->SetBlocker(blocker.Get());
    windows->SetFader(fader.Get());
    // The head is optional; without one the manager is simply not given any.
    if (GameHead* h = head.Get())
        windows->SetGameHead(h);
    windows->SetPanelObject(panel.Get());
    // Empty entries are skipped, and the others are added in the order in which BuildInGameUIRoot
    // listed them.
    for (const auto& window : windowTemplates)
        if (window)
            windows->AddWindowTemplate(window.Get());
}

// After cloning, the references still name the template's objects; each is exchanged here for its
// counterpart in the copy. A new reference field in this component needs a line here too, or the
// copy would go on working with the template's object.
void GameWindowsSetUp::OnCloned(const engine::CloneMap& map) {
    RemapRef(blocker, map);
    RemapRef(fader, map);
    RemapRef(head, map);
    RemapRef(panel, map);
    // The loop takes the entries by reference; with copies the list itself would stay unchanged.
    for (auto& window : windowTemplates)
        RemapRef(window, map);
}

// Builds the camera, the screen area and the window stack as one tree. The stack is merely
// described here through GameWindowsSetUp; the manager that runs it is added when a copy wakes.
GameObject* BuildInGameUIRoot() {
    GameObject* root = Root("InGameUIRoot");
    root->AddComponent<engine::ui::UIRoot>();
    root->AddComponent<engine::ui::UIPanel>();
    Child(root, "Camera", kCentre)->AddComponent<engine::ui::UICamera>();
    Sprite(root, "SafeArea", kCentre, 1920, 1080, "Transparent");
    GameObject* windowsObj = Child(root, "Windows", kCentre);
    windowsObj->AddComponent<engine::ui::UIPanel>()->SetDepth(20);
    auto* setUp = windowsObj->AddComponent<GameWindowsSetUp>();
    // The blocker lies above the windows' own panel and starts hidden, since an active one would
    // catch the touches meant for what is below it.
    GameObject* blocker = Backdrop(windowsObj, "Blocker");
    blocker->AddComponent<engine::ui::UIPanel>()->SetDepth(50);
    blocker->SetActive(false);
    GameObject* fader = Child(windowsObj, "Fader", kCentre);
    fader->AddComponent<engine::ui::UIPanel>()->SetDepth(60);
    // Large enough to cover screens wider than the 1920 by 1080 layout. The fader's depth of 60
    // puts it over the blocker as well.
    fader->AddComponent<engine::ui::UISprite>()->SetDimensions(4000, 4000);
    GameObject* headObj = Child(windowsObj, "Head", {0.0f, 480.0f, 0.0f});
    auto* head = headObj->AddComponent<GameHead>();
    head->_backBtn = Button(headObj, "BackBtn", {-860.0f, 0.0f, 0.0f}, 100, 100, "BtnBack", head,
                            &GameHead::OnBackBtnClick)
                         ->gameObject();
    headObj->SetActive(false);
    GameObject* panel = Child(windowsObj, "Panel", kCentre);
    // GameWindowsSetUp::Awake reads these fields once, so they have to be set before the component
    // wakes.
    setUp->blocker = blocker;
    setUp->fader = fader;
    setUp->head = head;
    setUp->panel = panel;
    // The window templates are children of the same object as the manager, so they are cloned with
    // it and can be remapped.
    setUp->windowTemplates.emplace_back(
        BuildGameMenuWindow(windowsObj)->GetComponent<GameMenuWindow>());
    setUp->windowTemplates.emplace_back(BuildSettingsWindow(windowsObj));
    return root;
}

// Builds the object the scene loader starts the battle UI from. It carries the two managing
// components and, under "Templates", the parts the manager copies: UI root, HUD, the two tables
// and the centre message.
GameObject* BuildGameUIManager() {
    // Active: the battle-state machine wakes first, then the root.
    GameObject* root = engine::GameObject::Create("GameUIManager");
    // Inactive while it is being built, so nothing wakes before the manager's fields are set. The
    // handler installed for the scene loader switches it on and then calls Init.
    root->SetActive(false);
    root->AddComponent<GameHUD>();
    auto* manager = root->AddComponent<GameUIManager>();
    GameObject* templates = Child(root, "Templates", kCentre);
    manager->_inGameUIRootPrefab = BuildInGameUIRoot();
    // The UI root is built as an object of its own, so it has to be moved under the templates; the
    // other parts are created there directly.
    manager->_inGameUIRootPrefab->transform()->SetParent(templates->transform(), false);
    manager->_hudPrefab = BuildHud(templates);
    manager->_killTablePrefab = BuildTable(templates, "KillTable");
    // Fills the table just stored in the manager, so it cannot come before the assignment above.
    BuildKillFeed(manager->_killTablePrefab.Get());
    manager->_messageTablePrefab = BuildTable(templates, "MessageTable");
    BuildMessageTableLines(manager->_messageTablePrefab.Get());
    manager->_centerMessagePanelPrefab = BuildCenterMessage(templates);
    // Switches off the holder, so templates that are active themselves, such as the centre
    // message, do not run in place. A copy put under an active parent does run.
    templates->SetActive(false);
    return root;
}

// Makes the HUD builder of this namespace reachable from outside, so a HUD can be built without
// the manager around it.
GameObject* BuildHudTemplate(GameObject* parent) {
    return BuildHud(parent);
}

void RegisterBattleUiTemplates() {
    // Skips a path that already has a builder, so calling the registration again changes nothing
    // and a builder registered earlier keeps its place.
    auto add = [](const std::string& path, engine::Resources::PrefabBuilder builder) {
        if (!engine::Resources::HasPrefab(path))
            engine::Resources::RegisterPrefab(path, std::move(builder));
    };
    add(BattleSceneLoader::BATTLE_UI_ROOT, BuildGameUIManager);
    // A popup's path is the common prefix followed by the name of its type. The builders are
    // merely handed over here, not called. A new popup type needs its line in this list and the
    // same type in its builder.
    const std::string popups(PopupManager::POPUP_PATH);
    add(popups + PopupTypeName(PopupType::EnterBattlePopup), BuildEnterBattlePopup);
    add(popups + PopupTypeName(PopupType::LeaveBattlePopup), BuildLeaveBattlePopup);
    add(popups + PopupTypeName(PopupType::WaitingPlayerPopup), BuildWaitingPlayerPopup);
    add(popups + PopupTypeName(PopupType::RespawnPopup), BuildRespawnPopup);
    add(popups + PopupTypeName(PopupType::SwitchTeamPopup), BuildSwitchTeamPopup);
    add(popups + PopupTypeName(PopupType::BattleResultsPopup), BuildBattleResultsPopup);
    add(popups + PopupTypeName(PopupType::TabScoreDMPopup), BuildTabScoreDMPopup);
    add(popups + PopupTypeName(PopupType::TabScoreTDMPopup), BuildTabScoreTDMPopup);
    add(popups + PopupTypeName(PopupType::TabScoreZMPopup), BuildTabScoreZMPopup);
}

}  // namespace GameUI
