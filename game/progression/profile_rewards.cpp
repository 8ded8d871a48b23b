#include "game/progression/profile_rewards.h"

#include <algorithm>
#include <limits>

#include "game/profile/inventory.h"
#include "game/profile/json_inventory.h"
#include "game/profile/local_user.h"
#include "game/shop/inventory_chests.h"
#include "game/shop/shop_manager.h"

namespace {

int32_t Added(int32_t balance, int64_t gain) {
    const int64_t sum = int64_t{balance} + gain;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

namespace ProfileRewards {

void SetLevel(int32_t level) {
    LocalUser::SetLevel(
        static_cast<int16_t>(std::clamp<int32_t>(level, 0, std::numeric_limits<int16_t>::max())));
}

void AddCurrency(int64_t money, int64_t gems) {
    if (money != 0)
        LocalUser::SetMoney(Added(LocalUser::Money(), money));
    if (gems != 0)
        LocalUser::SetGems(Added(LocalUser::Gems(), gems));
}

bool AddChest(int32_t chestId, int32_t slot) {
    const auto chest = Inventory::FindItemByID(ShopManager::Instance()->Chests(), chestId);
    if (!chest)
        return false;
    // A new chest: no countdown, no drops, the catalogue's draws. The record
    // carries the draws because the first owned chest of a kind is the
    // catalogue's own object, which the record is applied to.
    GameLogic::JSON::JSON_InventoryChest record;
    record.id = chest->ID;
    record.slot = slot;
    record.roolCnt = chest->RollPossibilityCount;
    InventoryChests::AddChest(chest, &record);
    return true;
}

int32_t FirstEmptyChestSlot() {
    return InventoryChests::GetFirstEmptySlotForChest();
}

}  // namespace ProfileRewards
