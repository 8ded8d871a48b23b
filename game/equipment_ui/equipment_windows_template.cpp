/*
 * Builds the widget trees of the equipment windows in code and wires their components together by
 * reference, leaving the showing and filling to those components. A window builder makes a root
 * under the given parent, switches it off before the window component goes on, then adds title,
 * tabs or list, and info panel, and returns the window with the root still off. List entries are
 * built as inactive samples inside the list's grid. State views of one panel are stacked at a
 * single spot and start off, so the code that shows one must hide the rest. Positions are relative
 * to the parent object, so moving a panel moves what hangs on it.
 */
#include "game/equipment_ui/equipment_windows_template.h"

// Sections: shared widgets (labels, panels, state views); the weapons
// window; the weapon parts window; the boosts window; the wears window.

#include <string>
#include <utility>

#include <fmt/format.h>
#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_widget.h"
#include "game/equipment_ui/boosts_window.h"
#include "game/equipment_ui/craft_windows.h"
#include "game/equipment_ui/upgrade_windows.h"
#include "game/equipment_ui/weapon_part_window.h"
#include "game/equipment_ui/weapons_window.h"
#include "game/equipment_ui/wears_window.h"
#include "game/profile/weapon_slot.h"
#include "game/ui/tab_button.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UILabel;
using engine::ui::UILocalize;
using engine::ui::UILocalizeParams;
using engine::ui::UISprite;
using namespace TemplateWidgets;

// [SECTION] Shared widgets

template <class L>
L* CharLabel(GameObject* parent, const char* name, float y, const char* term) {
    // The component goes on the row itself, not on the value text, so switching off the
    // component's object hides title and value together. OwnLabel depends on that to keep its rows
    // hidden at first.
    GameObject* row = Child(parent, name, {0.0f, y, 0.0f});
    Term(row, "Title", {-120.0f, 0.0f, 0.0f}, 200, 24, term);
    auto* label = row->AddComponent<L>();
    label->_label = Label(row, "Value", {120.0f, 0.0f, 0.0f}, 240, 24);
    return label;
}

// Puts the parameters on the same object as the localized text they belong to. Each call adds a
// new component, so call it once per text and keep the result; the views store it to set numbers
// such as a needed level.
UILocalizeParams* Params(UILocalize* loc) {
    return loc->gameObject()->AddComponent<UILocalizeParams>();
}

// P is often named explicitly by the callers. When the target is a derived view and the handler a
// member of its base, deduction would find two different types for P and fail; with P fixed to the
// base, the target pointer converts by itself.
template <class P>
UIButton* CaptionedButton(GameObject* parent, const char* name, glm::vec3 at, const char* sprite,
                          const char* term, P* target, void (P::*onClick)()) {
    UIButton* button = Button<P>(parent, name, at, 260, 80, sprite, target, onClick);
    Caption(button)->SetTerm(term);
    return button;
}

// A 48 by 48 badge that starts hidden. The caller has to store the returned object, since nothing
// else here keeps a handle with which to show it.
GameObject* Marker(GameObject* parent, const char* name, glm::vec3 at, const char* sprite) {
    GameObject* go = Sprite(parent, name, at, 48, 48, sprite)->gameObject();
    go->SetActive(false);
    return go;
}

// The entry parts every list entry has; its click goes to OnItemClicked.
template <class E>
E* Entry(GameObject* grid, const char* name) {
    // The backing sprite's object is the entry: component, collider and button all sit on it, so
    // the whole picture takes the click. At 280 by 180 it leaves 20 units free each way in the 300
    // by 200 cell that List sets; a larger entry would touch its neighbours.
    UISprite* back = Sprite(grid, name, glm::vec3(0.0f), 280, 180, "ItemBack");
    GameObject* go = back->gameObject();
    auto* entry = go->AddComponent<E>();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* button = go->AddComponent<UIButton>();
    // The cast gives the handler the type of a member of E even where E inherits it, so it matches
    // the entry pointer passed beside it. It also picks the version without arguments should the
    // name be overloaded.
    button->onClick.emplace_back(entry, static_cast<void (E::*)()>(&E::OnItemClicked));
    auto* icon = Child(go, "Icon", {0.0f, 20.0f, 0.0f})->AddComponent<engine::ui::UITexture>();
    icon->SetDimensions(200, 120);
    entry->_tex = icon;
    entry->_nameBg = Sprite(go, "NameBg", {0.0f, -70.0f, 0.0f}, 280, 40, "");
    UILocalize* title = Term(go, "Name", {0.0f, -70.0f, 0.0f}, 260, 24, "");
    // Item names are catalogue text: drawn as written, never read as markup.
    title->GetComponent<UILabel>()->SetSupportEncoding(false);
    entry->_nameLoc = title;
    entry->_nameLabel = title->GetComponent<UILabel>();
    // Ten units larger than the backing each way, so a rim shows around the entry, yet still
    // smaller than the 300 by 200 grid cell. It stays off until the entry is selected.
    UISprite* frame = Sprite(go, "Selected", glm::vec3(0.0f), 290, 190, "ItemFrame");
    frame->gameObject()->SetActive(false);
    entry->_selectedBGSprite = frame;
    // Owned, equipped and locked share one corner, so at most one of them should be on at a time
    // or the icons cover each other. The "new" marker sits in the opposite corner and can appear
    // along with any of them.
    entry->_inactiveStateObj = Marker(go, "Owned", {110.0f, 70.0f, 0.0f}, "IconOwned");
    entry->_equippedStateObj = Marker(go, "Equipped", {110.0f, 70.0f, 0.0f}, "IconEquipped");
    entry->_lockedStateObj = Marker(go, "Locked", {110.0f, 70.0f, 0.0f}, "IconLock");
    entry->_newItemObj = Marker(go, "New", {-110.0f, 70.0f, 0.0f}, "IconNew");
    // The percent text and the "hit" text lie on the same spot; the view holds both so that it can
    // show one in place of the other.
    GameObject* badge = Child(go, "Discount", {-110.0f, -20.0f, 0.0f});
    auto* discount = badge->AddComponent<Additional::DiscountOrHitView>();
    discount->_discountPrecentLabel = Label(badge, "Percent", glm::vec3(0.0f), 80, 22);
    discount->_hitLabelObj =
        Term(badge, "Hit", glm::vec3(0.0f), 80, 22, "Gui/txtHit")->gameObject();
    return entry;
}

// Builds a rank strip with a single mark in it. The panel is given the grid and not the mark, so
// the mark must stay a child of that grid to be found. Cells of 24 against a mark 20 wide leave a
// gap of 4.
Additional::RankPanel* Rank(GameObject* parent, glm::vec3 at) {
    GameObject* go = Child(parent, "Rank", at);
    auto* rank = go->AddComponent<Additional::RankPanel>();
    GameObject* gridGo = Child(go, "Marks", glm::vec3(0.0f));
    auto* grid = gridGo->AddComponent<engine::ui::UIGrid>();
    grid->cellWidth = 24.0f;
    Sprite(gridGo, "Mark", glm::vec3(0.0f), 20, 8, Additional::RankPanel::INACTIVE_MARK_SPRITE);
    rank->_grid = grid;
    return rank;
}

// The small blueprint counter of a list entry: an arrow and a count. It is built hidden, and the
// arrow starts on the panel's own constant for the inactive sprite, so the name here cannot drift
// from the one the panel uses.
Additional::BlueprintUpgradeProgressPanel* BlueprintBar(GameObject* parent, glm::vec3 at) {
    GameObject* go = Child(parent, "Blueprints", at);
    auto* bar = go->AddComponent<Additional::BlueprintUpgradeProgressPanel>();
    bar->_arrowSprite =
        Sprite(go, "Arrow", {-60.0f, 0.0f, 0.0f}, 24, 24,
               Additional::BlueprintUpgradeProgressPanel::ARROW_INACTIVE_SPRITE_NAME);
    bar->_progressLabel = Label(go, "Count", {20.0f, 0.0f, 0.0f}, 120, 20);
    go->SetActive(false);
    return bar;
}

// One modifier icon with its hover text.
engine::Ref<AdditionalValueItem> ValueIcon(GameObject* table, const std::string& name) {
    // One name makes both the object and its picture: "ImpactFire" gives an object "ImpactFire"
    // drawn with sprite "IconImpactFire". Renaming a kind therefore also needs a sprite of the new
    // name in the atlas.
    UISprite* sprite =
        Sprite(table, name.c_str(), glm::vec3(0.0f), 56, 56, ("Icon" + name).c_str());
    GameObject* go = sprite->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* icon = go->AddComponent<AdditionalValueItem>();
    // The hover text is a child with its own switch, off at first, so it can stay hidden while the
    // icon shows. The icon component keeps direct references to the text, its parameters and the
    // hover, and can reach them without a search by name.
    GameObject* hoverGo = Child(go, "Hover", {0.0f, 80.0f, 0.0f});
    auto* hover = hoverGo->AddComponent<UIHover>();
    UILocalize* text = Term(hoverGo, "Text", glm::vec3(0.0f), 400, 22, "");
    icon->_locLabel = text;
    icon->_params = Params(text);
    icon->_hover = hover;
    hoverGo->SetActive(false);
    go->SetActive(false);
    return icon;
}

