/*
 * Covers two kinds of marker on profile items: the record of newly added items, and the notices
 * for items about to expire, whose viewed state is kept in the settings. Items are built from
 * small JSON records and given a Duration by hand, so a test controls the seconds left and the end
 * stamp separately. The expiring notices are collected, counted, marked as shown by Reset and
 * counted again. NextRun saves the settings and restarts the engine, which separates what is
 * stored from what lives in memory.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "game/foundation/stable_hash.h"
#include "game/profile/boosters_notifications_controller.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/profile/taunt.h"
#include "game/profile/weapon.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace JSON = GameLogic::JSON;

// The end stamp is passed apart from the seconds left, so a later run can shorten the time (100 to
// 90 for weapon 10) and keep the same term.
std::shared_ptr<Weapon> TimedWeapon(int32_t id, int64_t secondsLeft, int64_t end) {
    auto w = std::make_shared<Weapon>(
        test::ParseRecord<JSON::JSON_Weapon>("{\"w_id\":" + std::to_string(id) + "}"));
    w->SetDuration(std::make_shared<Duration>(secondsLeft, end));
    return w;
}

class MarkersTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // The next run of the client on the same device.
    void NextRun() {
        // Saving has to come first, so that the viewed marks written so far are there for the
        // restarted engine to read.
        engine::Settings::Save();
        fresh.Restart();
    }
};

TEST_F(MarkersTest, NewItemsAreListedOncePerKind) {
    auto a = TimedWeapon(10, 5, 0);
    auto t = std::make_shared<Taunt>(test::ParseRecord<JSON::JSON_Taunt>(R"({"t_id":3})"));
    NewlyAddedItemsManager::OnNewItemAdded(a);
    // Adding the same object again must leave a single entry, hence the size of 1 below.
    NewlyAddedItemsManager::OnNewItemAdded(a);
    NewlyAddedItemsManager::OnNewItemAdded(t);
    ASSERT_NE(NewlyAddedItemsManager::GetNewItemsOfType(KXItemType::WEAPON), nullptr);
    EXPECT_EQ(NewlyAddedItemsManager::GetNewItemsOfType(KXItemType::WEAPON)->size(), 1u);
    const std::array kinds = {KXItemType::WEAPON, KXItemType::TAUNT, KXItemType::WEAR};
    // The count sums the kinds asked for: one weapon, one taunt and no wear give 2.
    EXPECT_EQ(NewlyAddedItemsManager::GetNewItemsCount(kinds), 2);
    // A kind with no new items gives a null list, not an empty one, so callers must check before
    // use.
    EXPECT_EQ(NewlyAddedItemsManager::GetNewItemsOfType(KXItemType::WEAR), nullptr);
    // Inspection matches the object itself and not its id: a second taunt with the same t_id
    // clears nothing.
    NewlyAddedItemsManager::OnNewItemInspected(std::make_shared<Taunt>(
        test::ParseRecord<JSON::JSON_Taunt>(R"({"t_id":3})")));  // another object
    EXPECT_EQ(NewlyAddedItemsManager::GetNewItemsCount(kinds), 2);
    NewlyAddedItemsManager::OnNewItemInspected(t);
    EXPECT_EQ(NewlyAddedItemsManager::GetNewItemsCount(kinds), 1);
    NewlyAddedItemsManager::Clean();
    EXPECT_EQ(NewlyAddedItemsManager::GetNewItemsCount(kinds), 0);
}

TEST_F(MarkersTest, ExpiringMeansMoreThanZeroAndLessThanAnHour) {
    // IsItemExpired is true for an item about to run out, not for one that has: with a limit of
    // 3600, 3599 and 1 count, while 3600 and 0 do not.
    for (auto [left, expiring] : {std::pair{3600, false}, {3599, true}, {1, true}, {0, false}}) {
        const Duration d(left);
        EXPECT_EQ(BoostersNotificationsController::IsItemExpired(&d, 3600), expiring) << left;
    }
    EXPECT_FALSE(BoostersNotificationsController::IsItemExpired(nullptr, 3600));
}

TEST_F(MarkersTest, ShownItemsStayShownAcrossRunsUntilTheirTermChanges) {
    const int64_t end = 1'900'000'000;
    // Weapons 10 and 12, with 100 and 200 seconds left, count as expiring; weapon 11 with 5000
    // does not, so the count is 2.
    std::vector<std::shared_ptr<Weapon>> weapons = {
        TimedWeapon(10, 100, end), TimedWeapon(11, 5000, end), TimedWeapon(12, 200, end + 7)};
    BoostersNotificationsController::ClearExpiringItemsCache();
    BoostersNotificationsController::CollectExpiringItems(KXItemType::WEAPON, weapons);
    EXPECT_EQ(BoostersNotificationsController::GetCount(KXItemType::WEAPON), 2);
    EXPECT_EQ(BoostersNotificationsController::GetCount(KXItemType::NONE), 2);
    EXPECT_EQ(BoostersNotificationsController::GetCount(KXItemType::TAUNT), 0);
    // Reset marks the collected items as shown: the count drops to 0 and their hashes go to the
    // settings.
    BoostersNotificationsController::Reset(KXItemType::WEAPON);
    EXPECT_EQ(BoostersNotificationsController::GetCount(KXItemType::WEAPON), 0);

    // The stored form: kind names whose values are texts holding arrays.
    const auto stored =
        nlohmann::json::parse(engine::Settings::GetString("BoostersNotificationsPrefsKey"));
    ASSERT_TRUE(stored["WEAPON"].is_string());
    const auto hashes = nlohmann::json::parse(stored["WEAPON"].get<std::string>());
    ASSERT_EQ(hashes.size(), 2u);
    // The identity is stable: the name term's stable hash plus the id, with the end stamp.
    const int32_t sum =
        static_cast<int32_t>(static_cast<uint32_t>(game::StableHash("Weapons/w_10_name")) + 10u);
    // The sum is done unsigned so that it wraps instead of overflowing. The end stamp's hash is
    // mixed in, so the same weapon with another end gives another value.
    EXPECT_EQ(hashes[0].get<int32_t>(), sum ^ game::HashInt64(end));

    NextRun();
    // Weapons 10 and 12 come back with less time but the same end stamps, so their stored hashes
    // still match; weapon 13 has no stored hash.
    std::vector<std::shared_ptr<Weapon>> again = {
        TimedWeapon(10, 90, end), TimedWeapon(12, 150, end + 7), TimedWeapon(13, 30, end)};
    BoostersNotificationsController::ClearExpiringItemsCache();
    BoostersNotificationsController::CollectExpiringItems(KXItemType::WEAPON, again);
    EXPECT_EQ(BoostersNotificationsController::GetCount(KXItemType::WEAPON),
              1);  // only the new one

    // A longer term is a new end time, so a new identity.
    again[0]->SetDuration(std::make_shared<Duration>(600, end + 86460));
    // The cache is not cleared before this collection, and weapon 13 is still counted once: with
    // the renewed weapon 10 that makes 2.
    BoostersNotificationsController::CollectExpiringItems(KXItemType::WEAPON, again);
    EXPECT_EQ(BoostersNotificationsController::GetCount(KXItemType::WEAPON), 2);
}

TEST_F(MarkersTest, AStoreThatIsNotInTheStoredFormReadsAsNothingShown) {
    engine::Settings::SetString("BoostersNotificationsPrefsKey",
                                R"({"WEAPON":"[1,2]","BOGUS":"[3]","TAUNT":4})");
    BoostersNotificationsController::Load();
    EXPECT_TRUE(BoostersNotificationsController::ContainsInViewed(KXItemType::WEAPON, 2));
    // A kind whose value is a number and not a text is skipped, without spoiling the readable
    // WEAPON entry beside it.
    EXPECT_FALSE(BoostersNotificationsController::ContainsInViewed(KXItemType::TAUNT, 4));
    engine::Settings::SetString("BoostersNotificationsPrefsKey", "not json");
    // Loading replaces what was read before, so the 2 that was viewed a moment ago is gone after
    // an unreadable text.
    BoostersNotificationsController::Load();
    EXPECT_FALSE(BoostersNotificationsController::ContainsInViewed(KXItemType::WEAPON, 2));
}

}  // namespace
