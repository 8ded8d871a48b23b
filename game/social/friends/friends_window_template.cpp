// The friends window, its three tabs with their row templates, and the home
// window's friends button, built in code.

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_tools.h"
#include "engine/ui/ui_widget.h"
#include "game/social/friends/friends_window.h"
#include "game/ui/small_notification_view.h"
#include "game/ui/tab_button.h"
#include "game/ui/template_widgets.h"
#include "game/ui/window_type.h"

namespace GameUI::FriendsUI {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UISprite;
using namespace TemplateWidgets;

// Builds a badge whose number hangs under the back sprite, so switching _MainObj hides or shows
// both together. The outer object with the component stays on, which lets the component bring the
// back sprite up again.
SmallNotificationView* Badge(GameObject* parent, glm::vec3 at) {
    GameObject* go = Child(parent, "Badge", at);
    auto* badge = go->AddComponent<SmallNotificationView>();
    badge->_MainObj = Sprite(go, "Back", glm::vec3(0.0f), 40, 40, "BadgeBack")->gameObject();
    badge->_countLabel = Label(badge->_MainObj.Get(), "Count", glm::vec3(0.0f), 36, 22);
    // One above the depth 3 that RowButton gives its sprites, so the number is not covered by a
    // button it overlaps.
    badge->_countLabel->SetDepth(4);
    badge->_MainObj->SetActive(false);
    return badge;
}

// A button over a row, drawn and hit above it.
template <class P>
UIButton* RowButton(GameObject* row, const char* name, float x, const char* sprite, P* target,
                    void (P::*onClick)()) {
    UIButton* button = Button(row, name, {x, 0.0f, 0.0f}, 90, 70, sprite, target, onClick);
    // The row's back sprite is a button as well. Without the greater depth a press here could land
    // on the row instead of on this button.
    button->gameObject()->template GetComponent<UISprite>()->SetDepth(3);
    return button;
}

// A row: its back sprite is the button, its component is T.
template <class T>
T* Row(GameObject* parent, const char* name, int32_t width, void (T::*onClick)() = nullptr) {
    // Made without a target, because the component that would receive the click can only be added
    // once the button's object exists. The handler is attached below, after AddComponent. With
    // nullptr there is nothing to deduce the target type from, hence the explicit T.
    UIButton* button =
        Button<T>(parent, name, glm::vec3(0.0f), width, 90, "RowBack", nullptr, nullptr);
    GameObject* go = button->gameObject();
    auto* row = go->AddComponent<T>();
    // Request and find rows pass no handler, so a press on their back does nothing and only their
    // inner buttons react.
    if (onClick)
        button->onClick.emplace_back(row, onClick);
    // The row is a pattern for copies and stays hidden in its grid. The builders go on adding
    // labels and buttons to it while it is off.
    go->SetActive(false);
    return row;
}

engine::ui::UIGrid* Grid(GameObject* parent, const char* name, glm::vec3 at) {
    auto* grid = Child(parent, name, at)->AddComponent<engine::ui::UIGrid>();
    grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    // Rows are 90 high, so a cell of 100 leaves a gap of 10 between them.
    grid->cellHeight = 100.0f;
    return grid;
}

// Wraps the shared tab helper, adding the badge and the column layout. The content object comes
// back through the reference parameter, so callers pass a null pointer and may hang children under
// it only after this call.
template <class T>
T* Tab(FriendsWindow* window, GameObject* bar, int column, const char* name, const char* term,
       GameObject*& content) {
    // Columns 0, 1 and 2 land at x = -480, 0 and 480. With a width of 460 that leaves 20 between
    // neighbouring tabs.
    auto* tab = TemplateWidgets::Tab<T>(window, bar,
                                        {-480.0f + 480.0f * static_cast<float>(column), 0.0f, 0.0f},
                                        460, name, term, content);
    tab->_notificationView = Badge(tab->gameObject(), {200.0f, 30.0f, 0.0f});
    return tab;
}

FriendsTab* BuildFriendsTab(FriendsWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab = Tab<FriendsTab>(window, bar, 0, "TabFriends", "Gui/tabFriends", content);
    // Two sibling objects hold the two looks of the tab, with friends and without. Both are left
    // on here, so the tab has to choose one before it is seen in its proper state.
    GameObject* active = Child(content, "Active", glm::vec3(0.0f));
    tab->_activeStateObj = active;
    GameObject* inactive = Child(content, "Inactive", glm::vec3(0.0f));
    Term(inactive, "Text", glm::vec3(0.0f), 800, 32, "Gui/txtNoFriends");
    tab->_inactiveStateObj = inactive;

    tab->_friendsGrid = Grid(active, "Friends", {-500.0f, 300.0f, 0.0f});
    auto* item = Row<FriendsTabItem>(tab->_friendsGrid->gameObject(), "FriendItem", 560,
                                     &FriendsTabItem::OnItemClicked);
    GameObject* row = item->gameObject();
    item->_nameLabel = Label(row, "Name", {-40.0f, 0.0f, 0.0f}, 360, 28);
    item->_statusIndicatorSprite = Sprite(row, "Status", {-250.0f, 0.0f, 0.0f}, 24, 24, "");
    // Above the row's back but under the depth 3 of the remove button.
    item->_statusIndicatorSprite->SetDepth(2);
    item->_backgroundSelectedSprite =
        Sprite(row, "Selected", glm::vec3(0.0f), 560, 90, "RowSelected")->gameObject();
    // Off in the pattern, so a fresh copy starts out unselected.
    item->_backgroundSelectedSprite->SetActive(false);
    item->_notificationView = Badge(row, {200.0f, 30.0f, 0.0f});
    // Both clicks go to the same component: the row's back selects through OnItemClicked, and this
    // smaller button on top has its own handler.
    RowButton(row, "BtnRemove", 240.0f, "BtnClose", item, &FriendsTabItem::OnRemoveBtnClicked);

    GameObject* chat = Child(active, "Chat", {250.0f, 300.0f, 0.0f});
    // A table places its children by their own size, which suits chat lines of different lengths.
    // The grids used for the other lists give every row the same cell.
    auto* table = chat->AddComponent<engine::ui::UITable>();
    table->columns = 1;
    table->padding = {0.0f, 6.0f};
    table->cellAlignment = engine::ui::UIWidget::Pivot::Top;
    tab->_chatGrid = table;
    GameObject* msgGo = Child(chat, "MsgItem", glm::vec3(0.0f));
    // A chat line has no back sprite to give it a size, unlike the rows made by Row, so a bare
    // widget supplies the 900 by 80 area.
    msgGo->AddComponent<engine::ui::UIWidget>()->SetDimensions(900, 80);
    auto* msg = msgGo->AddComponent<FriendsTabMsgItem>();
    msg->_nameLabel = Label(msgGo, "Name", {-300.0f, 20.0f, 0.0f}, 280, 24);
    msg->_msgLabel = Label(msgGo, "Text", {100.0f, -10.0f, 0.0f}, 700, 26);
    msg->_msgTimeLabel = Label(msgGo, "Time", {380.0f, 20.0f, 0.0f}, 140, 20);
    // Hidden for the same reason as the list rows: it is the pattern for the lines, not a line
    // itself.
    msgGo->SetActive(false);

    // The write and battle buttons hang under the active object, so they disappear along with the
    // list and the chat when the tab shows its empty look.
    tab->_writeBtn = Button(active, "BtnWrite", {150.0f, -380.0f, 0.0f}, 300, 90, "BtnGreen", tab,
                            &FriendsTab::OnWriteMsgBtnClicked);
    Caption(tab->_writeBtn.Get())->SetTerm("Gui/btnWrite");
    tab->_battleBtn = Button(active, "BtnBattle", {500.0f, -380.0f, 0.0f}, 300, 90, "BtnGreen", tab,
                             &FriendsTab::OnBattleBtnClicked);
    Caption(tab->_battleBtn.Get())->SetTerm("Gui/btnJoinBattle");
    return tab;
}

RequestsTab* BuildRequestsTab(FriendsWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab = Tab<RequestsTab>(window, bar, 1, "TabRequests", "Gui/tabRequests", content);
    engine::ui::UILocalize* caption =
        Term(content, "Caption", {0.0f, 380.0f, 0.0f}, 800, 30, "Gui/txtRequestsCount");
    // Sits on the same object as the caption's localizer, so the count can be put into the
    // translated text without building the sentence in code.
    tab->_totalRequestsCountLocParams =
        caption->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    tab->_grid = Grid(content, "Requests", {0.0f, 300.0f, 0.0f});
    auto* item = Row<RequestsTabItem>(tab->_grid->gameObject(), "RequestItem", 1200);
    GameObject* row = item->gameObject();
    item->_userNameLabel = Label(row, "Name", {-400.0f, 0.0f, 0.0f}, 360, 28);
    item->_descLabel = Term(row, "Desc", {-20.0f, 0.0f, 0.0f}, 360, 24, "");
    item->_timeLabel = Label(row, "Time", {240.0f, 0.0f, 0.0f}, 140, 22);
    // The accept button's object is kept in a field so that it can be switched by itself for each
    // row. The cancel button needs no field: both directions use it, and its handler can tell them
    // apart by IsLocalUserRequest.
    item->_acceptBtnObj =
        RowButton(row, "BtnAccept", 400.0f, "BtnGreen", item, &RequestsTabItem::OnAcceptBtnClicked)
            ->gameObject();
    RowButton(row, "BtnCancel", 520.0f, "BtnClose", item, &RequestsTabItem::OnCancelBtnClicked);
    Caption(Button(content, "BtnRemoveAll", {0.0f, -380.0f, 0.0f}, 360, 90, "BtnGreyMood", tab,
                   &RequestsTab::OnRemoveAllRequestsBtnClicked))
        ->SetTerm("Gui/btnRemoveAllRequests");
    return tab;
}

FindFriendsTab* BuildFindTab(FriendsWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab = Tab<FindFriendsTab>(window, bar, 2, "TabFind", "Gui/tabFindFriends", content);
    tab->_grid = Grid(content, "Players", {0.0f, 300.0f, 0.0f});
    auto* item = Row<FindFriendsTabUserItem>(tab->_grid->gameObject(), "UserItem", 1000);
    GameObject* row = item->gameObject();
    item->_nameLabel = Label(row, "Name", {-200.0f, 0.0f, 0.0f}, 500, 28);
    RowButton(row, "BtnSend", 400.0f, "BtnGreen", item,
              &FindFriendsTabUserItem::OnSentRequestBtnClicked);
    // Kept in a field because the tab has to reach the button again when its search state changes.
    tab->_findBtn = Button(content, "BtnFind", {0.0f, -380.0f, 0.0f}, 360, 90, "BtnGreen", tab,
                           &FindFriendsTab::OnFindByIDBtnClicked);
    Caption(tab->_findBtn.Get())->SetTerm("Gui/btnFindPlayer");
    GameObject* error = Child(content, "ErrorPanel", {0.0f, -280.0f, 0.0f});
    Term(error, "Text", glm::vec3(0.0f), 800, 28, "Gui/txtPlayerNotFound");
    // Switched off only after its text is in place, so the tab opens without a "not found" message
    // before any search was made.
    error->SetActive(false);
    tab->_errorPanelObj = error;
    return tab;
}

}  // namespace

