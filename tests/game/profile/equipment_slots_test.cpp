/*
 * Checks what the player has equipped: weapons, grenades, boosters, taunts and the parts on a
 * weapon. Slots are built from the ids in a profile record and hold no items at first; raising
 * Inventory::OnLoad makes them look those ids up among what the player owns. Tests reach that
 * point either by feeding a whole answer to OnLoading or by filling the inventory's lists and
 * raising the event by hand. After that they call Set and Unset and compare the stored ids, the
 * item pointers and the events.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/settings/settings.h"
#include "game/net/ajax_request.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/inventory.h"
#include "game/profile/weapon_part_slot.h"
#include "game/profile/weapon_slot.h"
#include "tests/game/profile/fake_catalogue.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace JSON = GameLogic::JSON;
using nlohmann::json;
using namespace test::items;

class EquipmentSlotsTest : public ::testing::Test {
protected:
    // The member initialisers below run before this body, so the catalogue and its weapons already
    // exist. Weapons 1 and 2 act as the defaults of slots 1 and 2, and slot 4 has none.
    EquipmentSlotsTest() {
        catalogue->weapons = {default1, default2, rifle, timed, sniper};
        Inventory::SetCatalogue(catalogue);
    }
    ~EquipmentSlotsTest() override { Inventory::SetCatalogue(nullptr); }

    // An inventory answer owning these weapons, loaded.
    void LoadInventory(const std::vector<std::shared_ptr<Weapon>>& owned) {
        json we = json::array();
        for (const auto& w : owned)
            we.push_back({{"id", w->WeaponID()}});
        const json answer = {
            {"result", true}, {"page", "pl"}, {"code", 0}, {"st", 0}, {"data", {{"we", we}}}};
        // The answer takes the same road as a real one, through OnLoading, which then raises
        // OnLoad for the slots that are alive. Slots have to exist before this call to be filled
        // by it.
        AjaxRequest request("inventory");
        Inventory::Instance()->OnLoading(AjaxResult::Text(answer.dump()), request);
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(Inventory::Instance()->Initialized());
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    std::shared_ptr<test::FakeCatalogue> catalogue = std::make_shared<test::FakeCatalogue>();
    std::shared_ptr<Weapon> default1 = MakeWeapon(1, 1);
    std::shared_ptr<Weapon> default2 = MakeWeapon(2, 2);
    std::shared_ptr<Weapon> rifle = MakeWeapon(22, 1);
    std::shared_ptr<Weapon> timed = MakeWeapon(40, 2);
    std::shared_ptr<Weapon> sniper = MakeWeapon(33, 4);
};

// An id of -1 stands for a null weapon in the event.
struct SetRecord {
    int32_t newId = -1;
    int32_t prevId = -1;
    bool changeIds = false;
};

// A default weapon is kept as id 0, which differs from its real id 1, so setting it again still
// reports a change. The rifle is kept as 22, so its second Set reports none.
TEST_F(EquipmentSlotsTest, DefaultWeaponIsStoredAsZeroAndAlwaysCountsAsAChange) {
    LocalWeaponSlot slot(json::parse(R"({"id1":0,"id2":0})"));
    std::vector<SetRecord> sets;
    auto sub = slot.OnSet.Subscribe([&](const auto& n, const auto& p, bool c) {
        sets.push_back({n ? n->WeaponID() : -1, p ? p->WeaponID() : -1, c});
    });
    slot.Set(default1);
    slot.Set(default1);
    rifle->IsBuyed = true;
    slot.Set(rifle);
    slot.Set(rifle);
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_TRUE(sets[0].changeIds);
    EXPECT_TRUE(sets[1].changeIds);
    EXPECT_TRUE(sets[2].changeIds);
    EXPECT_FALSE(sets[3].changeIds);
    // The event hands over the previous weapon as an object with its own id 1, although the slot
    // had stored 0 for it.
    EXPECT_EQ(sets[2].prevId, 1);
    EXPECT_EQ(slot.WeaponID(1), 22);
}

TEST_F(EquipmentSlotsTest, ResolutionFillsOwnedIdsAndDefaultsAndKeepsUnknownOnes) {
    LocalWeaponSlot slot(json::parse(R"({"id1":22,"id2":0,"id4":33,"id5":77})"));
    // Not resolved yet: the profile comes before the inventory.
    EXPECT_EQ(slot.GetWpn(1), nullptr);
    LoadInventory({rifle, sniper});
    EXPECT_EQ(slot.GetWpn(1), rifle);
    EXPECT_EQ(slot.GetWpn(2), default2);
    EXPECT_EQ(slot.GetWpn(4), sniper);
    // An id that cannot be found leaves the pointer empty but stays in the slot, so a later load
    // can still resolve it.
    EXPECT_EQ(slot.GetWpn(5), nullptr);
    EXPECT_EQ(slot.WeaponID(5), 77);
    EXPECT_TRUE(slot.IsEquip(*sniper));
    EXPECT_FALSE(slot.IsEquip(*default1));  // slot 1 holds the rifle
    EXPECT_TRUE(slot.IsEquip(*default2));
}

// Ids are looked up when OnLoad is raised, not in the constructor. The owned rifle is therefore
// missing at first and slot 1 shows its default, but the stored 22 survives and the second load
// finds it.
TEST_F(EquipmentSlotsTest, SlotMadeAfterTheInventoryHoldsOnlyDefaultsUntilTheNextLoad) {
    LoadInventory({rifle});
    LocalWeaponSlot slot(json::parse(R"({"id1":22,"id4":33})"));
    EXPECT_EQ(slot.GetWpn(1), default1);
    EXPECT_EQ(slot.GetWpn(4), nullptr);
    LoadInventory({rifle});
    EXPECT_EQ(slot.GetWpn(1), rifle);
}

TEST_F(EquipmentSlotsTest, ReplacedSlotNoLongerFollowsTheInventory) {
    // Other subscribers may be listening already, so the counts are compared with this starting
    // point.
    const size_t before = Inventory::OnLoad.Count();
    auto weapons = std::make_unique<LocalWeaponSlot>(json::parse(R"({"id1":22})"));
    auto grenades = std::make_unique<LocalGrenadeSlot>(json::parse("{}"));
    auto taunts = std::make_unique<LocalTauntSlot>(json::parse("{}"));
    EXPECT_EQ(Inventory::OnLoad.Count(), before + 3);
    weapons.reset();
    grenades.reset();
    taunts.reset();
    EXPECT_EQ(Inventory::OnLoad.Count(), before);
    // A handler left behind would now be called on a destroyed slot.
    LoadInventory({rifle});
}

// Putting a timed weapon over a permanent one stores the permanent one's id per slot. When the
// timed one is taken off after running out, that weapon is set again and the stored id is cleared
// to -1.
TEST_F(EquipmentSlotsTest, TimedWeaponRunningOutGivesBackTheStoredPreviousWeapon) {
    LocalWeaponSlot slot(json::parse("{}"));
    // An empty inventory still raises OnLoad, which is what puts the default into slot 2.
    LoadInventory({});
    ASSERT_EQ(slot.GetWpn(2), default2);
    timed->SetDuration(std::make_shared<Duration>(100));
    slot.Set(timed);
    // The argument is the slot number and the result a weapon id; both happen to be 2 here.
    EXPECT_EQ(LocalWeaponSlot::GetPrevWpnID(2), 2);

    // Another timed weapon over it keeps the remembered one.
    auto timed2 = MakeWeapon(41, 2);
    timed2->SetDuration(std::make_shared<Duration>(50));
    slot.Set(timed2);
    EXPECT_EQ(LocalWeaponSlot::GetPrevWpnID(2), 2);

    // The duration is swapped for one with nothing left, so the clock need not run. Listeners are
    // added after the earlier Set calls and record just the way back.
    timed2->SetDuration(std::make_shared<Duration>(0));
    std::vector<int32_t> setIds;
    int unsets = 0;
    auto s1 = slot.OnSet.Subscribe(
        [&](const auto& n, const auto&, bool) { setIds.push_back(n->WeaponID()); });
    auto s2 = slot.OnUnset.Subscribe([&](const auto&, bool) { ++unsets; });
    // Returning to the previous weapon counts as a Set, so OnUnset stays silent.
    slot.Unset(timed2, true);
    EXPECT_EQ(setIds, (std::vector<int32_t>{2}));
    EXPECT_EQ(unsets, 0);
    EXPECT_EQ(slot.GetWpn(2), default2);
    EXPECT_EQ(LocalWeaponSlot::GetPrevWpnID(2), -1);
}

// Unset looks at the slot number of the weapon it gets, not at its identity: weapon 50 was never
// equipped, yet it clears the rifle from slot 1.
TEST_F(EquipmentSlotsTest, UnsetClearsTheSlotByNumberAndFallsBackToDefaults) {
    LocalWeaponSlot slot(json::parse("{}"));
    rifle->IsBuyed = sniper->IsBuyed = true;
    slot.Set(rifle);
    slot.Set(sniper);
    auto other = MakeWeapon(50, 1);  // not in slot 1, but of slot 1
    slot.Unset(other, false);
    EXPECT_EQ(slot.GetWpn(1), default1);
    EXPECT_EQ(slot.WeaponID(1), 0);
    slot.Unset(sniper, false);
    EXPECT_EQ(slot.GetWpn(4), nullptr);
    // A stored weapon that is neither bought nor default is not re-equipped.
    engine::Settings::SetInt(LocalWeaponSlot::FormPrevWpnPrefsKey(4), 33);
    sniper->IsBuyed = false;
    EXPECT_FALSE(slot.TryToEquipPrevWpn(4));
}

TEST_F(EquipmentSlotsTest, GrenadesAndBoostersGoToTheirOwnSlotNumber) {
    auto frag = MakeGrenade(5, 2, 3);
    auto empty = MakeGrenade(6, 1, 0);
    auto spare = MakeGrenade(7, 1, 2);
    // Filling the list and raising OnLoad by hand skips the parsing of an answer and still makes
    // the slots look up their ids.
    Inventory::Instance()->Grenades() = {frag, empty, spare};
    LocalGrenadeSlot grenades(json::parse(R"({"g1":5,"g2":0,"g3":40000})"));
    Inventory::OnLoad(Inventory::Instance());
    EXPECT_EQ(grenades.GetEquippedGrenade(2), frag);  // "g1" named a grenade of slot 2
    EXPECT_EQ(grenades.GetEquippedGrenade(1), nullptr);
    // The list counts from zero, so index 2 belongs to "g3". A signed 16-bit number ends at 32767
    // and would turn 40000 into -25536.
    EXPECT_EQ(grenades.AjaxSlotIDs()[2], 40000);  // not cut to 16 bits
    EXPECT_TRUE(log.Contains("40000"));

    LocalGrenadeSlot owned0(json::parse(R"({"g1":6})"));
    Inventory::OnLoad(Inventory::Instance());
    EXPECT_EQ(owned0.GetEquippedGrenade(1), nullptr);  // a count of 0 is not owned

    // Set accepts a grenade with none left; EquipNotEmptyGrenades then swaps it for one of the
    // same slot that has a count, here spare with 2.
    grenades.Set(empty);
    grenades.EquipNotEmptyGrenades();
    EXPECT_EQ(grenades.GetEquippedGrenade(1), spare);

    // Boosters go in without any inventory load. The two have different slot numbers, so the
    // second does not push out the first.
    LocalBoosterSlot boosters(json::parse("{}"));
    auto kit = MakeBooster(1, 1), armour = MakeBooster(2, 2);
    boosters.Set(kit);
    boosters.Set(armour);
    EXPECT_TRUE(boosters.IsSet(kit.get()));
    EXPECT_TRUE(boosters.IsSet(armour.get()));
    EXPECT_EQ(boosters.GetEquippedBooster(1), kit);
}

TEST_F(EquipmentSlotsTest, TauntSlotsMapNumbersAndKeepTheirIdsInStep) {
    auto taunt12 = MakeTaunt(12);
    auto taunt7 = MakeTaunt(7);
    LocalTauntSlot taunts(json::parse(R"({"i0":0,"i1":0,"i2":0})"));
    std::vector<int32_t> idsSeen;
    // The handler reads the stored id while the event is being raised, which shows whether the
    // slot has updated it by that moment.
    auto sub = taunts.OnSet.Subscribe(
        [&](const auto&, const auto&, int32_t) { idsSeen.push_back(taunts.TauntID(2)); });
    taunts.Set(taunt12, 7);  // any number other than 0 and 1 is slot 2
    EXPECT_EQ(taunts.Taunt2, taunt12);
    EXPECT_EQ(idsSeen, (std::vector<int32_t>{12}));  // updated before other subscribers
    taunts.Set(taunt7, 1);
    // Removal is by taunt and needs no slot number: taunt 7 is found in slot 1, and both its
    // pointer and its id are cleared.
    taunts.UnSet(taunt7);
    EXPECT_EQ(taunts.Taunt1, nullptr);
    EXPECT_EQ(taunts.TauntID(1), 0);
    EXPECT_EQ(taunts.GetTauntByID(12), taunt12);
    EXPECT_TRUE(taunts.IsSet(taunt12));
    // Slots 0 and 1 are empty here, and a null taunt must not match their null pointers.
    EXPECT_FALSE(taunts.IsSet(nullptr));
}

// Unlike weapon slots, which keep an unknown id, taunt slots reset it: 9 is not in the inventory
// and becomes 0, while 12 stays.
TEST_F(EquipmentSlotsTest, TauntIdsNotOwnedDropToZeroAtTheInventoryLoad) {
    auto taunt12 = MakeTaunt(12);
    Inventory::Instance()->Taunts() = {taunt12};
    LocalTauntSlot taunts(json::parse(R"({"i0":12,"i1":9,"i2":0})"));
    Inventory::OnLoad(Inventory::Instance());
    EXPECT_EQ(taunts.Taunt0, taunt12);
    EXPECT_EQ(taunts.TauntID(0), 12);
    EXPECT_EQ(taunts.TauntID(1), 0);
}

TEST_F(EquipmentSlotsTest, PartsFromTheInventoryGoBySlotKey) {
    auto optic = std::make_shared<WeaponPart>(
        test::ParseRecord<JSON::JSON_WeaponPart>(R"({"id":3,"wpt":1,"wids":["22"]})"),
        catalogue->weapons);
    auto muzzle = std::make_shared<WeaponPart>(
        test::ParseRecord<JSON::JSON_WeaponPart>(R"({"id":4,"wpt":2,"wids":["22"]})"),
        catalogue->weapons);
    auto under = std::make_shared<WeaponPart>(
        test::ParseRecord<JSON::JSON_WeaponPart>(R"({"id":5,"wpt":3,"wids":["22"]})"),
        catalogue->weapons);
    // Parse looks the ids up in this list, so it has to be filled first.
    catalogue->parts = {optic, muzzle, under};
    // A part is stored under the key it arrives with, whatever its own type says: muzzle 4 comes
    // as s1 and is then found at position 1. Zero means no change, so part 5, set beforehand,
    // stays at 3.
    WeaponPartSlot& slot = rifle->PartSlot();
    ASSERT_TRUE(slot.SetSlot(under));
    JSON::JSON_InventoryWeapon record;
    record.s1 = 4;   // a muzzle's id in the optic key
    record.s3 = 0;   // keeps the underbarrel part
    record.s5 = 99;  // not in the catalogue: emptied and reported
    slot.Parse(record);
    EXPECT_EQ(slot.GetWeaponPart(1), muzzle);
    EXPECT_EQ(slot.GetWeaponPart(3), under);
    EXPECT_EQ(slot.WeaponPartID(5), 0);
    EXPECT_EQ(slot.ToString(), "[WeaponPartSlot] 1=4, 2=0, 3=5, 4=0, 5=0, 6=0");
    EXPECT_TRUE(slot.IsSet(under.get()));
    EXPECT_FALSE(slot.IsSet(optic.get()));
}

}  // namespace
