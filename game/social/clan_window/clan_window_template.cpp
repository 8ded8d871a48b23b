/*
 * Builds the clan window and its three popups in code, as object trees with components, positions
 * and click handlers. BuildClanWindow makes the tab bar, lets the tab builders add their buttons
 * and contents, and then stores tabs and badges in the window; RegisterClanWindowPopups hands over
 * the popup builders by type. List helpers return the object that rows go into, and row templates
 * are placed there inactive with their references set. These references are assigned by hand, so a
 * new widget field in a view needs its line in the matching builder.
 */
#include "game/social/clan_window/clan_window_template.h"

// Sections: shared widgets; the chat tab and its entries; the members and
// requests tabs; the window; the popups.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_widget.h"
#include "game/social/clan_list/clan_forms.h"
#include "game/social/clan_list/clan_list_template.h"
#include "game/social/clan_window/clan_ask_blueprints_popup.h"
#include "game/social/clan_window/clan_chat_tab.h"
#include "game/social/clan_window/clan_members_tabs.h"
#include "game/social/clan_window/clan_window.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/tab_button.h"
#include "game/ui/template_widgets.h"

namespace GameUI::Clans {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UILabel;
using engine::ui::UILocalize;
using engine::ui::UILocalizeParams;
using engine::ui::UISprite;
using namespace TemplateWidgets;

// [SECTION] Shared widgets

// Another player's text: drawn as written, never read as markup.
UILabel* PlainText(GameObject* parent, const char* name, glm::vec3 at, int32_t width,
                   int32_t fontSize) {
    UILabel* label = Label(parent, name, at, width, fontSize);
    label->SetSupportEncoding(false);
    return label;
}

UILocalizeParams* Params(UILocalize* loc) {
    // The parameters sit on the same object as their term, so callers need no other link between
    // the two.
    return loc->gameObject()->AddComponent<UILocalizeParams>();
}

// A term whose parameters carry other players' names.
UILocalize* PlainTerm(GameObject* parent, const char* name, glm::vec3 at, int32_t width,
                      int32_t fontSize, const char* term) {
    UILocalize* loc = Term(parent, name, at, width, fontSize, term);
    // The flag covers the whole label, so the translated term cannot use markup either, not just
    // the names put into it.
    loc->GetComponent<UILabel>()->SetSupportEncoding(false);
    return loc;
}

// A clipped list scrolling up and down; returns its content object.
// Its clip panel is drawn (and hit) at `depth`: above the popup layer's
// for a popup's list.
GameObject* VerticalList(GameObject* parent, glm::vec3 at, float width, float height,
                         engine::ui::UIScrollView** scrollOut, engine::ui::UIPanel** panelOut,
                         int32_t depth = 1) {
    GameObject* scroll = Child(parent, "List", at);
    auto* panel = scroll->AddComponent<engine::ui::UIPanel>();
    panel->SetDepth(depth);
    panel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0.0f, 0.0f, width, height});
    auto* view = scroll->AddComponent<engine::ui::UIScrollView>();
    view->movement = engine::ui::UIScrollView::Movement::Vertical;
    *scrollOut = view;
    // The panel is optional, while scrollOut is written without a check and must point somewhere.
    if (panelOut)
        *panelOut = panel;
    // The content starts at the upper edge, half the height above the list's centre: 350 for a
    // height of 700, 380 for the popup's 760. Rows laid out downwards from there begin at the top
    // of the visible area.
    return Child(scroll, "Content", {0.0f, height / 2.0f, 0.0f});
}

::SmallNotificationView* Badge(GameObject* parent) {
    GameObject* go =
        Sprite(parent, "Badge", {200.0f, 30.0f, 0.0f}, 40, 40, "BgBadge")->gameObject();
    auto* badge = go->AddComponent<::SmallNotificationView>();
    badge->_MainObj = go;
    badge->_countLabel = Label(go, "Count", glm::vec3(0.0f), 40, 22);
    // Starts inactive, so that no badge without a count shows before the window's first update.
    go->SetActive(false);
    return badge;
}

template <class T>
T* Tab(ClanWindow* window, GameObject* bar, const char* name, const char* term,
       GameObject*& content) {
    // Each button is created at the bar's origin, because the grid on the bar moves them apart.
    // The tab's content object comes back through the reference, for the builder to fill.
    return TemplateWidgets::Tab<T>(window, bar, glm::vec3(0.0f), 440, name, term, content);
}

