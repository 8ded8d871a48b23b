/*
 * Runs the HUD's weapon pick-up offer and the zombie cooldown buttons. The offer is a ref to one
 * dropped weapon: Activate sets it, and PickUpItem sends its drop id to the server and clears it.
 * The cooldown buttons share StartCooldown and Refill: a click empties the fill and disables the
 * button, and Update refills it frame by frame until the button can be enabled again.
 */
#include "game/battle_ui/hud_action_buttons.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_mode_config.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_manager.h"
#include "game/foundation/configuration.h"
#include "game/profile/weapon.h"
#include "game/shop/shop_manager.h"
#include "game/ui/ref_remap.h"

namespace {

void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

// Null when there is no shop or no weapon of that system name, so callers must check.
std::shared_ptr<Weapon> CatalogueWeapon(const std::string& systemName) {
    ShopManager* shop = ShopManager::Instance();
    if (!shop)
        return nullptr;
    for (const auto& weapon : shop->Weapons())
        if (weapon && weapon->SystemName() == systemName)
            return weapon;
    return nullptr;
}

}  // namespace

// [SECTION] Pick-up button

void HUDPickUpPanel::Activate(DropedWeapon* item) {
    if (!item || item == dropedItem.Get())
        return;
    engine::ui::UISprite* icon = _buttonIconSprite.Get();
    SetActive(icon ? icon->gameObject() : nullptr, true);
    if (std::shared_ptr<Weapon> weapon = CatalogueWeapon(item->SystemName())) {
        if (icon)
            icon->SetSpriteName(weapon->IcoFileName());
        if (engine::ui::UILabel* label = _weaponNameLabel.Get())
            label->SetText(engine::Localization::GetText(weapon->Name()));
    } else {
        engine::Log::Warning("[HUDPickUpPanel] Activate: no catalogue weapon {0}",
                             item->SystemName());
    }
    dropedItem = item;
}

void HUDPickUpPanel::Deactivate() {
    if (engine::ui::UISprite* icon = _buttonIconSprite.Get())
        SetActive(icon->gameObject(), false);
    dropedItem = nullptr;
}

void HUDPickUpPanel::PickUpItem() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    // Returns before the offer is cleared, so a zombie's press leaves it in place.
    if (local && local->IsZombie())
        return;
    if (DropedWeapon* item = dropedItem.Get())
        if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
            hub->SendPickWeaponRequest(item->DropID());
    // Clearing the ref stops a second press from sending the same request again. Hiding the icon
    // is left to Deactivate.
    dropedItem = nullptr;
}

void HUDPickUpPanel::Update() {
    if (engine::Input::GetKeyUp(engine::KeyCode::E))
        PickUpItem();
}

void HUDPickUpPanel::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_buttonIconSprite, map);
    GameUI::RemapRef(_weaponNameLabel, map);
}

namespace GameUI::HUD {

// [SECTION] Cooldown buttons

void HUDCooldownButton::StartCooldown(float periodMs) {
    // The fill amount is also the cooldown's state: Refill reads it to tell a running cooldown
    // from a finished one, so it has to be emptied here.
    if (engine::ui::UISprite* fill = _fillSprite.Get())
        fill->SetFillAmount(0);
    SetButtonEnabled(false);
    _time = 0;
    // Converts to the seconds that deltaTime counts in: 1500 becomes 1.5.
    _period = periodMs / 1000.0f;
}

void HUDCooldownButton::SetButtonEnabled(bool enabled) {
    if (engine::ui::UIButton* button = _button.Get(); button && button->isEnabled() != enabled)
        button->SetIsEnabled(enabled);
}

bool HUDCooldownButton::Refill() {
    engine::ui::UISprite* fill = _fillSprite.Get();
    if (!fill)
        return true;
    // The call that fills the sprite still returns false; true comes with the next one. With a
    // period of 2 s, 0.5 s gives a fill of 0.25.
    if (fill->fillAmount() >= 1.0f)
        return true;
    _time += engine::Time::deltaTime();
    // A zero cooldown is full at once.
    fill->SetFillAmount(_period > 0 ? _time / _period : 1.0f);
    return false;
}

void HUDCooldownButton::OnCloned(const engine::CloneMap& map) {
    RemapRef(_fillSprite, map);
    RemapRef(_button, map);
}

namespace {

const ZombieModeConfig* ZombieConfig() {
    return Configuration::ZombieModeConfig().get();
}

}  // namespace

void HUDZombieJumpButton::OnJumpButtonClick() {
    const ZombieModeConfig* config = ZombieConfig();
    // A missing configuration gives a period of 0, which the next Update fills at once.
    StartCooldown(config ? config->JumpTimeout() : 0.0f);
    IsCooldown = true;
}

void HUDZombieJumpButton::Update() {
    if (!Refill())
        return;
    // Reached on each frame while the button is full, not just when a cooldown ends.
    // SetButtonEnabled skips the repeats, but ResetJumpState is called each time.
    IsCooldown = false;
    SetButtonEnabled(true);
    if (GameUIManager* root = GameUIManager::Instance())
        if (HUDManager* hud = root->HUD())
            hud->ResetJumpState();
}

void HUDZombieSpecialButton::OnSpecialButtonClick() {
    const ZombieModeConfig* config = ZombieConfig();
    StartCooldown(config ? config->RageTimeout() : 0.0f);
}

void HUDZombieSpecialButton::Update() {
    if (Refill())
        SetButtonEnabled(true);
}

}  // namespace GameUI::HUD
