/*
 * Stands in for the shop so that the inventory and the equipment slots can run on a handful of
 * items. A test fills the public vectors, passes the object to Inventory::SetCatalogue and can go
 * on changing the vectors, since the getters return references to them. The helpers in items build
 * single objects from short JSON records, which go through ParseRecord like longer ones.
 */
#pragma once
// A shop catalogue for the inventory and the slots: plain lists the test
// fills, and catalogue items made from short records.

#include <memory>
#include <string>
#include <vector>

#include "game/profile/inventory.h"
#include "tests/game/profile/record_parse.h"

namespace test {

// The catalogue lists the slots search; the rest is not used here.
class FakeCatalogue final : public IInventoryCatalogue {
public:
    std::vector<std::shared_ptr<Weapon>> weapons;
    std::vector<std::shared_ptr<Wear>> wears;
    std::vector<std::shared_ptr<Taunt>> taunts;
    std::vector<std::shared_ptr<Enhancer>> enhancers;
    std::vector<std::shared_ptr<WeaponPart>> parts;
    std::vector<std::shared_ptr<Grenade>> grenades;
    std::vector<std::shared_ptr<Booster>> boosters;

    const std::vector<std::shared_ptr<Weapon>>& Weapons() const override { return weapons; }
    const std::vector<std::shared_ptr<Wear>>& Wears() const override { return wears; }
    const std::vector<std::shared_ptr<Taunt>>& Taunts() const override { return taunts; }
    const std::vector<std::shared_ptr<Enhancer>>& Enhancers() const override { return enhancers; }
    const std::vector<std::shared_ptr<WeaponPart>>& WeaponParts() const override { return parts; }
    const std::vector<std::shared_ptr<Grenade>>& Grenades() const override { return grenades; }
    const std::vector<std::shared_ptr<Booster>>& Boosters() const override { return boosters; }
    // Blueprint lookups find nothing, so tests have to bring their own blueprint objects.
    std::shared_ptr<Blueprint> GetBlueprintByID(int32_t) const override { return nullptr; }
    void DisablePassedWeaponUpgrades() override {}
    void DisablePassedWearUpgrades() override {}
    void FillChestsList(Inventory&,
                        const std::vector<GameLogic::JSON::JSON_InventoryChest>&) override {}
    // No purchase events are connected, so a test calls the inventory's ShopOnBuyed methods
    // itself.
    void SubscribePurchases(Inventory&) override {}
};

namespace items {

// Id and slot number are the two fields given; what else a test needs, such as a duration or
// IsBuyed, it sets on the object afterwards.
inline std::shared_ptr<Weapon> MakeWeapon(int32_t id, int32_t slot) {
    return std::make_shared<Weapon>(test::ParseRecord<GameLogic::JSON::JSON_Weapon>(
        "{\"w_id\":" + std::to_string(id) + ",\"ws\":" + std::to_string(slot) + "}"));
}

inline std::shared_ptr<Grenade> MakeGrenade(int32_t id, int32_t slot, int16_t count) {
    auto g = std::make_shared<Grenade>(test::ParseRecord<GameLogic::JSON::JSON_Grenade>(
        "{\"id\":" + std::to_string(id) + ",\"ws\":" + std::to_string(slot) + "}"));
    // The count is no part of the catalogue record and is put on the object here; 0 makes a known
    // grenade of which none is left.
    g->ChangeCount(count, false);
    return g;
}

// The slot number goes under "bs" here, not "ws" as for weapons and grenades, and the count is
// fixed at one.
inline std::shared_ptr<Booster> MakeBooster(int32_t id, int32_t slot) {
    auto b = std::make_shared<Booster>(test::ParseRecord<GameLogic::JSON::JSON_Booster>(
        "{\"id\":" + std::to_string(id) + ",\"bs\":" + std::to_string(slot) + "}"));
    b->ChangeCount(1, false);
    return b;
}

// No slot number is given, because a taunt gets its slot from the call that equips it.
inline std::shared_ptr<Taunt> MakeTaunt(int32_t id) {
    return std::make_shared<Taunt>(
        test::ParseRecord<GameLogic::JSON::JSON_Taunt>("{\"t_id\":" + std::to_string(id) + "}"));
}

}  // namespace items
}  // namespace test