// [SECTION] The chat tab and its entries

void ChatMessageTemplate(GameObject* table) {
    GameObject* go = Child(table, "ChatMessage", glm::vec3(0.0f));
    // A bare widget gives the entry its size of 1300 by 100 apart from its visible parts, and the
    // view keeps it as _mainWidget.
    auto* frame = go->AddComponent<engine::ui::UIWidget>();
    frame->SetDimensions(1300, 100);
    auto* view = go->AddComponent<Tabs::ChatMessage>();
    view->_mainWidget = frame;
    view->_msgBackgroundSprite =
        Sprite(go, "Back", glm::vec3(0.0f), 1300, 100, Tabs::ChatMessage::OTHER_USER_BG);
    UISprite* marker = Sprite(go, "Online", {-640.0f, 0.0f, 0.0f}, 12, 100, "BgOnlineMark");
    marker->gameObject()->SetActive(false);
    view->_userStatusMarkerSprite = marker;
    view->_nameLabel = PlainText(go, "Name", {-400.0f, 30.0f, 0.0f}, 400, 24);
    view->_msgLabel = PlainText(go, "Message", {0.0f, -10.0f, 0.0f}, 1200, 26);
    view->_timeLoc = Term(go, "Time", {500.0f, 30.0f, 0.0f}, 260, 20, "");
    view->_timeLocParams = Params(view->_timeLoc.Get());
    view->_collider = go->AddComponent<engine::ui::BoxCollider2D>();
    go->SetActive(false);
}

// One layout for the three kinds of member events. A view type used here must offer the same four
// references, and the table then holds one template for each type.
template <class T>
void MemberEventTemplate(GameObject* table, const char* name) {
    GameObject* go = Child(table, name, glm::vec3(0.0f));
    go->AddComponent<engine::ui::UIWidget>()->SetDimensions(1300, 60);
    auto* view = go->AddComponent<T>();
    view->_backgroundSprite = Sprite(go, "Back", glm::vec3(0.0f), 1300, 60, "BlueClanInviteBg");
    view->_msgLocLabel = PlainTerm(go, "Text", glm::vec3(0.0f), 1200, 24, "");
    view->_msgParams = Params(view->_msgLocLabel.Get());
    // The view's type depends on the template argument, so the template keyword is needed for the
    // compiler to read the angle bracket as the start of arguments and not as a less-than.
    view->_msgLabel = view->_msgLocLabel->template GetComponent<UILabel>();
    go->SetActive(false);
}

void BlueprintRequestTemplate(GameObject* table) {
    GameObject* go = Child(table, "BlueprintRequest", glm::vec3(0.0f));
    go->AddComponent<engine::ui::UIWidget>()->SetDimensions(1300, 180);
    auto* view = go->AddComponent<Tabs::BlueprintsExchangeItem>();
    view->_backgroundSprite = Sprite(go, "Back", glm::vec3(0.0f), 1300, 180, "BlueChatBg");
    // This term and the name label below share one position, so they are alternatives: with both
    // shown, one would lie over the other.
    view->_nameLocLabel = Term(go, "You", {-450.0f, 60.0f, 0.0f}, 300, 24, "Gui/txtYou");
    view->_nameLabel = PlainText(go, "Name", {-450.0f, 60.0f, 0.0f}, 300, 24);
    view->_bpItemLocNameLabel = Term(go, "ItemName", {-100.0f, 60.0f, 0.0f}, 400, 24, "");
    // The term and _bpItemNameLabel are on the same object, so switching markup off here also
    // covers a name written straight to the label.
    view->_bpItemLocNameLabel->GetComponent<UILabel>()->SetSupportEncoding(false);
    view->_bpItemNameLabel = view->_bpItemLocNameLabel->GetComponent<UILabel>();
    auto* icon = Child(go, "Icon", {-550.0f, -20.0f, 0.0f})->AddComponent<engine::ui::UITexture>();
    icon->SetDimensions(120, 90);
    view->_bpTexture = icon;
    view->_progressTextLocLabel = Term(go, "Stock", {-100.0f, 20.0f, 0.0f}, 400, 22, "");
    view->_progressTextParams = Params(view->_progressTextLocLabel.Get());
    UISprite* barBack = Sprite(go, "Progress", {-100.0f, -40.0f, 0.0f}, 500, 30, "BarBack");
    // The fill is a child of the bar's back and has the same size of 500 by 30, so a full bar
    // covers the back. Its depth of 1 is meant to keep it in front.
    UISprite* fill = Sprite(barBack->gameObject(), "Fill", glm::vec3(0.0f), 500, 30, "BarFill");
    fill->SetDepth(1);
    auto* bar = barBack->gameObject()->AddComponent<engine::ui::UIProgressBar>();
    bar->foregroundWidget = fill;
    view->_progressBar = bar;
    view->_progressBarText = Label(barBack->gameObject(), "Count", glm::vec3(0.0f), 200, 22);
    UIButton* share = Button(go, "BtnShare", {450.0f, -20.0f, 0.0f}, 260, 90, "BtnGreen", view,
                             &Tabs::BlueprintsExchangeItem::OnShareBtnClicked);
    Caption(share)->SetTerm("Gui/btnShare");
    view->_shareBtnGO = share->gameObject();
    // Takes the exact place and size of the share button, to stand in for it, and has no click
    // handler.
    GameObject* disabled = Child(go, "ShareDisabled", {450.0f, -20.0f, 0.0f});
    Sprite(disabled, "Back", glm::vec3(0.0f), 260, 90, "BtnGreyMood");
    view->_shareDisabledPanelGO = disabled;
    go->SetActive(false);
}

