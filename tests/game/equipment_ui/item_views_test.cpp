// The pieces every equipment window shares: the number formats of the
// characteristic labels, the modifier hovers, the rank rows, the state
// rule of each item kind, the entry markers and the way to the shop's tabs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/equipment_ui/additional_values_panel.h"
#include "game/equipment_ui/characteristic_labels.h"
#include "game/equipment_ui/item_state_rules.h"
#include "game/equipment_ui/item_state_views.h"
#include "game/equipment_ui/kx_item_ui_utils.h"
#include "game/equipment_ui/rank_panel.h"
#include "game/equipment_ui/shop_tab_opener.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/weapon.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

using namespace GameUI;
using Additional::AmmoCharacteristicLabel;
using Additional::CharacteristicLabel;

// Checks what equipment windows show, in two ways. Formatters and state rules are plain functions
// run over tables of inputs and expected results. Panels, labels and views are components that the
// tests add to bare objects and wire by hand, then fill with a weapon, an upgrade or parsed
// modifiers and read back through label texts, sprite names and active flags. The last two tests
// add a small menu, so that a click in a view travels through the window manager to a shop tab.
class ItemViewsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    // The runtime takes the clock's address, so the clock has to be declared above it. Members are
    // destroyed in reverse order, which lets the clock outlive the runtime.
    engine::Runtime runtime{&clock};

    static engine::GameObject* Object(const char* name) { return engine::GameObject::Create(name); }
};

// A value and its change become coloured spans of label markup. The tests compare whole strings,
// so a moved space or a missing closing tag fails as well as a wrong number.
TEST_F(ItemViewsTest, CharacteristicLabelsFormatValuesAndChangesInTheLabelMarkup) {
    struct Case {
        float value, change;
        bool percents;
        const char* text;
    };
    // A zero change adds no second span. Otherwise the change follows in bold, red below zero and
    // green with a plus above it: 25 with 2.5 gives 25 and (+2.5). The percent flag marks both
    // numbers, and the value keeps its own colour even when it is negative, as in the -1 row.
    const Case plain[] = {
        {25, 0, false, "[79FBFFFF]25[-]"},
        {25, -3, false, "[79FBFFFF]25[-] [b][FF0000FF](-3)[-][/b]"},
        {25, 2.5f, false, "[79FBFFFF]25[-] [b][13EA6EFF](+2.5)[-][/b]"},
        {12.5f, 0, true, "[79FBFFFF]12.5%[-]"},
        {10, 5, true, "[79FBFFFF]10%[-] [b][13EA6EFF](+5%)[-][/b]"},
        {-1, -1, false, "[79FBFFFF]-1[-] [b][FF0000FF](-1)[-][/b]"},
    };
    for (const Case& c : plain)
        EXPECT_EQ(CharacteristicLabel::Format(c.value, c.change, c.percents), c.text) << c.text;

    // With no change the unit shares the value's span, "600 rpm". With a change it moves behind
    // the brackets into a third span in the value's colour, so 600 and -50 read "600 (-50) rpm".
    // The percent sign does not replace the unit, and the change is not bold here.
    const Case unit[] = {
        {600, 0, false, "[79FBFFFF]600 rpm[-]"},
        {600, -50, false, "[79FBFFFF]600[-][FF0000FF] (-50)[-][79FBFFFF] rpm[-]"},
        {20, 4, true, "[79FBFFFF]20%[-][13EA6EFF] (+4%)[-][79FBFFFF] rpm[-]"},
    };
    for (const Case& c : unit)
        EXPECT_EQ(CharacteristicLabel::FormatWithUnit(c.value, c.change, c.percents, " rpm"),
                  c.text)
            << c.text;

    struct Ammo {
        int32_t ammo, ammoDiff, total, totalDiff;
        const char* text;
    };
    // Two zero differences give the short form "30/90" in one span. As soon as one of them is not
    // zero the long form is used for both halves, and the half without a change keeps an empty
    // span in the colour of zero, which is green.
    const Ammo ammo[] = {
        {30, 0, 90, 0, "[79FBFFFF]30/90[-]"},
        {30, 5, 90, -10,
         "[79FBFFFF]30[-][13EA6EFF] (+5)[-][79FBFFFF]/[-][79FBFFFF]90[-][FF0000FF] (-10)[-]"},
        // A magazine change alone leaves an empty span after the reserve.
        {30, 5, 90, 0,
         "[79FBFFFF]30[-][13EA6EFF] (+5)[-][79FBFFFF]/[-][79FBFFFF]90[-][13EA6EFF][-]"},
        {30, 0, 90, -10,
         "[79FBFFFF]30[-][13EA6EFF][-][79FBFFFF]/[-][79FBFFFF]90[-][FF0000FF] (-10)[-]"},
    };
    for (const Ammo& a : ammo)
        EXPECT_EQ(AmmoCharacteristicLabel::Format(a.ammo, a.ammoDiff, a.total, a.totalDiff), a.text)
            << a.text;

    // The label itself writes the text.
    auto* label = Object("Damage")->AddComponent<CharacteristicLabel>();
    // The component writes through this reference, so it must be set before Fill. Fill(25, -3)
    // then has to give the same text as the second row of the plain table.
    label->_label = label->gameObject()->AddComponent<engine::ui::UILabel>();
    label->Fill(25, -3);
    EXPECT_EQ(label->Label()->text(), "[79FBFFFF]25[-] [b][FF0000FF](-3)[-][/b]");
}

