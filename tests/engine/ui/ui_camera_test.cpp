// Touch routing: which object a touch reaches, and the events it raises.

#include "engine/ui/ui_camera.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_hit_index.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::BoxCollider2D;
using engine::ui::UICamera;
using engine::ui::UIEventListener;
using engine::ui::UIPanel;
using engine::ui::UISprite;
using engine::ui::UITools;

// The engine comes first among the members, so it outlives the runtime, canvas and driver that are
// built on it.
class UICameraTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};
};

// Two overlapping buttons, "Lower" created first. Each case changes one thing
// and names which button the tap in the overlap must reach.
struct OverlapCase {
    const char* name;
    int lowerDepth, upperDepth;
    bool upperColliderOn, lowerColliderOn;
    bool upperWidgetEnabled;
    float upperAlpha;
    const char* expected;  // "Lower", "Upper" or nullptr for none
};

TEST_F(UICameraTest, TapOnOverlappingButtonsReachesTheTopMostEnabledOne) {
    const OverlapCase cases[] = {
        {"higher depth wins", 0, 5, true, true, true, 1.0f, "Upper"},
        {"higher depth wins although created first", 5, 0, true, true, true, 1.0f, "Lower"},
        {"equal depth: later in the hierarchy wins", 1, 1, true, true, true, 1.0f, "Upper"},
        {"collider off passes the tap down", 0, 5, false, true, true, 1.0f, "Lower"},
        {"both colliders off: nothing", 0, 5, false, false, true, 1.0f, nullptr},
        {"disabled widget passes the tap down", 0, 5, true, true, false, 1.0f, "Lower"},
        {"faded-out widget passes the tap down", 0, 5, true, true, true, 0.0f, "Lower"},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own group, destroyed at the end of the round, so that buttons of
        // earlier cases cannot catch later taps.
        GameObject* group = UITools::AddChild(ui.panelObject, "Group");
        int lowerClicks = 0, upperClicks = 0;
        auto* lower = ui.MakeButton(group, "Lower", {0, 0}, {200, 100}, c.lowerDepth, &lowerClicks);
        // Positions are centres: Lower spans x -100 to 100 and Upper -50 to 150, both 100 high, so
        // the tap at (40, 10) lies inside both.
        auto* upper =
            ui.MakeButton(group, "Upper", {50, 0}, {200, 100}, c.upperDepth, &upperClicks);
        upper->GetComponent<BoxCollider2D>()->SetEnabled(c.upperColliderOn);
        lower->GetComponent<BoxCollider2D>()->SetEnabled(c.lowerColliderOn);
        upper->GetComponent<UISprite>()->SetEnabled(c.upperWidgetEnabled);
        upper->GetComponent<UISprite>()->SetAlpha(c.upperAlpha);

        GameObject* hit = driver.TapAt(ui.Screen({40, 10}));

        if (c.expected) {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->name(), c.expected);
        } else {
            EXPECT_EQ(hit, nullptr);
        }
        // The click counts are checked besides the returned object, so a tap that also clicked the
        // other button would fail.
        EXPECT_EQ(lowerClicks, c.expected && std::string(c.expected) == "Lower" ? 1 : 0);
        EXPECT_EQ(upperClicks, c.expected && std::string(c.expected) == "Upper" ? 1 : 0);
        engine::DestroyImmediate(group);
    }
}

TEST_F(UICameraTest, PanelDepthOrdersBeforeWidgetDepth) {
    GameObject* front = UITools::AddChild(ui.rootObject, "FrontPanel");
    // Back has the higher widget depth, 50 against 0, so Front can win only through its panel.
    front->AddComponent<UIPanel>()->SetDepth(10);
    int backClicks = 0, frontClicks = 0;
    ui.MakeButton(ui.panelObject, "Back", {0, 0}, {100, 100}, 50, &backClicks);
    ui.MakeButton(front, "Front", {0, 0}, {100, 100}, 0, &frontClicks);

    driver.TapAt(ui.Screen({0, 0}));
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);

    // Now Front's panel lies behind the canvas panel, and the same tap must go to Back without
    // anything being recreated.
    front->GetComponent<UIPanel>()->SetDepth(-1);
    driver.TapAt(ui.Screen({0, 0}));
    EXPECT_EQ(backClicks, 1);
}