// Fills a table of modifier icons, each built hidden: 2 optic effects, 7 impacts and 7
// resistances, 16 in all. With 8 columns that makes two full rows should they all be shown.
AdditionalValuesPanel* ValuesPanel(GameObject* parent, glm::vec3 at) {
    GameObject* go = Child(parent, "Modifiers", at);
    auto* panel = go->AddComponent<AdditionalValuesPanel>();
    GameObject* tableGo = Child(go, "Icons", glm::vec3(0.0f));
    auto* table = tableGo->AddComponent<engine::ui::UITable>();
    table->columns = 8;
    panel->_buff_table = table;
    panel->_buff_effectOptic = ValueIcon(tableGo, "EffectOptic");
    panel->_buff_effectNoOptic = ValueIcon(tableGo, "EffectNoOptic");
    // The place in this list is the index into both arrays below, so index 3 is "Electro" in
    // _buff_impacts and in _antiImpacts alike. Reordering the names would put icons into the wrong
    // slots, and a new kind needs the list, both loop bounds and both arrays to grow together.
    const char* kinds[] = {"Fire", "Blood", "Poison", "Electro", "Frost", "Biohazard", "Slow"};
    for (size_t i = 0; i < 7; ++i)
        panel->_buff_impacts[i] = ValueIcon(tableGo, std::string("Impact") + kinds[i]);
    for (size_t i = 0; i < 7; ++i)
        panel->_antiImpacts[i] = ValueIcon(tableGo, std::string("AntiImpact") + kinds[i]);
    return panel;
}

// The name, characteristics and modifiers of an info panel.
void InfoBody(KXItemInfoPanelBase* info, GameObject* go) {
    // Works on the base panel type, so weapon panels and weapon part panels share it. It sets only
    // what they have in common; each caller adds its own power line and state views afterwards.
    info->_nameLoc = Term(go, "Name", {0.0f, 380.0f, 0.0f}, 600, 36, "");
    info->_nameLoc->GetComponent<UILabel>()->SetSupportEncoding(false);
    GameObject* stats = Child(go, "Stats", {0.0f, 200.0f, 0.0f});
    // Seven rows, 40 apart, run from 120 down to -120 and so stay centred on the group. The label
    // class differs where a value has its own way of being written, as for fire rate, range and
    // ammo, and has to fit the type of the field it is stored in.
    info->_damageLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Damage", 120.0f, "Weapon/damage");
    info->_firerateLabel = CharLabel<Additional::FirerateCharacteristicLabel>(
        stats, "Firerate", 80.0f, "Weapon/firerate");
    info->_rangeLabel =
        CharLabel<Additional::RangeCharacteristicLabel>(stats, "Range", 40.0f, "Weapon/range");
    info->_accuracyLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Accuracy", 0.0f, "Weapon/accuracy");
    info->_ammoLabel =
        CharLabel<Additional::AmmoCharacteristicLabel>(stats, "Ammo", -40.0f, "Weapon/ammo");
    info->_critChanceLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Crit", -80.0f, "Weapon/crit");
    info->_movementSpeed =
        CharLabel<Additional::CharacteristicLabel>(stats, "Speed", -120.0f, "Weapon/speed");
    // The parent of all seven rows is registered, not the rows, so one switch hides the whole
    // block for an item the player's level does not open yet.
    info->_showItOnlyForUnlockedByLevel.emplace_back(stats);
    info->_additionalValuesPanel = ValuesPanel(go, {0.0f, 20.0f, 0.0f});
}

// The object is switched off before the component is added, so the view first comes to life when
// its panel turns it on, by which time its references are set. The views of one panel all sit at
// the origin of their common parent.
template <class V>
V* StateView(GameObject* parent, const char* name) {
    GameObject* go = Child(parent, name, glm::vec3(0.0f));
    go->SetActive(false);
    return go->AddComponent<V>();
}

// The view for an item that can be bought. Buy, find and stock buttons occupy the same place and
// only buy is on at first, so showing one of the others means hiding buy as well. V must provide
// OnBuyClicked, OnFindClicked and OnStockClicked.
template <class V>
V* PurchasableView(GameObject* parent) {
    auto* view = StateView<V>(parent, "Purchasable");
    GameObject* go = view->gameObject();
    UIButton* buy =
        Button<V>(go, "BtnBuy", {0.0f, 0.0f, 0.0f}, 300, 90, "BtnGreen", view, &V::OnBuyClicked);
    // Here the price component sits on the button's own object, so hiding the price object hides
    // the button too. PricedButton, further down, puts it on a child where the button has to stay.
    auto* price = buy->gameObject()->template AddComponent<Additional::PriceView>();
    price->_btn = buy;
    price->_currencySprite =
        Sprite(buy->gameObject(), "Currency", {-80.0f, 0.0f, 0.0f}, 40, 40, "");
    price->_priceLabel = Label(buy->gameObject(), "Price", {30.0f, 0.0f, 0.0f}, 160, 28);
    view->_buyBtnPriceView = price;
    // The old price has its own object 70 units above the button, so the sale view can come and go
    // without moving the button.
    GameObject* saleGo = Child(go, "OldPrice", {0.0f, 70.0f, 0.0f});
    auto* sale = saleGo->template AddComponent<Additional::SaleOldPriceView>();
    sale->_saleOldPriceLabel = Label(saleGo, "Price", glm::vec3(0.0f), 160, 22);
    view->_saleView = sale;
    view->_findBtnObj = CaptionedButton<V>(go, "BtnFind", {0.0f, 0.0f, 0.0f}, "BtnBlue",
                                           "Gui/btnFind", view, &V::OnFindClicked)
                            ->gameObject();
    view->_stockBtn = CaptionedButton<V>(go, "BtnStock", {0.0f, 0.0f, 0.0f}, "BtnBlue",
                                         "Gui/btnStock", view, &V::OnStockClicked)
                          ->gameObject();
    view->_findBtnObj->SetActive(false);
    view->_stockBtn->SetActive(false);
    return view;
}

// Nothing but the level text. The view keeps the text's parameters, through which the needed level
// is put in; the wording itself stays with the term.
template <class V>
V* LockedView(GameObject* parent) {
    auto* view = StateView<V>(parent, "Locked");
    view->_needLvlLocParams =
        Params(Term(view->gameObject(), "NeedLevel", glm::vec3(0.0f), 400, 28, "Gui/txtNeedLevel"));
    return view;
}

// The blueprint view of an info panel: the count, craft and find.
BaseBlueprintStateView* BlueprintView(GameObject* states) {
    // Unlike the purchasable view, both buttons can be on together: their centres are 300 apart
    // and each is 260 wide, which leaves 40 between them. The view gets no reference to them, so
    // they appear and vanish with the view as a whole.
    auto* blueprint = StateView<BaseBlueprintStateView>(states, "Blueprint");
    GameObject* bpGo = blueprint->gameObject();
    blueprint->_countParams =
        Params(Term(bpGo, "Count", {0.0f, 80.0f, 0.0f}, 300, 24, "Gui/txtBlueprints"));
    CaptionedButton<BaseBlueprintStateView>(bpGo, "BtnCraft", {-150.0f, -80.0f, 0.0f}, "BtnGreen",
                                            "Gui/btnCraft", blueprint,
                                            &BaseBlueprintStateView::OnCraftBtnClicked);
    CaptionedButton<BaseBlueprintStateView>(bpGo, "BtnFind", {150.0f, -80.0f, 0.0f}, "BtnBlue",
                                            "Gui/btnFind", blueprint,
                                            &BaseBlueprintStateView::OnFindBtnClicked);
    return blueprint;
}

// The "level current/last" text of an owned view.
Additional::RankText* RankTextIn(GameObject* go) {
    // The component is on the parent, while title and value are separate children it holds as
    // objects. It can therefore hide either text and still be there to show it again.
    GameObject* rankGo = Child(go, "RankText", {0.0f, 80.0f, 0.0f});
    auto* rank = rankGo->AddComponent<Additional::RankText>();
    rank->_rankTitleLabelObj =
        Term(rankGo, "Title", {-60.0f, 0.0f, 0.0f}, 120, 24, "Gui/txtRank")->gameObject();
    rank->_rankLabel = Label(rankGo, "Value", {60.0f, 0.0f, 0.0f}, 80, 24);
    rank->_rankValueLabelObj = rank->_rankLabel->gameObject();
    return rank;
}

// [SECTION] The weapons window

void BuildWeaponItem(GameObject* grid) {
    // Builds on the common entry parts and adds what only weapons show: power, rank marks,
    // blueprint count and the clock. The finished entry is switched off, so it takes no part in
    // the list until something turns on an entry made from it.
    auto* item = Entry<WeaponItem>(grid, "WeaponItem");
    GameObject* go = item->gameObject();
    item->_powerLabel = Label(go, "Power", {-100.0f, -20.0f, 0.0f}, 80, 22);
    item->_rankPanel = Rank(go, {0.0f, -40.0f, 0.0f});
    item->_bpProgressPanel = BlueprintBar(go, {60.0f, -20.0f, 0.0f});
    GameObject* clockGo =
        Sprite(go, "Clock", {110.0f, -20.0f, 0.0f}, 40, 40, "IconClock")->gameObject();
    auto* clock = clockGo->AddComponent<Additional::TimerClockView>();
    // The arrow is passed as a transform, not as a sprite, because the clock view turns it and has
    // no need to change its picture.
    clock->_arrowTr = Sprite(clockGo, "Arrow", glm::vec3(0.0f), 4, 16, "ClockArrow")->transform();
    clockGo->SetActive(false);
    item->_clockView = clock;
    // The power text alone is registered here, so a level-locked weapon hides its power and keeps
    // its name and icon.
    item->_showItOnlyForUnlockedByLevel.emplace_back(item->_powerLabel->gameObject());
    go->SetActive(false);
}

