// The HUD layout store: what it writes for which controls, how stored texts
// (valid, corrupt, of a comma language, with duplicates) place the
// controls, the default capture, the old keys, and the battle HUD's
// restore that leaves no control draggable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/settings/settings.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_layout.h"
#include "game/battle_ui/hud_manager.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"
#include "tests/support/fresh_engine.h"

namespace {

using GameHUDConstructor::DraggableItemWithWidgetBounds;
using GameHUDConstructor::HUDLayout;
using GameHUDConstructor::LayoutError;

// Runs HUDLayout against a small hand-built tree of draggable items, then against the real battle
// HUD. Positions go from the transforms into JSON text, through the engine settings, and back onto
// whichever items the text names. Settings and the current language are shared by all layouts, so
// the tests change them between one HUDLayout and the next to show what a new one picks up. Order
// matters: constructing a HUDLayout already captures the default and clears old keys, so items
// must be in place before the first one is made.
class HudLayoutTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::GameObject* hud = nullptr;
    // Raw pointers into the scene, filled by SetUp. The fixture deletes none of them, and a test
    // that destroys an item must not read its pointer afterwards.
    DraggableItemWithWidgetBounds *a = nullptr, *b = nullptr, *fixed = nullptr, *follower = nullptr,
                                  *twin = nullptr;

    // Without a parent the item goes directly under hud, so hud must exist first. The position is
    // set after parenting and is therefore relative to the parent.
    DraggableItemWithWidgetBounds* Item(const char* name, glm::vec3 at,
                                        engine::Transform* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent ? parent : hud->transform(), false);
        go->transform()->SetLocalPosition(at);
        return go->AddComponent<DraggableItemWithWidgetBounds>();
    }
    void SetUp() override {
        engine::Localization::SetCurrentLanguageCode("en");
        hud = engine::GameObject::Create("HUD");
        a = Item("A", {10, 20, 0});
        b = Item("B", {-30, 5, 0});
        // An inactive control still takes part: B is written to the text and takes stored values
        // like an active one.
        b->gameObject()->SetActive(false);
        fixed = Item("Fixed", {1, 1, 0});
        // Fixed is left out of the written text, and a record carrying its name does not move it.
        fixed->interactable = false;
        follower = Item("Follower", {0, 0, 0});
        // When the text is formed, the follower is written with A's position and scale instead of
        // its own {0, 0, 0}.
        follower->_followedItem = a;
        // A second "A" deeper in the hierarchy never receives values.
        twin = Item("A", {7, 7, 0}, b->transform());
    }
    static glm::vec3 At(const DraggableItemWithWidgetBounds* item) {
        return item->transform()->localPosition();
    }
};

TEST_F(HudLayoutTest, WritesInteractableControlsAndFollowersInHierarchyOrder) {
    a->transform()->SetLocalScale({1.5f, 1.5f, 1});
    HUDLayout layout(hud);
    // B's child comes straight after B, before B's next siblings. Fixed has no record. Follower
    // repeats A's 10, 20 and 1.5, although its own transform was never changed.
    EXPECT_EQ(
        layout.FormCurrentLayoutJSON(),
        R"([{"name":"A","position":{"x":"10","y":"20","z":"0"},)"
        R"("scale":{"x":"1.5","y":"1.5","z":"1"}},)"
        R"({"name":"B","position":{"x":"-30","y":"5","z":"0"},"scale":{"x":"1","y":"1","z":"1"}},)"
        R"({"name":"A","position":{"x":"7","y":"7","z":"0"},"scale":{"x":"1","y":"1","z":"1"}},)"
        R"({"name":"Follower","position":{"x":"10","y":"20","z":"0"},)"
        R"("scale":{"x":"1.5","y":"1.5","z":"1"}}])");
    // The first store on the device took the placement before any restore.
    EXPECT_EQ(HUDLayout::GetDefaultLayoutJSON(), layout.FormCurrentLayoutJSON());
    // Moving A to 99, 99 before a second layout is built shows that the default is captured once:
    // it still says 10, 20 while the current text says 99, 99.
    a->transform()->SetLocalPosition({99, 99, 0});
    HUDLayout later(hud);
    EXPECT_NE(HUDLayout::GetDefaultLayoutJSON(), later.FormCurrentLayoutJSON());
}