TEST_F(UICameraTest, ClippingPanelHidesItsWidgetsOutsideTheRegion) {
    ui.panel->SetClipping(UIPanel::Clipping::SoftClip);
    // The region is centred on the panel and reaches from -100 to 100 in y, so it cuts the row at
    // 100: a tap at 120 is on the row but clipped, one at 60 is on its visible part.
    ui.panel->SetBaseClipRegion({0, 0, 200, 200});
    int clicks = 0;
    ui.MakeButton(ui.panelObject, "Row", {0, 80}, {100, 100}, 0, &clicks);  // 30 to 130 high

    EXPECT_EQ(driver.TapAt(ui.Screen({0, 120})), nullptr);  // the part above the region
    EXPECT_NE(driver.TapAt(ui.Screen({0, 60})), nullptr);   // the part inside
    EXPECT_EQ(clicks, 1);
}

TEST_F(UICameraTest, DisabledButtonRaisesNoClickAndShowsItsDisabledLook) {
    int clicks = 0;
    auto* button = ui.MakeButton(ui.panelObject, "Buy", {0, 0}, {200, 80}, 0, &clicks);
    auto* sprite = button->GetComponent<UISprite>();
    sprite->SetSpriteName("BtnYellow");
    button->disabledSprite = "BtnGrey";
    runtime.Step();

    button->SetIsEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->GetComponent<BoxCollider2D>()->enabled());
    EXPECT_EQ(sprite->spriteName(), "BtnGrey");
    // Disabling through SetIsEnabled turned the collider off, so the tap finds no object at all.
    EXPECT_EQ(driver.Tap(button->gameObject()), nullptr);
    // A button that is itself disabled with its collider on still catches
    // the tap but does not click.
    button->SetIsEnabled(true);
    // Unlike SetIsEnabled(false), this leaves the collider on.
    button->SetEnabled(false);
    EXPECT_EQ(driver.Tap(button->gameObject()), button->gameObject());
    EXPECT_EQ(clicks, 0);

    // Enabling the component again must also bring back the normal sprite, which was replaced
    // while the button was disabled.
    button->SetEnabled(true);
    EXPECT_EQ(sprite->spriteName(), "BtnYellow");
    driver.Tap(button->gameObject());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UICameraTest, MovedOrReorderedObjectsAreHitWhereTheyAreNow) {
    int aClicks = 0, bClicks = 0;
    auto* a = ui.MakeButton(ui.panelObject, "A", {-300, 0}, {100, 100}, 0, &aClicks);
    auto* b = ui.MakeButton(ui.panelObject, "B", {300, 0}, {100, 100}, 0, &bClicks);
    // This tap comes before the moves, so hit data kept from it would be out of date for the taps
    // that follow.
    driver.TapAt(ui.Screen({300, 0}));
    ASSERT_EQ(bClicks, 1);

    // Moved onto B without any UI call: equal depth, so hierarchy order decides.
    a->transform()->SetLocalPosition({300, 0, 0});
    driver.TapAt(ui.Screen({300, 0}));
    // B was created after A and is the later sibling, so it still wins where they overlap.
    EXPECT_EQ(bClicks, 2);
    // Now A is the later sibling and gets the tap.
    b->transform()->SetAsFirstSibling();
    driver.TapAt(ui.Screen({300, 0}));
    EXPECT_EQ(aClicks, 1);

    // Reparented under a scaled container.
    GameObject* box = UITools::AddChild(ui.rootObject, "Scaled");
    box->transform()->SetLocalPosition({-400, -200, 0});
    box->transform()->SetLocalScale({2, 2, 1});
    a->transform()->SetParent(box->transform(), false);
    a->transform()->SetLocalPosition({0, 0, 0});
    // Doubled, A spans x -500 to -300, so -310 hits it. At its unscaled width it would end at -350
    // and the tap would miss.
    EXPECT_EQ(driver.TapAt(ui.Screen({-400 + 90, -200})), a->gameObject());  // 100 wide, doubled
    // A has left this spot, so B is the only button here.
    EXPECT_EQ(driver.TapAt(ui.Screen({300, 0})), b->gameObject());
}

