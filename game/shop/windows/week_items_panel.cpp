/*
 * Fills the list of weekly featured items and builds its template. Enabling the panel runs Fill,
 * which takes the table from WeekItemsManager, has GUIHelper provide a row per entry and gives
 * each row its item and name term. The term comes from the shop catalogue that matches the item's
 * kind, or from AssemblageManager for sets. The builder leaves one hidden row in the grid as the
 * source of the copies.
 */
#include "game/shop/windows/week_items_panel.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/profile/kx_item.h"
#include "game/shop/assemblage_manager.h"
#include "game/shop/shop_manager.h"
#include "game/shop/week_items_manager.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"

namespace GameUI {

namespace {

// Linear search that skips null entries and returns the first match; an id not in the list gives
// an empty string.
template <class T>
std::string NameIn(const std::vector<std::shared_ptr<T>>& list, int32_t id) {
    for (const auto& item : list)
        if (item && item->ItemID() == id)
            return item->Name();
    return {};
}

}  // namespace

void WeekItemView::Fill(const std::shared_ptr<const WeekItem>& item, const std::string& nameTerm) {
    _item = item;
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(nameTerm);
    // A null item clears the text, so a reused row does not keep its former description.
    if (_descriptionLabel)
        _descriptionLabel->SetText(item ? item->Description() : std::string());
}

// Rows are made by cloning, so without this each copy would write into the template row's labels.
void WeekItemView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLocLabel, map);
    RemapRef(_descriptionLabel, map);
}

std::string WeekItemsPanel::NameTermOf(const WeekItem& item) {
    const ShopManager* shop = ShopManager::Instance();
    switch (item.Type()) {
        case KXItemType::WEAPON:
            return NameIn(shop->Weapons(), item.ItemID());
        case KXItemType::WEAR:
            return NameIn(shop->Wears(), item.ItemID());
        case KXItemType::TAUNT:
            return NameIn(shop->Taunts(), item.ItemID());
        case KXItemType::ENHANCER:
            return NameIn(shop->Enhancers(), item.ItemID());
        case KXItemType::GRENADE:
            return NameIn(shop->Grenades(), item.ItemID());
        case KXItemType::WEAPONPART:
            return NameIn(shop->WeaponParts(), item.ItemID());
        case KXItemType::BOOSTERS:
            return NameIn(shop->Boosters(), item.ItemID());
        case KXItemType::ASEEMBLAGE:
            // The lookup takes a 16-bit id. Without the range check an id of 65537 would be cut to
            // 1 and return the name of a different set.
            if (item.ItemID() >= 0 && item.ItemID() <= 0xFFFF)
                if (auto set = AssemblageManager::Instance()->GetAssemblageByID(
                        static_cast<uint16_t>(item.ItemID())))
                    return set->GetName();
            return {};
        default:
            return {};
    }
}

void WeekItemsPanel::Fill() {
    engine::ui::UIGrid* grid = _grid.Get();
    // BuildWeekItemsPanel adds the panel before it assigns the grid, so a fill can find none.
    if (!grid)
        return;
    const WeekItemsManager::Table& table = WeekItemsManager::Instance()->WeekItems();
    GUIHelper::FillComplicatedGUIList<WeekItemView>(
        grid->transform(), table, false, [&table](const KXItemType& kind, WeekItemView* view) {
            const auto& item = table.at(kind);
            // The item is dereferenced here, so the table's entries must not be null.
            view->Fill(item, NameTermOf(*item));
            // Copies would stand in reverse order: each goes to the end.
            view->transform()->SetAsLastSibling();
        });
    // Comes after the rows are filled and put in order, since the layout depends on their sibling
    // order.
    grid->Reposition();
}

void WeekItemsPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_grid, map);
}

WeekItemsPanel* BuildWeekItemsPanel(engine::GameObject* parent, float x, float y) {
    namespace W = TemplateWidgets;
    engine::GameObject* go = W::Child(parent, "WeekItems", {x, y, 0});
    auto* panel = go->AddComponent<WeekItemsPanel>();
    W::Term(go, "Title", {0, 50, 0}, 400, 26, "Bank/txtWeekItems");
    engine::GameObject* gridGo = W::Child(go, "Grid", glm::vec3(0.0f));
    auto* grid = gridGo->AddComponent<engine::ui::UIGrid>();
    grid->cellWidth = 300.0f;
    panel->_grid = grid;
    engine::GameObject* row = W::Child(gridGo, "WeekItem", glm::vec3(0.0f));
    auto* view = row->AddComponent<WeekItemView>();
    view->_nameLocLabel = W::Term(row, "Name", {0, 12, 0}, 280, 22, "");
    // The server's text is shown as it is, colour codes included.
    view->_descriptionLabel = W::Label(row, "Description", {0, -14, 0}, 280, 18);
    view->_descriptionLabel->SetSupportEncoding(false);
    // Keeps the empty template row out of sight.
    row->SetActive(false);
    return panel;
}

}  // namespace GameUI
