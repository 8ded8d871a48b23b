/*
 * Builds items of the various profile kinds from small JSON records and checks what each item then
 * answers: names, states, icons, counts and upgrades. A test writes a record as text, ParseRecord
 * turns it into the record type of that kind, and the item is constructed from the result. Some
 * answers also depend on state outside the item, such as the player's level, the inventory's
 * server time, the owned abilities and the resource index, so those tests set it themselves. Bad
 * input is followed through the pending count of ExceptionAnalytic. The closing tests cover the
 * enumerations and a bare base item without the engine fixture.
 */
#include "game/profile/kx_item.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <vector>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax_request.h"
#include "game/profile/ability_manager.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/blueprint.h"
#include "game/profile/booster.h"
#include "game/profile/enhancer.h"
#include "game/profile/grenade.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/taunt.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_part.h"
#include "game/profile/weapon_part_slot.h"
#include "game/profile/wear.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace JSON = GameLogic::JSON;
using test::ParseRecord;

class KXItemTest : public ::testing::Test {
protected:
    // Declared before the log capture, so it is constructed first and destroyed last, and the
    // capture lives wholly inside its lifetime. GoogleTest builds a new fixture object for each
    // test; the exact report counts below rely on starting from zero.
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(KXItemTest, TheBaseRecordFillsTheCommonPart) {
    const auto r = ParseRecord<JSON::JSON_Wear>(
        R"({"sn":"short","sname":"","val":"","d":15,"p":true,"rar":2,"ena":3,"nlvl":5,"w_id":4,"wt":2,"ord":7})");
    const Wear wear(r);
    EXPECT_EQ(wear.SystemName(), "short");  // "sname" is empty
    EXPECT_EQ(wear.Discount(), 15);
    EXPECT_TRUE(wear.IsHit());
    EXPECT_EQ(wear.RarityType(), ItemRarityType::Legendary);
    // State 3 counts as enabled although its name restricts it, while state 2 on the second item
    // below does not.
    EXPECT_EQ(wear.State(), ItemStateType::OnlyInChest);
    EXPECT_TRUE(wear.Enabled());
    ASSERT_NE(wear.Values(), nullptr);
    // An empty "val" gives a list that is present but empty. A null list is kept for text that
    // cannot be read, so callers can tell the two apart.
    EXPECT_TRUE(wear.Values()->List().empty());
    // Missing prices read as records of zeros: present, offering no term.
    ASSERT_NE(wear.Shop_Cost(), nullptr);
    EXPECT_FALSE(wear.Shop_Cost()->isTimeP());
    EXPECT_EQ(wear.Order(), 7);
    EXPECT_EQ(wear.NeedLvl(), 5u);
    EXPECT_FALSE(wear.IsBuyed);
    EXPECT_TRUE(wear.BlueprintRel() == nullptr);

    // With both names filled, "sname" wins over "sn"; the short name serves only when the other is
    // empty.
    const Wear named(
        ParseRecord<JSON::JSON_Wear>(R"({"sn":"a","sname":"b","ena":2,"w_id":1,"wt":1})"));
    EXPECT_EQ(named.SystemName(), "b");
    EXPECT_FALSE(named.Enabled());
    EXPECT_EQ(named.State(), ItemStateType::Upgrade);
}

TEST_F(KXItemTest, EnabledFollowsTheState) {
    for (int ena : {0, 1, 2, 3, 4}) {
        const Booster b(ParseRecord<JSON::JSON_Booster>("{\"ena\":" + std::to_string(ena) + "}"));
        // States 0 and 2 are the disabled ones. The streamed value names the state that failed,
        // since the loop would otherwise report the same line for all five.
        EXPECT_EQ(b.Enabled(), ena == 1 || ena == 3 || ena == 4) << ena;
    }
}

TEST_F(KXItemTest, LockedBelowTheRequiredLevel) {
    const Booster b(ParseRecord<JSON::JSON_Booster>(R"({"nlvl":5})"));
    // The required level itself is enough: with "nlvl" 5, level 4 is locked and level 5 is open.
    EXPECT_TRUE(b.IsLocked(4));
    EXPECT_FALSE(b.IsLocked(5));
    // Without a level of its own the item reads the player's.
    LocalUser::SetLevel(4);
    EXPECT_TRUE(b.IsLocked());
    // The same item changes its answer after the level is set, so the player's level has to be
    // read at each call and not kept from construction.
    LocalUser::SetLevel(6);
    EXPECT_FALSE(b.IsLocked());
}

TEST_F(KXItemTest, UnreadableModifiersAreReportedOnceAndLeaveNoList) {
    // "val" is a string that itself holds JSON text, hence the escaped quotes: the outer record
    // parses well and only the inner list fails. The item is still built, with its other values in
    // place.
    const Wear wear(ParseRecord<JSON::JSON_Wear>(
        R"({"sn":"broken_hat","val":"[{\"type\":\"1\",\"t\":\"1\",\"health\":\"5\",\"armor\":\"2\"}]"})"));
    EXPECT_EQ(wear.Values(), nullptr);
    // Counted after Values() has been read, so a second report raised by reading the list would
    // show here as 2.
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), 1u);
}

TEST_F(KXItemTest, WeaponRecord) {
    // End times count from the server time of the last inventory answer.
    AjaxRequest request("page=pl&act=inv");
    Inventory::Instance()->OnLoading(AjaxResult::Text(R"({"result":true,"page":"pl","st":1000})"),
                                     request);
    // An assertion that stops the test, because the remaining time checked below is worked out
    // from this figure.
    ASSERT_EQ(Inventory::Instance()->ServerTime(), 1000u);
    const auto r = ParseRecord<JSON::JSON_Weapon>(
        R"({"sname":"w_rifle","val":"","w_id":9,"wt":259,"ws":3,"ammo":30,"ammo_tot":90,"stRa":2.5,"stDa":2.5,
            "stDi":1.25,"stDe":3,"stPo":42.5,"ord":4,"eD":1600,"krit":12})");
    const Weapon w(r);
    EXPECT_TRUE(w.IsDefault());
    // A default weapon answers 0 for its slot, where the non-default weapon further down answers
    // its own id, 10.
    EXPECT_EQ(w.GetWeaponIDForSlot(), 0);
    EXPECT_EQ(w.WeaponType(), WeaponType::HAND_GUN);  // the low 8 bits of 259
    EXPECT_EQ(w.WeaponSlot(), 3);
    EXPECT_EQ(w.Rapidity(), 2.0f);  // halves to even
    // The same 2.5 that is rounded for the rapidity stays whole here, so the rounding belongs to
    // the rapidity and not to reading the record.
    EXPECT_EQ(w.Damage(), 2.5f);
    EXPECT_EQ(w.Power, 42.5f);
    EXPECT_EQ(w.Crit, 12);
    ASSERT_NE(w.GetDuration(), nullptr);
    // "eD" is an absolute end time: 1600 less the server time of 1000 leaves 600 seconds, and the
    // timestamp below gives back the 1600.
    EXPECT_EQ(w.GetDuration()->TotalSec(), 600);
    EXPECT_EQ(w.GetDuration()->TotalSecUnixTimestamp(), 1600);
    // Text keys are built from the numeric id, while the icon and model paths below use the system
    // name. Changing one of the two in a record moves only its own group.
    EXPECT_EQ(w.Name(), "Weapons/w_9_name");
    EXPECT_EQ(w.DescAdditional(), "Weapons/w_9_desca");
    EXPECT_EQ(w.IcoFileName(), "GUI/Icons/Items/Weapon/w_rifle");
    EXPECT_EQ(w.ResourcesModelPath(), "Weapons/WeaponView/w_rifle");
    // An empty list gets exactly one "no optic" marker.
    ASSERT_EQ(w.Values()->List().size(), 1u);
    EXPECT_EQ(w.Values()->List()[0].ValueType(), KXItemData::ValueType::WeaponNoOptic);

