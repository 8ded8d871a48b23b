// The inventory's store over a small catalogue: adding and finding, the
// shop's purchase events, expiry, blueprints from chests and part requests.

#include "game/profile/inventory.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/net/ajax_request.h"
#include "game/profile/duration_manager.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon_part_slot.h"
#include "tests/game/profile/fake_catalogue.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace JSON = GameLogic::JSON;
using test::ParseRecord;

// Neither the item type T nor its record type R can be deduced from a string, so callers name
// both. T needs a constructor that takes the record alone.
template <class T, class R>
std::shared_ptr<T> Make(const std::string& json) {
    return std::make_shared<T>(ParseRecord<R>(json));
}

// A catalogue of a few items of each kind.
std::shared_ptr<test::FakeCatalogue> SmallCatalogue() {
    auto shop = std::make_shared<test::FakeCatalogue>();
    shop->weapons = {Make<Weapon, JSON::JSON_Weapon>(R"({"w_id":22,"wt":1,"ws":1,"ena":1})"),
                     Make<Weapon, JSON::JSON_Weapon>(R"({"w_id":23,"wt":1,"ws":1,"ena":1})")};
    shop->wears = {Make<Wear, JSON::JSON_Wear>(R"({"w_id":5,"wt":1,"ena":1})")};
    shop->taunts = {Make<Taunt, JSON::JSON_Taunt>(R"({"t_id":1,"ena":1})"),
                    Make<Taunt, JSON::JSON_Taunt>(R"({"t_id":2,"ena":1})"),
                    Make<Taunt, JSON::JSON_Taunt>(R"({"t_id":3,"ena":1})")};
    shop->enhancers = {Make<Enhancer, JSON::JSON_Enhancer>(R"({"e_id":4,"ena":1})")};
    shop->grenades = {Make<Grenade, JSON::JSON_Grenade>(R"({"id":1,"ws":1,"ena":1})"),
                      Make<Grenade, JSON::JSON_Grenade>(R"({"id":2,"ws":1,"ena":1})")};
    shop->boosters = {Make<Booster, JSON::JSON_Booster>(R"({"id":1,"ena":1})")};
    // Parts cannot go through Make, since their constructor also takes the weapons that "wids"
    // refers to. The weapons list must therefore be filled before this line.
    shop->parts = {std::make_shared<WeaponPart>(
        ParseRecord<JSON::JSON_WeaponPart>(R"({"id":6,"wpt":1,"wids":["22"]})"), shop->weapons)};
    return shop;
}

// GoogleTest builds a new fixture for each test, so the shop is made afresh too. That matters
// because the inventory writes IsBuyed, counts and durations into the catalogue objects
// themselves.
class InventoryTest : public ::testing::Test {
protected:
    void SetUp() override { Inventory::SetCatalogue(shop); }
    void TearDown() override { Inventory::SetCatalogue(nullptr); }

    test::FreshEngine fresh;
    engine::LogCapture log;
    std::shared_ptr<test::FakeCatalogue> shop = SmallCatalogue();
    Inventory* inv = Inventory::Instance();
};

// The ownership check covers four kinds. For grenades, boosters and parts it finds nothing even
// when the item is listed, so their second pass adds a duplicate and the lists reach 2.
TEST_F(InventoryTest, OnlyWearsWeaponsTauntsAndEnhancersCountAsOwned) {
    // Added twice through the checked road: the first four kinds once.
    for (int n = 0; n < 2; ++n) {
        inv->AddItemIfDoesNotExist(inv->Wears(), shop->wears[0], false);
        inv->AddItemIfDoesNotExist(inv->Weapons(), shop->weapons[0], false);
        inv->AddItemIfDoesNotExist(inv->Taunts(), shop->taunts[1], false);
        inv->AddItemIfDoesNotExist(inv->Enhancers(), shop->enhancers[0], false);
        inv->AddItemIfDoesNotExist(inv->Grenades(), shop->grenades[0], false);
        inv->AddItemIfDoesNotExist(inv->Boosters(), shop->boosters[0], false);
        inv->AddItemIfDoesNotExist(inv->WeaponParts(), shop->parts[0], false);
    }
    EXPECT_EQ(inv->Wears().size(), 1u);
    EXPECT_EQ(inv->Weapons().size(), 1u);
    EXPECT_EQ(inv->Taunts().size(), 1u);
    EXPECT_EQ(inv->Enhancers().size(), 1u);
    EXPECT_EQ(inv->Grenades().size(), 2u);
    EXPECT_EQ(inv->Boosters().size(), 2u);
    EXPECT_EQ(inv->WeaponParts().size(), 2u);
    // This grenade is in the list twice by now and is still reported as not owned.
    EXPECT_FALSE(inv->IsHaveWithID(shop->grenades[0].get()));
    EXPECT_TRUE(inv->IsHaveWithID(shop->weapons[0].get()));
    EXPECT_FALSE(inv->IsHaveWithID(shop->weapons[1].get()));
    EXPECT_FALSE(inv->IsHaveWithID(nullptr));
    EXPECT_TRUE(shop->parts[0]->IsBuyed);
    EXPECT_TRUE(shop->parts[0]->Enabled());
}