// The row of part buttons below an owned weapon. The panel and the table that lays the buttons out
// share one object, and the buttons start off, so a weapon shows just those that are turned on for
// it.
OpenWeaponPartsPanel* PartsPanel(GameObject* parent) {
    GameObject* go = Child(parent, "Parts", {0.0f, -160.0f, 0.0f});
    auto* panel = go->AddComponent<OpenWeaponPartsPanel>();
    auto* table = go->AddComponent<engine::ui::UITable>();
    table->padding = {10.0f, 0.0f};
    panel->_table = table;
    // Runs over the part type values 1 to 6 and leaves out 0. The buttons go into _btns in that
    // order, so type t is at index t - 1: type 1 is at 0 and type 6 at 5. A new part type needs a
    // higher bound here.
    for (int32_t t = 1; t <= 6; ++t) {
        const auto type = static_cast<WeaponPart::Type>(t);
        const std::string name = "Btn" + WeaponPartTypeName(type);
        UISprite* back = Sprite(go, name.c_str(), glm::vec3(0.0f), 90, 90, "BtnPart");
        GameObject* btnGo = back->gameObject();
        engine::ui::UITools::AddWidgetCollider(btnGo, true);
        // A click handler takes no arguments, so each button carries its own part type and a
        // pointer back to the panel. That lets one handler serve all six buttons.
        auto* btn = btnGo->AddComponent<OpenWeaponPartWinBtn>();
        btn->_partType = type;
        btn->_panel = panel;
        btnGo->AddComponent<UIButton>()->onClick.emplace_back(btn, &OpenWeaponPartWinBtn::OnClick);
        panel->_btns.emplace_back(btn);
        btnGo->SetActive(false);
    }
    return panel;
}

// Builds both the equipped and the unequipped weapon view. The handlers are bound as members of
// WeaponUnequippedStateView, so V has to be that type or derive from it; the two views then differ
// by object name and button caption.
template <class V>
V* OwnedView(GameObject* parent, const char* name, const char* equipTerm) {
    auto* view = StateView<V>(parent, name);
    GameObject* go = view->gameObject();
    CaptionedButton<WeaponUnequippedStateView>(go, "BtnEquip", {0.0f, 0.0f, 0.0f}, "BtnGreen",
                                               equipTerm, view,
                                               &WeaponUnequippedStateView::OnEquipBtnClicked);
    view->_rankText = RankTextIn(go);
    view->_upgradeBtnObj = CaptionedButton<WeaponUnequippedStateView>(
                               go, "BtnUpgrade", {300.0f, 0.0f, 0.0f}, "BtnBlue", "Gui/btnUpdate",
                               view, &WeaponUnequippedStateView::OnUpgradeBtnClicked)
                               ->gameObject();
    // The panel object is for hiding the line, the text for choosing its term and the parameters
    // for the numbers in it. All three are handed over because the rest of the view stays visible
    // when there is no time to show.
    GameObject* time = Child(go, "Time", {0.0f, -80.0f, 0.0f});
    UILocalize* timeText = Term(time, "Text", glm::vec3(0.0f), 300, 24, "");
    view->_timePanel = time;
    view->_timeLocalize = timeText;
    view->_timeLocalizationParams = Params(timeText);
    time->SetActive(false);
    view->_partsPanel = PartsPanel(go);
    return view;
}

// A weapon panel's name, power line and characteristics.
template <class I>
I* WeaponInfoBody(GameObject* parent, glm::vec3 at) {
    GameObject* go = Child(parent, "Info", at);
    auto* info = go->AddComponent<I>();
    InfoBody(info, go);
    info->_powerLabel = Label(go, "Power", {0.0f, 330.0f, 0.0f}, 200, 32);
    // One text object is handed over in three roles: term, drawn label and parameters. Its parent
    // is the separate switch for the whole line, which starts off.
    GameObject* maxPower = Child(go, "MaxPower", {0.0f, 290.0f, 0.0f});
    UILocalize* maxText = Term(maxPower, "Text", glm::vec3(0.0f), 400, 24, "");
    info->_maxPowerPanelGO = maxPower;
    info->_maxPowerLoc = maxText;
    info->_maxPowerLabel = maxText->GetComponent<UILabel>();
    info->_maxPowerValue = Params(maxText);
    maxPower->SetActive(false);
    return info;
}

// Adds the five state views to the common weapon body. They share one parent and one position, and
// each starts off, so the panel shows a weapon's state by turning on exactly one.
WeaponInfo* BuildWeaponInfo(GameObject* parent) {
    auto* info = WeaponInfoBody<WeaponInfo>(parent, {420.0f, 140.0f, 0.0f});
    GameObject* go = info->gameObject();

    GameObject* states = Child(go, "States", {0.0f, -80.0f, 0.0f});
    info->_activeStateView = PurchasableView<WeaponActiveStateView>(states);
    info->_inactiveStateView = LockedView<WeaponInactiveStateView>(states);
    info->_equippedStateView =
        OwnedView<WeaponEquippedStateView>(states, "Equipped", "Gui/btnEquipped");
    info->_unequippedStateView =
        OwnedView<WeaponUnequippedStateView>(states, "Owned", "Gui/btnEquip");
    info->_blueprintStateView = BlueprintView(states);
    return info;
}

// A list scrolling sideways in two rows at the bottom, whose grid holds the
// entries; `width` is its clip region's.
engine::ui::UIGrid* List(GameObject* parent, glm::vec3 at, float width,
                         engine::ui::UIScrollView** scrollOut,
                         engine::ui::UIPanel** panelOut = nullptr) {
    // Builds panel and scroll view on one object and the grid on a child, so scrolling moves the
    // entries inside the clip region. Both the scroll view and the grid are needed by the windows,
    // hence the out parameter; the panel is handed back just to callers that ask for it.
    GameObject* scroll = Child(parent, "List", at);
    auto* panel = scroll->AddComponent<engine::ui::UIPanel>();
    panel->SetDepth(1);
    panel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0.0f, 0.0f, width, 400.0f});
    auto* view = scroll->AddComponent<engine::ui::UIScrollView>();
    view->movement = engine::ui::UIScrollView::Movement::Horizontal;
    *scrollOut = view;
    if (panelOut)
        *panelOut = panel;
    // Shifts the first column so that it starts at the clip region's left edge. For a width of
    // 1800 the centre is -900 + 140 = -760, 140 being half an entry's width; for 1500 it is -610.
    // An entry of another width needs another offset.
    auto* grid = Child(scroll, "Grid", {width / -2.0f + 140.0f, 100.0f, 0.0f})
                     ->AddComponent<engine::ui::UIGrid>();
    // Vertical with two to a line fills a column of two before starting the next, which gives the
    // two rows. Two cells of 200 use up the clip height of 400, so a third row would be cut off.
    grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    grid->maxPerLine = 2;
    grid->cellWidth = 300.0f;
    grid->cellHeight = 200.0f;
    return grid;
}

// A tab button of a tabbed window with its content and its new-item badge,
// which the window's badges list takes.
template <class Tab, class Badge, class Window>
std::pair<Tab*, Badge*> BadgedTab(Window* window, GameObject* bar, const std::string& name, float x,
                                  int32_t width, const std::string& term) {
    // The backing is at once the clickable area and the tab's inactive picture; the active picture
    // lies over it at a higher depth. TabButton stands between click and window, holding both the
    // window and the tab, since the click itself carries no argument.
    UISprite* back = Sprite(bar, name.c_str(), {x, 0.0f, 0.0f}, width, 80, "TabInactive");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* tab = go->AddComponent<Tab>();
    tab->_inactiveSprite = back;
    tab->_activeSprite = Sprite(go, "Active", glm::vec3(0.0f), width, 80, "TabActive");
    tab->_activeSprite->SetDepth(1);
    UILabel* caption = nullptr;
    auto* button = go->AddComponent<UIButton>();
    tab->_textLocalize = Caption(button, &caption);
    tab->_textLocalize->SetTerm(term);
    tab->_textLabel = caption;
    auto* tabButton = go->AddComponent<TabButton>();
    tabButton->_window = window;
    tabButton->_tab = tab;
    button->onClick.emplace_back(tabButton, &TabButton::OnClick);
    auto* badge = go->AddComponent<Badge>();
    // Keeps the badge 20 units inside the right edge whatever the width: a tab of 240 puts it at
    // 120 - 20 = 100, one of 280 at 120.
    badge->_notificationObj =
        Marker(go, "New", {static_cast<float>(width) / 2.0f - 20.0f, 30.0f, 0.0f}, "IconNew");
    window->_tabsNewNotification.emplace_back(badge);
    // The content hangs on the window and not on the tab button, so it does not follow the bar's
    // position. It is set before SetView(false), so the tab is complete when it is first told to
    // look inactive.
    GameObject* content = Child(window->gameObject(), (name + "Content").c_str(), glm::vec3(0.0f));
    content->SetActive(false);
    tab->SetContent(content);
    tab->SetView(false);
    return {tab, badge};
}