TEST_F(HudLayoutTest, StoredTextsPlaceTheControlsTheyName) {
    // One stored text, the language it is read under, whether Restore throws, and where the four
    // items must end up.
    struct Case {
        const char* name;
        const char* language;
        std::string text;
        bool throws;
        glm::vec3 a, b, fixed, follower;
    };
    // The starting places. A case that expects one of these values says that the item was not
    // touched.
    const glm::vec3 a0{10, 20, 0}, b0{-30, 5, 0}, f0{1, 1, 0}, w0{0, 0, 0};
    // Builds a well-formed record with z 0 and scale 1, so a case varies only the name and the raw
    // text of x and y.
    auto rec = [](const char* name, const char* x, const char* y) {
        return std::string(R"({"name":")") + name + R"(","position":{"x":")" + x + R"(","y":")" +
               y + R"(","z":"0"},"scale":{"x":"1","y":"1","z":"1"}})";
    };
    // A bad value costs only its own record: with A at "1e9" and B at "4", A stays at 10, 20 and B
    // still moves to 4, 4. A broken structure, such as a missing scale or axis, throws instead.
    // Number texts may carry spaces and exponents, so "1e2" gives 100 and " 3 " gives 3. A comma
    // depends on the language: "-312,5" is -312.5 under "ru" but is refused under "en", where
    // "1,000.5" is 1000.5.
    const Case cases[] = {
        {"valid",
         "en",
         "[" + rec("A", "-312.5", "4") + "," + rec("B", "1e2", " 3 ") + "]",
         false,
         {-312.5f, 4, 0},
         {100, 3, 0},
         f0,
         w0},
        {"later record wins",
         "en",
         "[" + rec("A", "1", "1") + "," + rec("A", "2", "2") + "]",
         false,
         {2, 2, 0},
         b0,
         f0,
         w0},
        {"non-interactable and unknown untouched", "en",
         "[" + rec("Fixed", "5", "5") + "," + rec("Gone", "5", "5") + "]", false, a0, b0, f0, w0},
        {"follower by its own name",
         "en",
         "[" + rec("Follower", "8", "9") + "]",
         false,
         a0,
         b0,
         f0,
         {8, 9, 0}},
        {"comma under a comma language",
         "ru",
         "[" + rec("A", "-312,5", "1 000,25") + "]",
         false,
         {-312.5f, 1000.25f, 0},
         b0,
         f0,
         w0},
        {"point still reads under a comma language",
         "ru",
         "[" + rec("A", "-312.5", "2") + "]",
         false,
         {-312.5f, 2, 0},
         b0,
         f0,
         w0},
        {"a comma under English is no grouping", "en", "[" + rec("A", "-312,5", "2") + "]", false,
         a0, b0, f0, w0},
        {"grouping under English",
         "en",
         "[" + rec("A", "1,000.5", "2") + "]",
         false,
         {1000.5f, 2, 0},
         b0,
         f0,
         w0},
        {"out of range refused alone",
         "en",
         "[" + rec("A", "1e9", "0") + "," + rec("B", "4", "4") + "]",
         false,
         a0,
         {4, 4, 0},
         f0,
         w0},
        {"numbers read as well",
         "en",
         R"([{"name":"A","position":{"x":3,"y":4,"z":0},"scale":{"x":1,"y":1,"z":1}}])",
         false,
         {3, 4, 0},
         b0,
         f0,
         w0},
        {"zero scale refused", "en",
         R"([{"name":"A","position":{"x":3,"y":4,"z":0},"scale":{"x":0,"y":1,"z":1}}])", false, a0,
         b0, f0, w0},
        {"not JSON", "en", "[{", true, a0, b0, f0, w0},
        {"missing member", "en", R"([{"name":"A","position":{"x":"1","y":"1","z":"1"}}])", true, a0,
         b0, f0, w0},
        {"missing axis", "en",
         R"([{"name":"A","position":{"x":"1","y":"1"},"scale":{"x":"1","y":"1","z":"1"}}])", true,
         a0, b0, f0, w0},
        {"not a number refused alone",
         "en",
         "[" + rec("A", "nan", "1") + "," + rec("B", "4", "4") + "]",
         false,
         a0,
         {4, 4, 0},
         f0,
         w0},
        {"an overflowing coordinate refused alone",
         "en",
         "[" + rec("B", "5", "5") + "," + rec("A", "1e999", "1") + "]",
         false,
         a0,
         {5, 5, 0},
         f0,
         w0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one hierarchy, so what the previous case moved has to be put back first.
        // The twin is not reset because no case may move it.
        a->transform()->SetLocalPosition(a0);
        a->transform()->SetLocalScale({1, 1, 1});
        b->transform()->SetLocalPosition(b0);
        fixed->transform()->SetLocalPosition(f0);
        follower->transform()->SetLocalPosition(w0);
        // The language outlives a case, so each one sets its own.
        engine::Localization::SetCurrentLanguageCode(c.language);
        HUDLayout layout(hud);
        if (c.throws)
            EXPECT_THROW(layout.Restore(c.text), LayoutError);
        else
            EXPECT_NO_THROW(layout.Restore(c.text));
        // These checks also run after a throw, where the expected values are the starting places:
        // a failed Restore must leave the items alone.
        EXPECT_EQ(At(a), c.a);
        EXPECT_EQ(At(b), c.b);
        EXPECT_EQ(At(fixed), c.fixed);
        EXPECT_EQ(At(follower), c.follower);
        // The twin shares the name "A", yet a record for "A" goes only to the first item of that
        // name.
        EXPECT_EQ(At(twin), glm::vec3(7, 7, 0));
    }
}

