// The HUD controller's side of the weapons: the weapon panel's set-up and
// refills, and the held buttons (fire, jump) and the aim button, which act
// on the firing controller.

#include "engine/core/game_object.h"
#include "engine/ui/ui_event_listener.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_hit_feedback.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/foundation/options_manager.h"
#include "game/ui/ref_remap.h"
#include "game/weapons/shooting/shot_controller.h"

namespace GameUI {

// The event handlers capture this and are held through _weaponEvents. Each subscription is made
// only if its source exists at the time of the call: with no local player yet, nothing here
// refills the panel at a spawn, and a button missing from the template is passed over.
void HUDController::InitWeaponControls() {
    if (HUD::HUDWeaponPanel* panel = _weaponPanel.Get()) {
        panel->gameObject()->SetActive(true);
        panel->Init();
    }
    KXPlayerManager* roster = PlayerManager::Instance();
    if (CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr)
        *_weaponEvents += local->OnSpawnPlayer.Subscribe([this](CombatPlayer*) {
            RefillWeapons();
            HideAllHitPointers();
        });
    if (roster)
        *_weaponEvents += roster->OnHitPointer.Subscribe([this](int32_t actor) {
            KXPlayerManager* current = PlayerManager::Instance();
            CombatPlayer* local = current ? current->LocalPlayer() : nullptr;
            CombatPlayer* shooter = current ? current->Player(actor) : nullptr;
            if (local && shooter)
                ShowHitPointer(local->transform(), shooter->transform(), actor);
        });
    if (engine::GameObject* fire = _fireBtnObj.Get())
        *_weaponEvents += engine::ui::UIEventListener::Get(fire)->onPress.Subscribe(
            [this](engine::GameObject*, bool pressed) { OnFireBtnPressed(pressed); });
    if (engine::GameObject* jump = _jumpBtnObj.Get())
        *_weaponEvents += engine::ui::UIEventListener::Get(jump)->onPress.Subscribe(
            [this](engine::GameObject*, bool pressed) { OnJumpBtnPressed(pressed); });
    // The aim button belongs to the weapon panel, not to this controller, so without a panel there
    // is no zoom handler.
    HUD::HUDWeaponPanel* panel = _weaponPanel.Get();
    if (engine::GameObject* zoom = panel ? panel->_zoomBtnObj.Get() : nullptr)
        *_weaponEvents += engine::ui::UIEventListener::Get(zoom)->onClick.Subscribe(
            [this](engine::GameObject*) { OnZoomBtnClick(); });
}

void HUDController::OnZoomBtnClick() {
    ShotController* shots = ShotController::Instance();
    if (!shots || shots->IsTauntPlaying() || shots->IsThrowingGrenade())
        return;
    // Each tap flips the controller's own zoom state. The HUD keeps no copy that could disagree
    // with it.
    shots->SetZoom(!shots->Zoom());
}

void HUDController::RefillWeapons() {
    if (HUD::HUDWeaponPanel* panel = _weaponPanel.Get())
        panel->Refill();
}

// Until a firing controller holds a weapon this returns early and the panel stays as it is, so a
// later call can still make the first Init. Once the panel is inited, calls take the lighter path
// for a new spawn.
void HUDController::ReinitWeaponPanel() {
    ShotController* shots = ShotController::Instance();
    if (!shots || !shots->CurrentWeapon())
        return;
    if (HUD::HUDWeaponPanel* panel = _weaponPanel.Get()) {
        // The firing controller may have come after the HUD's set-up.
        if (!panel->Inited())
            panel->Init();
        else
            panel->ReinitForNewSpawn();
    }
}

// The scheme is read from the options at the moment of the call, so the new option must be stored
// before this runs.
void HUDController::OnWeaponSchemeChanged() {
    if (HUD::HUDWeaponPanel* panel = _weaponPanel.Get())
        panel->ChangeSwitchScheme(OptionsManager::WeaponSwitchScheme());
}

bool HUDController::IsWeaponPanelProcessing() const {
    const HUD::HUDWeaponPanel* panel = _weaponPanel.Get();
    return panel && panel->IsProcessing();
}

void HUDController::ShowHitPointer(engine::Transform* me, engine::Transform* enemy,
                                   int32_t enemyID) {
    if (HUD::HUDHitsPointers* pointers = _hitsPointers.Get())
        pointers->Show(me, enemy, enemyID);
}

void HUDController::HideAllHitPointers() {
    if (HUD::HUDHitsPointers* pointers = _hitsPointers.Get())
        pointers->HideAll();
}

// A cloned controller starts with copied references, so the panel and the pointers have to be
// moved over to the clone's own objects through the map.
void HUDController::RemapWeaponControls(const engine::CloneMap& map) {
    RemapRef(_weaponPanel, map);
    RemapRef(_hitsPointers, map);
}

}  // namespace GameUI
