/*
 * Checks how the character summary builds health, armour and speed from base values, abilities,
 * worn clothes and a completed set. The fixture installs a fake catalogue and a view with nothing
 * worn, because both are reached through static accessors. A test then feeds in abilities, calls
 * Init and changes clothes through LocalUser::View, after which BaseInfo must already hold the new
 * totals. Fitting clothes on is driven by calling the previewer handlers directly, and its result
 * is read from AdditionalValuesSummary.
 */
#include "game/profile/character_summary_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/profile/ability_manager.h"
#include "game/profile/assemblage.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/wear.h"
#include "tests/game/profile/fake_catalogue.h"
#include "tests/support/fresh_engine.h"

namespace {

using CharacterSummary::BaseCharacterSummaryManager;
using CharacterSummary::CharacterSummaryManager;
using Base = BaseCharacterSummaryManager::Base;
using KXItemData::EstimateType;

// val is itself JSON kept as text inside the record, so dump() escapes it and the wear has to
// parse it separately. An empty string gives a wear without modifiers.
std::shared_ptr<Wear> MakeWear(int32_t id, KXWearType type, const std::string& val) {
    nlohmann::json record{{"w_id", id}, {"wt", static_cast<int>(type)}, {"val", val}};
    return std::make_shared<Wear>(test::ParseRecord<GameLogic::JSON::JSON_Wear>(record.dump()));
}

// A percentage share is cut toward zero by itself and then added. For 115 and 10 the share is
// 11.5, cut to 11, giving 126. For 25 and -15 it is -3.75, cut to -3, giving 22, whereas cutting
// the sum 21.25 would give 21.
TEST(CharacterSummaryArithmetic, PercentagesAreSinglePrecisionAndTruncated) {
    struct Case {
        EstimateType type;
        int32_t current, add, expected;
    };
    // The rows with 53 and 59 pin the float arithmetic: their exact shares are whole numbers, but
    // in single precision they land just below, so integer arithmetic would give 153 and 159
    // instead. The type 3 in the last row is neither points nor percent and leaves the value as it
    // was.
    const Case cases[] = {
        {EstimateType::Point, 100, 5, 105},    {EstimateType::Percent, 100, 10, 110},
        {EstimateType::Percent, 110, 10, 121}, {EstimateType::Percent, 115, 10, 126},
        {EstimateType::Percent, 100, 53, 152}, {EstimateType::Percent, 100, 59, 158},
        {EstimateType::Percent, 100, 50, 150}, {EstimateType::Percent, 170, -10, 153},
        {EstimateType::Percent, 25, -15, 22},  {static_cast<EstimateType>(3), 100, 50, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseCharacterSummaryManager::AddIntValue(c.type, c.current, c.add), c.expected)
            << static_cast<int>(c.type) << " " << c.current << " " << c.add;
}

class CharacterSummaryTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the Instance() call below and destroyed after
    // the other members.
    test::FreshEngine fresh;
    engine::LogCapture log;
    std::shared_ptr<test::FakeCatalogue> catalogue = std::make_shared<test::FakeCatalogue>();
    CharacterSummaryManager& summary = *CharacterSummaryManager::Instance();

    CharacterSummaryTest() {
        Inventory::SetCatalogue(catalogue);
        // Id 0 under a key means that nothing is worn there.
        LocalUser::View() = std::make_shared<LocalPlayerView>(nlohmann::json{{"hat", 0},
                                                                             {"head", 0},
                                                                             {"mask", 0},
                                                                             {"gloves", 0},
                                                                             {"shirt", 0},
                                                                             {"pants", 0},
                                                                             {"boots", 0},
                                                                             {"backpack", 0},
                                                                             {"other", 0}});
    }
    ~CharacterSummaryTest() override { Inventory::SetCatalogue(nullptr); }

    // v is the ability's modifier list as JSON text. InitBaseList describes ability 2 at level 1,
    // then Init names the same id and level as the player's own.
    void Abilities(const std::string& v) {
        AbilityManager::Instance()->InitBaseList(
            nlohmann::json::array({{{"i", 2}, {"l", 1}, {"v", v}, {"ena", 1}}}));
        AbilityManager::Instance()->Init(nlohmann::json::parse(R"([{"i":2,"l":1}])"));
    }
    int32_t Health() { return summary.BaseInfo.at(Base::Health); }
};

// Health goes from 100 to 110 with the ability's 10, to 115 with the shirt's 5 points and to 126
// with the set's percentage.
TEST_F(CharacterSummaryTest, BonusesCompoundInOrderAndFollowTheWornItems) {
    summary.Init();
    EXPECT_EQ(summary.BaseInfo,
              (std::map<Base, int32_t>{
                  {Base::Armor, 0}, {Base::Health, 100}, {Base::MovementSpeed, 170}}));

    Abilities(R"([{"t":"2","cheal":"10"},{"t":"1","cdef":"3"}])");
    const auto shirt =
        MakeWear(1, KXWearType::Shirts, R"([{"vt":1,"t":1,"v":5},{"vt":1,"t":5,"v":9}])");
    const auto hat = MakeWear(2, KXWearType::Hats, "");
    catalogue->wears = {shirt, hat};
    const auto set = std::make_shared<Assemblage>(
        nlohmann::json{{"id", 1},
                       {"val", R"([{"vt":2,"t":1,"v":10}])"},
                       {"items", R"([{"it":3,"id":1},{"it":3,"id":2}])"}});
    // The set is handed to nothing but this call, so the summary can find it later only through
    // the link made here with the catalogue's wears. Both wears must be listed by then.
    set->SyncWithShop(catalogue->wears, {});
    summary.Init();
    EXPECT_EQ(Health(), 110);
    EXPECT_EQ(summary.BaseInfo.at(Base::Armor),
              3);  // the ability's defence; an item's is not armour

    // Subscribed after both Init calls, so the counter covers just the three clothing changes
    // below: 3 x 2 = 6.
    int changes = 0;
    auto sub = summary.CharacteristicsChangedEvent.Subscribe([&] { ++changes; });
    LocalUser::View()->DressUp(shirt);
    EXPECT_EQ(Health(), 115);
    EXPECT_EQ(summary.BaseInfo.at(Base::Armor), 3);
    LocalUser::View()->DressUp(hat);  // the set is complete: +10 % of 115 is 11
    EXPECT_EQ(Health(), 126);
    ASSERT_EQ(summary.AllAssemblagesReferences.size(), 1u);
    // The hat's empty modifier list is still a list: it is cached, adding nothing.
    EXPECT_TRUE((summary.Wears == std::vector<std::shared_ptr<Wear>>{shirt, hat}));
    EXPECT_FALSE(summary.AdditionalValuesSummary->Values()
                     .at(KXItemData::ValueType::CharacterDefense)
                     .empty());

    // No longer complete: the reference stays, the set does not count.
    LocalUser::View()->Undress(hat);
    EXPECT_EQ(Health(), 115);
    // Each change recalculates, then resets the tried values: two raises.
    EXPECT_EQ(changes, 6);
}

// The difference is taken per value type, and a type the tried shirt lacks counts as zero: health
// 10 - 4 = 6, armour 0 - 2 = -2.
TEST_F(CharacterSummaryTest, TryingOnAWearGivesItsDifferenceAgainstTheWornOne) {
    const auto worn =
        MakeWear(1, KXWearType::Shirts, R"([{"vt":1,"t":1,"v":4},{"vt":1,"t":2,"v":2}])");
    const auto tried = MakeWear(2, KXWearType::Shirts, R"([{"vt":1,"t":1,"v":10}])");
    const auto plainHat = MakeWear(3, KXWearType::Hats, "");
    const auto newHat = MakeWear(4, KXWearType::Hats, R"([{"vt":1,"t":3,"v":7}])");
    catalogue->wears = {worn, tried, plainHat, newHat};
    summary.Init();
    LocalUser::View()->DressUp(worn);
    LocalUser::View()->DressUp(plainHat);
    int changes = 0;
    // Dressing is finished by now, so the three raises expected at the end come one from each
    // previewer call.
    auto sub = summary.CharacteristicsChangedEvent.Subscribe([&] { ++changes; });

    summary.CharacterPreviewer_AdditionalViewDressedUpEvent(tried);
    const auto& values = summary.AdditionalValuesSummary->TriedValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].ValueType(), KXItemData::ValueType::CharacterHealth);
    EXPECT_EQ(values[0].Value(), 6);
    EXPECT_EQ(values[1].ValueType(), KXItemData::ValueType::CharacterArmor);
    EXPECT_EQ(values[1].Value(), -2);

    // Over a worn wear without modifiers: the new wear's own values.
    summary.CharacterPreviewer_AdditionalViewDressedUpEvent(newHat);
    ASSERT_EQ(summary.AdditionalValuesSummary->TriedValues().size(), 1u);
    EXPECT_EQ(summary.AdditionalValuesSummary->TriedValues()[0].Value(), 7);

    // Going back to the default view drops the tried values while the worn clothes stay on.
    summary.CharacterPreviewer_DefaultViewSettedEvent();
    EXPECT_TRUE(summary.AdditionalValuesSummary->TriedValues().empty());
    EXPECT_EQ(changes, 3);
}

}  // namespace