Tabs::ClanChatTab* BuildChatTab(ClanWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab = Tab<Tabs::ClanChatTab>(window, bar, "TabChat", "Clan/tabChat", content);
    engine::ui::UIScrollView* scroll = nullptr;
    engine::ui::UIPanel* panel = nullptr;
    GameObject* tableGo =
        VerticalList(content, {0.0f, 20.0f, 0.0f}, 1400.0f, 700.0f, &scroll, &panel);
    // A table and not a grid with fixed cells, because the entries differ in height: messages 100,
    // member events 60, blueprint requests 180.
    auto* table = tableGo->AddComponent<engine::ui::UITable>();
    table->columns = 1;
    table->padding = {0.0f, 8.0f};
    table->cellAlignment = engine::ui::UIWidget::Pivot::Top;
    table->pivot = engine::ui::UIWidget::Pivot::Top;
    tab->_table = table;
    tab->_scrollView = scroll;
    tab->_scrollViewPanel = panel;
    ChatMessageTemplate(tableGo);
    MemberEventTemplate<Tabs::MemberAddedMsg>(tableGo, "MemberAdded");
    MemberEventTemplate<Tabs::MemberLeftMsg>(tableGo, "MemberLeft");
    MemberEventTemplate<Tabs::MemberHasBeenRemoved>(tableGo, "MemberRemoved");
    BlueprintRequestTemplate(tableGo);
    // The bottom of the visible list: an entry whose lower edge lies here
    // counts as the last one seen.
    GameObject* threshold = Child(panel->gameObject(), "BottomThreshold", {0.0f, -300.0f, 0.0f});
    auto* bounds = threshold->AddComponent<engine::ui::UIWidget>();
    // Centred at y -300 and 100 high, it ends at -350, the lower edge of a list 700 high. A change
    // of the list's height has to move it too.
    bounds->SetDimensions(1400, 100);
    tab->_bottomChatThresholdBounds = bounds;

    // The buttons belong to the tab's content and not to the clip panel, so they are neither
    // clipped nor scrolled with the entries.
    tab->_writeMsgBtn = Button(content, "BtnWrite", {450.0f, -420.0f, 0.0f}, 360, 90, "BtnGreen",
                               tab, &Tabs::ClanChatTab::OnWriteMsgBtnClicked);
    Caption(tab->_writeMsgBtn.Get())->SetTerm("Gui/btnWriteMessage");
    UIButton* ask = Button(content, "BtnAskBlueprints", {-450.0f, -420.0f, 0.0f}, 360, 90,
                           "BtnYellowBattle", tab, &Tabs::ClanChatTab::OnAskBPBtnClicked);
    Caption(ask)->SetTerm("Gui/btnAskBlueprints");
    tab->_bpRequestBtnGO = ask->gameObject();
    // Has the ask button's place and size, to stand in for it while the next request has to wait.
    // It is set inactive below, so the button is what shows at first.
    GameObject* wait = Child(content, "AskWait", {-450.0f, -420.0f, 0.0f});
    Sprite(wait, "Back", glm::vec3(0.0f), 360, 90, "BtnGreyMood");
    auto* timer = wait->AddComponent<BlueprintRequestsTimerPanel>();
    timer->_timerLocLabel = Term(wait, "Time", glm::vec3(0.0f), 340, 26, "Gui/txtAskBlueprintsIn");
    timer->_timerParams = Params(timer->_timerLocLabel.Get());
    tab->_bpRequestTimer = timer;
    tab->_bpRequestInactivePanelGO = wait;
    wait->SetActive(false);
    return tab;
}

