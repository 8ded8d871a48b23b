// Items picked up and moved by the finger.

#include "engine/ui/ui_drag_drop_item.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::UIDragDropItem;

// Drags one sprite onto another and checks where it lands, which object it is told it was dropped
// on, and that a tap can find it again afterwards. The same drag is then tried with interaction
// switched off, which must leave the item alone.
class UIDragDropItemTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};
};

TEST_F(UIDragDropItemTest, DragDropItemFollowsTheFingerAndLandsOnTheSurfaceBelow) {
    struct Item : UIDragDropItem {
        GameObject* surface = nullptr;
        void OnDragDropEnd(GameObject* s) override {
            UIDragDropItem::OnDragDropEnd(s);
            surface = s;
        }
    };
    GameObject* slot = ui.MakeWidget(ui.panelObject, "Slot", {400, 0}, {200, 200}, 0);
    // Depth 1 puts the item above the slot, so a tap where the two overlap should return the item.
    GameObject* go = ui.MakeWidget(ui.panelObject, "Item", {0, 0}, {100, 100}, 1);
    go->transform()->SetLocalScale({2, 2, 1});  // finger moves stay in UI units
    auto* item = go->AddComponent<Item>();

    driver.Drag(go, {400, 0});
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(400, 0, 0));
    EXPECT_EQ(item->surface, slot);
    EXPECT_EQ(driver.TapAt(ui.Screen({400, 0})), go);  // its collider is back on

    // The item now rests at x 400, so a drag of -200 that got through would show up as x 200.
    item->interactable = false;
    driver.Drag(go, {-200, 0});
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(400, 0, 0));
}

}  // namespace
