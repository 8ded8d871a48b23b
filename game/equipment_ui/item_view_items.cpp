/*
 * Holds the parts of the list entries that don't depend on the item's type: switching objects, and
 * choosing and drawing the blueprint count. FillBlueprintUpgradeBar picks the blueprint and the
 * needed number by whether the item is bought, then either shows and fills the bar or hides it.
 */
#include "game/equipment_ui/item_view_items.h"

#include <fmt/format.h>

#include "game/profile/base_upgrade.h"

namespace GameUI {

void SetObjectState(engine::GameObject* go, bool shown) {
    if (go && go->activeSelf() != shown)
        go->SetActive(shown);
}

void FillBlueprintUpgradeBar(const KXItem& item, const IUpgradableKXItem& upgradable,
                             Additional::BlueprintUpgradeProgressPanel* bar) {
    if (!bar)
        return;
    if (item.IsBuyed) {
        const auto upgrade = upgradable.Upgrade();
        // All three conditions must hold for a bought item; otherwise the lookup is skipped and
        // the null blueprint hides the bar.
        const bool blueprints =
            upgrade && upgradable.CanBeUpgradedToNextLevel() &&
            upgrade->Currency == BaseUpgrade::UpgradeCurrency::BlueprintsAndMoney;
        const auto blueprint =
            blueprints ? ShopManager::Instance()->GetBlueprintByID(upgrade->BlueprintID) : nullptr;
        bar->SetState(blueprint != nullptr);
        if (blueprint)
            bar->Fill(*blueprint, upgrade->BlueprintCountToUpgrade);
        return;
    }
    const auto blueprint = item.BlueprintRel();
    bar->SetState(blueprint != nullptr);
    if (blueprint)
        bar->Fill(*blueprint, blueprint->NeededCount);
}

namespace Additional {

void BlueprintUpgradeProgressPanel::Fill(int32_t current, int32_t needed) {
    // Reaching the needed number is enough: 4 of 5 gives the inactive arrow, 5 of 5 the active
    // one.
    if (auto* arrow = _arrowSprite.Get())
        arrow->SetSpriteName(current < needed ? ARROW_INACTIVE_SPRITE_NAME
                                              : ARROW_ACTIVE_SPRITE_NAME);
    if (auto* label = _progressLabel.Get())
        label->SetText(fmt::format("[79FBFFFF]{}[F8F3E4FF]/{}[-]", current, needed));
}

void BlueprintUpgradeProgressPanel::SetState(bool shown) {
    SetObjectState(gameObject(), shown);
}

void BlueprintUpgradeProgressPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_arrowSprite, map);
    RemapRef(_progressLabel, map);
}

}  // namespace Additional
}  // namespace GameUI
