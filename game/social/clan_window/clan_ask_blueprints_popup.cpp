/*
 * Lists the shop's blueprints by category and hands the chosen one to whoever opened the popup.
 * The popup fills one container per category and each container fills its rows, while a click
 * travels the other way through stored callbacks, from row to container to popup to the choice
 * handler. That handler comes in through InitCallback, and without it a click merely closes the
 * popup. Counts and order are taken when Fill runs.
 */
#include "game/social/clan_window/clan_ask_blueprints_popup.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_widget.h"
#include "game/profile/kx_item.h"
#include "game/shop/shop_manager.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI::Clans {

namespace {

template <class Item>
std::vector<std::shared_ptr<Blueprint>> BlueprintsOf(
    const std::vector<std::shared_ptr<Item>>& items) {
    // Null items and items without a blueprint are left out, so the sort can dereference each
    // entry without a test.
    std::vector<std::shared_ptr<Blueprint>> list;
    for (const auto& item : items)
        if (item)
            if (auto bp = item->BlueprintRel())
                list.push_back(std::move(bp));
    return list;
}

}  // namespace

void ClanAskBlueprintsPopupScrollItem::Fill(const std::shared_ptr<Blueprint>& bp,
                                            ClickHandler onClickHandler) {
    // Stored before the null test, so a reused row that is filled with null drops its former
    // blueprint and ignores clicks.
    _bp = bp;
    _onClick = std::move(onClickHandler);
    if (!bp)
        return;
    if (const auto item = bp->ContainedItem()) {
        if (auto* loc = _nameLoc.Get())
            loc->SetTerm(item->Name());
        if (auto* icon = _icon.Get())
            icon->SetMainTexture(item->Ico());
    }
    if (auto* progress = _bpProgress.Get())
        progress->SetText(fmt::format("{}/{}", bp->CurrentCount(),
                                      bp->BlueprintsNeededCountToNextNotBuyedUpgrade()));
    if (auto* widget = _mainWidget.Get())
        widget->SetAlpha(bp->CurrentCount() > 0 ? _notZeroCountAlpha : _zeroCountAlpha);
}

void ClanAskBlueprintsPopupScrollItem::OnItemClicked() {
    // The count is read at the moment of the click, not remembered from Fill.
    if (!_bp || _bp->CurrentCount() < 1)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (_onClick)
        _onClick(this);
}

// Each widget reference goes through the clone map, so a reference added to the class needs a line
// here too.
void ClanAskBlueprintsPopupScrollItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_mainBtn, map);
    RemapRef(_mainWidget, map);
    RemapRef(_nameLoc, map);
    RemapRef(_icon, map);
    RemapRef(_bpProgress, map);
}

void ClanAskBlueprintsPopupScrollContainer::Fill(
    const std::vector<std::shared_ptr<Blueprint>>& bpItems, const std::string& containerNameTerm) {
    if (auto* loc = _containerLocName.Get())
        loc->SetTerm(containerNameTerm);
    auto* table = _table.Get();
    if (!table)
        return;
    // The outer callback captures by reference and has to run within this call. The click handler
    // is kept by the row, so it captures just the container.
    GUIHelper::FillComplicatedGUIList<ClanAskBlueprintsPopupScrollItem>(
        table->transform(), static_cast<int32_t>(bpItems.size()), true,
        [&](int32_t i, ClanAskBlueprintsPopupScrollItem* row) {
            row->Fill(bpItems[static_cast<size_t>(i)],
                      [this](ClanAskBlueprintsPopupScrollItem* clicked) {
                          // Looked up when the click comes, so a handler set after the rows were
                          // filled is used as well.
                          if (_onBPItemClicked)
                              _onBPItemClicked(clicked);
                      });
        });
    table->Reposition();
}

void ClanAskBlueprintsPopupScrollContainer::OnCloned(const engine::CloneMap& map) {
    RemapRef(_containerLocName, map);
    RemapRef(_table, map);
}

void ClanAskBlueprintsPopup::Sort(std::vector<std::shared_ptr<Blueprint>>& list) {
    // Expects no null entries. The sort is stable: counts 2, 5, 2 become 5, 2, 2, and the two
    // equal ones keep their catalogue order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a->CurrentCount() > b->CurrentCount();
    });
}

void ClanAskBlueprintsPopup::Fill() {
    ShopManager* shop = ShopManager::Instance();
    std::vector<std::shared_ptr<Blueprint>> weapons = BlueprintsOf(shop->Weapons());
    std::vector<std::shared_ptr<Blueprint>> wears = BlueprintsOf(shop->Wears());
    Sort(weapons);
    Sort(wears);
    // Holds pointers to the two local lists, which therefore have to outlive the filling below.
    const std::vector<std::pair<const std::vector<std::shared_ptr<Blueprint>>*, std::string>>
        categories = {{&weapons, "Gui/txtClanAskBPItemCategory_WEAPON"},
                      {&wears, "Gui/txtClanAskBPItemCategory_WEAR"}};
    auto* table = _mainTable.Get();
    if (!table)
        return;
    GUIHelper::FillComplicatedGUIList<ClanAskBlueprintsPopupScrollContainer>(
        table->transform(), static_cast<int32_t>(categories.size()), true,
        [&](int32_t i, ClanAskBlueprintsPopupScrollContainer* container) {
            const auto& [list, term] = categories[static_cast<size_t>(i)];
            container->InitCallbacks(
                [this](ClanAskBlueprintsPopupScrollItem* row) { OnBPItemClicked(row); });
            container->Fill(*list, term);
        });
    table->Reposition();
    // Comes after Reposition, so the scroll view is reset against the new layout.
    if (auto* scroll = _scrollView.Get())
        scroll->ResetPosition();
}

void ClanAskBlueprintsPopup::OnBPItemClicked(ClanAskBlueprintsPopupScrollItem* clickedBPItem) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // The handler gets the blueprint while the row still exists, before the popup is destroyed.
    if (clickedBPItem && _bpChoiceHandler)
        _bpChoiceHandler(clickedBPItem->BlueprintModel());
    Destroy();
}

void ClanAskBlueprintsPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // Closing by the button does not call the choice handler, so the opener gets no blueprint.
    SetClosingResult(DEFAULT_CLOSING_RESULT);
    Destroy();
}

void ClanAskBlueprintsPopup::OnCloned(const engine::CloneMap& map) {
    RemapRef(_mainTable, map);
    RemapRef(_scrollView, map);
}

}  // namespace GameUI::Clans
