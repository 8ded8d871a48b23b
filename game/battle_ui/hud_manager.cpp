/*
 * Creates the battle HUD, kill table, message table and centre message panel from their prefabs,
 * and passes callers' requests on to them, mostly through HUDController. Load makes the instances
 * and must come before Init, which starts the controller and begins following the local player's
 * zombie state. The objects are held by references that are looked up again at each call, so a
 * request to a missing one is dropped and a query gives false, zero or null. HideAllExceptMenuBtn
 * and RestoreAllStatesExceptMenuBtn share one list of objects and their states, recorded the first
 * time either runs with a controller present.
 */
#include "game/battle_ui/hud_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_widget.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/foundation/configuration.h"
#include "game/foundation/options_manager.h"

namespace GameUI {
namespace {

void SetActive(engine::GameObject* go, bool active) {
    // Objects already in the wanted state are left alone, so repeated show or hide calls don't
    // reach the engine.
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

// Walks the tree depth first, listing a parent before its children, inactive ones included. It
// stores each object's own flag rather than whether it is visible, so a button that is on inside a
// hidden panel is recorded as on.
void Collect(engine::Transform* t, engine::Transform* controller,
             std::vector<std::pair<engine::Ref<engine::GameObject>, bool>>& out) {
    for (size_t i = 0; i < t->childCount(); ++i) {
        engine::Transform* child = t->GetChild(i);
        const std::string& name = child->gameObject()->name();
        // The menu button and the side anchor that holds it stay as they are.
        if (name == "MenuBtn" || name == "LeftSideAnchor")
            continue;
        if (child != controller)
            out.emplace_back(child->gameObject(), child->gameObject()->activeSelf());
        Collect(child, controller, out);
    }
}

}  // namespace

HUDManager::HUDManager(engine::GameObject* hudPrefab, engine::GameObject* killTablePrefab,
                       engine::GameObject* messageTablePrefab,
                       engine::GameObject* centerMessagePanelPrefab, engine::Transform* uirootTr)
    : _hudPrefab(hudPrefab),
      _killTablePrefab(killTablePrefab),
      _messageTablePrefab(messageTablePrefab),
      _centerMessagePanelPrefab(centerMessagePanelPrefab),
      _uirootTr(uirootTr) {
    // The safe area is optional: without that child, or without a widget on it, the reference
    // stays empty and new objects go directly under the UI root.
    if (uirootTr)
        if (engine::Transform* safe = uirootTr->Find("SafeArea"))
            _safeAreaWidget = safe->gameObject()->GetComponent<engine::ui::UIWidget>();
}

engine::Transform* HUDManager::ParentForGameUIObjects() const {
    if (engine::ui::UIWidget* safe = _safeAreaWidget.Get())
        return safe->transform();
    return _uirootTr.Get();
}

// A null prefab gives null rather than an error, so a battle can leave out one of the tables and
// still load the others.
engine::GameObject* HUDManager::Instantiate(engine::GameObject* prefab) const {
    if (!prefab)
        return nullptr;
    engine::GameObject* go = engine::Instantiate(prefab, ParentForGameUIObjects(), false);
    // The scale is forced to 1 whatever the prefab carries, before the panel is fitted to its
    // parent.
    go->transform()->SetLocalScale(glm::vec3(1.0f));
    SetPanelAnchors(go);
    return go;
}

void HUDManager::SetPanelAnchors(engine::GameObject* go) const {
    auto* panel = go->GetComponent<engine::ui::UIPanel>();
    engine::Transform* parent = ParentForGameUIObjects();
    if (!panel || !parent)
        return;
    // Four zero offsets put the panel's edges on the parent's edges, so it fills the safe area, or
    // the root when there is none. The update on the next line applies this at once instead of
    // leaving it to a later layout pass.
    panel->SetAnchor(parent->gameObject(), 0, 0, 0, 0);
    panel->ResetAndUpdateAnchors();
}

void HUDManager::Load() {
    LoadHUD();
    LoadKillTable();
    LoadMessageTable();
    LoadCenterMessagePanel();
}

void HUDManager::LoadHUD() {
    _hudObj = Instantiate(_hudPrefab.Get());
    // The controller is looked for on the instance's root object only. Without one the HUD can
    // still be shown and hidden, but requests that go through the controller do nothing.
    if (engine::GameObject* hud = _hudObj.Get())
        _hudCtrl = hud->GetComponent<HUDController>();
}

void HUDManager::LoadKillTable() {
    _killTableObj = Instantiate(_killTablePrefab.Get());
}

void HUDManager::LoadMessageTable() {
    _messageTableObj = Instantiate(_messageTablePrefab.Get());
}

void HUDManager::LoadCenterMessagePanel() {
    engine::GameObject* go = Instantiate(_centerMessagePanelPrefab.Get());
    if (!go)
        return;
    _centerMessagePanel = go->GetComponent<MessagePanel>();
    // The message panel is started as soon as it is loaded, while the HUD controller waits for
    // Init, so centre messages can be shown before the local player is ready.
    if (MessagePanel* panel = _centerMessagePanel.Get())
        panel->Init();
}

HUDController* HUDManager::Controller() const {
    return _hudCtrl.Get();
}

// Starts the HUD at once, or when the local player is ready if the roster exists but isn't
// initialised yet. With no roster at all it also starts at once, but then there is no player whose
// zombie state could be followed. Calls after the start do nothing.
void HUDManager::Init() {
    if (_isInited)
        return;
    KXPlayerManager* roster = PlayerManager::Instance();
    auto initNow = [this] {
        if (HUDController* ctrl = _hudCtrl.Get())
            ctrl->Init();
        _isInited = true;
        // The roster is fetched again because this may run long after Init returned, when the
        // pointer taken there could be out of date.
        KXPlayerManager* current = PlayerManager::Instance();
        if (CombatPlayer* local = current ? current->LocalPlayer() : nullptr) {
            _zombieSub = local->OnZombieChanged.Subscribe(
                [this](CombatPlayer* p) { ApplyLocalZombieState(p && p->IsZombie()); });
            // The join may have made the player a zombie before the HUD.
            if (local->IsZombie())
                ApplyLocalZombieState(true);
        }
    };
    if (roster && !roster->IsInit()) {
        // Init may be called again while it waits; this test keeps a single subscription, so the
        // controller isn't started twice.
        if (!_readySub)
            _readySub = roster->OnLocalPlayerReadyToPlay.Subscribe([this, initNow] {
                _readySub.Reset();
                initNow();
            });
        return;
    }
    initNow();
}

void HUDManager::ShowHUD() {
    engine::GameObject* hud = _hudObj.Get();
    // Fill runs only on the change from hidden to shown, and after the object is active. Calling
    // this on a visible HUD refreshes nothing; use Fill for that.
    if (hud && !hud->activeSelf()) {
        hud->SetActive(true);
        Fill();
    }
}

void HUDManager::HideHUD() {
    engine::GameObject* hud = _hudObj.Get();
    if (hud && hud->activeSelf())
        hud->SetActive(false);
}

void HUDManager::ShowKillTable() {
    SetActive(_killTableObj.Get(), true);
}

void HUDManager::HideKillTable() {
    SetActive(_killTableObj.Get(), false);
}

void HUDManager::ShowMessageTable() {
    SetActive(_messageTableObj.Get(), true);
}

void HUDManager::HideMessageTable() {
    SetActive(_messageTableObj.Get(), false);
}

void HUDManager::Fill() {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->Fill();
}

void HUDManager::ReinitForNewSpawnIfNeed() {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->ReinitForNewSpawnIfNeed();
}

void HUDManager::ResetHUD() {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->ResetView();
}

void HUDManager::UpdateTeamHighlightColor() {
    if (HUDController* ctrl = _hudCtrl.Get())
        if (HUD::HUDScores* scores = ctrl->_scores.Get())
            scores->UpdateTeamHighlightColor();
}

// The list is recorded once and kept. Objects added to the HUD later are not in it, and later
// changes of state don't update it, so each restore goes back to the states found the first time.
void HUDManager::Snapshot() {
    if (_snapshotTaken)
        return;
    HUDController* ctrl = _hudCtrl.Get();
    if (!ctrl)
        return;
    // The flag is set only once a controller is found, so a call made before Load doesn't use up
    // the one recording.
    _snapshotTaken = true;
    Collect(ctrl->transform(), ctrl->transform(), _trs);
}

void HUDManager::HideAllExceptMenuBtn() {
    Snapshot();
    // Nested objects are switched off one by one as well as their parents, which is why a restore
    // needs every object's own flag and not just the top ones.
    for (auto& [go, active] : _trs)
        SetActive(go.Get(), false);
    _isAllObjectsExceptMenuBtnHidden = true;
}

void HUDManager::RestoreAllStatesExceptMenuBtn() {
    // Without an earlier hide, this records the present states and then applies them, so nothing
    // changes.
    Snapshot();
    for (auto& [go, active] : _trs)
        SetActive(go.Get(), active);
    _isAllObjectsExceptMenuBtnHidden = false;
}

bool HUDManager::IsJumpBtnPressed() const {
    HUDController* ctrl = _hudCtrl.Get();
    return ctrl && ctrl->IsJumpBtnPressed;
}

void HUDManager::ResetJumpState() {
    // Clears the same flag that IsJumpBtnPressed reads, so a caller that has acted on the press
    // can keep it from counting again.
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->IsJumpBtnPressed = false;
}

bool HUDManager::IsCrouchBtnPressed() const {
    HUDController* ctrl = _hudCtrl.Get();
    return ctrl && ctrl->IsCrouchBtnPressed();
}

bool HUDManager::IsWeaponPanelProcessingDragging() const {
    HUDController* ctrl = _hudCtrl.Get();
    return ctrl && ctrl->IsWeaponPanelProcessing();
}

void HUDManager::PlayCenterRadialProgressBar(float seconds) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->PlayCenterRadialProgressBar(seconds);
}

void HUDManager::ActivatePickupButton(DropedWeapon* item) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->ActivatePickupButton(item);
}