TEST_F(ItemViewsTest, SignsColoursAndPowerTexts) {
    // Zero gives an empty text and not "0", which is why an unchanged half of the ammo label has a
    // coloured span with nothing in it.
    EXPECT_EQ(KXItemUIUtils::AddNumSign(0), "");
    EXPECT_EQ(KXItemUIUtils::AddNumSign(5), "+5");
    EXPECT_EQ(KXItemUIUtils::AddNumSign(-5), "-5");
    // Zero counts as green; red starts below zero, and a fraction such as -0.5 is enough for it.
    EXPECT_EQ(KXItemUIUtils::GetNumBBColor(0), "13EA6EFF");
    EXPECT_EQ(KXItemUIUtils::GetNumBBColor(-0.5f), "FF0000FF");
    // Both loops below use this pair. The first prints plain values, where 12.34 is cut to "12.3"
    // and 12 gets no ".0". The second adds the sign: 1.04 comes down to one decimal, 1.0, and so
    // prints as "+1", while zero prints nothing.
    struct Case {
        float value;
        const char* text;
    };
    // Entries: one decimal when there is a fraction.
    for (const Case& c : {Case{12.5f, "12.5"}, Case{12.34f, "12.3"}, Case{12, "12"}, Case{3, "3"},
                          Case{2.5f, "2.5"}})
        EXPECT_EQ(KXItemUIUtils::OneDecimalOrGeneral(c.value), c.text) << c.value;
    // A power difference keeps its decimal: +0.4 is shown, -2.5 is not cut to -2.
    for (const Case& c : {Case{0.4f, "+0.4"}, Case{-2.5f, "-2.5"}, Case{3.7f, "+3.7"}, Case{0, ""},
                          Case{1.04f, "+1"}})
        EXPECT_EQ(KXItemUIUtils::PowerDifferenceText(c.value), c.text) << c.value;

    // The colour is packed with red in the highest byte and alpha in the lowest, and each byte is
    // divided by 255. For 0x13EA6EFF that means 0x13 = 19, 0xEA = 234, 0x6E = 110 and 0xFF = full
    // alpha, the same digits the markup uses for its green.
    const glm::vec4 red = KXItemUIUtils::ParseFromHEX(0xFF0000FFu);
    EXPECT_EQ(red, glm::vec4(1, 0, 0, 1));
    const glm::vec4 green = KXItemUIUtils::ParseFromHEX(0x13EA6EFFu);
    EXPECT_FLOAT_EQ(green.r * 255, 19);
    EXPECT_FLOAT_EQ(green.g * 255, 234);
    EXPECT_FLOAT_EQ(green.b * 255, 110);
    EXPECT_FLOAT_EQ(green.a, 1);
}