FriendsWindow* BuildFriendsWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "FriendsWindow");
    // Off before anything is added, so the tabs and references below are set while the window is
    // hidden. Nothing in this builder turns it on; that is left to whoever opens it.
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<FriendsWindow>();
    window->SetType(WindowType::FriendsWindow);
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Gui/titleFriends");
    GameObject* bar = Child(root, "Tabs", {0.0f, 340.0f, 0.0f});
    window->_friendsTab = BuildFriendsTab(window, bar);
    window->_requestsTab = BuildRequestsTab(window, bar);
    window->_findTab = BuildFindTab(window, bar);
    // Has to follow BuildFriendsTab, which creates the badge. The default tab below reads the same
    // field, so the order of these lines matters.
    window->_chatNotifications = window->_friendsTab->_notificationView;
    window->SetDefaultTab(window->_friendsTab.Get());
    return window;
}

FriendsButton* BuildFriendsButton(GameObject* home) {
    // Same two steps as in Row: first the button with no target, then the component on its object,
    // then the handler that needs that component.
    UIButton* button = Button<FriendsButton>(home, "BtnFriends", {-700.0f, -140.0f, 0.0f}, 240, 110,
                                             "BtnMenu", nullptr, nullptr);
    Caption(button)->SetTerm("Gui/btnFriends");
    auto* friends = button->gameObject()->AddComponent<FriendsButton>();
    button->onClick.emplace_back(friends, &FriendsButton::OnChatBtnClicked);
    friends->_notificationView = Badge(button->gameObject(), {100.0f, 45.0f, 0.0f});
    return friends;
}

}  // namespace GameUI::FriendsUI
