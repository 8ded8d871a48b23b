/*
 * Connects the state of the battle to the HUD's panels, and the HUD's buttons back to the battle.
 * Init chooses which panels are visible and subscribes to the local player, roster, score and
 * dropped items, whose events are passed on to the matching panel. The setters push values from
 * outside into single widgets; the click handlers go the other way, to the shot controller,
 * soldier camera and window manager. Subscriptions are kept in groups that OnDestroy clears, and
 * panel refs are checked for null, so a HUD may lack some of them.
 */
#include "game/battle_ui/hud_controller.h"

#include <algorithm>
#include "game/battle_ui/hud_taunt.h"
#include "game/battle_ui/progress_widgets.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/combat_player.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/foundation/configuration.h"
#include "game/foundation/options_manager.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"
#include "game/weapons/shooting/shot_controller.h"

namespace GameUI {
namespace {

// Null is allowed and a state already held is not set again, so the setters can be called
// repeatedly.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

constexpr glm::vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

void HUDController::Init() {
    if (_inited)
        return;
    // Init does its work once, and what is missing now is not retried: the roster, its local
    // player and the score must exist by this call for their events to reach the HUD.
    _inited = true;
    KXPlayerManager* roster = PlayerManager::Instance();
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    SetActive(_zombiePanel.Get(), room && room->GameMode() == MapMode::MODE::ZOMBIE);
    SetActive(_crouchBtnObj.Get(), Configuration::IsCrouchingAllowed());
    SetActive(_jumpBtnObj.Get(), Configuration::IsJumpingAllowed());
    SetActive(_radarPanel.Get(), Configuration::EnableRadar());
    InitWeaponControls();
    if (HUD::HUDOverlay* overlay = _overlay.Get())
        overlay->Init();
    if (HUD::HUDLeftJoystick* joystick = _leftjoystick.Get())
        joystick->Init();
    // The lambdas hold a plain `this`, so the subscriptions must be cleared in OnDestroy. They
    // fetch the bars through the ref on each event and skip the update when the bars are gone.
    if (CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr) {
        *_localPlayerEvents += local->OnHealthUpdate.Subscribe([this] {
            if (HUD::HUDHealthBars* bars = _healthBars.Get())
                bars->UpdateHealth();
        });
        *_localPlayerEvents += local->OnEnergyUpdate.Subscribe([this] {
            if (HUD::HUDHealthBars* bars = _healthBars.Get())
                bars->UpdateArmor();
        });
    }
    if (CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr)
        // A weapon on offer is no longer in reach once the soldier respawns.
        *_localPlayerEvents +=
            local->OnSpawnPlayer.Subscribe([this](CombatPlayer*) { DeactivatePickupButton(); });
    if (roster) {
        *_localPlayerEvents +=
            roster->OnKillMe.Subscribe([this](bool) { DeactivatePickupButton(); });
        // The manager of dropped items may be made later than the HUD; the roster's ready event
        // then makes the link instead.
        if (DropedItemManager* drops = roster->DropedItems())
            FollowDropedItems(*drops);
        else
            *_localPlayerEvents += roster->OnDropedItemsReady.Subscribe(
                [this](DropedItemManager& made) { FollowDropedItems(made); });
    }
    if (roster)
        // Each hit of the local player's that did damage.
        *_localPlayerEvents += roster->OnShotDamage.Subscribe(
            [this](int32_t damage, engine::Transform*, bool, PlayerHitZone) {
                if (HUD::HUDCrossHairs* crossHairs = _crossHairs.Get(); crossHairs && damage > 0)
                    crossHairs->ShowHitIndicators();
            });
    if (::GameScore* score = roster ? roster->GameScore() : nullptr)
        *_localPlayerEvents +=
            score->OnUpdateTeamScore.Subscribe([this](ScoreTeam::TeamColor team, int32_t points) {
                if (HUD::HUDScores* scores = _scores.Get())
                    scores->UpdateTeamScore(static_cast<int32_t>(team), points);
            });
    UpdateFireButtonState();
    InitPanels();
    InitTaunt();
}

void HUDController::OnFireBtnPressed(bool pressed) {
    if (ShotController* firing = ShotController::Instance())
        firing->SetIsShooting(pressed);
}

void HUDController::FollowDropedItems(DropedItemManager& drops) {
    // Drops the links made by an earlier call; without this a second call would leave two sets of
    // handlers.
    _dropEvents->Clear();
    *_dropEvents += drops.OnNearDropedItem.Subscribe([this](DropedWeapon* item) {
        // A null item means that no dropped weapon is near any more, so the offer is withdrawn.
        if (item)
            ActivatePickupButton(item);
        else
            DeactivatePickupButton();
    });
    // Raised for the local player's pick-ups only: the button goes.
    *_dropEvents +=
        drops.OnPickupDropedItem.Subscribe([this](DropedWeapon*) { DeactivatePickupButton(); });
    *_dropEvents += drops.OnRemoveDropedItem.Subscribe([this] { DeactivatePickupButton(); });
}

void HUDController::ActivatePickupButton(DropedWeapon* item) {
    if (HUDPickUpPanel* panel = _pickupPanel.Get())
        panel->Activate(item);
}

void HUDController::DeactivatePickupButton() {
    if (HUDPickUpPanel* panel = _pickupPanel.Get())
        panel->Deactivate();
}

void HUDController::OnOptionChanged(int32_t option) {
    // The option arrives as a number and is compared with the enum's values; other options change
    // nothing here.
    if (option == static_cast<int32_t>(OptionsManager::OptionFieldType::AutoShooting))
        UpdateFireButtonState();
    else if (option == static_cast<int32_t>(OptionsManager::OptionFieldType::SwitchWeaponScheme))
        OnWeaponSchemeChanged();
}

void HUDController::UpdateFireButtonState() {
    // Firing() is asked for only once it is installed. Without it or a current weapon, the fire
    // button keeps its present state.
    SoldierFiring* firing = SoldierHooks::FiringInstalled() ? SoldierHooks::Firing() : nullptr;
    if (!firing || !firing->HasCurrentWeapon())
        return;
    SetActive(_fireBtnObj.Get(), !OptionsManager::EnableAutoshot());
}

void HUDController::Fill() {
    // Pulls the current values into the bars and scores without waiting for the next event.
    if (HUD::HUDHealthBars* bars = _healthBars.Get()) {
        bars->UpdateArmor();
        bars->UpdateHealth();
    }
    if (HUD::HUDScores* scores = _scores.Get())
        scores->UpdateTeamsScores();
}

void HUDController::ReinitForNewSpawnIfNeed() {
    // Unlike Fill, this also reinitialises the weapon panel, and it refreshes the team highlight
    // instead of the scores.
    ReinitWeaponPanel();
    if (HUD::HUDHealthBars* bars = _healthBars.Get()) {
        bars->UpdateArmor();
        bars->UpdateHealth();
    }
    if (HUD::HUDScores* scores = _scores.Get())
        scores->UpdateTeamHighlightColor();
}

void HUDController::Update() {
    if (HUD::HUDScores* scores = _scores.Get())
        scores->UpdateTimer();
}

void HUDController::OnDestroy() {
    // A group left uncleared could still call lambdas that hold the destroyed controller, so a new
    // event group has to be added here too.
    _localPlayerEvents->Clear();
    _panelEvents->Clear();
    _dropEvents->Clear();
    _weaponEvents->Clear();
    _shotEvents->Clear();
    _shotControllerEvents->Clear();
}

void HUDController::ResetView() {
    // Goes through the setter so that the flag and the button's tint return to released together.
    SetIsCrouchBtnPressed(false);
    if (HUD::HUDCrossHairs* crossHairs = _crossHairs.Get())
        crossHairs->ForceResetAllCrosshairs();
}

void HUDController::SetIsCrouchBtnPressed(bool pressed) {
    _isCrouchBtnPressed = pressed;
    if (auto* sprite = _crouchBtnSprite.Get())
        sprite->SetColor(pressed ? kGrey : kWhite);
}

void HUDController::SetGrenadeCount(int32_t count) {
    if (auto* label = granadeCountLabel.Get())
        label->SetText(std::to_string(count));
}

void HUDController::SetGreanadeButtonState(bool state) {
    SetActive(_grenadeBtnObj.Get(), state);
}

void HUDController::SetGrenadeCooldownProgress(float factor) {
    if (auto* sprite = granadeCooldownSprite.Get())
        sprite->SetFillAmount(factor);
    // The inactive state ends at 0.99 rather than at exactly 1, so a factor that stops just short
    // of full still counts as ready: 0.98 shows it, 0.995 hides it.
    SetActive(_grenadeInactiveState.Get(), factor < 0.99f);
}

void HUDController::SetZombieSpecialProgres(float factor) {
    if (auto* sprite = zombieSpecialCooldownSprite.Get())
        sprite->SetFillAmount(factor);
}

void HUDController::SetZombieSpecialButtonState(bool state) {
    SetActive(_zombieGrenadeBtnObj.Get(), state);
}

void HUDController::SetZombieJumpButtonState(bool state) {
    // The two jump buttons swap: true shows the zombie's and hides the ordinary one, false does
    // the reverse.
    SetActive(_jumpBtnObj.Get(), !state);
    SetActive(_zombieJumpBtnObj.Get(), state);
}

void HUDController::SetZombieFireButton(bool state) {
    SetActive(_zombieFireBtnObj.Get(), state);
    SetActive(_fireBtnObj.Get(), !state);
}

void HUDController::DisableRadialProgressBar() {
    SetActive(_centerRadialProgressBar.Get(), false);
}

void HUDController::PlayCenterRadialProgressBar(float seconds) {
    engine::GameObject* bar = _centerRadialProgressBar.Get();
    auto* panel = bar ? bar->GetComponent<HUDCentralRadialProgressBarPanel>() : nullptr;
    // Without the panel component the bar is not shown, as there is nothing to start the fill on.
    // Otherwise it is activated before PlayFiil, so the fill starts on an active object.
    if (!panel)
        return;
    SetActive(bar, true);
    panel->PlayFiil(seconds);
}

void HUDController::ShowImpact(HUD::HUDImpact::GUIImpact impact, float seconds) {
    // Zero or a negative time selects the default length: 0.5 stays 0.5, while 0 becomes
    // kDefaultSeconds.
    if (HUD::HUDImpact* panel = _impact.Get())
        panel->Show(impact, seconds > 0 ? seconds : HUD::HUDImpact::kDefaultSeconds);
}

void HUDController::SetBloodOverlay(float amount) {
    if (HUD::HUDOverlay* overlay = _overlay.Get())
        overlay->SetBloodOverlay(amount);
}

void HUDController::SetZombieOverlayState(bool state) {
    if (HUD::HUDOverlay* overlay = _overlay.Get())
        overlay->SetZombieOverlayState(state);
}

void HUDController::ShowRadar() {
    // Sets the panel directly, replacing the choice Init made from Configuration::EnableRadar.
    SetActive(_radarPanel.Get(), true);
}

void HUDController::HideRadar() {
    SetActive(_radarPanel.Get(), false);
}

void HUDController::OnCrouchBtnClick() {
    // A toggle: the first click after ResetView presses the button, the next one releases it.
    SetIsCrouchBtnPressed(!_isCrouchBtnPressed);
}

void HUDController::OnReverseBtnClick() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* me = roster ? roster->LocalPlayer() : nullptr;
    // Searched afresh on each click, from the local player's object down, so no camera pointer can
    // go stale; without a player or camera the click does nothing.
    if (SoldierCamera* look =
            me ? me->gameObject()->GetComponentInChildren<SoldierCamera>() : nullptr)
        look->Reverse();
}

void HUDController::OnMenuBtnClick() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    if (WindowsManager* windows = WindowsManager::Instance())
        windows->FadeOutShow(WindowType::Game_GameMenu);
}

