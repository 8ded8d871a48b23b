/*
 * Builds the clan windows, a popup and a settings tab as trees of game objects, placing widgets at
 * fixed positions and storing them in the public fields of the window, row and tab components.
 * Small helpers make the repeated parts, such as the window root, the clipped list, the input
 * field and the tab, and one builder per window combines them. AddClanListWindows runs the window
 * builders, hands each result to the window manager and registers the popup's builder under its
 * resource path, while the settings tab is built on request for a window that already exists.
 * Click handlers are bound to a component, so that component has to be added before its buttons.
 */
#include "game/social/clan_list/clan_list_template.h"

// Sections: shared parts; the lists; the info window; the forms; the popups.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widget.h"
#include "game/shop/price_view.h"
#include "game/shop/windows/shop_widgets.h"
#include "game/social/clan_list/clan_forms.h"
#include "game/social/clan_list/clan_info_window.h"
#include "game/social/clan_list/clan_list_windows.h"
#include "game/ui/popup_manager.h"
#include "game/ui/template_widgets.h"
#include "game/ui/value_selector_with_buttons.h"
#include "game/ui/windows_manager.h"

namespace GameUI::Clans {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UILabel;
using namespace TemplateWidgets;
using Additional::ClanActionErrorHover;
using Additional::ClanActionErrorHoverCtrl;

// [SECTION] shared parts

template <class W>
W* WindowRoot(GameObject* parent, const char* name, WindowType type, const char* titleTerm) {
    // The object is switched off before any component is added, so a window is put together while
    // inactive. This matters because work such as the clan request of ClanTopListWindow starts in
    // OnEnable, which belongs to showing the window and not to building it.
    GameObject* root = engine::ui::UITools::AddChild(parent, name);
    root->SetActive(false);
    // The root covers a 1920 by 1080 layout and children are placed from its centre, so y runs
    // from -540 to 540 and the title at 480 lies 60 units below the top edge.
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<W>();
    window->SetType(type);
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, titleTerm);
    return window;
}

// A clipped vertical list whose grid holds the rows.
engine::ui::UIGrid* RowList(GameObject* parent, glm::vec3 at, float rowHeight,
                            engine::ui::UIScrollView** scrollOut) {
    // Returns the grid and hands the scroll view out through scrollOut, since code that fills the
    // list needs both: it repositions the grid and then resets the scroll. The grid has to be
    // below the panel for its rows to be clipped.
    GameObject* scroll = Child(parent, "List", at);
    auto* panel = scroll->AddComponent<engine::ui::UIPanel>();
    panel->SetDepth(1);
    panel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
    // The values are centre x, centre y, width and height, so the visible area runs from -320 to
    // 320 vertically around the list's own origin. The grid below starts at 280, which is 40 units
    // under that upper edge.
    panel->SetBaseClipRegion({0.0f, 0.0f, 1500.0f, 640.0f});
    auto* view = scroll->AddComponent<engine::ui::UIScrollView>();
    view->movement = engine::ui::UIScrollView::Movement::Vertical;
    *scrollOut = view;
    auto* grid = Child(scroll, "Grid", {0.0f, 280.0f, 0.0f})->AddComponent<engine::ui::UIGrid>();
    grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    grid->cellWidth = 1500.0f;
    // The cell height is the distance from one row to the next, not the height of a row: clan rows
    // are 100 high in cells of 110 and member rows 90 high in cells of 100, which leaves a gap of
    // 10 in both lists.
    grid->cellHeight = rowHeight;
    // With the pivot at the top, rows are laid out downwards from the grid's origin, so a longer
    // list grows at its lower end and the first row keeps its place.
    grid->pivot = engine::ui::UIWidget::Pivot::Top;
    return grid;
}

// A label for players' texts, which reach it through PlayerText.
UILabel* Text(GameObject* parent, const char* name, glm::vec3 at, int32_t width) {
    return Label(parent, name, at, width, 28);
}