// Several modifiers can belong to one icon: the fire icon takes its damage from one entry and its
// time from another. Fill settles which icons are visible, and the texts are read after ShowHover.
TEST_F(ItemViewsTest, ImpactHoversSetTimeAndDamageFromTheirTwoModifiers) {
    auto* panel = Object("Modifiers")->AddComponent<AdditionalValuesPanel>();
    // Builds one icon with its hover text. The label, the localized term and the term's parameters
    // sit together on the child object, while the item itself is on the icon.
    auto icon = [&](const char* name) {
        engine::GameObject* go = engine::ui::UITools::AddChild(panel->gameObject(), name);
        auto* item = go->AddComponent<AdditionalValueItem>();
        engine::GameObject* text = engine::ui::UITools::AddChild(go, "Text");
        text->AddComponent<engine::ui::UILabel>();
        item->_locLabel = text->AddComponent<engine::ui::UILocalize>();
        item->_params = text->AddComponent<engine::ui::UILocalizeParams>();
        return engine::Ref<AdditionalValueItem>(item);
    };
    panel->_buff_effectOptic = icon("Optic");
    panel->_buff_effectNoOptic = icon("NoOptic");
    // The two rows are indexed alike, by the modifier's "it" less one: 1 is fire at index 0, 3 is
    // poison at index 2, and 5 is frost at index 4 of the resistances.
    for (size_t i = 0; i < 7; ++i) {
        panel->_buff_impacts[i] = icon(("Impact" + std::to_string(i)).c_str());
        panel->_antiImpacts[i] = icon(("AntiImpact" + std::to_string(i)).c_str());
    }
    // Fire: damage 10 for 3000 ms; poison: a time alone; frost resisted by 15 %
    // ("t" the value type, "vt" points or percent).
    const KXItemData::AdditionalValues values(
        R"([{"t":51,"v":10,"vt":1,"it":1},{"t":50,"v":3000,"vt":1,"it":1},)"
        R"({"t":50,"v":2000,"vt":1,"it":3},{"t":60,"v":15,"vt":2,"it":5},{"t":31,"v":1,"vt":1}])");
    // Five entries must survive the parsing, yet four icons light up, because the two fire entries
    // share one. Stopping here keeps a parsing failure from looking like a panel failure.
    ASSERT_EQ(values.List().size(), 5u);
    panel->Fill(&values);

    auto shown = [](const engine::Ref<AdditionalValueItem>& i) {
        return i->gameObject()->activeSelf();
    };
    // The optic and no-optic icons are separate objects, so the modifier for one must leave the
    // other hidden.
    EXPECT_TRUE(shown(panel->_buff_effectOptic));
    EXPECT_FALSE(shown(panel->_buff_effectNoOptic));
    EXPECT_TRUE(shown(panel->_buff_impacts[0]));   // fire
    EXPECT_FALSE(shown(panel->_buff_impacts[1]));  // blood
    EXPECT_TRUE(shown(panel->_buff_impacts[2]));   // poison
    EXPECT_TRUE(shown(panel->_antiImpacts[4]));    // frost
    EXPECT_FALSE(shown(panel->_antiImpacts[0]));

    AdditionalValueItem* fire = panel->_buff_impacts[0].Get();
    fire->ShowHover(fire->gameObject());
    // When an impact has both damage and time, the damage term is chosen and the time goes in as a
    // parameter.
    EXPECT_EQ(fire->_locLabel->term(), "AddValues/ImpactDamage_Fire");
    // The modifier holds milliseconds and the text shows seconds: 3000 becomes "3".
    EXPECT_EQ(fire->_params->GetParameterValue("TIME"), "3");
    // The hover does not repeat the raw 10 of the modifier; together with the 3000 ms it comes out
    // as 60.
    EXPECT_EQ(fire->_params->GetParameterValue("DAM"), "60");

    // A time alone takes the first place and sets no numbers.
    AdditionalValueItem* poison = panel->_buff_impacts[2].Get();
    poison->ShowHover(poison->gameObject());
    EXPECT_EQ(poison->_locLabel->term(), "AddValues/ImpactTime_Poison");
    EXPECT_FALSE(poison->_params->GetParameterValue("TIME"));

    AdditionalValueItem* frost = panel->_antiImpacts[4].Get();
    frost->ShowHover(frost->gameObject());
    EXPECT_EQ(frost->_locLabel->term(), "AddValues/AntiImpactTime_Frost");
    // The value type decides the form. This entry has "vt" 2, so its 15 is written as a percentage
    // and is not treated as milliseconds.
    EXPECT_EQ(frost->_params->GetParameterValue("TIME"), "15%");

    AdditionalValueItem* optic = panel->_buff_effectOptic.Get();
    optic->ShowHover(optic->gameObject());
    EXPECT_EQ(optic->_locLabel->term(), "AddValues/WeaponOptic");

    // Icons are still lit from the fill above, so this proves that a missing list clears old state
    // and does not just leave it alone.
    panel->Fill(nullptr);
    for (AdditionalValueItem* i : panel->Icons())
        EXPECT_FALSE(i->gameObject()->activeSelf());
}

