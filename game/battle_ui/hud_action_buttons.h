#pragma once
// The HUD's action buttons outside the weapon panel: the button that offers
// a dropped weapon in reach for pick-up, and the zombie's jump and special
// buttons with their cooldown fills.

#include "engine/core/object.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle_ui/base_hud_object.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine::ui

// The pick-up button: the icon and name of the dropped weapon on offer.
class HUDPickUpPanel final : public GameUI::HUD::BaseHUDObject {
public:
    HUDPickUpPanel() = default;
    HUDPickUpPanel(const HUDPickUpPanel&) = default;

    // [SECTION] Set in the HUD template.
    engine::Ref<engine::ui::UISprite> _buttonIconSprite;
    engine::Ref<engine::ui::UILabel> _weaponNameLabel;

    // A weapon already on offer changes nothing; another replaces it.
    void Activate(DropedWeapon* item);
    void Deactivate();
    // Asks the server for the weapon on offer, unless the soldier is a
    // zombie; the button stays until the roster reports the pick-up.
    void PickUpItem();
    DropedWeapon* Offered() const { return dropedItem.Get(); }

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Ref<DropedWeapon> dropedItem;
};

namespace GameUI::HUD {

// A button that, once pressed, fills over its cooldown and is disabled
// until full.
class HUDCooldownButton : public BaseHUDObject {
public:
    HUDCooldownButton() = default;
    HUDCooldownButton(const HUDCooldownButton&) = default;

    engine::Ref<engine::ui::UISprite> _fillSprite;
    engine::Ref<engine::ui::UIButton> _button;

    float Period() const { return _period; }

protected:
    // Starts the cooldown of `periodMs`.
    void StartCooldown(float periodMs);
    void SetButtonEnabled(bool enabled);
    // Advances the fill; true once it is full.
    bool Refill();
    void OnCloned(const engine::CloneMap& map) override;

    float _time = 0;
    float _period = 0;
};

class HUDZombieJumpButton final : public HUDCooldownButton {
public:
    HUDZombieJumpButton() = default;
    HUDZombieJumpButton(const HUDZombieJumpButton&) = default;

    bool IsCooldown = false;
    // The cooldown is the zombie configuration's jump timeout.
    void OnJumpButtonClick();

protected:
    void Update() override;
};

class HUDZombieSpecialButton final : public HUDCooldownButton {
public:
    HUDZombieSpecialButton() = default;
    HUDZombieSpecialButton(const HUDZombieSpecialButton&) = default;

    // The cooldown is the zombie configuration's rage timeout.
    void OnSpecialButtonClick();

protected:
    void Update() override;
};

}  // namespace GameUI::HUD