// The background sprite's object carries both the collider and the input component, so a click
// anywhere on the field reaches the input, while the typed text is drawn by a child label.
engine::ui::UIInput* Field(GameObject* parent, const char* name, glm::vec3 at, int32_t width,
                           const char* hintTerm) {
    engine::ui::UISprite* back = Sprite(parent, name, at, width, 70, "InputBack");
    back->SetDepth(1);
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* input = go->AddComponent<engine::ui::UIInput>();
    // The label is 20 units narrower than the field, which leaves 10 on each side: a field of 700
    // gets a label of 680.
    UILabel* text = Label(go, "Text", glm::vec3(0.0f), width - 20, 28);
    // What a player types is shown as typed, never read as markup.
    text->SetSupportEncoding(false);
    text->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
    input->label = text;
    // This is the same black as the label's own colour above, so the text looks the same whichever
    // of the two colours the input applies. Change both together.
    input->activeTextColor = {0.0f, 0.0f, 0.0f, 1.0f};
    input->defaultText = hintTerm;
    return input;
}

// The marker right of a field, with its tooltip closed.
ClanActionErrorHoverCtrl* ErrorMarker(GameObject* parent, const char* name, glm::vec3 at) {
    // Two levels start hidden: the icon and, inside it, the tooltip. As the tooltip is a child of
    // the icon's object, it can show only while the icon is active, and hiding the icon takes an
    // open tooltip away with it.
    engine::ui::UISprite* icon = Sprite(parent, name, at, 60, 60, "IconError");
    icon->SetDepth(2);
    GameObject* go = icon->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* ctrl = go->AddComponent<ClanActionErrorHoverCtrl>();
    GameObject* tip = Sprite(go, "Hover", {0.0f, 80.0f, 0.0f}, 500, 90, "HoverBack")->gameObject();
    auto* hover = tip->AddComponent<ClanActionErrorHover>();
    hover->_textLabel = Label(tip, "Text", glm::vec3(0.0f), 480, 24);
    tip->SetActive(false);
    // The controller sits on the icon and reaches the tooltip through this reference, so it has to
    // be set although the tooltip is also a child.
    ctrl->_hover = hover;
    go->SetActive(false);
    return ctrl;
}

// P is deduced from both the target and the handler, so the two must name the same class. A
// handler inherited from a base class has the base's member pointer type and does not compile here
// without a cast.
template <class P>
UIButton* TermButton(GameObject* parent, const char* name, glm::vec3 at, P* target,
                     void (P::*onClick)(), const char* term, const char* sprite = "BtnGreyMood") {
    UIButton* button = Button(parent, name, at, 320, 90, sprite, target, onClick);
    Caption(button)->SetTerm(term);
    return button;
}

// A tab button of `window` with its content, hidden.
template <class T>
T* TabOf(TabsWindowBase* window, GameObject* bar, const char* name, float x, const char* term) {
    // The inactive look is the tab button's own sprite and the active look is a child sprite of
    // the same size at the same place, so the active one can be shown over the other without
    // moving anything.
    engine::ui::UISprite* back = Sprite(bar, name, {x, 0.0f, 0.0f}, 360, 80, "TabInactive");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* tab = go->AddComponent<T>();
    tab->_inactiveSprite = back;
    tab->_activeSprite = Sprite(go, "Active", glm::vec3(0.0f), 360, 80, "TabActive");
    TabButtonOf(window, tab, go->AddComponent<UIButton>(), term);
    // The content hangs under the window and not under the tab button, so its widgets are placed
    // from the window's centre, shifted down by 60, wherever the button is on the bar. The name is
    // derived from the tab's: "TabInfo" gives "TabInfoContent".
    GameObject* content =
        Child(window->gameObject(), (std::string(name) + "Content").c_str(), {0.0f, -60.0f, 0.0f});
    // Every tab starts with its content off and its view set to inactive. Choosing the one to open
    // is left to the window, so adding a tab here does not make two pages overlap at the start.
    content->SetActive(false);
    tab->SetContent(content);
    tab->SetView(false);
    return tab;
}

// [SECTION] the lists