// Slots count from 1. Tabs are 240 wide and 260 apart: slot 1 lands at -780, slot 2 at -520 and
// slot 4 at 0. The same number also picks the caption term, such as "Gui/weaponSlot_2" for slot 2.
WeaponTab* BuildWeaponTab(WeaponsWindow* window, GameObject* bar, int32_t slot) {
    auto [tab, badge] = BadgedTab<WeaponTab, WeaponMenuNewNotification>(
        window, bar, fmt::format("Tab{}", slot), -780.0f + 260.0f * static_cast<float>(slot - 1),
        240, fmt::format("Gui/weaponSlot_{}", slot));
    // The tab and its badge must carry the same slot number, otherwise the new-item mark would
    // appear on a tab other than the one that lists the item.
    tab->_tabIndex = slot;
    badge->TabSlotIndex = slot;
    return tab;
}

// [SECTION] The weapon parts window

void BuildWeaponPartItem(GameObject* grid) {
    // The common entry plus a power text that hides for level-locked parts. Weapon parts get no
    // rank marks, blueprint count or clock.
    auto* item = Entry<WeaponPartItem>(grid, "WeaponPartItem");
    item->_powerLabel = Label(item->gameObject(), "Power", {-100.0f, -20.0f, 0.0f}, 80, 22);
    item->_showItOnlyForUnlockedByLevel.emplace_back(item->_powerLabel->gameObject());
    item->gameObject()->SetActive(false);
}

// Serves the equipped and the unequipped part view through one handler, so V must be
// WeaponPartUnequippedStateView or derive from it. Parts have no upgrade button or rental line,
// which is why OwnedView is not used for them.
template <class V>
V* PartOwnedView(GameObject* parent, const char* name, const char* term) {
    auto* view = StateView<V>(parent, name);
    CaptionedButton<WeaponPartUnequippedStateView>(
        view->gameObject(), "BtnEquip", glm::vec3(0.0f), "BtnGreen", term, view,
        &WeaponPartUnequippedStateView::OnEquipBtnClicked);
    return view;
}

// Follows the weapon panel, with one more state for when the empty entry is selected instead of a
// part. There is no blueprint state here.
WeaponPartInfoPanel* BuildPartInfo(GameObject* parent) {
    GameObject* go = Child(parent, "Info", {420.0f, 140.0f, 0.0f});
    auto* info = go->AddComponent<WeaponPartInfoPanel>();
    InfoBody(info, go);
    info->_powerLabel = Label(go, "Power", {0.0f, 330.0f, 0.0f}, 200, 32);
    GameObject* states = Child(go, "States", {0.0f, -80.0f, 0.0f});
    info->_activeStateView = PurchasableView<WeaponPartActiveStateView>(states);
    info->_inactiveStateView = LockedView<WeaponPartInactiveStateView>(states);
    info->_equippedStateView =
        PartOwnedView<WeaponPartEquippedStateView>(states, "Equipped", "Gui/btnEquipped");
    info->_unequippedStateView =
        PartOwnedView<WeaponPartUnequippedStateView>(states, "Owned", "Gui/btnEquip");
    // The take-off button and the "no part fitted" text are kept as two objects, so the view can
    // offer the button while a part is still fitted and show the text when none is.
    auto* noItem = StateView<WeaponPartNoItemStateView>(states, "NoItem");
    noItem->_equipBtnGO =
        CaptionedButton<WeaponPartNoItemStateView>(
            noItem->gameObject(), "BtnTakeOff", glm::vec3(0.0f), "BtnGreen", "Gui/btnTakeOff",
            noItem, &WeaponPartNoItemStateView::OnEquipBtnClicked)
            ->gameObject();
    noItem->_equippedPanelGO =
        Term(noItem->gameObject(), "NoPart", {0.0f, 80.0f, 0.0f}, 400, 28, "Gui/txtNoPartFitted")
            ->gameObject();
    info->_unequippedWithoutItemState = noItem;
    return info;
}

// [SECTION] The boosts window

// A price on a buy button; `term` captions it when given.
template <class V>
Additional::PriceView* BuyButton(GameObject* parent, const char* name, glm::vec3 at, V* view,
                                 void (V::*onClick)()) {
    // The price component shares the button's object, so turning it off takes the whole button
    // away. V is the class the handler belongs to; callers name a base class there when several
    // views share one handler.
    UIButton* buy = Button<V>(parent, name, at, 300, 90, "BtnGreen", view, onClick);
    auto* price = buy->gameObject()->template AddComponent<Additional::PriceView>();
    price->_btn = buy;
    price->_currencySprite =
        Sprite(buy->gameObject(), "Currency", {-80.0f, 0.0f, 0.0f}, 40, 40, "");
    price->_priceLabel = Label(buy->gameObject(), "Price", {30.0f, 0.0f, 0.0f}, 160, 28);
    return price;
}

// Returns the parameters and not the group, so a view can set the level and reach the text's
// object through them. The group itself is left on; whether it is seen depends on the view it is
// in.
UILocalizeParams* NeedLevel(GameObject* parent) {
    GameObject* group = Child(parent, "NeedLevel", {0.0f, 80.0f, 0.0f});
    return Params(Term(group, "Text", glm::vec3(0.0f), 400, 28, "Gui/txtNeedLevel"));
}

template <class V>
void InspectButton(GameObject* go, V* view) {
    CaptionedButton<V>(go, "BtnInspect", {-320.0f, 0.0f, 0.0f}, "BtnBlue", "Gui/btnInspect", view,
                       &V::OnInspectBtnClicked);
}

// Builds both the equipped and the owned taunt view, so V must be TauntEquippedState or derive
// from it. Its buy button extends the rental, which is why it has a title text of its own that can
// be hidden apart from the price.
template <class V>
V* TauntOwned(GameObject* states, const char* name) {
    auto* view = StateView<V>(states, name);
    GameObject* go = view->gameObject();
    // The cast makes InspectButton work with the base class, so both views are bound to the same
    // handler member.
    InspectButton(go, static_cast<TauntEquippedState*>(view));
    view->_priceView = BuyButton<TauntEquippedState>(go, "BtnExtend", {0.0f, 0.0f, 0.0f}, view,
                                                     &TauntEquippedState::OnBuyBtnClicked);
    view->_extendBtnTitleLabelObj =
        Term(go, "ExtendTitle", {0.0f, 60.0f, 0.0f}, 300, 24, "Gui/btnExtend")->gameObject();
    view->_needLvlLocParams = NeedLevel(go);
    return view;
}

// Taunts have their own panel because they show healing, reload and a rental time in place of
// weapon figures. It starts off as it shares its place with the grenade and booster panels of the
// same window.
TauntsInfo* BuildTauntsInfo(GameObject* parent) {
    GameObject* go = Child(parent, "TauntsInfo", {420.0f, 140.0f, 0.0f});
    auto* info = go->AddComponent<TauntsInfo>();
    info->_nameLocLabel = Term(go, "Name", {0.0f, 380.0f, 0.0f}, 600, 36, "");
    info->_nameLocLabel->GetComponent<UILabel>()->SetSupportEncoding(false);
    info->_descLocLabel = Term(go, "Desc", {0.0f, 320.0f, 0.0f}, 600, 24, "");
    info->_descLocLabel->GetComponent<UILabel>()->SetSupportEncoding(false);
    GameObject* stats = Child(go, "Stats", {0.0f, 200.0f, 0.0f});
    // Only the inner text is kept from each row, so this panel writes its values straight into the
    // label and does not go through the characteristic component that CharLabel adds.
    info->_healLocLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Heal", 40.0f, "Gui/txtHeal")->_label;
    info->_reloadLocLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Reload", 0.0f, "Gui/txtReload")->_label;
    GameObject* rent = Child(go, "Rent", {0.0f, 120.0f, 0.0f});
    info->_rentLocLabel = Term(rent, "Text", glm::vec3(0.0f), 300, 24, "");
    info->_rentParams = Params(info->_rentLocLabel.Get());
    info->_rentTimePanelObj = rent;
    rent->SetActive(false);

    GameObject* states = Child(go, "States", {0.0f, -80.0f, 0.0f});
    auto* active = StateView<TauntActiveState>(states, "Purchasable");
    InspectButton(active->gameObject(), active);
    active->_buyBtnPriceView =
        BuyButton<TauntActiveState>(active->gameObject(), "BtnBuy", glm::vec3(0.0f), active,
                                    &TauntActiveState::OnBuyBtnClicked);
    // Buy and stock stand on the same spot and stock starts off, so the two are alternatives. The
    // old price is raised by 70 to stay clear of whichever is shown.
    GameObject* saleGo = Child(active->gameObject(), "OldPrice", {0.0f, 70.0f, 0.0f});
    auto* sale = saleGo->AddComponent<Additional::SaleOldPriceView>();
    sale->_saleOldPriceLabel = Label(saleGo, "Price", glm::vec3(0.0f), 160, 22);
    active->_saleView = sale;
    active->_stockBtn = CaptionedButton<TauntActiveState>(
                            active->gameObject(), "BtnStock", glm::vec3(0.0f), "BtnBlue",
                            "Gui/btnStock", active, &TauntActiveState::OnStockBtnClicked)
                            ->gameObject();
    active->_stockBtn->SetActive(false);
    info->_activeState = active;
    info->_equippedState = TauntOwned<TauntEquippedState>(states, "Equipped");
    // Only the owned view gets an equip button, at 320 to the right, so that it stands clear of
    // extend at 0 and inspect at -320.
    auto* owned = TauntOwned<TauntUnequippedState>(states, "Owned");
    CaptionedButton<TauntUnequippedState>(owned->gameObject(), "BtnEquip", {320.0f, 0.0f, 0.0f},
                                          "BtnGreen", "Gui/btnEquip", owned,
                                          &TauntUnequippedState::OnEquipBtnClicked);
    info->_unequippedState = owned;
    auto* locked = StateView<TauntInactiveState>(states, "Locked");
    InspectButton(locked->gameObject(), locked);
    locked->_needLvlLocParams = NeedLevel(locked->gameObject());
    info->_lockedState = locked;
    go->SetActive(false);
    return info;
}

