/*
 * Keeps the count of a blueprint and spends it on crafting its item or upgrading that item's
 * levels. Both ways of spending go through SetCurrentCount, so listeners hear of each deduction.
 * Spending changes the count alone; marking an item as owned is not done here.
 */
#include "game/profile/blueprint.h"

#include "game/foundation/composite_format.h"
#include "game/profile/base_upgrade.h"

namespace GameLogic::JSON {

// Absent members keep the record's defaults, such as 9999 for the order.
JSON_Blueprint JSON_Blueprint::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_Blueprint r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            if (key == "i")
                catalogue::Read(v, r.i, p);
            else if (key == "it")
                catalogue::Read(v, r.it, p);
            else if (key == "iid")
                catalogue::Read(v, r.iid, p);
            else if (key == "cnt")
                catalogue::Read(v, r.cnt, p);
            else if (key == "ord")
                catalogue::Read(v, r.ord, p);
            else if (key == "se")
                catalogue::Read(v, r.se, p);
            else if (key == "sc")
                r.sc = JSON_ShopCost::Read(v, p);
            else if (key == "ssc")
                r.ssc = JSON_ShopCost::Read(v, p);
        });
    return r;
}

}  // namespace GameLogic::JSON

Blueprint::Blueprint(const GameLogic::JSON::JSON_Blueprint& r)
    : ID(r.i),
      Cost(r.sc),
      SellCost(r.ssc),
      SellExp(r.se),
      NeededCount(r.cnt),
      ContainedItemID(r.iid),
      ContainedItemType(static_cast<KXItemType>(r.it)),
      Order(r.ord) {}

void Blueprint::SetContainedItem(const std::shared_ptr<KXItem>& item) {
    containedItem = item;
    // The back link is made only for a real item; null just empties this side.
    if (item)
        item->SetBlueprintRel(shared_from_this());
}

void Blueprint::SetCurrentCount(int32_t count) {
    _currentCount = count;
    // Raised after the count is stored, so handlers that read CurrentCount() see the new value.
    OnCurrentCountUpdatedEvent();
}

// With 7 held and 5 needed, 2 remain; with 4 held nothing changes and no event is raised.
void Blueprint::Craft() {
    if (_currentCount < NeededCount)
        return;
    SetCurrentCount(_currentCount - NeededCount);
}

void Blueprint::CraftUpgrade(const BaseUpgrade& level) {
    // The level must name this blueprint and be affordable, otherwise the call has no effect.
    if (level.BlueprintID != ID || _currentCount < level.BlueprintCountToUpgrade)
        return;
    SetCurrentCount(_currentCount - level.BlueprintCountToUpgrade);
}

int32_t Blueprint::BlueprintsNeededCountToNextNotBuyedUpgrade() const {
    std::shared_ptr<BaseUpgrade> chain;
    if (auto* upgradable = dynamic_cast<const IUpgradableKXItem*>(containedItem.get()))
        chain = upgradable->Upgrade();
    // Once some level is owned, the need is that of the next upgrade. Before that it is the
    // crafting count, or 0 if the item itself is owned. The cast gives null for a missing or
    // non-upgradable item, which also leads to the last line.
    if (chain && chain->IsAnyLevelAlreadyBought())
        return chain->NeededBlueprintsToNextNotBuyedUpgrade();
    return containedItem && containedItem->IsBuyed ? 0 : NeededCount;
}

std::string Blueprint::ToString() const {
    return game::FormatComposite(
        "ID={0}, NeededCount={1}, CurrentCount={2}, ContainedItemID={3}, ContainedItemType={4}, "
        "Order={5}",
        ID, NeededCount, _currentCount, ContainedItemID, KXItemTypeName(ContainedItemType), Order);
}