TEST_F(HudLayoutTest, ASavedLayoutReadsBackInEveryLanguageAndOldKeysGo) {
    // A twin's record would land on the first of the name.
    engine::DestroyImmediate(twin->gameObject());
    // Plants user and default texts under suffixes 0 to 4. Constructing the layout below is enough
    // to remove them.
    for (int n = 0; n < 5; ++n) {
        engine::Settings::SetString("GameHUDConstructorJsonDataKey_" + std::to_string(n), "x");
        engine::Settings::SetString("GameHUDConstructorDefaultJsonDataKey_" + std::to_string(n),
                                    "x");
    }
    engine::Localization::SetCurrentLanguageCode("ru");
    HUDLayout layout(hud);
    for (int n = 0; n < 5; ++n) {
        EXPECT_FALSE(
            engine::Settings::HasKey("GameHUDConstructorJsonDataKey_" + std::to_string(n)));
        EXPECT_FALSE(
            engine::Settings::HasKey("GameHUDConstructorDefaultJsonDataKey_" + std::to_string(n)));
    }
    // The current key uses the next suffix, 5, so the removal of old keys must stop at 4 or it
    // would delete the player's layout.
    EXPECT_EQ(HUDLayout::CURRENT_LAYOUT_PREFS_KEY, "GameHUDConstructorJsonDataKey_5");
    // 0.1f has no exact decimal short form, so the exact comparison after reading back requires
    // the text to keep enough digits.
    a->transform()->SetLocalPosition({-312.5f, 0.1f, 0});
    layout.Store();
    // The stored text carries a point whatever the language.
    EXPECT_NE(HUDLayout::GetUserLayoutJSON()->find("\"-312.5\""), std::string::npos);
    // Clears the position so that the values checked next can only come from the stored text. It
    // was saved under "ru" and is read under "en".
    a->transform()->SetLocalPosition({0, 0, 0});
    engine::Localization::SetCurrentLanguageCode("en");
    HUDLayout(hud).Restore();
    EXPECT_EQ(At(a), glm::vec3(-312.5f, 0.1f, 0));
    // The default goes back to the first capture.
    HUDLayout(hud).RestoreDefault();
    // 10, 20 is where A stood when the first layout of this test was constructed, before the move
    // to -312.5.
    EXPECT_EQ(At(a), glm::vec3(10, 20, 0));
    // No longer draggable: nothing moves it.
    HUDLayout locked(hud);
    locked.DisableDragAbility();
    EXPECT_FALSE(a->interactable);
    EXPECT_FALSE(a->enabled());
    // Restore skips controls that are not interactable, so a layout has to be applied before
    // dragging is disabled; afterwards it has no effect on them.
    locked.Restore();
    EXPECT_EQ(At(a), glm::vec3(10, 20, 0));
}

// Uses the full battle HUD; the room, the player and the engine restart come from the base
// fixture.
class BattleHudLayoutTest : public test::BattleUiTest {};

TEST_F(BattleHudLayoutTest, TheBattleHudTakesTheStoredLayoutOrElseTheDefaultAndIsNotDraggable) {
    struct Case {
        const char* stored;
        // Expected local x of the fire button: -100 from the stored record, or 780 from the
        // default placement when the text cannot be parsed.
        float fireX;
    } cases[] = {
        {R"([{"name":"FireBtn","position":{"x":"-100","y":"50","z":"0"},)"
         R"("scale":{"x":"1","y":"1","z":"1"}}])",
         -100.0f},
        {"corrupt", 780.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The text must be in the settings before Init, since the button's place is checked right
        // after it.
        engine::Settings::SetString(HUDLayout::CURRENT_LAYOUT_PREFS_KEY, c.stored);
        EnterRoom(2);
        SpawnMe(1);
        root->HUD()->Init();
        GameUI::HUDController* ctrl = root->HUD()->Controller();
        // Holds for the corrupt text too: the parse failure must not stop the HUD from
        // initialising.
        ASSERT_TRUE(ctrl->IsInited());
        EXPECT_FLOAT_EQ(ctrl->_fireBtnObj->transform()->localPosition().x, c.fireX);
        auto* item = ctrl->_fireBtnObj->GetComponent<DraggableItemWithWidgetBounds>();
        ASSERT_NE(item, nullptr);
        // Dragging is off whichever layout was applied, the stored one or the default.
        EXPECT_FALSE(item->interactable);
        // The zombie's fire button follows the fire button in the text.
        EXPECT_NE(HUDLayout(ctrl->gameObject()).FormCurrentLayoutJSON().find("ZombieFireBtn"),
                  std::string::npos);
        // Starts the engine over and rebuilds the fixture by hand, so the next case gets a new
        // HUD. Pointers taken in this pass, such as ctrl and item, must not be used beyond this
        // point.
        fresh.Restart();
        SetUp();
    }
}

}  // namespace