TEST_F(UICameraTest, ObjectAttachedUnderAnEmptyLayerIsHit) {
    GameObject* layer = UITools::AddChild(ui.panelObject, "Layer");  // empty when indexed
    int clicks = 0;
    GameObject* popup = GameObject::Create("Popup");  // built outside the UI tree
    ui.MakeButton(popup, "Ok", {0, 0}, {100, 100}, 0, &clicks);
    // The popup's button lies at the tapped point but is not under the UI root yet. This tap also
    // makes the hit index see Layer while it is empty.
    EXPECT_EQ(driver.TapAt(ui.Screen({0, 0})), nullptr);

    popup->transform()->SetParent(layer->transform(), false);
    // Attaching the finished popup adds no component, so the change of parent alone must make its
    // button reachable.
    EXPECT_NE(driver.TapAt(ui.Screen({0, 0})), nullptr);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UICameraTest, HitIndexRebuildsOnlyWhenUIComponentsComeOrGo) {
    int clicks = 0;
    // The buttons are 100 wide and 120 apart, so each tap below reaches exactly one.
    for (int i = 0; i < 10; ++i)
        ui.MakeButton(ui.panelObject, "B", {i * 120.0f, 0}, {100, 100}, 0, &clicks);
    auto& index = ui.root->hitIndex();
    // The first tap makes sure the index is built before the count is read.
    driver.TapAt(ui.Screen({0, 0}));
    const uint64_t built = index.rebuildCount();
    for (int i = 0; i < 5; ++i)
        driver.TapAt(ui.Screen({i * 120.0f, 0}));
    EXPECT_EQ(index.rebuildCount(), built);
    // One tap before the count was read and five after it.
    EXPECT_EQ(clicks, 6);

    ui.MakeButton(ui.panelObject, "New", {0, 300}, {100, 100}, 0, &clicks);
    driver.TapAt(ui.Screen({0, 300}));
    // A new button brings several components, yet the next tap rebuilds the index just once.
    EXPECT_EQ(index.rebuildCount(), built + 1);
    EXPECT_EQ(clicks, 7);
}

TEST_F(UICameraTest, DragMovesAnEventListenersObjectByItsDeltas) {
    GameObject* knob = ui.MakeWidget(ui.panelObject, "Knob", {0, 0}, {100, 100});
    auto* listener = UIEventListener::Get(knob);
    std::vector<std::string> events;
    glm::vec2 sum(0.0f);
    listener->onPress +=
        [&](GameObject*, bool down) { events.push_back(down ? "press" : "release"); };
    listener->onDragStart += [&](GameObject*) { events.push_back("dragStart"); };
    listener->onDrag += [&](GameObject* go, glm::vec2 delta) {
        sum += delta;
        // The handler itself moves the knob; without it the object would stay where it was while
        // the drag went on.
        go->transform()->SetLocalPosition(go->transform()->localPosition() + glm::vec3(delta, 0));
    };
    listener->onDragEnd += [&](GameObject*) { events.push_back("dragEnd"); };
    listener->onClick += [&](GameObject*) { events.push_back("click"); };

    driver.Drag(knob, {150, -80}, 5);

    // The deltas must add up to the whole path, so the movement made before the drag was
    // recognised may not be lost.
    EXPECT_EQ(sum, glm::vec2(150, -80));
    EXPECT_EQ(knob->transform()->localPosition(), glm::vec3(150, -80, 0));
    // The release is reported before the end of the drag, and a drag this long raises no click.
    EXPECT_EQ(events, (std::vector<std::string>{"press", "dragStart", "release", "dragEnd"}));
    // The knob is under the finger again: the next tap reaches it.
    EXPECT_EQ(driver.TapAt(ui.Screen({150, -80})), knob);
}

