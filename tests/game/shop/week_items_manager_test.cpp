/*
 * Feeds record lists to WeekItemsManager::Init and checks the table it builds, keyed by item kind,
 * together with the OnLoad event. An accepted list replaces the table and raises the event once;
 * null or unreadable input does neither. The table belongs to the manager and carries over from
 * one Init to the next, so the order of calls matters.
 */
#include "game/shop/week_items_manager.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "tests/support/fresh_engine.h"

namespace {

using Json = nlohmann::json;

class WeekItemsManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    int loads = 0;
    // Declared after the counter it increments, so it is destroyed first and cannot touch a dead
    // member.
    engine::Subscription onLoad =
        WeekItemsManager::OnLoad().Subscribe([this](WeekItemsManager*) { ++loads; });

    static const WeekItemsManager::Table& Table() {
        return WeekItemsManager::Instance()->WeekItems();
    }
};

TEST_F(WeekItemsManagerTest, ReadsEachRecordIntoTheSlotOfItsKind) {
    struct Case {
        const char* name;
        Json list;
        size_t entries;
        bool raised;
    };
    const Json two = Json::array({{{"id", 4}, {"it", 1}, {"ii", 17}, {"d", "weapon"}},
                                  {{"id", 5}, {"it", 9}, {"ii", 3}, {"d", "set"}}});
    // The order counts: the last two cases expect two entries because a refused input leaves the
    // earlier table in place.
    const Case cases[] = {
        {"a list", two, 2, true},
        {"a list as text", Json(two.dump()), 2, true},
        {"an empty list", Json::array(), 0, true},
        {"null", Json(nullptr), 2, false},  // the table of the case before stays
        {"unreadable text", Json("[{"), 2, false},
    };
    WeekItemsManager::Init(two);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty list before this case cleared the table, so it is filled again to give null
        // something to keep.
        if (std::string(c.name) == "null")
            WeekItemsManager::Init(two);
        // Reset after the refill above, whose own event would otherwise be counted.
        loads = 0;
        WeekItemsManager::Init(c.list);
        EXPECT_EQ(Table().size(), c.entries);
        EXPECT_EQ(loads, c.raised ? 1 : 0);
    }
}

// Four records give three entries: the two of kind 1 share a slot, and the empty object has kind 0
// and lands under NONE. Wrong types are read leniently: 2.0 becomes 2 and the description 12
// becomes text, but the id "7" becomes 0. The overwritten first record is still logged.
TEST_F(WeekItemsManagerTest, MissingKeysReadAsZeroAndALaterRecordOfAKindWins) {
    WeekItemsManager::Init(Json::array({{{"id", 1}, {"it", 1}, {"ii", 17}, {"d", "first"}},
                                        {{"id", 2}, {"it", 1}, {"ii", 18}, {"d", "second"}},
                                        Json::object(),
                                        {{"id", "7"}, {"it", 3}, {"ii", 2.0}, {"d", 12}}}));
    ASSERT_EQ(Table().size(), 3u);
    EXPECT_EQ(Table().at(KXItemType::WEAPON)->ItemID(), 18);
    EXPECT_EQ(Table().at(KXItemType::WEAPON)->Description(), "second");
    const WeekItem& none = *Table().at(KXItemType::NONE);
    EXPECT_EQ(none.ID(), 0);
    EXPECT_EQ(none.ItemID(), 0);
    EXPECT_EQ(none.Description(), "");
    const WeekItem& wear = *Table().at(KXItemType::WEAR);
    EXPECT_EQ(wear.ID(), 0);  // a number written as text is not a number
    EXPECT_EQ(wear.ItemID(), 2);
    EXPECT_EQ(wear.Description(), "12");
    EXPECT_EQ(Table().at(KXItemType::WEAPON)->ToString(),
              "[WeekItem: ID=2, Type=WEAPON, itemID=18, Description=second]");
    // The records go to the log, kept from the console.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[WeekItem: ID=1, Type=WEAPON"));
}

}  // namespace
