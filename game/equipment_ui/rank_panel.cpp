/*
 * Shows an item's upgrade level in two forms: RankPanel as a row of marks in a grid, RankText as
 * the current and last level in a label. Without an upgrade the panel falls back to a single
 * active mark, while the text hides itself.
 */
#include "game/equipment_ui/rank_panel.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/kx_item.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"

namespace GameUI::Additional {

void RankPanel::FillRank(const KXItem& item, const IUpgradableKXItem& upgradable,
                         bool showOnlyForBuyed) {
    if (showOnlyForBuyed && !item.IsBuyed) {
        gameObject()->SetActive(false);
        return;
    }
    // An earlier fill for an item not bought may have hidden the panel, so it is switched on
    // again.
    gameObject()->SetActive(true);
    int32_t count = 1;
    int32_t level = 1;
    if (const auto upgrade = upgradable.Upgrade()) {
        count = upgrade->GetLastLevel(true);
        level = upgrade->Level();
    }
    engine::ui::UIGrid* grid = _grid.Get();
    if (!grid)
        return;
    GUIHelper::FillComplicatedGUIList<engine::ui::UISprite>(
        grid->transform(), count, true, [level](int32_t i, engine::ui::UISprite* mark) {
            // Moving each mark to the end as it is filled leaves the children in fill order. At
            // level 3 of 5, indexes 0 to 2 are active and 3 and 4 inactive.
            mark->transform()->SetAsLastSibling();
            mark->SetSpriteName(i < level ? ACTIVE_MARK_SPRITE : INACTIVE_MARK_SPRITE);
        });
    // Runs last, once the number and order of the marks are settled.
    grid->Reposition();
}

void RankPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_grid, map);
}

void RankText::Fill(const BaseUpgrade* upgrade) {
    if (!upgrade) {
        SetShown(false);
        return;
    }
    Fill(upgrade->Level(), upgrade->GetLastLevel(true));
}

void RankText::Fill(int32_t current, int32_t last) {
    // Brings back the title and value that a fill without an upgrade may have hidden.
    SetShown(true);
    if (auto* label = _rankLabel.Get())
        label->SetText(fmt::format("{}/{}", current, last));
}

void RankText::SetShown(bool shown) {
    if (auto* title = _rankTitleLabelObj.Get())
        title->SetActive(shown);
    if (auto* value = _rankValueLabelObj.Get())
        value->SetActive(shown);
}

void RankText::OnCloned(const engine::CloneMap& map) {
    RemapRef(_rankLabel, map);
    RemapRef(_rankTitleLabelObj, map);
    RemapRef(_rankValueLabelObj, map);
}

}  // namespace GameUI::Additional