// [SECTION] The members and requests tabs

// A tab's list of rows, one under the other; returns the grid's object.
template <class T>
GameObject* RowList(T* tab, GameObject* parent) {
    engine::ui::UIScrollView* scroll = nullptr;
    GameObject* gridGo =
        VerticalList(parent, {0.0f, 0.0f, 0.0f}, 1400.0f, 700.0f, &scroll, nullptr);
    auto* grid = gridGo->AddComponent<engine::ui::UIGrid>();
    grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    grid->cellWidth = 1300.0f;
    // Rows are 90 high in cells of 100, which leaves a gap of 10 between them.
    grid->cellHeight = 100.0f;
    // Works for both tabs because their fields carry the same names; a further tab type would need
    // _grid and _scrollView as well.
    tab->_grid = grid;
    tab->_scrollView = scroll;
    return gridGo;
}

void MemberRowTemplate(GameObject* grid) {
    GameObject* go =
        Sprite(grid, "MemberRow", glm::vec3(0.0f), 1300, 90, "BtnGreyMood")->gameObject();
    auto* row = go->AddComponent<Tabs::Members::ClanMemberItemView>();
    UISprite* marker = Sprite(go, "Online", {-630.0f, 0.0f, 0.0f}, 16, 80, "BgOnlineMark");
    marker->gameObject()->SetActive(false);
    row->_userStatusMarkerSprite = marker;
    row->_placeLabel = Label(go, "Place", {-560.0f, 0.0f, 0.0f}, 80, 26);
    // Place, level and trophies are not written by other players and use a plain Label, while the
    // name goes through PlainText.
    row->_nameLabel = PlainText(go, "Name", {-300.0f, 0.0f, 0.0f}, 400, 26);
    row->_memberStatusLoc = Term(go, "Rank", {0.0f, 0.0f, 0.0f}, 240, 24, "");
    row->_levelLabel = Label(go, "Level", {200.0f, 0.0f, 0.0f}, 100, 24);
    row->_tropiesCountLabel = Label(go, "Trophies", {350.0f, 0.0f, 0.0f}, 140, 24);
    UIButton* options = Button(go, "BtnOptions", {560.0f, 0.0f, 0.0f}, 90, 70, "BtnOptions", row,
                               &Tabs::Members::ClanMemberItemView::OnOptionBtnClicked);
    // The member row keeps the button's object, so that the button can be hidden for a member
    // without options. The request row keeps no such reference.
    row->_optionBtnGO = options->gameObject();
    go->SetActive(false);
}

Tabs::ClanMembersTab* BuildMembersTab(ClanWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab = Tab<Tabs::ClanMembersTab>(window, bar, "TabMembers", "Clan/tabMembers", content);
    // The list comes first, because its grid object is the parent of the row template. The count
    // terms go into the content beside the list, out of the scrolled area.
    MemberRowTemplate(RowList(tab, content));
    tab->_membersClanProgressParams = Params(
        Term(content, "MembersCount", {-450.0f, 400.0f, 0.0f}, 400, 26, "Clan/txtMembersCount"));
    tab->_membersOnlineCountParams = Params(
        Term(content, "OnlineCount", {450.0f, 400.0f, 0.0f}, 400, 26, "Clan/txtMembersOnline"));
    return tab;
}