TEST_F(UICameraTest, ShortMovesStayClicksAndDropsReachTheObjectBelow) {
    // The item starts at x -40 to 40 and the slot covers 240 to 360, so the two do not overlap.
    GameObject* item = ui.MakeWidget(ui.panelObject, "Item", {0, 0}, {80, 80}, 1);
    GameObject* slot = ui.MakeWidget(ui.panelObject, "Slot", {300, 0}, {120, 120}, 0);
    int clicks = 0;
    GameObject* dropped = nullptr;
    GameObject* droppedOn = nullptr;
    UIEventListener::Get(item)->onClick += [&](GameObject*) { ++clicks; };
    UIEventListener::Get(slot)->onDrop += [&](GameObject* on, GameObject* what) {
        droppedOn = on;
        dropped = what;
    };

    // The end point (10, 10) is still on the item, so this counts as a click.
    driver.DragAt(ui.Screen({0, 0}), ui.Screen({10, 10}), 2);  // within the drag threshold
    EXPECT_EQ(clicks, 1);
    // This one ends on the centre of the slot. It must raise a drop there and leave the click
    // count at 1.
    driver.DragAt(ui.Screen({0, 0}), ui.Screen({300, 0}), 3);
    EXPECT_EQ(clicks, 1);
    // The listener gets the receiving object first and the dragged one second.
    EXPECT_EQ(droppedOn, slot);
    EXPECT_EQ(dropped, item);
}

TEST_F(UICameraTest, GlobalNoticesCarryTheObjectConcerned) {
    GameObject* a = ui.MakeWidget(ui.panelObject, "A", {0, 0}, {100, 100});
    std::vector<GameObject*> taps;
    std::vector<GameObject*> dragStarts;
    UICamera::onClick() += [&](GameObject* go) { taps.push_back(go); };
    UICamera::onDragStart() += [&](GameObject* go) { dragStarts.push_back(go); };

    driver.Tap(a);
    driver.TapAt(ui.Screen({500, 300}));  // nothing there
    driver.Drag(a, {200, 0});

    // A tap on empty space is announced too, with a null object, while the drag adds no entry to
    // taps.
    EXPECT_EQ(taps, (std::vector<GameObject*>{a, nullptr}));
    EXPECT_EQ(dragStarts, (std::vector<GameObject*>{a}));
    // Each simulated touch was released, so none may remain counted.
    EXPECT_EQ(UICamera::touchCount(), 0);

    // The last touch in UI world space spans -aspect..aspect by -1..1.
    driver.TapAt({1920, 1080});
    EXPECT_NEAR(UICamera::lastWorldPosition().x, 1920.0f / 1080.0f, 1e-4f);
    EXPECT_NEAR(UICamera::lastWorldPosition().y, 1.0f, 1e-4f);
}

TEST_F(UICameraTest, SecondTapSoonAfterTheFirstIsADoubleClick) {
    GameObject* a = ui.MakeWidget(ui.panelObject, "A", {0, 0}, {100, 100});
    int doubles = 0;
    UIEventListener::Get(a)->onDoubleClick += [&](GameObject*) { ++doubles; };
    driver.Tap(a);
    // A gap of 0.1 seconds makes the second tap a double click; the 0.5 seconds before the third
    // tap are too long for another.
    runtime.Step(0.1);
    driver.Tap(a);
    EXPECT_EQ(doubles, 1);
    runtime.Step(0.5);
    driver.Tap(a);
    EXPECT_EQ(doubles, 1);
}

}  // namespace