// The states of the grenade or booster panel.
template <class T>
void BoostStates(BoostItemInfo<T>* info, GameObject* go) {
    using Equipped = BoostEquippedState<T>;
    GameObject* states = Child(go, "States", {0.0f, -80.0f, 0.0f});
    // Takes the view as the equipped type, so the purchasable and owned views have to derive from
    // it to be passed in. In all three the buy button calls the same member and the chosen amount
    // is written above the button.
    auto withBuy = [](Equipped* view) {
        view->_buyBtnPriceView = BuyButton<Equipped>(view->gameObject(), "BtnBuy", glm::vec3(0.0f),
                                                     view, &Equipped::OnBuyBtnClicked);
        view->_buyCountLabel = Label(view->gameObject(), "BuyCount", {0.0f, 60.0f, 0.0f}, 200, 24);
    };
    // Find and stock lie exactly over the buy button and start off; the view swaps them in when
    // buying directly is not what is offered.
    auto* active = StateView<BoostActiveState<T>>(states, "Purchasable");
    withBuy(active);
    active->_findBtnObj = CaptionedButton<BoostActiveState<T>>(
                              active->gameObject(), "BtnFind", glm::vec3(0.0f), "BtnBlue",
                              "Gui/btnFind", active, &BoostActiveState<T>::OnFindBtnClicked)
                              ->gameObject();
    active->_stockBtn = CaptionedButton<BoostActiveState<T>>(
                            active->gameObject(), "BtnStock", glm::vec3(0.0f), "BtnBlue",
                            "Gui/btnStock", active, &BoostActiveState<T>::OnStockBtnClicked)
                            ->gameObject();
    active->_findBtnObj->SetActive(false);
    active->_stockBtn->SetActive(false);
    info->_activeState = active;
    auto* equipped = StateView<Equipped>(states, "Equipped");
    withBuy(equipped);
    info->_equippedState = equipped;
    auto* owned = StateView<BoostUnequippedState<T>>(states, "Owned");
    withBuy(owned);
    CaptionedButton<BoostUnequippedState<T>>(owned->gameObject(), "BtnEquip", {320.0f, 0.0f, 0.0f},
                                             "BtnGreen", "Gui/btnEquip", owned,
                                             &BoostUnequippedState<T>::OnEquipBtnClicked);
    info->_unequippedState = owned;
    // The locked view takes no buy button, only the needed level, so withBuy is not applied to it.
    auto* locked = StateView<BoostInactiveState<T>>(states, "Locked");
    locked->_needLvlLocParams = NeedLevel(locked->gameObject());
    info->_lockedState = locked;
}

// The common part of the grenade and booster panels. It puts the owned count at -40 and hands the
// stats group back, leaving 40 and 0 free for the caller's own two rows. T of BoostStates is
// deduced from P's BoostItemInfo base.
template <class P>
P* BoostInfoPanel(GameObject* parent, const char* name, GameObject** stats) {
    GameObject* go = Child(parent, name, {420.0f, 140.0f, 0.0f});
    auto* info = go->AddComponent<P>();
    info->_nameLocLabel = Term(go, "Name", {0.0f, 380.0f, 0.0f}, 600, 36, "");
    info->_nameLocLabel->template GetComponent<UILabel>()->SetSupportEncoding(false);
    *stats = Child(go, "Stats", {0.0f, 200.0f, 0.0f});
    info->_haveCountLabel =
        CharLabel<Additional::CharacteristicLabel>(*stats, "Count", -40.0f, "Gui/txtHave")->_label;
    info->_additionalValuesPanel = ValuesPanel(go, {0.0f, 20.0f, 0.0f});
    BoostStates(info, go);
    go->SetActive(false);
    return info;
}

// The two rows go above the count that BoostInfoPanel has already placed at -40. As in the taunt
// panel, only their value texts are kept.
GrenadeInfo* BuildGrenadeInfo(GameObject* parent) {
    GameObject* stats = nullptr;
    auto* info = BoostInfoPanel<GrenadeInfo>(parent, "GrenadeInfo", &stats);
    info->_damageLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Damage", 40.0f, "Weapon/damage")->_label;
    info->_delayLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Delay", 0.0f, "Gui/txtDelay")->_label;
    return info;
}

BoosterInfo* BuildBoosterInfo(GameObject* parent) {
    GameObject* stats = nullptr;
    auto* info = BoostInfoPanel<BoosterInfo>(parent, "BoosterInfo", &stats);
    info->_cooldownLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Cooldown", 40.0f, "Gui/txtCooldown")
            ->_label;
    info->_valueLabel =
        CharLabel<Additional::CharacteristicLabel>(stats, "Value", 0.0f, "Gui/txtHeal")->_label;
    return info;
}

// Index 0, 1 or 2 puts the tab at -300, 0 or 300; at 280 wide that leaves gaps of 20. The item
// kind goes to the badge, so each tab reports new items of its own kind only.
template <class Tab>
Tab* BuildBoostsTab(BoostsWindow* window, GameObject* bar, const char* name, int32_t index,
                    const char* term, KXItemType kind) {
    auto [tab, badge] = BadgedTab<Tab, BoostsMenuNewNotification>(
        window, bar, name, -300.0f + 300.0f * static_cast<float>(index), 280, term);
    badge->BoostType = kind;
    return tab;
}

// [SECTION] The wears window

namespace W = Wears;

// The entry sample for wears: the common parts with rank marks and a blueprint count, but without
// the power text and clock of a weapon entry.
void BuildWearItem(GameObject* grid) {
    auto* item = Entry<W::WearItem>(grid, "WearItem");
    item->_rankPanel = Rank(item->gameObject(), {0.0f, -40.0f, 0.0f});
    item->_bpProgressPanel = BlueprintBar(item->gameObject(), {60.0f, -20.0f, 0.0f});
    item->gameObject()->SetActive(false);
}

// The "wear nothing" entry. It has no item behind it, so it does not use Entry; it has the same
// backing size so that it fits the grid's cells. Unlike the wear sample beside it, it is not
// switched off here, and the window holds a reference to it.
W::EmptyWearView* BuildEmptyWear(GameObject* grid) {
    UISprite* back = Sprite(grid, "NoItem", glm::vec3(0.0f), 280, 180, "ItemBack");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* empty = go->AddComponent<W::EmptyWearView>();
    go->AddComponent<UIButton>()->onClick.emplace_back(empty, &W::EmptyWearView::OnItemClicked);
    empty->_nameLocLabel = Term(go, "Name", {0.0f, -70.0f, 0.0f}, 260, 24, "");
    empty->_equippedStateObj = Marker(go, "Equipped", {110.0f, 70.0f, 0.0f}, "IconEquipped");
    empty->_selectStateObj = Marker(go, "Selected", glm::vec3(0.0f), "ItemFrame");
    return empty;
}

// Builds a single hidden tab with neither caption nor content, since the wears window's tabs are
// not fixed here as the weapon slots are. BadgedTab does not fit for that reason: it sets a term
// and makes a content object for each tab.
void BuildWearTab(W::WearsWindow* window, GameObject* grid) {
    UISprite* back = Sprite(grid, "Tab", glm::vec3(0.0f), 180, 80, "TabInactive");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* tab = go->AddComponent<W::WearsTab>();
    tab->_inactiveSprite = back;
    tab->_activeSprite = Sprite(go, "Active", glm::vec3(0.0f), 180, 80, "TabActive");
    tab->_activeSprite->SetDepth(1);
    UILabel* caption = nullptr;
    auto* button = go->AddComponent<UIButton>();
    tab->_textLocalize = Caption(button, &caption);
    tab->_textLabel = caption;
    auto* tabButton = go->AddComponent<TabButton>();
    tabButton->_window = window;
    tabButton->_tab = tab;
    button->onClick.emplace_back(tabButton, &TabButton::OnClick);
    // The badge is placed on the tab but not entered in any list of the window, in contrast to the
    // badges BadgedTab makes.
    auto* badge = go->AddComponent<W::WearsMenuNewNotification>();
    badge->_notificationObj = Marker(go, "New", {70.0f, 30.0f, 0.0f}, "IconNew");
    tab->SetView(false);
    go->SetActive(false);
}