TEST_F(ItemViewsTest, RankRowsLightTheMarksUpToTheLevel) {
    // A chain of five levels, each its own weapon.
    std::vector<std::shared_ptr<Weapon>> weapons;
    // The levels share one upgrade id and differ in level and weapon: level 1 belongs to weapon
    // 101, level 5 to weapon 105.
    std::vector<std::shared_ptr<WeaponUpgrade>> levels;
    for (int32_t lvl = 1; lvl <= 5; ++lvl) {
        GameLogic::JSON::JSON_Weapon w;
        w.w_id = 100 + lvl;
        w.ws = 1;
        weapons.push_back(std::make_shared<Weapon>(w));
        GameLogic::JSON::JSON_Upgrades::JSON_BaseUpgrade u;
        u.u_id = 7;
        u.lvl = lvl;
        u.w_id = w.w_id;
        u.ena = true;
        levels.push_back(std::make_shared<WeaponUpgrade>(u, weapons.back()));
        // The link runs both ways. The upgrade was given its weapon when it was made, and the
        // weapon needs its upgrade for the rank panel to find its level.
        weapons.back()->SetUpgrade(levels.back());
    }
    // Joins the separate levels into a chain. It has to run after the loop, when the list is
    // complete, since the row's length and the "2/5" below depend on knowing all five.
    ShopManager::FindAndSetFirstAndNextLevels(levels);

    engine::GameObject* go = Object("Rank");
    auto* rank = go->AddComponent<Additional::RankPanel>();
    engine::GameObject* grid = engine::ui::UITools::AddChild(go, "Marks");
    rank->_grid = grid->AddComponent<engine::ui::UIGrid>();
    // The grid starts with a single mark, and FillRank has to bring the row to the length of the
    // chain.
    engine::ui::UITools::AddChild(grid, "Mark")->AddComponent<engine::ui::UISprite>();
    // Collects the sprite names in child order, so one comparison covers both how many marks there
    // are and which are lit.
    auto marks = [&] {
        std::vector<std::string> names;
        for (auto* s : grid->GetComponentsInChildren<engine::ui::UISprite>())
            names.push_back(s->spriteName());
        return names;
    };

    // Index 1 is level 2 of 5, hence two lit marks followed by three inactive ones.
    const auto second = weapons[1];
    second->IsBuyed = true;
    rank->FillRank(*second, *second, true);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(marks(), (std::vector<std::string>{"SliderBlueBg", "SliderBlueBg", "BgRankInactive",
                                                 "BgRankInactive", "BgRankInactive"}));
    // Without a chain: one lit mark; an unbought weapon shows no row in its entry.
    GameLogic::JSON::JSON_Weapon plain;
    plain.w_id = 200;
    Weapon single(plain);
    single.IsBuyed = true;
    // The same panel goes from a chain of five to a weapon without one, so the four surplus marks
    // must drop out of the row.
    rank->FillRank(single, single, true);
    EXPECT_EQ(marks(), std::vector<std::string>{"SliderBlueBg"});
    weapons[2]->IsBuyed = false;
    rank->FillRank(*weapons[2], *weapons[2], true);
    EXPECT_FALSE(go->activeSelf());

    engine::GameObject* textGo = Object("RankText");
    auto* text = textGo->AddComponent<Additional::RankText>();
    text->_rankLabel = textGo->AddComponent<engine::ui::UILabel>();
    text->_rankTitleLabelObj = engine::ui::UITools::AddChild(textGo, "Title");
    // The text shows the level over the chain's length. With no upgrade the title is hidden too,
    // so no heading is left without a rank.
    text->Fill(second->Upgrade().get());
    EXPECT_EQ(text->_rankLabel->text(), "2/5");
    EXPECT_TRUE(text->_rankTitleLabelObj->activeSelf());
    text->Fill(nullptr);
    EXPECT_FALSE(text->_rankTitleLabelObj->activeSelf());
}