void RequestRowTemplate(GameObject* grid) {
    GameObject* go =
        Sprite(grid, "RequestRow", glm::vec3(0.0f), 1300, 90, "BtnGreyMood")->gameObject();
    auto* row = go->AddComponent<Tabs::Requests::ClanRequestItemView>();
    row->_nameLabel = PlainText(go, "Name", {-350.0f, 0.0f, 0.0f}, 400, 26);
    row->_timeAgoLocLabel = Term(go, "TimeAgo", {50.0f, 0.0f, 0.0f}, 300, 22, "");
    row->_timeAgoLocParams = Params(row->_timeAgoLocLabel.Get());
    row->_tropiesCountLabel = Label(go, "Trophies", {350.0f, 0.0f, 0.0f}, 140, 24);
    Button(go, "BtnOptions", {560.0f, 0.0f, 0.0f}, 90, 70, "BtnOptions", row,
           &Tabs::Requests::ClanRequestItemView::OnOptionBtnClicked);
    go->SetActive(false);
}

Tabs::ClanRequestsTab* BuildRequestsTab(ClanWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab = Tab<Tabs::ClanRequestsTab>(window, bar, "TabRequests", "Clan/tabRequests", content);
    // The list and the decline-all button share this parent, so switching a single object hides
    // them together. The count text goes straight into the content and is there in both states.
    GameObject* active = Child(content, "Requests", glm::vec3(0.0f));
    RequestRowTemplate(RowList(tab, active));
    Caption(Button(active, "BtnDeclineAll", {450.0f, -420.0f, 0.0f}, 360, 90, "BtnGreyMood", tab,
                   &Tabs::ClanRequestsTab::OnRemoveAllRequestsBtnClicked))
        ->SetTerm("Clan/btnDeclineAll");
    tab->_activeStateGO = active;
    GameObject* empty = Child(content, "NoRequests", glm::vec3(0.0f));
    Term(empty, "Text", glm::vec3(0.0f), 800, 30, "Clan/txtNoRequests");
    // With this text inactive, the list state is what shows until the tab picks one.
    empty->SetActive(false);
    tab->_inactiveStateGO = empty;
    tab->_totalRequestsCountLocParams =
        Params(Term(content, "Count", {0.0f, 400.0f, 0.0f}, 400, 26, "Clan/txtRequestsCount"));
    return tab;
}

// [SECTION] The popups

// A user action popup's back, name, id and button grid.
template <class P>
P* ActionPopup(const char* name, PopupType type, GameObject*& root) {
    // The root goes out through the reference because the builders return the object, while the
    // popup pointer serves them to add buttons.
    root = Root(name);
    auto* popup = root->AddComponent<P>();
    // The same type that the builder is registered under in RegisterClanWindowPopups; the two must
    // stay equal.
    popup->SetCurrentType(type);
    popup->_mainBackSprite = Sprite(root, "Back", glm::vec3(0.0f), 700, 500, "PopupBack");
    popup->_userNameLabel = PlainText(root, "UserName", {0.0f, 200.0f, 0.0f}, 600, 32);
    popup->_userIDLocParams =
        Params(Term(root, "UserId", {0.0f, 160.0f, 0.0f}, 600, 22, "Gui/txtUserID"));
    auto* grid = Child(root, "Buttons", {0.0f, 80.0f, 0.0f})->AddComponent<engine::ui::UIGrid>();
    grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    grid->cellWidth = 500.0f;
    grid->cellHeight = 100.0f;
    popup->_btnsGrid = grid;
    // The template argument is given by hand: the popup pointer has a derived type while the
    // handler belongs to UserActionPopup, so deducing one type from both would fail.
    Button<UserActionPopup>(root, "BtnClose", {320.0f, 220.0f, 0.0f}, 70, 70, "BtnClose", popup,
                            &UserActionPopup::OnCloseBtnClicked);
    return popup;
}

// Adds a button to the grid made by ActionPopup, which must have run before. Buttons are created
// at the origin and get their places from the grid, with 480 by 90 fitting into its cells of 500
// by 100.
template <class P>
UIButton* ActionButton(P* popup, const char* name, const char* term, void (P::*onClick)(),
                       UILocalizeParams** captionParams = nullptr) {
    UIButton* button = Button(popup->_btnsGrid->gameObject(), name, glm::vec3(0.0f), 480, 90,
                              "BtnGreyMood", popup, onClick);
    UILocalize* caption = Caption(button);
    caption->SetTerm(term);
    if (captionParams)
        *captionParams = Params(caption);
    return button;
}