void HUDManager::DeactivatePickupButton() {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->DeactivatePickupButton();
}

// Null covers both a missing controller and a controller without crosshairs, so callers need only
// one test.
HUD::HUDCrossHairs* HUDManager::CrossHairs() const {
    HUDController* ctrl = _hudCtrl.Get();
    return ctrl ? ctrl->_crossHairs.Get() : nullptr;
}

void HUDManager::IndicateDamage() {
    if (HUD::HUDCrossHairs* crossHairs = CrossHairs())
        crossHairs->ShowHitIndicators();
}

void HUDManager::SetCrossHairState(bool state) {
    if (HUD::HUDCrossHairs* crossHairs = CrossHairs())
        crossHairs->SetState(state);
}

void HUDManager::SetCrosshairType(WeaponType type) {
    if (HUD::HUDCrossHairs* crossHairs = CrossHairs())
        crossHairs->SetType(type);
}

void HUDManager::SetCrosshairRectSize(float size) {
    if (HUD::HUDCrossHairs* crossHairs = CrossHairs())
        crossHairs->SetRectSize(size);
}

void HUDManager::SetCrosshairColor(const glm::vec4& color, bool tween) {
    // The colour is stored even when there are no crosshairs to paint, so CurrentCrosshairColor
    // holds the last one asked for, not necessarily one on screen.
    CurrentCrosshairColor = color;
    if (HUD::HUDCrossHairs* crossHairs = CrossHairs())
        crossHairs->SetColor(color, tween);
}