// A label of the wear's own modifiers: every kind, one value type.
void OwnLabel(BaseWearInfo* info, GameObject* stats, const char* name, float y, const char* term,
              KXItemData::ValueType type) {
    // The label covers all the wear kinds in PlayerView::kKinds, while the value type narrows it
    // to one figure, such as armor. The row starts off and is listed with the panel, which can
    // then show just the rows the chosen wear has a value for.
    auto* label = CharLabel<Additional::AdditionalWearCharacteristicLabel>(stats, name, y, term);
    label->_wearTypes.assign(PlayerView::kKinds.begin(), PlayerView::kKinds.end());
    label->_valueType = type;
    label->gameObject()->SetActive(false);
    info->_itemCharacteristicsLabels.emplace_back(label);
}

// Used for the equipped, owned and "no item" states, so V must be WearEquippedState or derive from
// it. The buttons are handed over as transforms where the view needs to move them and as an object
// where it only shows or hides them.
template <class V>
V* WearOwnedView(GameObject* parent, const char* name, const char* equipTerm) {
    auto* view = StateView<V>(parent, name);
    GameObject* go = view->gameObject();
    UIButton* equip = CaptionedButton<W::WearEquippedState>(
        go, "BtnEquip", {0.0f, 0.0f, 0.0f}, "BtnGreen", equipTerm, view,
        &W::WearEquippedState::OnEquipBtnClicked);
    view->_equipBtnTr = equip->transform();
    view->_upgradeBtnObj = CaptionedButton<W::WearEquippedState>(
                               go, "BtnUpgrade", {300.0f, 0.0f, 0.0f}, "BtnBlue", "Gui/btnUpdate",
                               view, &W::WearEquippedState::OnUpgradeBtnClicked)
                               ->gameObject();
    view->_upgradeBtnObj->SetActive(false);
    view->_finBtnTr = CaptionedButton<W::WearEquippedState>(go, "BtnFind", {300.0f, -90.0f, 0.0f},
                                                            "BtnBlue", "Gui/btnFind", view,
                                                            &W::WearEquippedState::OnFindBtnClicked)
                          ->transform();
    // Three empty objects mark where the equip button may stand: left of centre at -150 beside the
    // upgrade button, 90 lower in line with the find button, or centred when there is neither.
    // Changing a place means moving the anchor, not the button, whose own position is just its
    // start.
    view->_haveUpgradeEquipBtnAnchor =
        Child(go, "AnchorUpgrade", {-150.0f, 0.0f, 0.0f})->transform();
    view->_haveBPUpgradeEquipBtnAnchor =
        Child(go, "AnchorBp", {-150.0f, -90.0f, 0.0f})->transform();
    view->_haveNotUpgradeEquipBtnAnchor = Child(go, "AnchorNone", glm::vec3(0.0f))->transform();
    view->_rankText = RankTextIn(go);
    return view;
}

Additional::CharacteristicLabel* PlainLabel(GameObject* parent, const char* name, float y,
                                            const char* term) {
    return CharLabel<Additional::CharacteristicLabel>(parent, name, y, term);
}

// A wear panel's name and its own modifiers' labels.
template <class I>
I* WearInfoBody(GameObject* parent, glm::vec3 at, GameObject** statsOut) {
    // Shared by the wears window, the upgrade panel and the craft panel. Its rows go from 0 down
    // to -90 in steps of 30, and the stats group is handed back so that a caller can hang more
    // below them; the modifier panels go at -140.
    GameObject* go = Child(parent, "Info", at);
    auto* info = go->AddComponent<I>();
    info->_nameLocLabel = Term(go, "Name", {0.0f, 380.0f, 0.0f}, 600, 36, "");
    info->_nameLocLabel->template GetComponent<UILabel>()->SetSupportEncoding(false);
    GameObject* stats = Child(go, "Stats", {0.0f, 300.0f, 0.0f});
    using VT = KXItemData::ValueType;
    OwnLabel(info, stats, "Health", 0.0f, "Wear/health", VT::CharacterHealth);
    OwnLabel(info, stats, "Armor", -30.0f, "Wear/armor", VT::CharacterArmor);
    OwnLabel(info, stats, "Speed", -60.0f, "Wear/speed", VT::CharacterSpeed);
    OwnLabel(info, stats, "Jump", -90.0f, "Wear/jump", VT::CharacterJump);
    info->_itemCharacteristicsPanelObj = stats;
    *statsOut = stats;
    return info;
}

// Joins three things: the chosen wear's own figures, the soldier's totals and the state views.
// Each of the first two has its own modifiers panel, "Viewed" under the wear's stats and "Local"
// under the soldier, and mixing them up would show one's modifiers for the other.
W::WearInfoPanel* BuildWearInfo(GameObject* parent) {
    GameObject* stats = nullptr;
    auto* info = WearInfoBody<W::WearInfoPanel>(parent, {420.0f, 140.0f, 0.0f}, &stats);
    GameObject* go = info->gameObject();
    using VT = KXItemData::ValueType;
    info->_additionalValuesPanelViewed = ValuesPanel(stats, {0.0f, -140.0f, 0.0f});

    // Stands at the same height as the stats group, 300, because it takes that group's place when
    // no wear is selected. It starts off for that reason.
    GameObject* without = Child(go, "WithoutItem", {0.0f, 300.0f, 0.0f});
    info->_withoutItemNameLocLabel = Term(without, "Name", glm::vec3(0.0f), 600, 32, "");
    info->_withoutItemDescLocLabel = Term(without, "Desc", {0.0f, -40.0f, 0.0f}, 600, 24, "");
    without->SetActive(false);
    info->_withoutItemPanelObj = without;

    // Hangs on the info panel but belongs visually to the soldier: the panel is at 420, so -520
    // brings this block to -100 in the window. Moving the info panel moves it as well.
    GameObject* soldier = Child(go, "Character", {-520.0f, 160.0f, 0.0f});
    Term(soldier, "Title", {0.0f, 40.0f, 0.0f}, 400, 28, "Wear/character");
    info->_speedValueLabel = PlainLabel(soldier, "Speed", 0.0f, "Wear/speed");
    info->_healthValueLabel = PlainLabel(soldier, "Health", -30.0f, "Wear/health");
    info->_armorValueLabel = PlainLabel(soldier, "Armor", -60.0f, "Wear/armor");
    GameObject* defenceGo = Child(soldier, "Defence", {0.0f, -90.0f, 0.0f});
    // Splits the soldier's defence by weapon class, with one label for main, special and sidearm.
    // The one value type set here applies to all three.
    auto* defence = defenceGo->AddComponent<Additional::WearWeaponsDefenceCharacteristicsPanel>();
    defence->_valueType = VT::CharacterDefense;
    defence->_mainDefenceLabel = PlainLabel(defenceGo, "Main", 0.0f, "Wear/defenceMain");
    defence->_specDefenceLabel = PlainLabel(defenceGo, "Spec", -30.0f, "Wear/defenceSpec");
    defence->_sidearmDefenceLabel = PlainLabel(defenceGo, "Sidearm", -60.0f, "Wear/defenceSidearm");
    info->_wpnCharacteristics = defence;
    info->_additionalValuesPanelLocal = ValuesPanel(soldier, {0.0f, -180.0f, 0.0f});

    GameObject* states = Child(go, "States", {0.0f, -80.0f, 0.0f});
    info->_activeState = PurchasableView<W::WearActiveState>(states);
    info->_inactiveState = LockedView<W::WearInactiveState>(states);
    info->_equippedState =
        WearOwnedView<W::WearEquippedState>(states, "Equipped", "Gui/btnEquipped");
    info->_unequippedState = WearOwnedView<W::WearUnequippedState>(states, "Owned", "Gui/btnEquip");
    // The state for taking a wear off is a second WearUnequippedState with another caption, so its
    // button runs the same handler as equipping does.
    info->_unequippedWithoutItemState =
        WearOwnedView<W::WearUnequippedState>(states, "NoItem", "Gui/btnTakeOff");
    info->_blueprintStateView = BlueprintView(states);
    return info;
}

}  // namespace

WeaponsWindow* BuildWeaponsWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "WeaponsWindow");
    // Switching the root off comes before any component is added, so the window is not enabled
    // while its grid and panel references are still empty. The caller gets it inactive.
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<WeaponsWindow>();
    window->SetType(WindowType::Weapons);
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Gui/btnWeapons");
    GameObject* bar = Child(root, "Tabs", {0.0f, 400.0f, 0.0f});
    // Remembers the tab of slot 1, which becomes the default one. The other tabs need no reference
    // here, as each is tied to the window through its TabButton.
    WeaponTab* first = nullptr;
    for (int32_t slot = 1; slot <= WeaponSlot::SLOTS_COUNT; ++slot) {
        WeaponTab* tab = BuildWeaponTab(window, bar, slot);
        if (!first)
            first = tab;
    }
    window->SetDefaultTab(first);
    engine::ui::UIScrollView* scroll = nullptr;
    engine::ui::UIGrid* grid = List(root, {0.0f, -330.0f, 0.0f}, 1800.0f, &scroll);
    // The sample entry is not stored in the window; it can be reached through the grid alone, so
    // it has to be built as the grid's child.
    BuildWeaponItem(grid->gameObject());
    window->_grid = grid;
    window->_scrollView = scroll;
    window->_wpnInfo = BuildWeaponInfo(root);
    return window;
}