TEST_F(ItemViewsTest, EachKindShowsTheStateViewsItsRuleCallsFor) {
    struct Case {
        ItemStateKind kind;
        // Read the flags in the order equipped, bought, default, locked, has a blueprint.
        ItemStateFlags f;      // E, B, D, L, P
        // Each row lists five of the six views and leaves noItem at its default.
        ItemStateViews views;  // locked, purchasable, equipped, owned, blueprint, noItem
        const char* what;
    };
    // Equipped hides owned, and owned hides the lock, the price and the blueprint. For an item not
    // owned, a blueprint replaces the lock on a weapon but stands beside it on a wear, while parts
    // and boosts ignore the blueprint. So locked plus blueprint gives one view for a weapon, two
    // for a wear and just the lock for a boost.
    const Case cases[] = {
        {ItemStateKind::Weapon,
         {false, false, false, true, true},
         {false, false, false, false, true},
         "a locked unowned weapon with a blueprint shows only the blueprint"},
        {ItemStateKind::Wear,
         {false, false, false, true, true},
         {true, false, false, false, true},
         "the same wear shows the lock and the blueprint"},
        {ItemStateKind::Weapon,
         {false, false, false, false, true},
         {false, true, false, false, true},
         "an unlocked unowned weapon with a blueprint: price and craft together"},
        {ItemStateKind::Weapon,
         {false, false, true, false, false},
         {false, false, false, true, false},
         "a default weapon never bought counts as owned"},
        {ItemStateKind::Weapon,
         {true, true, false, true, false},
         {false, false, true, false, false},
         "an equipped weapon"},
        {ItemStateKind::Weapon,
         {false, false, false, true, false},
         {true, false, false, false, false},
         "a locked weapon"},
        {ItemStateKind::WeaponPart,
         {false, true, false, true, true},
         {false, false, false, true, false},
         "a bought part above the level is owned, and parts have no blueprint view"},
        {ItemStateKind::WeaponPart,
         {false, false, false, false, false},
         {false, true, false, false, false},
         "a part for sale"},
        {ItemStateKind::WeaponPart,
         {true, true, false, false, false},
         {false, false, true, false, false},
         "a part on the weapon"},
        {ItemStateKind::Boost,
         {false, false, false, true, true},
         {true, false, false, false, false},
         "boosts have no blueprint view"},
        {ItemStateKind::Wear,
         {false, true, false, false, true},
         {false, false, false, true, false},
         "an owned wear with a blueprint"},
    };
    // The whole set of views is compared, so a view shown in excess fails like a missing one.
    for (const Case& c : cases)
        EXPECT_EQ(StateViewsOf(c.kind, c.f), c.views) << c.what;
}