void ClanRow(engine::ui::UIGrid* grid) {
    // Builds one hidden row as the template of a clan list. FillClanRows fills and clones it, and
    // ClanItemView::OnCloned then points each clone's references at its own labels, so a new label
    // needs a line there too.
    engine::ui::UISprite* back =
        Sprite(grid->gameObject(), "ClanItem", glm::vec3(0.0f), 1440, 100, "ListItemBack");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* row = go->AddComponent<ClanItemView>();
    // The whole row acts as a button that reports the click to the row component, which passes it
    // to the handler given in Fill. The enter button below is a second button with a handler of
    // its own.
    go->AddComponent<UIButton>()->onClick.emplace_back(row, &ClanItemView::OnItemClicked);
    row->_placeLabel = Label(go, "Place", {-660.0f, 0.0f, 0.0f}, 80, 30);
    row->_nameLabel = Text(go, "Name", {-300.0f, 0.0f, 0.0f}, 560);
    row->_trophiesCountLabel = Label(go, "Trophies", {120.0f, 0.0f, 0.0f}, 180, 28);
    row->_membersCountLabel = Label(go, "Members", {340.0f, 0.0f, 0.0f}, 160, 28);
    UIButton* enter =
        TermButton(go, "BtnEnter", {580.0f, 0.0f, 0.0f}, row,
                   &ClanItemView::OnSendRequestBtnClicked, "ClanList/btnEnter", "BtnGreen");
    // The object is kept and not the button, because ClanItemView::Fill hides it completely when
    // the player cannot enter the clan instead of showing it greyed out.
    row->_sendRequestBtnGO = enter->gameObject();
    go->SetActive(false);
}

// The row template must be under the grid before the window is used, because both hiding and
// filling the rows look for ClanItemView under the grid's transform.
ClanTopListWindow* BuildTopList(GameObject* parent) {
    auto* window = WindowRoot<ClanTopListWindow>(parent, "ClanTopListWindow",
                                                 WindowType::ClanTopListWindow, "ClanList/title");
    GameObject* root = window->gameObject();
    engine::ui::UIScrollView* scroll = nullptr;
    engine::ui::UIGrid* grid = RowList(root, {0.0f, 40.0f, 0.0f}, 110.0f, &scroll);
    ClanRow(grid);
    window->_grid = grid;
    window->_scrollView = scroll;
    TermButton(root, "BtnSearch", {-300.0f, -420.0f, 0.0f}, window,
               &ClanTopListWindow::OnSearchBtnClicked, "ClanList/btnSearch");
    // This button is kept in a field because OnEnable enables or disables it by whether the player
    // has already created a clan. The search button above is never changed afterwards, so no
    // reference to it is stored.
    window->_createClanBtn =
        TermButton(root, "BtnCreateClan", {300.0f, -420.0f, 0.0f}, window,
                   &ClanTopListWindow::OnCreateClanBtnClicked, "ClanList/btnCreate", "BtnGreen");
    return window;
}

ClanSearchWindow* BuildSearch(GameObject* parent) {
    auto* window = WindowRoot<ClanSearchWindow>(parent, "ClanSearchWindow",
                                                WindowType::ClanSearchWindow, "ClanList/btnSearch");
    GameObject* root = window->gameObject();
    window->_input = Field(root, "SearchInput", {-200.0f, 380.0f, 0.0f}, 700, "");
    Button(root, "BtnClear", {190.0f, 380.0f, 0.0f}, 60, 60, "BtnClose", window,
           &ClanSearchWindow::OnClearInputBtnClicked);
    TermButton(root, "BtnSearch", {420.0f, 380.0f, 0.0f}, window,
               &ClanSearchWindow::OnSearchBtnClicked, "ClanList/btnSearch", "BtnGreen");
    // Results and NoResults are siblings of which ClanSearchWindow::SetState shows one at a time.
    // They are built in the state of SetState(false), with the list off and the message on, so the
    // window is consistent before its first search.
    GameObject* active = Child(root, "Results", glm::vec3(0.0f));
    engine::ui::UIScrollView* scroll = nullptr;
    engine::ui::UIGrid* grid = RowList(active, {0.0f, -20.0f, 0.0f}, 110.0f, &scroll);
    ClanRow(grid);
    window->_grid = grid;
    window->_scrollView = scroll;
    active->SetActive(false);
    window->_activeState = active;
    GameObject* inactive = Child(root, "NoResults", glm::vec3(0.0f));
    // This is the prompt shown before a search. FillClans replaces the term when a search finds
    // nothing, and Clean puts this same term back, so the two places have to agree.
    window->_msgLocLabel =
        Term(inactive, "Message", glm::vec3(0.0f), 900, 32, "Gui/txtClanSearchingEnterClanName");
    window->_inactiveState = inactive;
    return window;
}

// [SECTION] the info window