WeaponPartWindow* BuildWeaponPartWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "WeaponPartWindow");
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<WeaponPartWindow>();
    window->SetType(WindowType::WeaponPartWindow);
    // No term is given, since the title depends on the part type being shown; the window keeps the
    // text to set it itself.
    window->_titleLocaLabel = Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "");
    engine::ui::UIScrollView* scroll = nullptr;
    engine::ui::UIPanel* panel = nullptr;
    // Shifted right by 150 and cut to 1500, so its left edge is at 150 - 750 = -600. That frees
    // the strip on the left for the empty entry built below, which would otherwise lie over the
    // list.
    engine::ui::UIGrid* grid = List(root, {150.0f, -330.0f, 0.0f}, 1500.0f, &scroll, &panel);
    BuildWeaponPartItem(grid->gameObject());
    window->_bottomGrid = grid;
    window->_bottomScrollView = scroll;
    window->_bottomScrollViewPanel = panel;

    // Kept outside the grid so that it stays in view while the parts scroll. Its height of -230
    // matches the list's upper row: the list is at -330 and its first cells 100 above that.
    UISprite* emptyBack = Sprite(root, "EmptyItem", {-800.0f, -230.0f, 0.0f}, 200, 180, "ItemBack");
    GameObject* emptyGo = emptyBack->gameObject();
    engine::ui::UITools::AddWidgetCollider(emptyGo, true);
    auto* empty = emptyGo->AddComponent<EmptyWeaponPartView>();
    emptyGo->AddComponent<UIButton>()->onClick.emplace_back(empty,
                                                            &EmptyWeaponPartView::OnItemClicked);
    empty->_nameLocLabel = Term(emptyGo, "Name", {0.0f, -70.0f, 0.0f}, 200, 24, "Gui/txtNoPart");
    empty->_equippedStateObj = Marker(emptyGo, "Equipped", {80.0f, 70.0f, 0.0f}, "IconEquipped");
    empty->_selectStateObj = Marker(emptyGo, "Selected", glm::vec3(0.0f), "ItemFrame");
    window->_emptyItemView = empty;
    window->_partInfoPanel = BuildPartInfo(root);
    return window;
}

BoostsWindow* BuildBoostsWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "BoostsWindow");
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<BoostsWindow>();
    window->SetType(WindowType::Boosts);
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Gui/btnBoosters");
    GameObject* bar = Child(root, "Tabs", {0.0f, 400.0f, 0.0f});
    // Taunts are the tab a fresh window opens with. The index passed sets the place in the bar
    // only; the item kind is what ties the badge to its tab.
    window->SetDefaultTab(
        BuildBoostsTab<TauntsTab>(window, bar, "TauntsTab", 0, "Gui/tabTaunts", KXItemType::TAUNT));
    BuildBoostsTab<GrenadesTab>(window, bar, "GrenadesTab", 1, "Gui/tabGrenades",
                                KXItemType::GRENADE);
    BuildBoostsTab<BoostersTab>(window, bar, "BoostersTab", 2, "Gui/tabBoosters",
                                KXItemType::BOOSTERS);
    engine::ui::UIScrollView* scroll = nullptr;
    engine::ui::UIPanel* panel = nullptr;
    engine::ui::UIGrid* grid = List(root, {0.0f, -330.0f, 0.0f}, 1800.0f, &scroll, &panel);
    // All three tabs share one grid, so a sample of each kind is put into it and switched off.
    // Were one left on, it would show up as an extra entry under the other tabs as well.
    auto* taunt = Entry<TauntItem>(grid->gameObject(), "TauntItem");
    taunt->_defaultStateObj =
        Marker(taunt->gameObject(), "Default", {0.0f, 20.0f, 0.0f}, "IconDefault");
    taunt->gameObject()->SetActive(false);
    Entry<GrenadeItem>(grid->gameObject(), "GrenadeItem")->gameObject()->SetActive(false);
    Entry<BoosterItem>(grid->gameObject(), "BoosterItem")->gameObject()->SetActive(false);
    window->_itemsGrid = grid;
    window->_itemsScrollView = scroll;
    window->_itemsScrollPanel = panel;
    // The three panels stand on the same spot and are built off, so the one that suits the
    // selected item can be shown alone.
    window->_tauntInfo = BuildTauntsInfo(root);
    window->_grenadeInfo = BuildGrenadeInfo(root);
    window->_boosterInfo = BuildBoosterInfo(root);
    return window;
}

Wears::WearsWindow* BuildWearsWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "WearsWindow");
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<Wears::WearsWindow>();
    window->SetType(WindowType::Wears);
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Gui/btnEquipment");

    // The tabs lie in a scrolling strip and not in a fixed bar, so their number may exceed the
    // window's width. Cells of 190 against tabs 180 wide leave gaps of 10, and the clip height of
    // 100 leaves room for the 80 high tabs.
    GameObject* strip = Child(root, "Tabs", {0.0f, 400.0f, 0.0f});
    auto* stripPanel = strip->AddComponent<engine::ui::UIPanel>();
    stripPanel->SetDepth(1);
    stripPanel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
    stripPanel->SetBaseClipRegion({0.0f, 0.0f, 1800.0f, 100.0f});
    auto* stripScroll = strip->AddComponent<engine::ui::UIScrollView>();
    stripScroll->movement = engine::ui::UIScrollView::Movement::Horizontal;
    auto* tabsGrid =
        Child(strip, "Grid", {-760.0f, 0.0f, 0.0f})->AddComponent<engine::ui::UIGrid>();
    tabsGrid->cellWidth = 190.0f;
    BuildWearTab(window, tabsGrid->gameObject());
    window->_tabsGrid = tabsGrid;
    window->_tabsScrollPanel = stripPanel;
    window->_tabsScrollView = stripScroll;

    engine::ui::UIScrollView* scroll = nullptr;
    engine::ui::UIPanel* panel = nullptr;
    engine::ui::UIGrid* grid = List(root, {0.0f, -330.0f, 0.0f}, 1800.0f, &scroll, &panel);
    // The sample goes into the grid first and the "no item" entry second, and only the latter is
    // stored. Code that looks for the sample among the grid's children must tell the two apart.
    BuildWearItem(grid->gameObject());
    window->_noArmorItem = BuildEmptyWear(grid->gameObject());
    window->_itemsGrid = grid;
    window->_itemsScrollView = scroll;
    window->_itemsScrollPanel = panel;
    window->_infoPanel = BuildWearInfo(root);
    return window;
}

// [SECTION] The upgrade and craft windows

