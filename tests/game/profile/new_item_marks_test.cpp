// The menu's new-item marks count the record of unseen items of their kind.

#include <any>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/profile/weapon.h"
#include "game/ui/new_item_notification_view.h"
#include "tests/support/fresh_engine.h"

namespace {

// The smallest concrete mark: it names its kind, and the inherited NewOpenedItemsCount does the
// counting under test.
class WeaponMark : public GameUI::NewItemNotificationView {
public:
    int32_t ItemType() const override { return static_cast<int32_t>(KXItemType::WEAPON); }
    bool IsSuitable(const std::any&) const override { return true; }
};

TEST(NewItemMarksTest, CountTheUnseenItemsOfTheirKindThroughAFreshStart) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    // Declared after the clock it points to, so it is destroyed before the clock.
    engine::Runtime runtime{&clock};
    auto* mark = engine::GameObject::Create("Tab")->AddComponent<WeaponMark>();
    GameLogic::JSON::JSON_Weapon record;
    record.w_id = 12;
    auto weapon = std::make_shared<Weapon>(record);

    EXPECT_EQ(mark->NewOpenedItemsCount(), 0);
    NewlyAddedItemsManager::OnNewItemAdded(weapon);
    EXPECT_EQ(mark->NewOpenedItemsCount(), 1);
    // Inspecting the very object that was added takes it off the record, and the mark follows
    // without being told.
    NewlyAddedItemsManager::OnNewItemInspected(weapon);
    EXPECT_EQ(mark->NewOpenedItemsCount(), 0);

    // The wiring outlives a fresh start, which empties the record.
    NewlyAddedItemsManager::OnNewItemAdded(weapon);
    fresh.Restart();
    // A new mark is created after the restart instead of using the earlier pointer, so both counts
    // below are read through a component of the new run.
    mark = engine::GameObject::Create("Tab")->AddComponent<WeaponMark>();
    EXPECT_EQ(mark->NewOpenedItemsCount(), 0);
    NewlyAddedItemsManager::OnNewItemAdded(weapon);
    EXPECT_EQ(mark->NewOpenedItemsCount(), 1);
}

}  // namespace