void HUDManager::SetZoomOverlayState(bool state, WeaponType type) {
    if (HUDController* ctrl = _hudCtrl.Get())
        if (HUD::HUDCrossHairs* crossHairs = ctrl->_crossHairs.Get())
            crossHairs->SetZoomOverlayState(state, type);
}

void HUDManager::SetOverlayType(WeaponType type) {
    if (HUDController* ctrl = _hudCtrl.Get())
        if (HUD::HUDCrossHairs* crossHairs = ctrl->_crossHairs.Get())
            crossHairs->SetOverlayType(type);
}

void HUDManager::SetBloodOverlay(float amount) {
    // With the setting at 0 the call is dropped whatever the amount, zero included.
    if (Configuration::ENABLE_BLOOD_OVERLAY() == 0)
        return;
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetBloodOverlay(amount);
}

void HUDManager::SetZombieOverlay(bool state) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetZombieOverlayState(state);
}

void HUDManager::ShowImpact(int32_t impact, float seconds) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->ShowImpact(static_cast<HUD::HUDImpact::GUIImpact>(impact), seconds);
}

void HUDManager::SetLeftJoystickInsideMarkerPos(glm::vec2 pos) {
    if (HUDController* ctrl = _hudCtrl.Get())
        if (HUD::HUDLeftJoystick* joystick = ctrl->_leftjoystick.Get())
            joystick->SetInsideMarkerPos(pos);
}

glm::vec2 HUDManager::GetLeftJoystickScreenPos() const {
    HUDController* ctrl = _hudCtrl.Get();
    HUD::HUDLeftJoystick* joystick = ctrl ? ctrl->_leftjoystick.Get() : nullptr;
    // A missing joystick gives (0, 0), which can't be told from a real point at the screen's
    // origin.
    return joystick ? joystick->GetScreenPos() : glm::vec2(0.0f);
}

float HUDManager::GetLeftJoystickScreenRadius() const {
    HUDController* ctrl = _hudCtrl.Get();
    HUD::HUDLeftJoystick* joystick = ctrl ? ctrl->_leftjoystick.Get() : nullptr;
    // The value is the joystick's squared radius, in square pixels, so compare it with a squared
    // distance: a touch 50 pixels away counts as 2500. Without a joystick it is 0.
    return joystick ? joystick->GetScreenRadius() : 0.0f;
}

void HUDManager::SetKillStreak(const std::string& term, bool gold) {
    if (HUDController* ctrl = ActiveController())
        ctrl->SetKillStreak(term, gold);
}

void HUDManager::DisableRadialBar() {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->DisableRadialProgressBar();
}

void HUDManager::SetGrenadeCount(int32_t count) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetGrenadeCount(count);
}

void HUDManager::SetGreanadeButtonState(bool state) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetGreanadeButtonState(state);
}

