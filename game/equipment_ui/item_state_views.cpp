/*
 * Fills the state views of an info panel and switches them on and off. ApplyStateViews turns a set
 * of flags into SetState calls, while the Fill methods write values from a blueprint or an item
 * into widgets held by Ref and keep the callbacks that the button handlers run later. Nothing here
 * watches the item, so a panel has to be filled again when its data changes.
 */
#include "game/equipment_ui/item_state_views.h"

#include <optional>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_localize.h"
#include "game/equipment_ui/item_state_rules.h"
#include "game/equipment_ui/shop_tab_opener.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/blueprint.h"
#include "game/profile/kx_item.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

namespace {

void SetShown(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* o = go.Get(); o && o->activeSelf() != shown)
        o->SetActive(shown);
}

}  // namespace

void ApplyStateViews(const ItemStateViews& views, ItemViewStateBase* locked,
                     ItemViewStateBase* purchasable, ItemViewStateBase* equipped,
                     ItemViewStateBase* owned, ItemViewStateBase* blueprint,
                     ItemViewStateBase* noItem) {
    const std::pair<ItemViewStateBase*, bool> all[] = {
        {locked, views.locked}, {purchasable, views.purchasable}, {equipped, views.equipped},
        {owned, views.owned},   {blueprint, views.blueprint},     {noItem, views.noItem}};
    // Hidden views get their call too, so one left on by the previous item is switched off.
    for (const auto& [view, shown] : all)
        if (view)
            view->SetState(shown);
}

// [SECTION] Blueprint view

void BaseBlueprintStateView::Fill(const Blueprint* blueprint, Callback craft, Callback find) {
    if (!blueprint)
        return;
    if (engine::ui::UILocalizeParams* params = _countParams.Get()) {
        // Starts from the crafting total, which stays for an item that is absent or not bought.
        // With 3 held and 10 needed, CURRENT becomes 3 and TOTAL 10.
        std::optional<int32_t> total = blueprint->NeededCount;
        const std::shared_ptr<KXItem> item = blueprint->ContainedItem();
        if (item && item->IsBuyed) {
            // An owned item counts towards its next upgrade, when it has one.
            const auto* upgradable = dynamic_cast<const IUpgradableKXItem*>(item.get());
            const auto upgrade = upgradable ? upgradable->Upgrade() : nullptr;
            total = upgrade ? std::optional(upgrade->BlueprintCountToUpgrade) : std::nullopt;
        }
        // An owned item with no upgrade left has no total, so the counter is hidden instead of
        // keeping old numbers.
        params->gameObject()->SetActive(total.has_value());
        if (total) {
            params->SetParameterValue("CURRENT", fmt::format("{}", blueprint->CurrentCount()),
                                      false);
            params->SetParameterValue("TOTAL", fmt::format("{}", *total));
        }
    }
    // Stored even when the count widget is absent, so the buttons don't depend on it. An empty
    // callback makes its button do nothing.
    _onCraftBtnClicked = std::move(craft);
    _onFindBtnClicked = std::move(find);
}

void BaseBlueprintStateView::OnCraftBtnClicked() {
    if (_onCraftBtnClicked)
        _onCraftBtnClicked();
}

void BaseBlueprintStateView::OnFindBtnClicked() {
    if (_onFindBtnClicked)
        _onFindBtnClicked();
}

void BaseBlueprintStateView::OnCloned(const engine::CloneMap& map) {
    ItemViewStateBase::OnCloned(map);
    RemapRef(_countParams, map);
}

// [SECTION] Purchasable view

void PurchasableStateBody::Fill(const KXItem& item, Callback buy) {
    _onBuyBtnClicked = std::move(buy);
    // Items offered only in chests or in the bank have no price here: each shows its own button,
    // and the price and sale views get null. Any other state hides both buttons and is treated as
    // priced.
    const ItemStateType state = item.State();
    const bool chest = state == ItemStateType::OnlyInChest;
    const bool bank = state == ItemStateType::OnlyInBank;
    SetShown(_stockBtn, bank);
    SetShown(_findBtnObj, chest);
    Additional::PriceView* price = _buyBtnPriceView.Get();
    Additional::SaleOldPriceView* sale = _saleView.Get();
    const bool priced = !chest && !bank;
    const bool shown = price && price->Fill(priced ? item.Shop_Cost() : nullptr, false, false);
    // A buy button without a price is disabled, not just left grey.
    if (price)
        price->SetButtonEnabled(shown);
    if (sale)
        sale->Fill(priced ? &item : nullptr);
}

void PurchasableStateBody::OnBuyBtnClicked() {
    // Without a callback the click is ignored before the sound plays.
    if (!_onBuyBtnClicked)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    _onBuyBtnClicked();
}

void PurchasableStateBody::OnFindBtnClicked() {
    OpenShop(ShopTab::Chests);
}

void PurchasableStateBody::OnStockBtnClicked() {
    OpenShop(ShopTab::Packs);
}

// The body has no clone hook of its own; StateViewWith::OnCloned calls this after the base's. A
// new Ref field has to be added here as well. The buy callback is not remapped, so a copy keeps it
// until its own Fill.
void PurchasableStateBody::RemapBody(const engine::CloneMap& map) {
    RemapRef(_findBtnObj, map);
    RemapRef(_stockBtn, map);
    RemapRef(_buyBtnPriceView, map);
    RemapRef(_saleView, map);
}

// [SECTION] Locked view

void LockedStateBody::Fill(const KXItem& item) {
    if (auto* params = _needLvlLocParams.Get())
        params->SetParameterValue("VALUE", fmt::format("{}", item.NeedLvl()));
}

void LockedStateBody::RemapBody(const engine::CloneMap& map) {
    RemapRef(_needLvlLocParams, map);
}

}  // namespace GameUI
