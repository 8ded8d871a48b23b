/*
 * Maintains the chest list held by the Inventory singleton and hands the inventory its view of the
 * shop. Loading starts in FillChestsList, which matches each record to a catalogue chest and
 * passes both to AddChest; that stores the chest, starts its countdown or requests its opening or
 * unlocking, and raises the new-chest event. The placeholder video chest comes last, once the real
 * records are in. InventoryChests has no state of its own, and ShopInventoryCatalogue forwards to
 * ShopManager and InventoryChests.
 */
#include "game/shop/inventory_chests.h"

#include <algorithm>

#include "game/foundation/exception_analytic.h"
#include "game/profile/duration_manager.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"

namespace {

// Returns the inventory's own vector by reference, so changes made through it change the inventory
// itself.
std::vector<std::shared_ptr<Chest>>& Owned() {
    return Inventory::Instance()->Chests();
}

}  // namespace

// [SECTION] InventoryChests

void InventoryChests::AddChest(const ChestPtr& catalogueChest,
                               const GameLogic::JSON::JSON_InventoryChest* jsonUpdateData) {
    if (!catalogueChest)
        return;
    // The first owned chest of a kind is the catalogue object itself, so the record applied below
    // also shows through the shop's chest list.
    ChestPtr chest = catalogueChest;
    // Two owned chests of one kind are separate objects.
    for (const auto& owned : Owned())
        if (owned && owned->ID == chest->ID) {
            // Without the clone, the second record would be written over the chest already owned,
            // since both would be one object.
            chest = chest->Clone();
            break;
        }
    // Applied before the next two calls because they choose what to do from Slot, Result, OpenMins
    // and OpeningUNIXTime.
    if (jsonUpdateData)
        chest->UpdateByInventoryData(*jsonUpdateData);
    OpenBoughtChestIfNeed(chest);
    AddChestToDurationManagerOrUnlock(chest);
    Owned().push_back(chest);
    Inventory* inv = Inventory::Instance();
    // The added status is set only when someone listens, and before the event, so handlers see it.
    // The chest is already in the list by then.
    if (!inv->OnNewChestToInventoryAdded.Empty()) {
        chest->ChangeAddedStatus(true);
        inv->OnNewChestToInventoryAdded(chest);
    }
}

void InventoryChests::ReplaceChest(const ChestPtr& removed, const ChestPtr& added) {
    auto& owned = Owned();
    auto it = std::find(owned.begin(), owned.end(), removed);
    // Assigning in place keeps the position in the list. The new chest is not registered with the
    // ticker here.
    if (it != owned.end())
        *it = added;
    else
        owned.push_back(added);
    if (removed)
        DurationManager::Remove(removed.get());
}

void InventoryChests::RemoveChest(const ChestPtr& chest) {
    // Matches by pointer, not by ID, so another owned chest of the same kind stays.
    std::erase(Owned(), chest);
    DurationManager::Remove(chest.get());
}

int32_t InventoryChests::GetFirstEmptySlotForChest() {
    for (int32_t slot = 0; slot < ShopChestsManager::SLOT_COUNT; ++slot) {
        const auto& owned = Owned();
        // With slots 0, 1 and 3 taken the answer is 2. A bought chest in slot 99 never blocks a
        // slot.
        const bool taken = std::any_of(owned.begin(), owned.end(),
                                       [slot](const ChestPtr& c) { return c && c->Slot == slot; });
        if (!taken)
            return slot;
    }
    return -1;
}

int32_t InventoryChests::GetCountOfReadyForOpenChests(bool considerVideoChest) {
    int32_t count = 0;
    for (const auto& chest : Owned()) {
        if (!chest || chest->State() != Chest::ChestState::Unlocked)
            continue;
        // One unlocked video chest and two other unlocked chests give 2 when considerVideoChest is
        // false, 3 when it is true.
        if (chest->Type == Chest::ChestType::VIDEO && !considerVideoChest)
            continue;
        ++count;
    }
    return count;
}

bool InventoryChests::HaveUncompletedChests() {
    const auto& owned = Owned();
    return std::any_of(owned.begin(), owned.end(),
                       [](const ChestPtr& c) { return c && c->Result != nullptr; });
}

void InventoryChests::OpenBoughtChestIfNeed(const ChestPtr& chest) {
    // A chest that already has a Result was opened earlier, so it is not opened again.
    if (chest->Slot == ShopChestsManager::PURCHASABLE_CHESTS_SLOT && !chest->Result)
        ShopManager::Instance()->ChestsManager()->OpenChest(
            chest, ShopChestsManager::PURCHASABLE_CHESTS_SLOT, Torva::ADS::ADSType::None);
}