GameObject* BuildMemberOptionsPopup() {
    GameObject* root = nullptr;
    auto* popup = ActionPopup<ClanMemberOptionsPopup>("ClanMemberOptionsPopup",
                                                      PopupType::ClanMemberOptionsPopup, root);
    // Profile and report are left out until the player info window and
    // reports exist.
    popup->_inBattleBtn = ActionButton(popup, "BtnInBattle", "Gui/btnJoinBattle",
                                       &ClanMemberOptionsPopup::OnInBattleBtnClicked);
    // One variable serves both level buttons. Each call overwrites it, so it has to be stored in
    // the popup before the next ActionButton call.
    UILocalizeParams* params = nullptr;
    popup->_raiseUserClanLvlBtn =
        ActionButton(popup, "BtnRaise", "Clan/btnRaiseLevel",
                     &ClanMemberOptionsPopup::OnRaiseClanLevelBtnClicked, &params)
            ->gameObject();
    popup->_raiseUserClanLvlLocParams = params;
    popup->_dropUserClanLvlBtn =
        ActionButton(popup, "BtnDrop", "Clan/btnDropLevel",
                     &ClanMemberOptionsPopup::OnDropClanLevelClicked, &params)
            ->gameObject();
    popup->_dropUserClanLvlLocParams = params;
    popup->_removeUserBtn = ActionButton(popup, "BtnRemove", "Clan/btnRemoveFromClan",
                                         &ClanMemberOptionsPopup::OnRemoveFromClanClicked)
                                ->gameObject();
    return root;
}

GameObject* BuildEnterRequestPopup() {
    GameObject* root = nullptr;
    auto* popup = ActionPopup<ClanEnterRequestPopup>("ClanEnterRequestPopup",
                                                     PopupType::ClanEnterRequestPopup, root);
    // These two buttons are not kept in fields as the member options are, so the popup has no
    // handle of its own to hide one.
    ActionButton(popup, "BtnAccept", "Clan/btnAcceptRequest",
                 &ClanEnterRequestPopup::OnAcceptBtnClicked);
    ActionButton(popup, "BtnDecline", "Clan/btnDeclineRequest",
                 &ClanEnterRequestPopup::OnCancelBtnClicked);
    return root;
}

void AskRowTemplate(GameObject* table) {
    GameObject* go =
        Sprite(table, "Blueprint", glm::vec3(0.0f), 240, 200, "ItemBack")->gameObject();
    // The whole tile is the button, so the collider, the button and the click binding are put
    // together here instead of by Button. Without the collider a click would find nothing to hit.
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* row = go->AddComponent<ClanAskBlueprintsPopupScrollItem>();
    auto* button = go->AddComponent<UIButton>();
    button->onClick.emplace_back(row, &ClanAskBlueprintsPopupScrollItem::OnItemClicked);
    row->_mainBtn = button;
    row->_mainWidget = go->GetComponent<engine::ui::UIWidget>();
    auto* icon = Child(go, "Icon", {0.0f, 20.0f, 0.0f})->AddComponent<engine::ui::UITexture>();
    icon->SetDimensions(180, 110);
    row->_icon = icon;
    row->_nameLoc = Term(go, "Name", {0.0f, -60.0f, 0.0f}, 220, 20, "");
    row->_nameLoc->GetComponent<UILabel>()->SetSupportEncoding(false);
    row->_bpProgress = Label(go, "Count", {0.0f, -85.0f, 0.0f}, 120, 20);
    go->SetActive(false);
}

