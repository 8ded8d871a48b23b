// The HUD controller's side of the weapons: the weapon panel's set-up and
// refills, and the held buttons (fire, jump) and the aim button, which act
// on the firing controller.

#include "engine/core/game_object.h"
#include "engine/ui/ui_event_listener.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/foundation/options_manager.h"
#include "game/ui/ref_remap.h"
#include "game/weapons/shooting/shot_controller.h"

namespace GameUI {

void HUDController::InitWeaponControls() {
    if (HUD::HUDWeaponPanel* panel = _weaponPanel.Get()) {
        panel->gameObject()->SetActive(true);
        panel->Init();
    }
    KXPlayerManager* roster = PlayerManager::Instance();
    if (CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr)
        *_weaponEvents +=
            local->OnSpawnPlayer.Subscribe([this](CombatPlayer*) { RefillWeapons(); });
    if (engine::GameObject* fire = _fireBtnObj.Get())
        *_weaponEvents += engine::ui::UIEventListener::Get(fire)->onPress.Subscribe(
            [](engine::GameObject*, bool pressed) {
                if (ShotController* shots = ShotController::Instance())
                    shots->SetIsShooting(pressed);
            });
    if (engine::GameObject* jump = _jumpBtnObj.Get())
        *_weaponEvents += engine::ui::UIEventListener::Get(jump)->onPress.Subscribe(
            [this](engine::GameObject*, bool pressed) { OnJumpBtnPressed(pressed); });
    HUD::HUDWeaponPanel* panel = _weaponPanel.Get();
    if (engine::GameObject* zoom = panel ? panel->_zoomBtnObj.Get() : nullptr)
        *_weaponEvents += engine::ui::UIEventListener::Get(zoom)->onClick.Subscribe(
            [this](engine::GameObject*) { OnZoomBtnClick(); });
}

void HUDController::OnZoomBtnClick() {
    ShotController* shots = ShotController::Instance();
    if (!shots || shots->IsTauntPlaying() || shots->IsThrowingGrenade())
        return;
    shots->SetZoom(!shots->Zoom());
}

void HUDController::RefillWeapons() {
    if (HUD::HUDWeaponPanel* panel = _weaponPanel.Get())
        panel->Refill();
}

void HUDController::ReinitWeaponPanel() {
    ShotController* shots = ShotController::Instance();
    if (!shots || !shots->CurrentWeapon())
        return;
    if (HUD::HUDWeaponPanel* panel = _weaponPanel.Get())
        panel->ReinitForNewSpawn();
}

void HUDController::OnWeaponSchemeChanged() {
    if (HUD::HUDWeaponPanel* panel = _weaponPanel.Get())
        panel->ChangeSwitchScheme(OptionsManager::WeaponSwitchScheme());
}

bool HUDController::IsWeaponPanelProcessing() const {
    const HUD::HUDWeaponPanel* panel = _weaponPanel.Get();
    return panel && panel->IsProcessing();
}

void HUDController::RemapWeaponControls(const engine::CloneMap& map) {
    RemapRef(_weaponPanel, map);
}

}  // namespace GameUI