    const Weapon optic(ParseRecord<JSON::JSON_Weapon>(
        R"({"w_id":10,"stRa":3.5,"val":"[{\"vt\":1,\"t\":31,\"v\":1}]"})"));
    EXPECT_FALSE(optic.IsDefault());
    EXPECT_EQ(optic.GetWeaponIDForSlot(), 10);
    // Read together with the 2.5 above, this pins the rounding rule: cutting off would give 3
    // here, and rounding halves up would give 3 there.
    EXPECT_EQ(optic.Rapidity(), 4.0f);
    // The list starts with an entry of its own, so it stays at one and does not grow to two with a
    // marker.
    EXPECT_EQ(optic.Values()->List().size(), 1u);
    EXPECT_EQ(optic.GetDuration(), nullptr);  // no end: permanent
    // Without an upgrade set on the weapon, both upgrade questions have a plain answer, false and
    // null, and need no check by the caller beforehand.
    EXPECT_FALSE(optic.CanBeUpgradedToNextLevel());
    EXPECT_EQ(optic.LastUpgradeLevel(), nullptr);
}

TEST_F(KXItemTest, AmmunitionAbilityIsComputedInSinglePrecision) {
    // The product is cut to 17, so the total is 90 + 17 = 107. Working it out so that it reaches a
    // full 18 would give 108 and fail here.
    EXPECT_EQ(Weapon::AmmoTotalWithAbility(90, 20), 107u);  // 20 * 0.01 * 90 falls just below 18
    const Weapon w(ParseRecord<JSON::JSON_Weapon>(R"({"w_id":20,"ammo":30,"ammo_tot":90})"));
    uint32_t magazine = 0, reserve = 0;
    w.GetWpnAmmo(magazine, reserve);
    EXPECT_EQ(magazine, 30u);
    // The reserve is the total less one magazine: 90 - 30 = 60.
    EXPECT_EQ(reserve, 60u);
    // The bought ammunition ability (id 7) adds its percentage.
    AbilityManager::Instance()->InitBaseList(nlohmann::json::parse(
        R"([{"i":7,"l":1,"v":"[{\"t\":\"2\",\"wam\":\"20\"}]","ena":1,"sc":{"tPv":100}}])"));
    // The player's own list carries an id and a level alone; the 20 percent comes from the base
    // list loaded just above.
    AbilityManager::Instance()->Init(nlohmann::json::parse(R"([{"i":7,"l":1}])"));
    // The weapon is not rebuilt, so the ability must be looked up when the ammunition is asked
    // for.
    w.GetWpnAmmo(magazine, reserve);
    EXPECT_EQ(magazine, 30u);
    // The percentage raises the total and leaves the magazine alone: 107 - 30 = 77.
    EXPECT_EQ(reserve, 77u);
    const Weapon melee(ParseRecord<JSON::JSON_Weapon>(R"({"w_id":21})"));
    melee.GetWpnAmmo(magazine, reserve);
    // The owned ability adds nothing to a weapon without ammunition. Both outputs are overwritten,
    // as they still held 30 and 77 from the call before.
    EXPECT_EQ(magazine + reserve, 0u);
}

TEST_F(KXItemTest, WeaponPartsResolveTheirWeaponsAndReportBadIds) {
    std::vector<std::shared_ptr<Weapon>> weapons = {
        std::make_shared<Weapon>(ParseRecord<JSON::JSON_Weapon>(R"({"w_id":3})"))};
    const WeaponPart part(
        ParseRecord<JSON::JSON_WeaponPart>(R"({"id":5,"wpt":1,"stRa":2.5,"wids":["3","x","999"]})"),
        weapons);
    ASSERT_EQ(part.AllowedWeapons.size(), 1u);
    // The part keeps weak references, hence the lock: it does not keep its weapons alive, and the
    // caller's list has to.
    EXPECT_EQ(part.AllowedWeapons[0].lock(), weapons[0]);
    EXPECT_EQ(part.PartType, WeaponPart::Type::OPTIC);
    EXPECT_EQ(part.Rapidity(), 2.0f);
    EXPECT_EQ(part.IcoFileName(), "");
    // Two ids fail to resolve, "x" being no number and "999" matching no weapon in the list, yet
    // only one report is counted.
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), 1u);
}

TEST_F(KXItemTest, APartIsEquippedWhileAWeaponItFitsHoldsIt) {
    std::vector<std::shared_ptr<Weapon>> weapons;
    for (const char* record : {R"({"w_id":3})", R"({"w_id":4})", R"({"w_id":5})"})
        weapons.push_back(std::make_shared<Weapon>(ParseRecord<JSON::JSON_Weapon>(record)));
    // Both parts have the same type and fit weapons 3 and 4, but not 5. Sharing the type is what
    // makes them compete for one slot later on.
    auto part = std::make_shared<WeaponPart>(
        ParseRecord<JSON::JSON_WeaponPart>(R"({"id":5,"wpt":2,"wids":["3","4"]})"), weapons);
    auto other = std::make_shared<WeaponPart>(
        ParseRecord<JSON::JSON_WeaponPart>(R"({"id":6,"wpt":2,"wids":["3","4"]})"), weapons);
    EXPECT_FALSE(part->IsEquippedToAnyWeapon());
    // On a weapon it does not fit, the part does not count.
    ASSERT_TRUE(weapons[2]->PartSlot().SetSlot(part));
    // SetSlot accepts the part on weapon 5 without checking the fit; the question of being
    // equipped is what looks at the allowed weapons.
    EXPECT_FALSE(part->IsEquippedToAnyWeapon());
    ASSERT_TRUE(weapons[1]->PartSlot().SetSlot(part));  // the second weapon it fits
    EXPECT_TRUE(part->IsEquippedToAnyWeapon());
    EXPECT_TRUE(part->IsUsedByLocalUser());
    EXPECT_FALSE(other->IsEquippedToAnyWeapon());
    EXPECT_NE(part->ToString().find("IsEquippedToAnyWeapon=True"), std::string::npos)
        << part->ToString();
    // Another part of its type in that slot takes its place.
    ASSERT_TRUE(weapons[1]->PartSlot().SetSlot(other));
    // The part still sits on weapon 5 at this point, which again does not count.
    EXPECT_FALSE(part->IsEquippedToAnyWeapon());
    EXPECT_TRUE(other->IsEquippedToAnyWeapon());
    for (const auto& w : weapons) {  // the slots hold the parts: let them go
        bool changed = false;
        w->PartSlot().ResetSlot(*part, changed);
    }
}

TEST_F(KXItemTest, WearTermsAndModelPath) {
    // Kind 2 contributes the folder "Masks" to both the text key and the icon path. Its model path
    // is empty, whereas kind 8 below gets one from the system name.
    const Wear mask(ParseRecord<JSON::JSON_Wear>(R"({"sname":"m1","w_id":2,"wt":2})"));
    EXPECT_EQ(mask.Name(), "Wears/wear_Masks_m1_name");
    EXPECT_EQ(mask.IcoFileName(), "GUI/Icons/Items/Masks/m1");
    EXPECT_EQ(mask.ResourcesModelPath(), "");
    const Wear other(ParseRecord<JSON::JSON_Wear>(R"({"sname":"o1","w_id":3,"wt":8})"));
    EXPECT_EQ(other.ResourcesModelPath(), "Wears/o1");
    EXPECT_TRUE(other.HasItsOwnModel());
}

TEST_F(KXItemTest, ConsumablesCountInSixteenBits) {
    Booster b(ParseRecord<JSON::JSON_Booster>(R"({"id":1,"bs":2,"bc":3000,"bv":25,"bt":1})"));
    EXPECT_FALSE(b.IsDefault());
    EXPECT_EQ(b.Name(), "Booster/b_1_name");
    EXPECT_EQ(b.IcoFileName(), "");
    // The flag chooses between setting and adding: false sets the count to 2, then true adds 3 to
    // make 5.
    b.ChangeCount(2, false);
    b.ChangeCount(3, true);
    EXPECT_EQ(b.Count(), 5);
    EXPECT_TRUE(b.IsBuyed);
    // Ownership follows the count, so setting it to zero takes the item away again.
    b.ChangeCount(0, false);
    EXPECT_FALSE(b.IsBuyed);
    b.ChangeCount(32767, false);
    b.ChangeCount(1, true);
    EXPECT_EQ(b.Count(), -32768);  // wraps
    // Being owned means a count above zero, not merely a count other than zero, so the wrapped
    // negative value reads as not owned.
    EXPECT_FALSE(b.IsBuyed);

    Grenade g(
        ParseRecord<JSON::JSON_Grenade>(R"({"id":4,"sn":"short","sname":"","lt":2500,"wt":101})"));
    EXPECT_EQ(g.SystemName(), "");  // grenades take "sname" alone
    // "lt" is divided by 1000 and the remainder dropped: 2500 gives 2, and 999 below gives 0.
    EXPECT_EQ(g.Delay(), 2);
    EXPECT_EQ(g.WeaponType(), WeaponType::MINE_SPIDER);
    EXPECT_EQ(g.Name(), "Grenades/g_4_name");
    EXPECT_EQ(Grenade(ParseRecord<JSON::JSON_Grenade>(R"({"lt":999})")).Delay(), 0);
}

TEST_F(KXItemTest, TauntsHealByTheirValAndKeepNoModifiers) {
    // Taunts take "sn" even when "sname" is filled, the reverse of the wear records. Their "val"
    // is a plain number as text, not a modifier list, and "dur" is cut to whole seconds, 1999
    // giving 1.
    const Taunt t(ParseRecord<JSON::JSON_Taunt>(
        R"({"t_id":1,"sn":"Taunt1","sname":"other","val":"20","dur":1999})"));
    EXPECT_TRUE(t.IsDefault());
    EXPECT_EQ(t.SystemName(), "Taunt1");
    EXPECT_EQ(t.HealHPCount, 20);
    EXPECT_EQ(t.CooldownSec, 1);
    EXPECT_EQ(t.Values(), nullptr);
    EXPECT_EQ(t.IcoFileName(), "GUI/Icons/Taunt/1");
    const Taunt odd(ParseRecord<JSON::JSON_Taunt>(R"({"t_id":2,"val":"12.5","dur":0})"));
    // Text that is not a whole number counts as 0; it is not cut to 12.
    EXPECT_EQ(odd.HealHPCount, 0);
    EXPECT_EQ(odd.CooldownSec, 0);
    EXPECT_FALSE(odd.IsDefault());
}

TEST_F(KXItemTest, EnhancerIconsHaveAtLeastThreeDigits) {
    // Three digits are a minimum width: 12 is padded to 012, while 1234 keeps its four digits.
    EXPECT_EQ(Enhancer(ParseRecord<JSON::JSON_Enhancer>(R"({"e_id":12})")).IcoFileName(),
              "GUI/Icons/Enhancer/012");
    EXPECT_EQ(Enhancer(ParseRecord<JSON::JSON_Enhancer>(R"({"e_id":1234})")).IcoFileName(),
              "GUI/Icons/Enhancer/1234");
    // The record holds 5, so a clan enhancer is not recognised by comparing with 1.
    EXPECT_TRUE(Enhancer(ParseRecord<JSON::JSON_Enhancer>(R"({"e_id":2,"iC":5})")).IsClan());
}

TEST_F(KXItemTest, IconsFallBackToTheErrorIconAndKeepIt) {
    test::DataFolder data;
    // The folder is written here as "Gui" while item icon paths begin with "GUI", and the lookup
    // still has to match them.
    data.Write("Gui/Icons/_assets.json",
               R"({"textures": {"errorIcon": {"width": 8, "height": 8}}})");
    data.Write("Gui/Icons/Items/Weapon/_assets.json",
               R"({"textures": {"w_ok": {"width": 4, "height": 4}}})");
    // Has to follow the writes, so that the lookups below see the index files just written.
    engine::Resources::Refresh();
    Weapon ok(ParseRecord<JSON::JSON_Weapon>(R"({"sname":"w_ok","w_id":11})"));
    Weapon missing(ParseRecord<JSON::JSON_Weapon>(R"({"sname":"w_gone","w_id":12})"));
    ASSERT_NE(ok.Ico(), nullptr);
    EXPECT_EQ(ok.Ico()->name(), "w_ok");
    // This first request settles which icon the item keeps, so it must come before the missing
    // texture is added.
    auto icon = missing.Ico();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->name(), "errorIcon");
    // The item's own icon appearing later does not replace the kept one.
    data.Write(
        "Gui/Icons/Items/Weapon/_assets.json",
        R"({"textures": {"w_ok": {"width": 4, "height": 4}, "w_gone": {"width": 4, "height": 4}}})");
    engine::Resources::Refresh();
    // Compares with the icon held from the earlier call, not with its name, so finding an error
    // icon afresh is not what is asked for.
    EXPECT_EQ(missing.Ico(), icon);
}