GameObject* BuildAskBlueprintsPopup() {
    GameObject* root = Root("ClanAskBlueprintsPopup");
    auto* popup = root->AddComponent<ClanAskBlueprintsPopup>();
    popup->SetCurrentType(PopupType::ClanAskBlueprintsPopup);
    Sprite(root, "Back", glm::vec3(0.0f), 1500, 900, "PopupBack");
    Term(root, "Title", {0.0f, 400.0f, 0.0f}, 800, 36, "Gui/txtClanAskBPTitle");
    Button(root, "BtnClose", {700.0f, 400.0f, 0.0f}, 70, 70, "BtnClose", popup,
           &ClanAskBlueprintsPopup::OnCloseBtnClicked);
    engine::ui::UIScrollView* scroll = nullptr;
    // The last argument lifts the clip panel from the default depth of 1, which the tabs' lists
    // use, to 110.
    GameObject* mainGo =
        VerticalList(root, {0.0f, -30.0f, 0.0f}, 1400.0f, 760.0f, &scroll, nullptr, 110);
    auto* mainTable = mainGo->AddComponent<engine::ui::UITable>();
    mainTable->columns = 1;
    mainTable->pivot = engine::ui::UIWidget::Pivot::Top;
    mainTable->cellAlignment = engine::ui::UIWidget::Pivot::Top;
    popup->_mainTable = mainTable;
    popup->_scrollView = scroll;
    // Two tables are nested: the outer one stacks categories in one column, and the category holds
    // an inner table of tiles. The tile template lies inside the category template, so a copy of
    // the category's tree brings its own tile template along.
    GameObject* containerGo = Child(mainGo, "Category", glm::vec3(0.0f));
    containerGo->AddComponent<engine::ui::UIWidget>()->SetDimensions(1400, 60);
    auto* container = containerGo->AddComponent<ClanAskBlueprintsPopupScrollContainer>();
    container->_containerLocName = Term(containerGo, "Title", glm::vec3(0.0f), 600, 30, "");
    auto* items =
        Child(containerGo, "Items", {0.0f, -50.0f, 0.0f})->AddComponent<engine::ui::UITable>();
    // Five tiles of 240 take 1200 of the 1400 width, leaving 200 for the padding.
    items->columns = 5;
    items->padding = {10.0f, 10.0f};
    items->pivot = engine::ui::UIWidget::Pivot::Top;
    container->_table = items;
    AskRowTemplate(items->gameObject());
    containerGo->SetActive(false);
    return root;
}

}  // namespace

// [SECTION] The window

ClanWindow* BuildClanWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "ClanWindow");
    // Made inactive before the window component is added, because ClanWindow::OnEnable reads the
    // tabs, buttons and badges that are assigned further down.
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<ClanWindow>();
    window->SetType(WindowType::ClanWindow);
    GameObject* bar = Child(root, "Tabs", {-480.0f, 440.0f, 0.0f});
    auto* grid = bar->AddComponent<engine::ui::UIGrid>();
    grid->cellWidth = 460.0f;
    grid->cellHeight = 80.0f;
    window->_tabsBtnsGrid = grid;
    // The tabs are added to the bar in the order in which they are meant to stand: chat, members,
    // requests, settings.
    Tabs::ClanChatTab* chat = BuildChatTab(window, bar);
    Tabs::ClanMembersTab* members = BuildMembersTab(window, bar);
    Tabs::ClanRequestsTab* requests = BuildRequestsTab(window, bar);
    // The offset of the bar's fourth slot: three cells of 460 give 1380. It must follow the grid's
    // cellWidth above.
    window->_settingsTab = BuildClanSettingsTab(window, bar, 3 * 460.0f);
    window->_chatTab = chat;
    window->_membersTab = members;
    window->_requestsTab = requests;
    // The tab component sits on its button's object, so hiding this object takes the button out of
    // the bar. The tab's content is a separate object.
    window->_chatTabBtn = chat->gameObject();
    window->_membersTabBtn = members->gameObject();
    window->_requestTabBtn = requests->gameObject();
    window->_chatNotification = Badge(chat->gameObject());
    window->_requestsNotification = Badge(requests->gameObject());
    // The chat suits as the default because UpdateTabBtnsStates keeps its button active, while the
    // requests button may be hidden.
    window->SetDefaultTab(chat);
    return window;
}

// Passes the builders and not finished popups, so making one can wait until it is needed. It has
// to run before one of these popups is first asked for.
void RegisterClanWindowPopups() {
    RegisterPopupTemplate(PopupType::ClanMemberOptionsPopup, &BuildMemberOptionsPopup);
    RegisterPopupTemplate(PopupType::ClanEnterRequestPopup, &BuildEnterRequestPopup);
    RegisterPopupTemplate(PopupType::ClanAskBlueprintsPopup, &BuildAskBlueprintsPopup);
}

}  // namespace GameUI::Clans