void HUDController::OnScoreBtnClick() {
    if (HUD::HUDScores* scores = _scores.Get())
        scores->ShowScoresPopup();
}

void HUDController::OnCloned(const engine::CloneMap& map) {
    // Refs of the same type are remapped through a list of pointers to the fields. A new ref field
    // has to be added to this method, or the clone would go on using the template's object.
    for (auto* ref : {&_zombiePanel, &_fireBtnObj, &_crouchBtnObj, &_jumpBtnObj, &_grenadeBtnObj,
                      &_grenadeInactiveState, &_zombieGrenadeBtnObj, &_zombieJumpBtnObj,
                      &_zombieFireBtnObj, &_radarPanel, &_centerRadialProgressBar})
        RemapRef(*ref, map);
    RemapRef(_crouchBtnSprite, map);
    RemapRef(_overlay, map);
    RemapRef(_impact, map);
    RemapRef(_leftjoystick, map);
    RemapRef(_crossHairs, map);
    RemapRef(_healthBars, map);
    RemapRef(_scores, map);
    RemapRef(_pickupPanel, map);
    RemapRef(_taunt, map);
    RemapRef(granadeCountLabel, map);
    RemapRef(granadeCooldownSprite, map);
    RemapRef(zombieSpecialCooldownSprite, map);
    RemapPanels(map);
    RemapWeaponControls(map);
}

}  // namespace GameUI
