#pragma once
// The inventory's five chest slots: owned chests added from the inventory
// answer and from rewards, the placeholder video chest, and the slot and
// readiness questions of the chest windows and reward flows. Slot 0 holds
// the video chest, 1 to 4 the others; 99 marks a chest bought in the shop,
// which is opened as soon as it is added.
//
// The inventory itself sits below the shop; this is the shop's side of it,
// installed when the shop catalogue is made (ShopInventoryCatalogue).

#include <cstdint>
#include <memory>
#include <vector>

#include "game/profile/inventory.h"
#include "game/profile/json_inventory.h"
#include "game/shop/chest.h"

class InventoryChests {
public:
    using ChestPtr = std::shared_ptr<Chest>;

    // Adds an owned chest, applying its record when given: a second chest of
    // one kind is a clone, a bought one is opened, a timed one is registered
    // with the ticker and one without a countdown is unlocked through the web.
    static void AddChest(const ChestPtr& chest,
                         const GameLogic::JSON::JSON_InventoryChest* jsonUpdateData);
    static void RemoveChest(const ChestPtr& chest);
    // The opened video chest takes the placeholder's place (or is appended).
    static void ReplaceChest(const ChestPtr& removed, const ChestPtr& added);
    // The lowest slot 0-4 no owned chest has; -1 when all are taken.
    static int32_t GetFirstEmptySlotForChest();
    static int32_t GetCountOfReadyForOpenChests(bool considerVideoChest);
    // An owned chest holds drops not collected yet.
    static bool HaveUncompletedChests();

    static void OpenBoughtChestIfNeed(const ChestPtr& chest);
    static void AddChestToDurationManagerOrUnlock(const ChestPtr& chest);
    static void AddFirstMockVideoChestIfNeed();
    static void FillChestsList(const std::vector<GameLogic::JSON::JSON_InventoryChest>& records);
};

// The shop catalogue as the inventory reads it.
class ShopInventoryCatalogue final : public IInventoryCatalogue {
public:
    // Makes this the inventory's catalogue.
    static void Install();

    const std::vector<std::shared_ptr<Weapon>>& Weapons() const override;
    const std::vector<std::shared_ptr<Wear>>& Wears() const override;
    const std::vector<std::shared_ptr<Taunt>>& Taunts() const override;
    const std::vector<std::shared_ptr<Enhancer>>& Enhancers() const override;
    const std::vector<std::shared_ptr<WeaponPart>>& WeaponParts() const override;
    const std::vector<std::shared_ptr<Grenade>>& Grenades() const override;
    const std::vector<std::shared_ptr<Booster>>& Boosters() const override;
    std::shared_ptr<Blueprint> GetBlueprintByID(int32_t id) const override;
    void DisablePassedWeaponUpgrades() override;
    void DisablePassedWearUpgrades() override;
    void FillChestsList(Inventory& inventory,
                        const std::vector<GameLogic::JSON::JSON_InventoryChest>& records) override;
    void SubscribePurchases(Inventory& inventory) override;
};