TEST_F(InventoryTest, PurchaseEventsAddByExactKind) {
    inv->ShopOnBuyed(std::any(shop->weapons[1]));
    // std::any remembers the exact pointer type, so a taunt held as shared_ptr<KXItem> is a
    // different case from one held by its own type. The inventory has to look at the object behind
    // the base pointer to find the right list.
    inv->ShopOnBuyed(std::any(std::shared_ptr<KXItem>(shop->taunts[2])));
    inv->ShopOnBuyed(std::any(shop->grenades[0]));  // not a kind the lists take here
    // A payload that is no item at all is ignored without an exception.
    inv->ShopOnBuyed(std::any(42));
    EXPECT_EQ(inv->Weapons().size(), 1u);
    ASSERT_EQ(inv->Taunts().size(), 1u);
    EXPECT_EQ(inv->Grenades().size(), 0u);
    // A bought grenade is listed once however often it is bought; the first
    // with some left serves a slot.
    inv->ShopOnBuyedGrenade(shop->grenades[0]);
    inv->ShopOnBuyedGrenade(shop->grenades[0]);
    inv->ShopOnBuyedGrenade(shop->grenades[1]);
    // Three purchases of two grenades give two entries: this road compares the objects listed,
    // unlike AddItemIfDoesNotExist, which would have listed the first one twice.
    EXPECT_EQ(inv->Grenades().size(), 2u);
    EXPECT_EQ(inv->GetNotEmptyGrenade(1), nullptr);  // none has a count yet
    shop->grenades[1]->ChangeCount(2, false);
    EXPECT_EQ(inv->GetNotEmptyGrenade(1), shop->grenades[1]);
    // Both grenades now have a count, and the one listed earlier wins although the other has more
    // left.
    shop->grenades[0]->ChangeCount(1, false);
    EXPECT_EQ(inv->GetNotEmptyGrenade(1), shop->grenades[0]);
    EXPECT_EQ(inv->GetNotEmptyGrenade(2), nullptr);
}

TEST_F(InventoryTest, ExpiredItemLeavesItsListAndItsCatalogueObject) {
    const auto enhancer = shop->enhancers[0];
    enhancer->SetDuration(std::make_shared<Duration>(60));
    inv->AddItemIfDoesNotExist(inv->Enhancers(), enhancer, false);
    test::EventRecorder ended(inv->OnItemTimerEnd);
    // Called directly with 60 seconds still left: the handler takes the end as given and does not
    // look at the clock. The object in the list is also the catalogue's, so its duration and
    // IsBuyed are cleared in the shop as well.
    inv->OnDurationEnd(enhancer);
    EXPECT_TRUE(inv->Enhancers().empty());
    EXPECT_FALSE(enhancer->GetDuration());
    EXPECT_FALSE(enhancer->IsBuyed);
    ASSERT_EQ(ended.count(), 1u);
    EXPECT_EQ(ended.Last<0>(), enhancer);

    // One the catalogue lacks still leaves the list, with no item in the event.
    auto stray = Make<Enhancer, JSON::JSON_Enhancer>(R"({"e_id":99})");
    // Put straight into the list, since this item is in no catalogue.
    inv->Enhancers().push_back(stray);
    inv->OnDurationEnd(stray);
    EXPECT_TRUE(inv->Enhancers().empty());
    ASSERT_EQ(ended.count(), 2u);
    EXPECT_EQ(ended.Last<0>(), nullptr);
    // Other owners of a duration are not the inventory's.
    inv->OnDurationEnd(nullptr);
    EXPECT_EQ(ended.count(), 2u);
}