void MemberRow(engine::ui::UIGrid* grid) {
    using Info::Tabs::Members::ClanInfoMemberItemView;
    // Unlike a clan row, this template gets neither a collider nor a button. It is hidden in the
    // same way and kept under the grid as the source for the shown rows.
    engine::ui::UISprite* back =
        Sprite(grid->gameObject(), "MemberItem", glm::vec3(0.0f), 1440, 90, "ListItemBack");
    GameObject* go = back->gameObject();
    auto* row = go->AddComponent<ClanInfoMemberItemView>();
    row->_placeLabel = Label(go, "Place", {-660.0f, 0.0f, 0.0f}, 80, 28);
    row->_nameLabel = Text(go, "Name", {-340.0f, 0.0f, 0.0f}, 480);
    row->_accessLevelLocLabel = Term(go, "Rank", {40.0f, 0.0f, 0.0f}, 240, 26, "");
    row->_levelLabel = Label(go, "Level", {300.0f, 0.0f, 0.0f}, 120, 28);
    row->_trophiesLabel = Label(go, "Trophies", {520.0f, 0.0f, 0.0f}, 180, 28);
    go->SetActive(false);
}

ClanInfoWindow* BuildInfo(GameObject* parent) {
    auto* window = WindowRoot<ClanInfoWindow>(parent, "ClanInfoWindow", WindowType::ClanInfoWindow,
                                              "ClanList/infoTitle");
    GameObject* root = window->gameObject();
    GameObject* bar = Child(root, "Tabs", {0.0f, 400.0f, 0.0f});
    // The two tab buttons are 360 wide and centred at -190 and 190, so they cover -370 to -10 and
    // 10 to 370 with a gap of 20. A third tab would need all the positions changed.
    auto* info = TabOf<Info::ClanInfoTab>(window, bar, "TabInfo", -190.0f, "ClanList/tabInfo");
    GameObject* page = info->Content();
    info->_nameLabel = Text(page, "Name", {0.0f, 260.0f, 0.0f}, 900);
    info->_membersCountLabel = Label(page, "Members", {0.0f, 190.0f, 0.0f}, 300, 28);
    info->_descLabel = Text(page, "Desc", {0.0f, 60.0f, 0.0f}, 1200);
    info->_minLevelLabel = Label(page, "MinLevel", {-300.0f, -120.0f, 0.0f}, 200, 28);
    info->_minTropiesLevel = Label(page, "MinTrophies", {0.0f, -120.0f, 0.0f}, 200, 28);
    info->_accessTypeLocLabel = Term(page, "Access", {300.0f, -120.0f, 0.0f}, 300, 28, "");
    window->_infoTab = info;
    window->SetDefaultTab(info);

    auto* members =
        TabOf<Info::ClanMembersTab>(window, bar, "TabMembers", 190.0f, "ClanList/tabMembers");
    engine::ui::UIScrollView* scroll = nullptr;
    // The list is built inside the tab's content, so switching that content off hides the panel,
    // the scroll view and the rows together.
    engine::ui::UIGrid* grid = RowList(members->Content(), {0.0f, 0.0f, 0.0f}, 100.0f, &scroll);
    MemberRow(grid);
    members->_grid = grid;
    members->_scrollView = scroll;
    window->_membersTab = members;

    // The trophy count and the enter button belong to the window's root and not to a tab's
    // content, so they stay visible whichever tab is open.
    window->_clanTropiesCountLabel = Label(root, "Trophies", {700.0f, 480.0f, 0.0f}, 200, 32);
    window->_applyBtn =
        TermButton(root, "BtnApply", {0.0f, -440.0f, 0.0f}, window,
                   &ClanInfoWindow::OnEnterTheClanBtnClicked, "ClanList/btnEnter", "BtnGreen");
    return window;
}

// [SECTION] the forms

ClanCreateWindow* BuildCreate(GameObject* parent) {
    auto* window = WindowRoot<ClanCreateWindow>(parent, "ClanCreateWindow",
                                                WindowType::ClanCreateWindow, "ClanList/btnCreate");
    GameObject* root = window->gameObject();
    // Each marker stands 20 units to the right of its field. A field of 700 ends at 350 and a
    // marker of 60 centred at 400 starts at 370; the description field of 1100 ends at 550 and its
    // marker starts at 570. Move the marker when a field's width changes.
    window->_nameInput = Field(root, "NameInput", {0.0f, 260.0f, 0.0f}, 700, "ClanList/hintName");
    window->_nameErrorPanel = ErrorMarker(root, "NameError", {400.0f, 260.0f, 0.0f});
    window->_tagInput = Field(root, "TagInput", {0.0f, 140.0f, 0.0f}, 700, "ClanList/hintTag");
    window->_tagErrorPanel = ErrorMarker(root, "TagError", {400.0f, 140.0f, 0.0f});
    window->_descInput = Field(root, "DescInput", {0.0f, -20.0f, 0.0f}, 1100, "ClanList/hintDesc");
    window->_descErrorPanel = ErrorMarker(root, "DescError", {600.0f, -20.0f, 0.0f});
    UIButton* create =
        TermButton(root, "BtnCreate", {0.0f, -300.0f, 0.0f}, window,
                   &ClanCreateWindow::OnBuyBtnClicked, "ClanList/btnCreate", "BtnGreen");
    // The price is a child of the button, placed below its centre, so it moves and hides with the
    // button.
    window->_buyBtnView = ShopWidgets::Price(create->gameObject(), "Price", {0.0f, -70.0f, 0.0f});
    return window;
}

