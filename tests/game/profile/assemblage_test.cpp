/*
 * Builds shop wears and weapons from JSON records, builds sets whose "items" text refers to them
 * by id, and checks what the sets report. Constructing a set reads its ids, names and modifiers;
 * SyncWithShop then links the ids to shop objects, so the tests of enumeration, prices and
 * ownership call it first. Ownership flags live on the shop objects, and the set's answers follow
 * them. The fixture captures the log, since some outcomes show up there.
 */
#include "game/profile/assemblage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace JSON = GameLogic::JSON;
using test::ParseRecord;

// The second price is a tenth of the first by integer division, so one argument feeds both totals:
// 250 gives tPv 250 and tPr 25.
std::shared_ptr<Wear> MakeWear(int32_t id, uint32_t level = 0, uint32_t price = 0) {
    return std::make_shared<Wear>(ParseRecord<JSON::JSON_Wear>(
        "{\"w_id\":" + std::to_string(id) + ",\"wt\":1,\"nlvl\":" + std::to_string(level) +
        ",\"sc\":{\"tPv\":" + std::to_string(price) + ",\"tPr\":" + std::to_string(price / 10) +
        "}}"));
}

// The record has no tPr, so a weapon adds to the V cost only.
std::shared_ptr<Weapon> MakeWeapon(int32_t id, uint32_t level = 0, uint32_t price = 0) {
    return std::make_shared<Weapon>(ParseRecord<JSON::JSON_Weapon>(
        "{\"w_id\":" + std::to_string(id) + ",\"nlvl\":" + std::to_string(level) +
        ",\"sc\":{\"tPv\":" + std::to_string(price) + "}}"));
}

// A set whose "items" text lists the given wears and weapons.
std::shared_ptr<Assemblage> MakeSet(const std::vector<int32_t>& wears,
                                    const std::vector<int32_t>& weapons, int32_t id = 4) {
    // Wears are listed with "it" 3 under "id", weapons with "it" 1 under "w_id". nlohmann turns
    // each braced list of key and value pairs into an object.
    nlohmann::json items = nlohmann::json::array();
    for (int32_t w : wears)
        items.push_back({{"it", 3}, {"id", w}});
    for (int32_t w : weapons)
        items.push_back({{"it", 1}, {"w_id", w}});
    // "items" is a string that itself holds JSON, hence the dump instead of a nested array.
    return std::make_shared<Assemblage>(
        nlohmann::json{{"id", id}, {"items", items.dump()}, {"ord", 6}});
}

