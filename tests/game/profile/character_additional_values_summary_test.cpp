/*
 * Checks how the modifiers of sets, wears and weapons merge into one summary, and how trying
 * something on yields a difference against what is worn. Items start as "val" texts and pass
 * through parsed records into Wear and Weapon objects. UpdateCache sums them into Values(), keyed
 * by value type, while the try-on handlers fill the flat TriedValues() list and raise
 * TriedValueChangedEvent. Entries reduces both results to plain rows for comparison.
 */
#include "game/profile/character_additional_values_summary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/profile/assemblage.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace JSON = GameLogic::JSON;
using CharacterSummary::CharacterAdditionalValuesSummary;
using CharacterSummary::SummaryList;
using KXItemData::AdditionalValue;
using KXItemData::EstimateType;
using KXItemData::ValueType;

// A wear or weapon with the given "val" text.
template <class T, class R>
std::shared_ptr<T> With(int32_t id, const std::string& val) {
    // "val" is a JSON text inside a JSON record; dumping the object escapes its inner quotes,
    // which joining strings by hand would not.
    nlohmann::json record{{"w_id", id}, {"val", val}};
    return std::make_shared<T>(test::ParseRecord<R>(record.dump()));
}
std::shared_ptr<Wear> WearWith(int32_t id, const std::string& val) {
    return With<Wear, JSON::JSON_Wear>(id, val);
}
std::shared_ptr<Weapon> WeaponWith(int32_t id, const std::string& val) {
    return With<Weapon, JSON::JSON_Weapon>(id, val);
}

// The defaults let a row name only type and value, yet they are compared too: such a row demands a
// point modifier bound to no weapon type.
struct Entry {
    ValueType type;
    int32_t value;
    EstimateType estimate = EstimateType::Point;
    WeaponType weapon = WeaponType::NONE;
    bool operator==(const Entry&) const = default;
};
// Keeps the order of the list, so the comparisons below check the order as well as the sums.
std::vector<Entry> Entries(const SummaryList& list) {
    std::vector<Entry> out;
    for (const auto& e : list)
        out.push_back({e.ValueType(), e.Value(), e.EstimateType(), e.WeaponType()});
    return out;
}
// gtest finds this by its name and argument type and prints rows with it when a comparison fails.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{" << KXItemData::ValueTypeName(e.type) << " " << e.value << " est "
        << static_cast<int>(e.estimate) << " wt " << static_cast<int>(e.weapon) << "}";
}

class AdditionalValuesSummaryTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    CharacterAdditionalValuesSummary summary;
};

TEST_F(AdditionalValuesSummaryTest, CombinesModifiersOfOneKindPerValueType) {
    // The set lists no items, so it contributes just its own modifier.
    const auto set = std::make_shared<Assemblage>(
        nlohmann::json{{"id", 1}, {"val", R"([{"vt":1,"t":1,"v":5}])"}, {"items", "[]"}});
    // The third wear has an empty text and must add nothing.
    const std::vector<std::shared_ptr<Wear>> wears{
        WearWith(1, R"([{"vt":2,"t":1,"v":10},{"vt":1,"t":2,"v":5}])"),
        WearWith(2, R"([{"vt":1,"t":2,"v":7}])"), WearWith(3, "")};
    // One value type under three weapon types, given out of order, to show that they are neither
    // merged nor left unsorted.
    const std::vector<std::shared_ptr<Weapon>> weapons{
        WeaponWith(4, R"([{"vt":1,"t":20,"v":3,"wt":7},{"vt":1,"t":20,"v":2,"wt":3}])"),
        WeaponWith(5, R"([{"vt":1,"t":20,"v":4}])")};
    summary.UpdateCache({set}, wears, weapons);

    // A point +5 (the set's, first) and a percent +10 of health: one entry
    // of 15 with the first one's estimate type.
    EXPECT_EQ(Entries(summary.Values().at(ValueType::CharacterHealth)),
              (std::vector<Entry>{{ValueType::CharacterHealth, 15, EstimateType::Point}}));
    // 5 + 7 from two different wears.
    EXPECT_EQ(Entries(summary.Values().at(ValueType::CharacterArmor)),
              (std::vector<Entry>{{ValueType::CharacterArmor, 12}}));
    // Weapon types 7, 3 and 0 listed as 0, 3, 7.
    EXPECT_EQ(Entries(summary.Values().at(ValueType::WeaponDamageAll)),
              (std::vector<Entry>{
                  {ValueType::WeaponDamageAll, 4, EstimateType::Point, WeaponType::NONE},
                  {ValueType::WeaponDamageAll, 2, EstimateType::Point, WeaponType::HAND_GUN},
                  {ValueType::WeaponDamageAll, 3, EstimateType::Point, WeaponType::SHOT_GUN}}));

    // A rebuild starts from scratch; keys stay, with empty lists.
    summary.UpdateCache({}, {wears[1]}, {});
    // at() throws on an absent key, so this also proves that the key survived the rebuild.
    EXPECT_TRUE(summary.Values().at(ValueType::CharacterHealth).empty());
    EXPECT_EQ(Entries(summary.Values().at(ValueType::CharacterArmor)),
              (std::vector<Entry>{{ValueType::CharacterArmor, 7}}));
    // The catalogue's own modifiers were never changed.
    EXPECT_EQ(wears[1]->Values()->List()[0].Value(), 7);
}

