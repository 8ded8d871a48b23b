#pragma once
// The HUD's buttons that place the local soldier's mines and turrets: each
// button places one kind a step in front of the soldier, facing where he
// looks, and shows how many more the battle server will take (it keeps at
// most four placed items per player). A dead soldier, a zombie, or a full
// count leaves the button disabled. A further button detonates his armed
// remote mines.

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/foundation/weapon_type.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class UIButton;
class UILabel;
}  // namespace engine::ui

class CombatPlayer;
class HUDController;

namespace GameUI::HUD {

class HUDItemPlaceButton final : public BaseHUDObject {
public:
    // What the battle server keeps per player.
    static constexpr int32_t kMaxPlaced = 4;
    // How far in front of the soldier's feet an item is put, m.
    static constexpr float kPlaceDistance = 1.5f;

    HUDItemPlaceButton() = default;
    HUDItemPlaceButton(const HUDItemPlaceButton&) = default;

    // [SECTION] Set in the HUD template.
    WeaponType _itemType = WeaponType::MINE_TOUCH;
    engine::Ref<engine::ui::UIButton> _button;
    engine::Ref<engine::ui::UILabel> _countLabel;

    // Bound to the button.
    void OnPlaceBtnClick();
    // The local player's live placed items (mines and turrets).
    static int32_t PlacedCount(const CombatPlayer& player);
    // Where an item of a soldier standing at `feet`, looking along
    // `forward`, is put and which way it faces: a mine lies face up, a turret
    // faces the way the soldier looks (level).
    static glm::vec3 PlacePoint(const glm::vec3& feet, const glm::vec3& forward);
    static glm::vec3 Facing(WeaponType type, const glm::vec3& forward);

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    int32_t _shownLeft = -1;
};

// Detonates the local soldier's armed remote mines; enabled while he has
// one.
class HUDDetonateButton final : public BaseHUDObject {
public:
    HUDDetonateButton() = default;
    HUDDetonateButton(const HUDDetonateButton&) = default;

    engine::Ref<engine::ui::UIButton> _button;

    // Bound to the button.
    void OnDetonateBtnClick();
    // How many of the player's remote mines are armed.
    static int32_t ArmedRemoteMines(const CombatPlayer& player);

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;
};

// The buttons in the HUD template, under `root`.
void BuildItemPlaceButtons(engine::GameObject* root);

}  // namespace GameUI::HUD