// The taunt runs out in slot 2, but the default goes into slot 0, which was empty until then. The
// default is taunt 1, the first in the catalogue, and need not be owned.
TEST_F(InventoryTest, ExpiredTauntInAnySlotPutsTheDefaultIntoSlotZero) {
    LocalUser::TauntSlot() = std::make_shared<LocalTauntSlot>(nlohmann::json::object());
    const auto taunt = shop->taunts[2];
    inv->AddItemIfDoesNotExist(inv->Taunts(), taunt, false);
    LocalUser::TauntSlot()->Set(taunt, 2);
    inv->OnDurationEnd(taunt);
    EXPECT_EQ(LocalUser::TauntSlot()->Taunt0, shop->taunts[0]);
    EXPECT_TRUE(inv->Taunts().empty());
    // Without a taunt slot yet, the expiry still takes it out of the list.
    LocalUser::TauntSlot().reset();
    // With the slot object gone, the handler has to cope with a null pointer before it reaches the
    // list.
    inv->AddItemIfDoesNotExist(inv->Taunts(), shop->taunts[1], false);
    inv->OnDurationEnd(shop->taunts[1]);
    EXPECT_TRUE(inv->Taunts().empty());
}

TEST_F(InventoryTest, BlueprintsFromAChestJoinTheOwnedStack) {
    auto bp = std::make_shared<Blueprint>(
        ParseRecord<JSON::JSON_Blueprint>(R"({"i":8,"it":1,"iid":23,"cnt":10})"));
    // The amount comes first and is added to what is already there: 3 + 2 = 5 in one entry. The
    // record's cnt of 10 does not enter the current count.
    inv->AddBlueprintsFromChest(3, bp);
    ASSERT_EQ(inv->Blueprints().size(), 1u);
    EXPECT_EQ(bp->CurrentCount(), 3);
    inv->AddBlueprintsFromChest(2, bp);
    EXPECT_EQ(inv->Blueprints().size(), 1u);
    EXPECT_EQ(bp->CurrentCount(), 5);
}

// The two calls leave out a different argument each, the part and then the weapon. Both must
// return before an event is raised or the weapon's part slot is touched.
TEST_F(InventoryTest, PartRequestWithoutAPartDoesNothing) {
    test::EventRecorder set(inv->OnWeaponPartHasBeenSetEvent);
    test::EventRecorder unset(inv->OnWeaponPartHasBeenUnsetEvent);
    inv->SetWeaponPart(shop->weapons[0], nullptr);
    inv->UnsetWeaponPart(nullptr, shop->parts[0]);
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(unset.empty());
    EXPECT_EQ(shop->weapons[0]->PartSlot().WeaponPartID(1), 0);
}

TEST_F(InventoryTest, PrepareStartEmptiesEveryListButKeepsTheItems) {
    const auto taunt = shop->taunts[1];
    taunt->SetDuration(std::make_shared<Duration>(100));
    inv->AddItem(taunt, false);
    inv->AddItem(shop->weapons[0], false);
    // AddItem also registers a timed item with DurationManager, so no separate call to Add is
    // needed.
    EXPECT_TRUE(DurationManager::IsCountainObject<Taunt>(*taunt));
    inv->PrepareStart();
    EXPECT_TRUE(inv->Taunts().empty());
    EXPECT_TRUE(inv->Weapons().empty());
    // Unlike an expiry, emptying the lists leaves the duration on the item.
    EXPECT_TRUE(taunt->GetDuration());
}

}  // namespace

namespace {

// An end time in a record is absolute and becomes seconds left by subtracting the server's time:
// 1100 - 1000 = 100. The answer must be loaded before the weapon is made, because the duration is
// worked out during construction.
TEST_F(InventoryTest, CatalogueEndTimesCountFromTheLastAnswersServerTime) {
    AjaxRequest request("inventory");
    // An empty data object is enough for the load to count as done and for st to be taken over.
    inv->OnLoading(AjaxResult::Text(R"({"result":true,"st":1000,"data":{}})"), request);
    ASSERT_TRUE(inv->Initialized());
    EXPECT_EQ(inv->ServerTime(), 1000u);
    const auto timed = Make<Weapon, JSON::JSON_Weapon>(R"({"w_id":30,"ws":1,"eD":1100})");
    ASSERT_TRUE(timed->GetDuration());
    EXPECT_EQ(timed->GetDuration()->TotalSec(), 100);
}

}  // namespace