TEST_F(KXItemTest, BlueprintsCraftWithEnoughAndRaiseTheirEvent) {
    // "cnt" is the price of one craft in blueprints: 7 in hand leave 7 - 5 = 2, and the second
    // craft, with too few, takes nothing.
    Blueprint bp(
        ParseRecord<JSON::JSON_Blueprint>(R"({"i":3,"it":1,"iid":10,"cnt":5,"sc":{"t1v":100}})"));
    EXPECT_EQ(bp.Order, 9999);
    EXPECT_EQ(bp.Cost.SelectedDuration(), DurationType::DAY);
    int events = 0;
    // The counter is declared before the subscription that writes to it, so it outlives the
    // callback's reference.
    auto sub = bp.OnCurrentCountUpdatedEvent.Subscribe([&] { ++events; });
    bp.SetCurrentCount(7);
    bp.Craft();
    EXPECT_EQ(bp.CurrentCount(), 2);
    bp.Craft();
    EXPECT_EQ(bp.CurrentCount(), 2);
    // One raise from setting the count and one from the first craft; the refused craft raises
    // none.
    EXPECT_EQ(events, 2);
    bp.SetCurrentCount(2);
    EXPECT_EQ(events, 3);  // an unchanged count is still announced
    // The answer is the full 5 of a craft, not the 3 still lacking with 2 in hand.
    EXPECT_EQ(bp.BlueprintsNeededCountToNextNotBuyedUpgrade(), 5);
}