class AssemblageTest : public ::testing::Test {
protected:
    // Declared before the log capture, so it is constructed first and destroyed last.
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(AssemblageTest, EnumeratesItsWearsThenItsWeapons) {
    struct Case {
        std::vector<int32_t> wears, weapons;
    };
    for (const Case& c : {Case{{1, 2}, {7}}, Case{{1}, {7, 8, 9}}, Case{{}, {}}}) {
        std::vector<std::shared_ptr<Wear>> shopWears;
        std::vector<std::shared_ptr<Weapon>> shopWeapons;
        for (int32_t id : c.wears)
            shopWears.push_back(MakeWear(id));
        for (int32_t id : c.weapons)
            shopWeapons.push_back(MakeWeapon(id));
        const auto set = MakeSet(c.wears, c.weapons);
        set->SyncWithShop(shopWears, shopWeapons);

        // Comparing shared pointers compares addresses, so the walk must yield the very shop
        // objects, not equal copies.
        std::vector<std::shared_ptr<KXItem>> expected(shopWears.begin(), shopWears.end());
        expected.insert(expected.end(), shopWeapons.begin(), shopWeapons.end());
        std::vector<std::shared_ptr<KXItem>> walked;
        for (const auto& item : set->Items())
            walked.push_back(item);
        EXPECT_EQ(walked, expected) << c.wears.size() << " wears, " << c.weapons.size();

        // A second walk, by hand, checks the positions a range-for never shows: before the first
        // item, past the end and after a reset.
        AssemblagesItemsIterator it = set->GetEnumerator();
        EXPECT_EQ(it.Current(), nullptr);  // before the first item
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(it.MoveNext());
        EXPECT_FALSE(it.MoveNext());
        EXPECT_EQ(it.Current(), nullptr);  // past the end
        it.Reset();
        // After the reset the walk can start again, except in the empty set, where even the first
        // step fails.
        EXPECT_EQ(it.MoveNext(), !expected.empty());
    }
    // These counts belong to the first case, with two wears and one weapon; the index starts at
    // -1, before the first item.
    EXPECT_TRUE(
        log.Contains("[AssemblagesItemsIterator] Wears count=2, Weapons count=1, "
                     "MaxIndex=3, CurrentIndex=-1"));
}

TEST_F(AssemblageTest, ReadsItsObjectAndItsItemsText) {
    const Assemblage set(nlohmann::json{
        {"id", 9},
        {"val", R"([{"vt":1,"t":1,"v":20}])"},
        {"items", R"([{"it":"3","id":12},{"it":5,"id":3},{"id":4},null,{"it":1,"w_id":41}])"},
        {"ord", 2}});
    EXPECT_EQ(set.ID(), 9);
    EXPECT_EQ(set.Name(), "Assemblages/assemblage_9_name");
    EXPECT_EQ(set.DescAdditional(), "Assemblages/assemblage_9_desca");
    EXPECT_EQ(set.NDescAdditional(), "Assemblages/assemblage_9_ndesc");
    // The kind may be a string, as in "it":"3". The entry of kind 5, the one without a kind and
    // the null are skipped without spoiling the rest.
    EXPECT_EQ(set.WearsIDs(), std::vector<int32_t>{12});
    EXPECT_EQ(set.WeaponsIDs(), std::vector<int32_t>{41});
    EXPECT_EQ(set.Order(), 2);
    EXPECT_EQ(set.IcoFileName(), "Gui/Icons/Items/Assemblage/sets_9");
    ASSERT_NE(set.Values(), nullptr);
    ASSERT_EQ(set.Values()->List().size(), 1u);
    EXPECT_EQ(set.Values()->List()[0].Value(), 20);

    // Items that are not an array: logged, the set keeps its id, names and
    // modifiers, and nothing after the items.
    const Assemblage broken(nlohmann::json{
        {"id", 3}, {"val", R"([{"vt":1,"t":1,"v":5}])"}, {"items", R"({"it":3})"}, {"ord", 8}});
    EXPECT_TRUE(log.Contains("[Assemblage] items in json is incorrect"));
    EXPECT_EQ(broken.ID(), 3);
    // "ord" was 8 in the object, but reading stops at the bad items, so the default stays.
    EXPECT_EQ(broken.Order(), 0);
    EXPECT_EQ(broken.IcoFileName(), "");
    EXPECT_NE(broken.Values(), nullptr);
    EXPECT_TRUE(broken.WearsIDs().empty());

    // Inputs that cannot make a set throw, for the loader to refuse the text.
    EXPECT_ANY_THROW(Assemblage(nlohmann::json{{"id", 70000}, {"items", "[]"}}));
    // A wear entry without its "id" throws, unlike an entry without a kind, which is skipped.
    EXPECT_ANY_THROW(Assemblage(nlohmann::json{{"id", 1}, {"items", R"([{"it":3}])"}}));
}

TEST_F(AssemblageTest, PricesLevelsAndOwnership) {
    const std::vector<std::shared_ptr<Wear>> wears{MakeWear(1, 3, 100), MakeWear(2, 7, 250)};
    const std::vector<std::shared_ptr<Weapon>> weapons{MakeWeapon(5, 10, 400)};
    const auto set = MakeSet({1, 2, 99}, {5});  // wear 99 is not in the shop
    set->SyncWithShop(wears, weapons);

    EXPECT_EQ(set->Wears().size(), 2u);
    EXPECT_TRUE(log.Contains("[Assemblage] set 4 keeps 3 of its items: 1 are not in the shop"));
    EXPECT_EQ(wears[0]->AssemblageRel(), set);
    EXPECT_EQ(weapons[0]->AssemblageRel(), set);
    // The highest wear level counts: 7 out of 3 and 7, although the weapon has 10.
    EXPECT_EQ(set->NeedLvl(), 7u);  // the weapon's level does not count
    // 100 + 250 for the wears and 400 for the weapon.
    EXPECT_EQ(set->TotalVCost, 750u);
    // 10 + 25 from the wears alone.
    EXPECT_EQ(set->TotalRCost, 35u);

    // Flags are set on the shop objects after the sync, and the set sees them without another one.
    wears[0]->IsBuyed = true;
    weapons[0]->IsBuyed = true;
    EXPECT_FALSE(set->IsBuyed());
    // Only the second wear is still to be bought, so its 250 is left.
    EXPECT_EQ(set->LeftVCost(), 250u);
    EXPECT_EQ(set->LeftRCost(), 25u);
    wears[1]->IsBuyed = true;
    // Wear 99, absent from the shop, does not keep the set from counting as bought.
    EXPECT_TRUE(set->IsBuyed());
    EXPECT_EQ(set->LeftVCost(), 0u);
    EXPECT_EQ(set->TotalVCost, 750u);

    // Each completion of the shop links the set anew, to the new objects.
    const std::vector<std::shared_ptr<Wear>> reloaded{MakeWear(1, 3, 100), MakeWear(2, 7, 250)};
    // Drops the message of the first sync; otherwise the check below would find it again.
    log.Clear();
    set->SyncWithShop(reloaded, weapons);
    EXPECT_FALSE(log.Contains("[Assemblage] set 4 keeps"));  // said once
    EXPECT_EQ(set->Wears(), reloaded);
    // Still 750 and not 1500: a sync replaces the totals instead of adding to them.
    EXPECT_EQ(set->TotalVCost, 750u);
    // The reloaded wears are new objects not yet bought, 100 + 250, while the weapon is the same
    // object and still bought.
    EXPECT_EQ(set->LeftVCost(), 350u);

    const auto empty = MakeSet({}, {});
    empty->SyncWithShop(wears, weapons);
    // With no items there is nothing left to wear or buy, so both questions are answered with
    // true.
    EXPECT_TRUE(empty->IsDressed());
    EXPECT_TRUE(empty->IsBuyed());
    EXPECT_EQ(empty->LeftVCost(), 0u);
    EXPECT_EQ(empty->TotalVCost, 0u);
    EXPECT_EQ(empty->NeedLvl(), 0u);
}

}  // namespace