void InventoryChests::AddChestToDurationManagerOrUnlock(const ChestPtr& chest) {
    // OpenMins decides first: a timed chest goes to the ticker whether or not its opening time is
    // set. One with no countdown and a nonzero OpeningUNIXTime needs neither step.
    if (chest->OpenMins > 0)
        DurationManager::Add(chest);
    else if (chest->OpeningUNIXTime == 0)
        ShopManager::Instance()->ChestsManager()->UnlockChest(chest);
}

void InventoryChests::AddFirstMockVideoChestIfNeed() {
    const auto& owned = Owned();
    if (std::any_of(owned.begin(), owned.end(),
                    [](const ChestPtr& c) { return c && c->Type == Chest::ChestType::VIDEO; }))
        return;
    GameLogic::JSON::JSON_Chest description;
    description.t = static_cast<int32_t>(Chest::ChestType::VIDEO);
    auto chest = std::make_shared<Chest>(description);
    chest->UpdateByInventoryData(GameLogic::JSON::JSON_InventoryChest{});
    // A zero-length duration is computed at once, so the placeholder has no countdown to wait for.
    auto ready = std::make_shared<Duration>(0);
    ready->Calc();
    chest->SetDuration(ready);
    // Added directly rather than through AddChest, so it is neither registered with the ticker nor
    // sent to UnlockChest.
    Owned().push_back(chest);
    Inventory* inv = Inventory::Instance();
    if (!inv->OnNewChestToInventoryAdded.Empty())
        inv->OnNewChestToInventoryAdded(chest);
}

void InventoryChests::FillChestsList(
    const std::vector<GameLogic::JSON::JSON_InventoryChest>& records) {
    ShopManager* shop = ShopManager::Instance();
    for (const auto& r : records) {
        ChestPtr chest;
        for (const auto& c : shop->Chests())
            if (c && c->ID == r.id) {
                chest = c;
                break;
            }
        if (!chest) {
            // An unknown id is reported and skipped; the remaining records are still loaded.
            ExceptionAnalytic::Instance()->AddException(
                "[Inventory] There is no chest with id={0} in ShopManager.Instance.Chests "
                "UserID:{1}",
                r.id, LocalUser::UserID());
            continue;
        }
        AddChest(chest, &r);
    }
    // Must follow the loop: a video chest among the records then prevents the placeholder.
    AddFirstMockVideoChestIfNeed();
}

// [SECTION] ShopInventoryCatalogue

void ShopInventoryCatalogue::Install() {
    Inventory::SetCatalogue(std::make_shared<ShopInventoryCatalogue>());
}

const std::vector<std::shared_ptr<Weapon>>& ShopInventoryCatalogue::Weapons() const {
    return ShopManager::Instance()->Weapons();
}
const std::vector<std::shared_ptr<Wear>>& ShopInventoryCatalogue::Wears() const {
    return ShopManager::Instance()->Wears();
}
const std::vector<std::shared_ptr<Taunt>>& ShopInventoryCatalogue::Taunts() const {
    return ShopManager::Instance()->Taunts();
}
const std::vector<std::shared_ptr<Enhancer>>& ShopInventoryCatalogue::Enhancers() const {
    return ShopManager::Instance()->Enhancers();
}
const std::vector<std::shared_ptr<WeaponPart>>& ShopInventoryCatalogue::WeaponParts() const {
    return ShopManager::Instance()->WeaponParts();
}
const std::vector<std::shared_ptr<Grenade>>& ShopInventoryCatalogue::Grenades() const {
    return ShopManager::Instance()->Grenades();
}
const std::vector<std::shared_ptr<Booster>>& ShopInventoryCatalogue::Boosters() const {
    return ShopManager::Instance()->Boosters();
}
std::shared_ptr<Blueprint> ShopInventoryCatalogue::GetBlueprintByID(int32_t id) const {
    return ShopManager::Instance()->GetBlueprintByID(id);
}

void ShopInventoryCatalogue::DisablePassedWeaponUpgrades() {
    ShopManager::DisablePassedUpgradeItems(ShopManager::Instance()->WeaponUpgrades());
}
void ShopInventoryCatalogue::DisablePassedWearUpgrades() {
    ShopManager::DisablePassedUpgradeItems(ShopManager::Instance()->WearUpgrades());
}

void ShopInventoryCatalogue::FillChestsList(
    Inventory&, const std::vector<GameLogic::JSON::JSON_InventoryChest>& records) {
    InventoryChests::FillChestsList(records);
}

// Nothing here checks for an earlier subscription, so call it once per inventory.
void ShopInventoryCatalogue::SubscribePurchases(Inventory& inv) {
    ShopManager* shop = ShopManager::Instance();
    shop->OnBuyed += engine::Bind(&inv, &Inventory::ShopOnBuyed);
    shop->OnBuyedGrenade += engine::Bind(&inv, &Inventory::ShopOnBuyedGrenade);
    shop->OnBlueprintCrafted += engine::Bind(&inv, &Inventory::OnBlueprintCrafted);
}