TEST_F(KXItemTest, UpgradeChainsStopAtTheirLastEnabledLevel) {
    auto first =
        std::make_shared<Weapon>(ParseRecord<JSON::JSON_Weapon>(R"({"w_id":10,"stPo":10})"));
    auto second =
        std::make_shared<Weapon>(ParseRecord<JSON::JSON_Weapon>(R"({"w_id":11,"stPo":20})"));
    auto l1 = std::make_shared<WeaponUpgrade>(ParseRecord<JSON::JSON_Upgrades::JSON_BaseUpgrade>(
                                                  R"({"u_id":1,"lvl":1,"w_id":10,"ena":true})"),
                                              first);
    auto l2 = std::make_shared<WeaponUpgrade>(
        ParseRecord<JSON::JSON_Upgrades::JSON_BaseUpgrade>(
            R"({"u_id":1,"lvl":2,"w_id":11,"ena":true,"bid":4,"bcn":3})"),
        second);
    // A level may exist without its weapon; the null item makes the walks below prove that they
    // cope with it.
    auto l3 = std::make_shared<WeaponUpgrade>(ParseRecord<JSON::JSON_Upgrades::JSON_BaseUpgrade>(
                                                  R"({"u_id":1,"lvl":3,"w_id":99,"ena":true})"),
                                              nullptr);
    // Links go both ways: each level knows the first one and its successor, and each weapon knows
    // its own level. A chain missing one of these could not be walked from every level.
    for (const auto& l : {l1, l2, l3})
        l->SetFirstLevel(l1);
    l1->SetNextLevel(l2);
    l2->SetNextLevel(l3);
    first->SetUpgrade(l1);
    second->SetUpgrade(l2);
    EXPECT_EQ(l2->Currency, BaseUpgrade::UpgradeCurrency::BlueprintsAndMoney);
    EXPECT_TRUE(first->CanBeUpgradedToNextLevel());
    // The last level's weapon is missing from the catalogue: its power is
    // not read from nothing.
    EXPECT_EQ(first->LastUpgradeLevel(), l3);
    // The end of the chain has no weapon to ask, so the answer is the first weapon's own 10, not
    // the 20 of the level between.
    EXPECT_EQ(first->MaxPower(), 10.0f);
    EXPECT_EQ(l1->GetLastLevel(true), 3);
    // No previous link is set by hand; the level finds its predecessor through the links given
    // above.
    EXPECT_EQ(l3->PrevUpgrade(), l2);
    second->IsBuyed = true;
    EXPECT_TRUE(l1->IsAnyUpLevelAlreadyBought());
    EXPECT_EQ(l1->NeededBlueprintsToNextNotBuyedUpgrade(), 3);
    // The argument is a weapon id, that of the second weapon, and not a level number.
    l1->DisableAll(11);
    EXPECT_FALSE(first->Enabled());
    EXPECT_TRUE(second->IsBuyed);                                  // the excepted level stays
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), 1u);  // the level without an item
}