TEST_F(AdditionalValuesSummaryTest, TriedValuesAreNewMinusOldPerKind) {
    int changes = 0;
    auto sub = summary.TriedValueChangedEvent.Subscribe([&] { ++changes; });
    const std::vector<AdditionalValue> worn{{EstimateType::Point, ValueType::CharacterHealth, 4},
                                            {EstimateType::Point, ValueType::CharacterArmor, 2}};

    struct Case {
        const char* name;
        std::string val;
        std::vector<AdditionalValue> old;
        std::vector<Entry> tried;
    };
    // Each result is the sum of the new modifiers minus the old one of the same kind: 10 - 4 gives
    // 6, and armour found only among the old gives 0 - 2 = -2. Differences of zero stay in the
    // list, and two new modifiers of 3 add up to 6.
    const Case cases[] = {
        {"health over health and armour",
         R"([{"vt":1,"t":1,"v":10}])",
         worn,
         {{ValueType::CharacterHealth, 6}, {ValueType::CharacterArmor, -2}}},
        {"equal modifiers give zeros",
         R"([{"vt":1,"t":1,"v":4},{"vt":1,"t":2,"v":2}])",
         worn,
         {{ValueType::CharacterHealth, 0}, {ValueType::CharacterArmor, 0}}},
        {"nothing worn",
         R"([{"vt":1,"t":1,"v":3},{"vt":1,"t":1,"v":3}])",
         {},
         {{ValueType::CharacterHealth, 6}}},
        {"a wear without modifiers",
         "",
         worn,
         {{ValueType::CharacterHealth, -4}, {ValueType::CharacterArmor, -2}}},
    };
    for (const Case& c : cases) {
        const int before = changes;
        // The wear is a temporary that dies with this statement, so the tried values read next
        // must not depend on it.
        summary.OnAdditionalViewDressedUpEvent(*WearWith(8, c.val), c.old);
        EXPECT_EQ(Entries(summary.TriedValues()), c.tried) << c.name;
        EXPECT_EQ(changes, before + 1) << c.name;
    }
    EXPECT_EQ(worn[0].Value(), 4);  // the old values are not changed

    summary.OnDefaultViewSettedEvent();
    EXPECT_TRUE(summary.TriedValues().empty());
    summary.OnDefaultViewSettedEvent();  // raised even when already empty
    // Four cases and two resets, each raising the event once.
    EXPECT_EQ(changes, 6);
}

TEST_F(AdditionalValuesSummaryTest, TryingASetCountsItsItemsAndItself) {
    const auto set = std::make_shared<Assemblage>(
        nlohmann::json{{"id", 2},
                       {"val", R"([{"vt":1,"t":1,"v":20}])"},
                       {"items", R"([{"it":3,"id":1},{"it":1,"w_id":4}])"}});
    // Links the listed ids to real items. The shop lists are temporaries, so the set itself has to
    // keep the wear and the weapon alive for the calls below.
    set->SyncWithShop({WearWith(1, R"([{"vt":1,"t":2,"v":5}])")},
                      {WeaponWith(4, R"([{"vt":1,"t":1,"v":3}])")});
    std::vector<AdditionalValue> all;
    CharacterAdditionalValuesSummary::CollectAllAssemblageValuesWithSelf(*set, all);
    // The wear's, the weapon's (with its no-optic marker), then the set's.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].ValueType(), ValueType::CharacterArmor);
    EXPECT_EQ(all[2].ValueType(), ValueType::WeaponNoOptic);
    EXPECT_EQ(all[3].Value(), 20);

    // Speed appears only among the old values, so it must come out negative.
    summary.OnAdditionalViewDressedUpAssemblageEvent(
        *set, {{EstimateType::Point, ValueType::CharacterSpeed, 9}});
    // Rows follow first appearance among the new values, with kinds known only from the old ones
    // at the end. Health joins the weapon's 3 and the set's 20 at the weapon's place, and the
    // marker stays with value 0.
    EXPECT_EQ(Entries(summary.TriedValues()),
              (std::vector<Entry>{{ValueType::CharacterArmor, 5},
                                  {ValueType::CharacterHealth, 23},
                                  {ValueType::WeaponNoOptic, 0},
                                  {ValueType::CharacterSpeed, -9}}));
}

}  // namespace
