#pragma once
// The respawn popup's killer panel: what killed the local player (the
// weapon's or grenade's icon, name and upgrade level from the catalogue),
// the killer's points this round, his health and armour left, and his
// level with its ring.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/foundation/weapon_type.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class UILabel;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

class KillerInfoLevelPanel final : public engine::Component {
public:
    KillerInfoLevelPanel() = default;
    KillerInfoLevelPanel(const KillerInfoLevelPanel&) = default;

    engine::Ref<engine::ui::UISprite> _radialExpSlider;
    engine::Ref<engine::ui::UILabel> _expLabel;

    // The level's number, and the ring filled by exp / maxExp; without a
    // total (maxExp ≤ 0) the ring is hidden rather than showing a made-up
    // share.
    void SetData(int32_t level, int32_t exp, int32_t maxExp);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class RespawnPopupKillerPanel final : public engine::Component {
public:
    RespawnPopupKillerPanel() = default;
    RespawnPopupKillerPanel(const RespawnPopupKillerPanel&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::ui::UISprite> _weaponTexture;
    engine::Ref<engine::ui::UILabel> _weaponNameLabel, _weaponLevelLabel;
    engine::Ref<engine::ui::UILabel> _killerNameLabel;
    engine::Ref<engine::ui::UILabel> _cupsCountLabel, _hpCountLabel, _armorCountLabel;
    engine::Ref<KillerInfoLevelPanel> _levelInfo;

    // False, and the panel left as it was, when the catalogue has no such
    // weapon (or grenade, for GRENADE).
    bool Fill(int32_t weaponID, WeaponType type, const std::string& killerName, int32_t cups,
              int32_t hp, int32_t armor, int32_t exp, int32_t maxExp, int32_t lvl);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The panel's parts inside the killer panel object of the respawn popup's
// template.
RespawnPopupKillerPanel* BuildKillerPanel(engine::GameObject* killer);

}  // namespace GameUI