TEST(ItemEnumerationsTest, WearKindsAndTerms) {
    KXWearTypeIterator it;
    std::vector<KXWearType> kinds;
    // The iterator starts before its first kind, so MoveNext comes before the first Current.
    while (it.MoveNext())
        kinds.push_back(it.Current());
    ASSERT_EQ(kinds.size(), 9u);
    EXPECT_EQ(kinds.front(), KXWearType::Hats);
    EXPECT_EQ(kinds.back(), KXWearType::Heads);
    // Goes back to before the first kind, which lets the second walk count nine again.
    it.Reset();
    int again = 0;
    while (it.MoveNext())
        ++again;
    EXPECT_EQ(again, 9);
    EXPECT_EQ(ItemLocalization::GetName(KXWearType::Masks), "Wear/Masks");
    // Kinds without a term answer this exact text, spelling included; correcting it on one side
    // alone breaks the match.
    EXPECT_EQ(ItemLocalization::GetName(KXWearType::None), "unkown");
    EXPECT_EQ(ItemLocalization::GetName(WeaponType::SNOW_GUN), "Weapon/SNOW_GUN");
    EXPECT_EQ(ItemLocalization::GetName(WeaponType::BOMB_LAUNCHER), "Weapon/BOMB_LAUNCHER");
    EXPECT_EQ(ItemLocalization::GetName(WeaponType::ACID_THROWER), "unkown");
    EXPECT_EQ(ItemLocalization::GetName(WeaponType::GRENADE), "unkown");
}

TEST(ItemEnumerationsTest, TheBaseKindAnswersNotImplemented) {
    KXItem item;
    EXPECT_THROW(item.IsUsedByLocalUser(), std::logic_error);
    EXPECT_THROW(item.EquipToLocalUser(), std::logic_error);
    EXPECT_EQ(item.Order(), 9999);
    // A bare item has no cost record at all, unlike an item built from a record without prices,
    // which has one full of zeros.
    EXPECT_EQ(item.Shop_Cost(), nullptr);
    EXPECT_TRUE(item.IsDefault());
}

}  // namespace
