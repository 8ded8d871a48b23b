/*
 * Fills the respawn popup's panel about the killer. The weapon or grenade is looked up in the
 * shop's catalogue first, and only a hit lets the widgets be written; the level part with its ring
 * is handed on to a component of its own. The builder creates the widgets and stores them in the
 * references that filling later reads, where a missing widget is simply skipped.
 */
#include "game/battle_ui/killer_panel.h"

#include <algorithm>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/grenade.h"
#include "game/profile/weapon.h"
#include "game/shop/shop_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

// Ignores null and skips the call when the object already has the wanted state.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

// The catalogue data both kinds of item share. Level 0 means there is no level to show.
struct Found {
    std::string icon, name;
    int32_t level = 0;
};

// The type picks the list and the id the entry, so an id is never looked for among both grenades
// and weapons. The first match wins, and on failure out is left unchanged.
bool FindItem(int32_t weaponID, WeaponType type, Found& out) {
    ShopManager* shop = ShopManager::Instance();
    if (!shop)
        return false;
    if (type == WeaponType::GRENADE) {
        // Null entries in the catalogue are stepped over.
        for (const auto& grenade : shop->Grenades())
            if (grenade && grenade->ItemID() == weaponID) {
                out = {grenade->IcoFileName(), grenade->Name(), 0};
                return true;
            }
        return false;
    }
    for (const auto& weapon : shop->Weapons())
        if (weapon && weapon->WeaponID() == weaponID) {
            // An upgrade is optional; without one the level is 0, just as for grenades.
            const std::shared_ptr<BaseUpgrade> upgrade = weapon->Upgrade();
            out = {weapon->IcoFileName(), weapon->Name(), upgrade ? upgrade->Level() : 0};
            return true;
        }
    return false;
}

}  // namespace

void KillerInfoLevelPanel::SetData(int32_t level, int32_t exp, int32_t maxExp) {
    // The number is written before the ring is looked at, so it shows even when there is no ring.
    if (engine::ui::UILabel* label = _expLabel.Get())
        label->SetText(std::to_string(level));
    engine::ui::UISprite* ring = _radialExpSlider.Get();
    if (!ring)
        return;
    // Decided on each call, so a ring hidden by an earlier fill returns once a total is known.
    SetActive(ring->gameObject(), maxExp > 0);
    // The test also guards the division, and the casts keep it from being done in whole numbers.
    // 50 of 200 fills 0.25; 250 of 200 gives 1.25 and is clamped to 1, and a negative exp to 0.
    if (maxExp > 0)
        ring->SetFillAmount(
            std::clamp(static_cast<float>(exp) / static_cast<float>(maxExp), 0.0f, 1.0f));
}

void KillerInfoLevelPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_radialExpSlider, map);
    RemapRef(_expLabel, map);
}

bool RespawnPopupKillerPanel::Fill(int32_t weaponID, WeaponType type, const std::string& killerName,
                                   int32_t cups, int32_t hp, int32_t armor, int32_t exp,
                                   int32_t maxExp, int32_t lvl) {
    Found item;
    // Has to come before any widget is touched: this is what leaves the panel unchanged when the
    // item is unknown.
    if (!FindItem(weaponID, type, item))
        return false;
    if (engine::ui::UISprite* icon = _weaponTexture.Get())
        icon->SetSpriteName(item.icon);
    // The catalogue name is a localisation key and goes through GetText, while the killer's name
    // further down is shown as it is.
    if (engine::ui::UILabel* label = _weaponNameLabel.Get())
        label->SetText(engine::Localization::GetText(item.name));
    if (engine::ui::UILabel* label = _weaponLevelLabel.Get()) {
        // A weapon without upgrade, and every grenade, shows no level.
        SetActive(label->gameObject(), item.level > 0);
        label->SetText(item.level > 0 ? std::to_string(item.level) : std::string());
    }
    if (engine::ui::UILabel* label = _killerNameLabel.Get())
        label->SetText(killerName);
    // Pairs each label with its number by pointer, so the references are read in place. Another
    // count needs just one more pair here.
    const std::pair<engine::Ref<engine::ui::UILabel>*, int32_t> numbers[] = {
        {&_cupsCountLabel, cups}, {&_hpCountLabel, hp}, {&_armorCountLabel, armor}};
    for (const auto& [label, value] : numbers)
        if (engine::ui::UILabel* l = label->Get())
            l->SetText(std::to_string(value));
    // The argument order differs from Fill's own: the level comes first here, but last there.
    if (KillerInfoLevelPanel* level = _levelInfo.Get())
        level->SetData(lvl, exp, maxExp);
    return true;
}

void RespawnPopupKillerPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_weaponTexture, map);
    RemapRef(_weaponNameLabel, map);
    RemapRef(_weaponLevelLabel, map);
    RemapRef(_killerNameLabel, map);
    RemapRef(_cupsCountLabel, map);
    RemapRef(_hpCountLabel, map);
    RemapRef(_armorCountLabel, map);
    // Covers the link to the level part; that component remaps its own ring and number.
    RemapRef(_levelInfo, map);
}

// Expects a valid object, adds the panel to it and returns that component, so the caller can keep
// a reference for Fill.
RespawnPopupKillerPanel* BuildKillerPanel(engine::GameObject* killer) {
    using namespace TemplateWidgets;
    auto* panel = killer->AddComponent<RespawnPopupKillerPanel>();
    panel->_weaponTexture = Sprite(killer, "WeaponIcon", {-220.0f, -20.0f, 0.0f}, 200, 100, "");
    panel->_weaponNameLabel = Label(killer, "WeaponName", {-220.0f, -80.0f, 0.0f}, 240, 24);
    panel->_weaponLevelLabel = Label(killer, "WeaponLevel", {-120.0f, 20.0f, 0.0f}, 40, 24);
    panel->_cupsCountLabel = Label(killer, "Cups", {60.0f, -20.0f, 0.0f}, 100, 28);
    panel->_hpCountLabel = Label(killer, "Health", {160.0f, -20.0f, 0.0f}, 100, 28);
    panel->_armorCountLabel = Label(killer, "Armor", {260.0f, -20.0f, 0.0f}, 100, 28);
    engine::GameObject* levelObj = Child(killer, "Level", {300.0f, 50.0f, 0.0f});
    auto* level = levelObj->AddComponent<KillerInfoLevelPanel>();
    engine::ui::UISprite* ring = Sprite(levelObj, "Ring", glm::vec3(0.0f), 64, 64, "RadialFill");
    // The ring is a filled sprite because SetData shows progress through its fill amount.
    ring->SetType(engine::ui::UISprite::Type::Filled);
    level->_radialExpSlider = ring;
    // Shares the ring's origin, so the number stands in its middle.
    level->_expLabel = Label(levelObj, "Value", glm::vec3(0.0f), 60, 28);
    panel->_levelInfo = level;
    return panel;
}

}  // namespace GameUI
