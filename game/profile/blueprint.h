#pragma once
// A crafting recipe: a counted stack of blueprints that crafts, or feeds the
// upgrades of, one catalogue weapon or wear. Not a catalogue item itself.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "game/foundation/catalogue_reader.h"
#include "game/foundation/shop_cost.h"
#include "game/profile/kx_item.h"

class BaseUpgrade;

namespace GameLogic::JSON {
struct JSON_Blueprint {
    int32_t i = 0, it = 0, iid = 0, cnt = 0;
    int32_t ord = 9999;
    int32_t se = 0;
    JSON_ShopCost sc;
    JSON_ShopCost ssc;
    static JSON_Blueprint Read(catalogue::Value value, const catalogue::KeyPath& at);
};
}  // namespace GameLogic::JSON

class Blueprint : public std::enable_shared_from_this<Blueprint> {
public:
    explicit Blueprint(const GameLogic::JSON::JSON_Blueprint& record);

    engine::Event<> OnCurrentCountUpdatedEvent;

    int32_t ID = 0;
    ShopCost Cost;
    ShopCost SellCost;
    int32_t SellExp = 0;
    int32_t NeededCount = 0;
    int32_t ContainedItemID = 0;
    KXItemType ContainedItemType = KXItemType::NONE;
    int32_t Order = 0;

    // The item this blueprint crafts, or null when the catalogue lacks it.
    std::shared_ptr<KXItem> ContainedItem() const { return containedItem; }
    // Links both ways: the item's BlueprintRel becomes this blueprint. The
    // blueprint must be held by a shared_ptr.
    void SetContainedItem(const std::shared_ptr<KXItem>& item);

    int32_t CurrentCount() const { return _currentCount; }
    // Both store the count and raise the event, also for an unchanged count.
    void SetCurrentCount(int32_t count);

    bool CanBeCrafted() const { return _currentCount >= NeededCount; }
    void Craft();
    void CraftUpgrade(const BaseUpgrade& level);
    int32_t BlueprintsNeededCountToNextNotBuyedUpgrade() const;

    std::string ToString() const;

private:
    int32_t _currentCount = 0;
    std::shared_ptr<KXItem> containedItem;
};