namespace {

// The entry for one upgrade level, with rank marks and blueprint count like a weapon or wear
// entry. V is the weapon or wear flavour and must have both panel fields.
template <class V>
void BuildLevelView(GameObject* grid) {
    auto* view = Entry<V>(grid, "LevelItem");
    GameObject* go = view->gameObject();
    view->_rankPanel = Rank(go, {0.0f, -40.0f, 0.0f});
    view->_bpProgressPanel = BlueprintBar(go, {60.0f, -20.0f, 0.0f});
    go->SetActive(false);
}

// A green button with a price on it; its sprite is the button's own. The
// price hides on its own object, the button staying.
template <class P>
UIButton* PricedButton(GameObject* parent, const char* name, glm::vec3 at, P* target,
                       void (P::*onClick)(), Additional::PriceView** priceOut) {
    // The price still points at its parent button, although it lives on a child. Hiding the price
    // object therefore takes away currency and amount and leaves the button and its caption.
    UIButton* button = Button<P>(parent, name, at, 300, 90, "BtnGreen", target, onClick);
    GameObject* priceGo = Child(button->gameObject(), "Price", glm::vec3(0.0f));
    auto* price = priceGo->AddComponent<Additional::PriceView>();
    price->_btn = button;
    price->_currencySprite = Sprite(priceGo, "Currency", {-80.0f, 0.0f, 0.0f}, 40, 40, "");
    price->_priceLabel = Label(priceGo, "Amount", {30.0f, 0.0f, 0.0f}, 160, 28);
    *priceOut = price;
    return button;
}

// The parts every comparing panel has, under its object.
template <class I>
void UpgradeInfoParts(I* info) {
    GameObject* go = info->gameObject();
    info->_rankText = RankTextIn(go);
    // The two headings share a spot and both start off: a level is either the base one, one
    // already bought, or neither, and then no heading is shown.
    info->_baseLevelPanelObj =
        Term(go, "BaseRank", {0.0f, 430.0f, 0.0f}, 300, 24, "Gui/txtUpgradeBaseRank")->gameObject();
    info->_upgradedLevelPanelObj =
        Term(go, "Upgraded", {0.0f, 430.0f, 0.0f}, 300, 24, "Gui/txtUpgradeAlreadyBought")
            ->gameObject();
    info->_baseLevelPanelObj->SetActive(false);
    info->_upgradedLevelPanelObj->SetActive(false);
    // Locked and available are two halves of one switch. The available half is left on and the
    // locked half off, so the panel has to change both together.
    GameObject* bottom = Child(go, "Bottom", {0.0f, -200.0f, 0.0f});
    GameObject* locked = Child(bottom, "Locked", glm::vec3(0.0f));
    info->_lockLevelParams =
        Params(Term(locked, "NeedLevel", glm::vec3(0.0f), 400, 28, "Gui/txtNeedLevel"));
    locked->SetActive(false);
    info->_lockedPanelObj = locked;
    GameObject* unlocked = Child(bottom, "Available", glm::vec3(0.0f));
    info->_unlockedPanelObj = unlocked;
    GameObject* panelGo = Child(unlocked, "UpgradePanel", glm::vec3(0.0f));
    // The press goes to the money panel and not to the info panel. That component also holds the
    // "last level reached" text, which stands where the button is and replaces it once there is
    // nothing more to buy.
    auto* panel = panelGo->AddComponent<Additional::UpgradeWithMoneyPanelView>();
    Additional::PriceView* price = nullptr;
    UIButton* button = PricedButton<Additional::UpgradeWithMoneyPanelView>(
        panelGo, "BtnUpgrade", glm::vec3(0.0f), panel,
        &Additional::UpgradeWithMoneyPanelView::OnUpgradeBtnClicked, &price);
    panel->_upgradeBtnObj = button->gameObject();
    panel->_upgradeBtnLocLabel =
        Term(button->gameObject(), "Caption", {0.0f, 60.0f, 0.0f}, 300, 24, "Gui/btnUpdate");
    panel->_maxPanelObj =
        Term(panelGo, "MaxLevel", glm::vec3(0.0f), 300, 24, "Gui/txtUpgradedToLastLvlBtn")
            ->gameObject();
    panel->_maxPanelObj->SetActive(false);
    info->_upgradePanel = panel;
    info->_upgradePriceView = price;
    // The info panel gets button and sprite besides the money panel's reference to the button
    // object, so it can change their look without asking that panel.
    info->_upgBtn = button;
    info->_upgBtnSprite = button->gameObject()->template GetComponent<UISprite>();
    // Placed relative to the info panel: 420 + 380 = 800 and 140 - 620 = -480. That is the same
    // window position the craft windows give their cancel button, so the two must be changed
    // together to stay aligned.
    CaptionedButton<BaseUpgradeInfoCommon>(go, "BtnCancel", {380.0f, -620.0f, 0.0f}, "BtnBlue",
                                           "Gui/btnCancel", info,
                                           &BaseUpgradeInfoCommon::OnCancelBtnClicked);
}

// The weapon's figures form a nested panel at zero offset inside the comparing one, so
// UpgradeInfoParts and the weapon body share one origin and their heights must not collide.
WeaponUpgradeInfo* BuildWeaponUpgradeInfo(GameObject* parent) {
    GameObject* go = Child(parent, "UpgradeInfo", {420.0f, 140.0f, 0.0f});
    auto* info = go->AddComponent<WeaponUpgradeInfo>();
    info->_baseWeaponInfo = WeaponInfoBody<BaseWeaponInfo>(go, glm::vec3(0.0f));
    UpgradeInfoParts(info);
    return info;
}

// The wear counterpart. The modifiers panel hangs on the stats group, so it hides with the wear's
// figures.
Wears::WearUpgradeInfo* BuildWearUpgradeInfo(GameObject* parent) {
    GameObject* go = Child(parent, "UpgradeInfo", {420.0f, 140.0f, 0.0f});
    auto* info = go->AddComponent<Wears::WearUpgradeInfo>();
    GameObject* stats = nullptr;
    info->_wearInfo = WearInfoBody<BaseWearInfo>(go, glm::vec3(0.0f), &stats);
    info->_additionalValuesPanelViewed = ValuesPanel(stats, {0.0f, -140.0f, 0.0f});
    UpgradeInfoParts(info);
    return info;
}

template <class W, class V, class I>
W* UpgradeWindow(GameObject* parent, const char* name, WindowType type,
                 I* (*buildInfo)(GameObject*)) {
    GameObject* root = engine::ui::UITools::AddChild(parent, name);
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<W>();
    window->SetType(type);
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Gui/txtUpgradeWinTitle");
    window->_blueprintProgressLocText =
        Params(Term(root, "Blueprints", {0.0f, 420.0f, 0.0f}, 400, 28, "Gui/txtBlueprints"));
    // The count starts hidden through its own text object, as the parameters are on that object.
    // The craft windows leave theirs on.
    window->_blueprintProgressLocText->gameObject()->SetActive(false);
    engine::ui::UIScrollView* scroll = nullptr;
    engine::ui::UIPanel* panel = nullptr;
    engine::ui::UIGrid* grid = List(root, {-300.0f, -330.0f, 0.0f}, 1200.0f, &scroll, &panel);
    // Overrides the two rows that List sets, so the levels run in a single line in the order they
    // are added. The cell size and the clip height stay as List made them.
    grid->maxPerLine = 1;
    BuildLevelView<V>(grid->gameObject());
    window->_bottomGrid = grid;
    window->_bottomScrollView = scroll;
    window->_bottomScrollPanel = panel;
    window->_upgInfo = buildInfo(root);
    return window;
}

// The craft button and its price on the panel; the price is the window's.
template <class I>
Additional::PriceView* CraftButtonOn(I* info) {
    // The press reaches the panel's OnCraftBtnClicked first; the window gives the panel its craft
    // callback in OnEnable through InitCallbacks. The price is returned and not stored because it
    // is a field of the window, while button and sprite belong to the panel's CraftButton, whose
    // tints keep their defaults.
    Additional::PriceView* price = nullptr;
    UIButton* button = PricedButton<I>(info->gameObject(), "BtnCraft", {0.0f, -200.0f, 0.0f}, info,
                                       &I::OnCraftBtnClicked, &price);
    Term(button->gameObject(), "Caption", {0.0f, 60.0f, 0.0f}, 300, 24, "Gui/btnCraft");
    info->_craft._craftBtn = button;
    info->_craft._craftBtnSprite = button->gameObject()->template GetComponent<UISprite>();
    return price;
}

// Builds the shell alone: title, blueprint count, level lock and cancel. The caller must still add
// the info panel and set both _craftBtnPrice and _infoView before the window is shown.
template <class W>
W* CraftWindow(GameObject* parent, const char* name, WindowType type) {
    GameObject* root = engine::ui::UITools::AddChild(parent, name);
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<W>();
    window->SetType(type);
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Gui/txtCraftBtnText");
    window->_blueprintProgressLocText =
        Params(Term(root, "Blueprints", {0.0f, 420.0f, 0.0f}, 400, 28, "Gui/txtBlueprints"));
    // Lies right under the craft button: that is at 420 and 140 - 200 = -60 in the window, the
    // lock at 420 and -160. It is a child of the root, not of the info panel, so it does not move
    // along with the panel.
    GameObject* lock = Child(root, "Lock", {420.0f, -160.0f, 0.0f});
    window->_needLvlLocParams =
        Params(Term(lock, "NeedLevel", glm::vec3(0.0f), 400, 28, "Gui/txtNeedLevel"));
    lock->SetActive(false);
    window->_lockPanelObj = lock;
    // The handler belongs to the common base, so the base is named as P and the window pointer
    // converts to it.
    CaptionedButton<BaseCraftWindowCommon>(root, "BtnCancel", {800.0f, -480.0f, 0.0f}, "BtnBlue",
                                           "Gui/btnCancel", window,
                                           &BaseCraftWindowCommon::OnCancelBtnClicked);
    return window;
}

}  // namespace

WeaponUpgradeWindow* BuildWeaponUpgradeWindow(GameObject* parent) {
    return UpgradeWindow<WeaponUpgradeWindow, WeaponUpgradeWindowItem>(
        parent, "WeaponUpgradeWindow", WindowType::WeaponUpgradeWindow, &BuildWeaponUpgradeInfo);
}

WearUpgradeWindow* BuildWearUpgradeWindow(GameObject* parent) {
    return UpgradeWindow<WearUpgradeWindow, WearUpgradeWindowItem>(
        parent, "WearUpgradeWindow", WindowType::WearUpgradeWindow, &BuildWearUpgradeInfo);
}

WeaponCraftWindow* BuildWeaponCraftWindow(GameObject* parent) {
    auto* window =
        CraftWindow<WeaponCraftWindow>(parent, "WeaponCraftWindow", WindowType::WeaponCraftWindow);
    auto* info = WeaponInfoBody<CraftWeaponInfo>(window->gameObject(), {420.0f, 140.0f, 0.0f});
    window->_craftBtnPrice = CraftButtonOn(info);
    // Has to be set while the window is still off. OnEnable passes the craft callback to whatever
    // _InfoView() returns and skips it on null, so a panel set later would get no callback until
    // the window is enabled again.
    window->_infoView = info;
    return window;
}

WearCraftWindow* BuildWearCraftWindow(GameObject* parent) {
    auto* window =
        CraftWindow<WearCraftWindow>(parent, "WearCraftWindow", WindowType::WearCraftWindow);
    // WearInfoBody requires somewhere to put the stats group, but the craft panel hangs nothing on
    // it, so the pointer is not used afterwards.
    GameObject* stats = nullptr;
    auto* info = WearInfoBody<CraftWearInfo>(window->gameObject(), {420.0f, 140.0f, 0.0f}, &stats);
    window->_craftBtnPrice = CraftButtonOn(info);
    window->_infoView = info;
    return window;
}

}  // namespace GameUI