void HUDManager::SetGrenadeCooldownProgress(float factor) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetGrenadeCooldownProgress(factor);
}

void HUDManager::SetZombieSpitButtonState(bool state) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetZombieSpitButtonState(state);
}

void HUDManager::SetZombieSpecialButtonState(bool state) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetZombieSpecialButtonState(state);
}

void HUDManager::SetZombieSpecialProgres(float factor) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetZombieSpecialProgres(factor);
}

void HUDManager::SetZombieJumpButtonState(bool state) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetZombieJumpButtonState(state);
}

void HUDManager::SetZombieFireButtonState(bool state) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetZombieFireButton(state);
}

void HUDManager::HideWeaponPanel() {
    if (HUDController* ctrl = _hudCtrl.Get())
        if (HUD::HUDWeaponPanel* panel = ctrl->_weaponPanel.Get())
            panel->gameObject()->SetActive(false);
}

void HUDManager::ShowWeaponPanel() {
    if (HUDController* ctrl = _hudCtrl.Get())
        if (HUD::HUDWeaponPanel* panel = ctrl->_weaponPanel.Get())
            panel->gameObject()->SetActive(true);
}

void HUDManager::HideReloadButton() {
    if (HUDController* ctrl = _hudCtrl.Get())
        if (HUD::HUDWeaponPanel* panel = ctrl->_weaponPanel.Get())
            panel->HideReloadButton();
}

void HUDManager::ShowReloadButton() {
    if (HUDController* ctrl = _hudCtrl.Get())
        if (HUD::HUDWeaponPanel* panel = ctrl->_weaponPanel.Get())
            panel->ShowReloadButton();
}

// Swaps the human controls for the zombie ones or back. It runs from Init when the player is
// already a zombie and again at each change of that state, so it has to give the same result when
// repeated.
void HUDManager::ApplyLocalZombieState(bool zombie) {
    if (zombie) {
        HideWeaponPanel();
        // The reload button is reached through the weapon panel's component, which can still be
        // called although its object has just been switched off.
        HideReloadButton();
        SetGreanadeButtonState(false);
    } else {
        ShowWeaponPanel();
        ShowReloadButton();
    }
    SetZombieSpitButtonState(zombie);
    SetZombieJumpButtonState(zombie);
    // With autoshot on, the fire button is left as it is in both directions; only the spit button,
    // the jump button and the overlay follow the zombie state.
    if (!OptionsManager::EnableAutoshot())
        SetZombieFireButtonState(zombie);
    SetZombieOverlay(zombie);
}

void HUDManager::ShowRadar() {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->ShowRadar();
}

void HUDManager::HideRadar() {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->HideRadar();
}

void HUDManager::ShowCenterMessage(CenterMessageType type, std::function<bool()> condition,
                                   std::function<void()> onHide) {
    // The panel takes the hide callback before the condition, the reverse of this method's own
    // order. With no panel both are dropped and onHide is never called, so nothing essential
    // should depend on it.
    if (MessagePanel* panel = _centerMessagePanel.Get())
        panel->ShowMessageConditionaly(type, std::move(onHide), std::move(condition));
}

void HUDManager::ShowCenterMessage(CenterMessageType type, float time,
                                   std::function<void()> onHide) {
    // This form passes a time and an empty last argument, so no condition is involved.
    if (MessagePanel* panel = _centerMessagePanel.Get())
        panel->ShowMessageTemporary(type, time, std::move(onHide), false, {});
}

void HUDManager::ShowCenterMessage(CenterMessageType type, std::function<void()> onHide) {
    // Neither a time nor a condition is given here, so a caller that wants the message gone at a
    // set moment should call HideCenterMessage.
    if (MessagePanel* panel = _centerMessagePanel.Get())
        panel->ShowMessage(type, std::move(onHide), {});
}

void HUDManager::SetCenterMessageParameters(const std::vector<std::string>& prms) {
    if (MessagePanel* panel = _centerMessagePanel.Get())
        panel->SetParameters(prms);
}

void HUDManager::ChangeCenterMessageType(CenterMessageType type) {
    if (MessagePanel* panel = _centerMessagePanel.Get())
        panel->ChangeMessageType(type);
}

void HUDManager::ShowCenterMessageMenuButton(bool state) {
    if (MessagePanel* panel = _centerMessagePanel.Get())
        panel->SetMenuButtonState(state);
}

void HUDManager::HideCenterMessage() {
    if (MessagePanel* panel = _centerMessagePanel.Get())
        panel->HideMessage();
}

bool HUDManager::IsMessagePanelActive() const {
    const MessagePanel* panel = _centerMessagePanel.Get();
    // A panel that was never loaded counts as not active, so this can be asked before Load.
    return panel && panel->IsVisible();
}

}  // namespace GameUI