// The arrows are 70 wide at -160 and 160, so their inner edges are at -125 and 125, and the value
// label of 220 fits between them from -110 to 110.
Additional::ValueSelectorWithButtons* Selector(GameObject* parent, const char* name, glm::vec3 at) {
    GameObject* go = Child(parent, name, at);
    auto* selector = go->AddComponent<Additional::ValueSelectorWithButtons>();
    selector->_leftBtn = Button(go, "BtnLeft", {-160.0f, 0.0f, 0.0f}, 70, 70, "BtnArrowLeft",
                                selector, &Additional::ValueSelectorWithButtons::OnLeftBtnClicked);
    selector->_rightBtn =
        Button(go, "BtnRight", {160.0f, 0.0f, 0.0f}, 70, 70, "BtnArrowRight", selector,
               &Additional::ValueSelectorWithButtons::OnRightBtnClicked);
    selector->_valueLabel = Label(go, "Value", glm::vec3(0.0f), 220, 30);
    return selector;
}

// [SECTION] the popups

GameObject* BuildChangePopup() {
    // The popup is built without a parent, unlike the windows, because it is a prefab source and
    // not an object placed in the menu.
    GameObject* root = Root("ClanChangeNameTagDescPopup");
    auto* popup = root->AddComponent<ClanChangeNameTagDescPopup>();
    popup->SetCurrentType(PopupType::ClanChangeNameTagDescPopup);
    Sprite(root, "Back", glm::vec3(0.0f), 1000, 600, "PopupBack");
    Button(root, "BtnClose", {460.0f, 260.0f, 0.0f}, 72, 72, "BtnClose", popup,
           &ClanChangeNameTagDescPopup::OnCloseBtnClicked);
    // The name and tag panel and the description panel share one popup and one centre, and both
    // are left active here. Their change buttons lie at the same spot, so just one panel may be
    // visible at a time; that choice belongs to the popup component.
    GameObject* names = Child(root, "NameTag", glm::vec3(0.0f));
    popup->_nameTagPanelGO = names;
    popup->_nameInput = Field(names, "NameInput", {0.0f, 130.0f, 0.0f}, 600, "ClanList/hintName");
    popup->_nameErrorPanel = ErrorMarker(names, "NameError", {360.0f, 130.0f, 0.0f});
    popup->_tagInput = Field(names, "TagInput", {0.0f, 20.0f, 0.0f}, 600, "ClanList/hintTag");
    popup->_tagErrorPanel = ErrorMarker(names, "TagError", {360.0f, 20.0f, 0.0f});
    UIButton* pay = TermButton(names, "BtnChange", {0.0f, -180.0f, 0.0f}, popup,
                               &ClanChangeNameTagDescPopup::OnChangeNameTagBtnClicked,
                               "ClanList/btnChange", "BtnGreen");
    // This field holds the price view and not the plain button, which is passed to the view as its
    // last argument. The description's change button further down has no price, so there the
    // button itself is stored.
    popup->_changeNameTagBtn =
        ShopWidgets::Price(pay->gameObject(), "Price", {0.0f, -70.0f, 0.0f}, pay);
    GameObject* desc = Child(root, "Desc", glm::vec3(0.0f));
    popup->_descPanelGO = desc;
    popup->_descInput = Field(desc, "DescInput", {0.0f, 60.0f, 0.0f}, 800, "ClanList/hintDesc");
    popup->_descErrorPanel = ErrorMarker(desc, "DescError", {460.0f, 60.0f, 0.0f});
    popup->_changeDescBtn = TermButton(desc, "BtnChange", {0.0f, -180.0f, 0.0f}, popup,
                                       &ClanChangeNameTagDescPopup::OnChangeDescBtnClicked,
                                       "ClanList/btnChange", "BtnGreen");
    return root;
}