TEST_F(ItemViewsTest, EntryMarkersAndLevelGatedObjects) {
    struct Case {
        ItemStateFlags f;
        ItemMarkers markers;  // owned, equipped, locked
        bool gatedShown;
        const char* what;
    };
    // Markers follow a narrower rule than the state views: a default weapon never bought counts as
    // owned there but gets no owned marker here. Level-gated objects disappear when an item is
    // locked and neither bought nor equipped; either of the two brings them back.
    const Case cases[] = {
        {{false, true, false, false, false}, {true, false, false}, true, "owned"},
        {{true, true, false, false, false}, {false, true, false}, true, "equipped"},
        {{false, false, true, false, false},
         {false, false, false},
         true,
         "a default weapon never bought: no owned marker"},
        {{false, true, false, true, false},
         {true, false, false},
         true,
         "bought above the level: no lock, gated objects stay"},
        {{false, false, false, true, false}, {false, false, true}, false, "locked, not bought"},
        {{true, false, true, true, false},
         {false, true, false},
         true,
         "in use though locked: gated objects shown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkersOf(c.f), c.markers) << c.what;
        EXPECT_EQ(LevelGatedObjectsShown(c.f), c.gatedShown) << c.what;
    }
}

TEST_F(ItemViewsTest, FindAndStockButtonsOpenTheShopOnItsChestAndPacksTabs) {
    test::SmallMenu menu{runtime};
    menu.Build({WindowType::Home});
    // The program's own shop window.
    ShopWindow* shop = BuildShopWindow(menu.root);
    // The menu was built with the home window alone, so the shop must be added before a button can
    // lead to it.
    menu.wm->AddWindow(shop);
    menu.RunFade();
    auto* chest = shop->GetShopTab(GameUI::ShopTab::Chests);
    auto* packs = shop->GetShopTab(GameUI::ShopTab::Packs);
    // These are assertions because the tabs are dereferenced further down.
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(packs, nullptr);

    engine::GameObject* viewGo = engine::ui::UITools::AddChild(menu.root, "Purchasable");
    auto* view = viewGo->AddComponent<WeaponActiveStateView>();
    view->_findBtnObj = engine::ui::UITools::AddChild(viewGo, "BtnFind");
    view->_stockBtn = engine::ui::UITools::AddChild(viewGo, "BtnStock");
    GameLogic::JSON::JSON_Weapon record;
    record.w_id = 50;
    Weapon weapon(record);
    // The item's state picks the button: chest items get the find button and bank items the stock
    // button. Filling the same view again must also hide the button of the previous state.
    weapon.SetState(ItemStateType::OnlyInChest);
    view->Fill(weapon, {});
    EXPECT_TRUE(view->_findBtnObj->activeSelf());
    EXPECT_FALSE(view->_stockBtn->activeSelf());
    weapon.SetState(ItemStateType::OnlyInBank);
    view->Fill(weapon, {});
    EXPECT_FALSE(view->_findBtnObj->activeSelf());
    EXPECT_TRUE(view->_stockBtn->activeSelf());

    view->OnFindBtnClicked();
    menu.RunFade();
    EXPECT_EQ(menu.wm->ActiveWindow(), shop);
    EXPECT_EQ(shop->ActiveTab(), chest);
    EXPECT_TRUE(chest->Content()->activeSelf());
    EXPECT_EQ(menu.wm->PrevWindows().back(), WindowType::Home);  // the way back kept

    // Leaves the shop first, so that the second click opens it from outside as well. The chest tab
    // was the last one active, which means the stock button has to change the tab and not merely
    // show the window.
    menu.wm->ShowPrevWindowWithoutFader();
    view->OnStockBtnClicked();
    menu.RunFade();
    EXPECT_EQ(shop->ActiveTab(), packs);
    EXPECT_TRUE(packs->Content()->activeSelf());
    EXPECT_FALSE(chest->Content()->activeSelf());
}

TEST_F(ItemViewsTest, WithoutAShopWindowTheWayToTheShopIsRefused) {
    test::SmallMenu menu{runtime};
    menu.Build({WindowType::Home});
    menu.RunFade();
    EXPECT_FALSE(OpenShop(GameUI::ShopTab::Chests));
    // A refused opening must not leave the window manager blocked, or the menu would stay locked
    // with no window change under way to release it.
    EXPECT_FALSE(menu.wm->IsBlocked());
}

}  // namespace