// The path is made of the popup manager's own prefix and the name of the type. A path that already
// has a prefab is left alone, so a repeated call keeps the first builder. What is registered is
// the function, not a finished object.
void RegisterPopup(PopupType type, GameObject* (*build)()) {
    const std::string path = std::string(PopupManager::POPUP_PATH) + PopupTypeName(type);
    if (!engine::Resources::HasPrefab(path))
        engine::Resources::RegisterPrefab(path, build);
}

}  // namespace

// Each window reaches the manager fully wired. The windows find one another through the manager by
// type and check for the target first, so leaving one out here turns the buttons that lead to it
// into clicks without effect.
void AddClanListWindows(GameObject* root, WindowsManager* wm) {
    wm->AddWindow(BuildTopList(root));
    wm->AddWindow(BuildSearch(root));
    wm->AddWindow(BuildInfo(root));
    wm->AddWindow(BuildCreate(root));
    RegisterClanPopups();
}

// May be called more than once, because RegisterPopup skips a path that is already taken.
void RegisterClanPopups() {
    RegisterPopup(PopupType::ClanChangeNameTagDescPopup, &BuildChangePopup);
}

// The caller chooses where the button goes on its bar; the page itself comes from TabOf, so it
// starts hidden and is placed from the window's centre. The returned tab is owned by the window's
// object tree.
Tabs::ClanSettingsTab* BuildClanSettingsTab(TabsWindowBase* window, GameObject* tabBar, float x) {
    using Tabs::ClanSettingsTab;
    auto* tab = TabOf<ClanSettingsTab>(window, tabBar, "TabSettings", x, "ClanList/tabSettings");
    GameObject* page = tab->Content();
    tab->_clanNameLabel = Text(page, "Name", {0.0f, 300.0f, 0.0f}, 900);
    // The click is already bound to the tab, so just the object is kept for the two edit buttons,
    // which is enough to switch a whole button on or off.
    tab->_changeNameTagBtnGO = Button(page, "BtnChangeName", {560.0f, 300.0f, 0.0f}, 70, 70,
                                      "BtnEdit", tab, &ClanSettingsTab::OnChangeNameBtnClicked)
                                   ->gameObject();
    tab->_clanDescLabel = Text(page, "Desc", {0.0f, 180.0f, 0.0f}, 1100);
    tab->_changeDescBtnGO = Button(page, "BtnChangeDesc", {660.0f, 180.0f, 0.0f}, 70, 70, "BtnEdit",
                                   tab, &ClanSettingsTab::OnChangeDescBtnClicked)
                                ->gameObject();
    tab->_clanMembersProgressLabel = Label(page, "Members", {-300.0f, 80.0f, 0.0f}, 200, 28);
    tab->_clanTrophiesCountLabel = Label(page, "Trophies", {300.0f, 80.0f, 0.0f}, 200, 28);
    // Each selector reaches 195 units to either side of its centre (160 to the arrow plus half its
    // width of 70), so with centres 500 apart the three stand 110 units clear of each other.
    tab->_clanAccessSelector = Selector(page, "AccessSelector", {-500.0f, -80.0f, 0.0f});
    // The access level is shown as a localized term, so this label lies on the selector at the
    // same place as its plain value label. Text in both at once would overlap.
    tab->_clanAccessLvlLocLabel =
        Term(tab->_clanAccessSelector->gameObject(), "AccessName", glm::vec3(0.0f), 220, 28, "");
    tab->_minLevelSelector = Selector(page, "MinLevelSelector", {0.0f, -80.0f, 0.0f});
    tab->_minTropiesSelector = Selector(page, "MinTrophiesSelector", {500.0f, -80.0f, 0.0f});
    tab->_allChangesSavesAutoLabelGO =
        Term(page, "AutoSave", {0.0f, -180.0f, 0.0f}, 900, 24, "ClanList/txtSavedAuto")
            ->gameObject();
    TermButton(page, "BtnLeave", {0.0f, -340.0f, 0.0f}, tab,
               &ClanSettingsTab::OnLeaveClanBtnClicked, "ClanList/btnLeave");
    return tab;
}

}  // namespace GameUI::Clans
