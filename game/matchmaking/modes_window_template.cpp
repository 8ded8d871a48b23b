/*
 * Builds the battle-choice window and the battle settings window in code, as trees of game objects
 * with their widgets, references and click handlers. Each builder makes an inactive root, adds the
 * window component, then hangs the parts under it and stores them in the window's and tabs' public
 * fields. Local helpers make what repeats: a tab with its button and content, the mode and map
 * choice of two tabs, and the toggles of the settings window. Both builders return the window with
 * its root still inactive.
 */
#include "game/matchmaking/modes_window_template.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_tools.h"
#include "engine/ui/ui_widget.h"
#include "game/matchmaking/battle_settings_window.h"
#include "game/matchmaking/modes_window.h"
#include "game/ui/tab_button.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UISprite;
using namespace TemplateWidgets;
using MODE = MapMode::MODE;
using ModesTabs::CreateRoomTab;
using ModesTabs::CreateRoomTabModeItem;

// Makes one tab: a button in the bar that carries the tab component T, and a content object for
// the caller to fill. T has to offer the sprite, label and content members used here. The button's
// object comes back through the reference parameter, since the return value is the tab.
template <class T>
T* Tab(ModesWindow* window, GameObject* bar, int column, const char* name, const char* term,
       GameObject*& button) {
    // Tabs stand 300 apart from -600, so column 0 is at -600 and column 3 at 300. With a width of
    // 280, a gap of 20 is left between neighbours.
    UISprite* back = Sprite(bar, name, {-600.0f + 300.0f * static_cast<float>(column), 0.0f, 0.0f},
                            280, 80, "TabInactive");
    button = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(button, true);
    auto* tab = button->AddComponent<T>();
    tab->_inactiveSprite = back;
    tab->_activeSprite = Sprite(button, "Active", glm::vec3(0.0f), 280, 80, "TabActive");
    // The active sprite has the same place and size as the inactive one, so depth is what puts it
    // on top.
    tab->_activeSprite->SetDepth(1);
    engine::ui::UILabel* caption = nullptr;
    auto* click = button->AddComponent<UIButton>();
    // Caption also writes the label it makes into the local pointer, so this call has to come
    // before that pointer is stored in the tab.
    tab->_textLocalize = Caption(click, &caption);
    tab->_textLocalize->SetTerm(term);
    tab->_textLabel = caption;
    // Links the click to the window: TabButton knows both the window and the tab, so the tab
    // component needs no click handler of its own.
    auto* tabButton = button->AddComponent<TabButton>();
    tabButton->_window = window;
    tabButton->_tab = tab;
    click->onClick.emplace_back(tabButton, &TabButton::OnClick);
    // A child of the window and not of the button, so hiding a tab's button doesn't hide its panel
    // with it. The name is joined from two parts, for example "ContentTabFast".
    GameObject* content =
        Child(window->gameObject(), (std::string("Content") + name).c_str(), {0.0f, -60.0f, 0.0f});
    // Switched off while still empty, so whatever the caller adds later starts under an inactive
    // parent. SetView comes last, once the sprites, label and content are in place.
    content->SetActive(false);
    tab->SetContent(content);
    tab->SetView(false);
    return tab;
}

// The mode list and map grid of the quick-battle and create-room tabs.
void FillChoice(CreateRoomTab* tab, void (CreateRoomTab::*start)(), const char* startTerm) {
    // Set by Tab, which therefore has to run before this function.
    GameObject* content = tab->Content();
    // A column of modes left of the maps' grid: laid out in a row, the last
    // mode lay under the first map and no tap reached it.
    GameObject* modes = Child(content, "Modes", {-700.0f, 200.0f, 0.0f});
    auto* column = modes->AddComponent<engine::ui::UIGrid>();
    column->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    column->cellWidth = 300.0f;
    // Ten more than the height of a mode button, and equal to the step used to place the buttons
    // below, so both layouts agree.
    column->cellHeight = 100.0f;
    // This order decides both where a mode stands and its _positionInViewList. A mode missing here
    // gets no button in either tab.
    const MODE order[] = {MODE::TEAM_DEATHMATCH, MODE::DEATHMATCH, MODE::ZOMBIE,
                          MODE::CAPTURE_THE_FLAG, MODE::CONTROL_POINTS};
    int32_t position = 0;
    for (MODE m : order) {
        // Position is still the current index here, giving y of 0, -100, -200, -300 and -400 for
        // the five modes.
        UISprite* back = Sprite(modes, "Mode", {0.0f, -100.0f * position, 0.0f}, 300, 90,
                                "BtnGreyMoodModesInactive");
        GameObject* go = back->gameObject();
        engine::ui::UITools::AddWidgetCollider(go, true);
        auto* item = go->AddComponent<CreateRoomTabModeItem>();
        item->_mapMode = m;
        // Stores the index, then moves it on for the next mode, so this has to stay after the
        // sprite is placed.
        item->_positionInViewList = position++;
        item->_backgroundSprite = back;
        item->_lockSprite = Sprite(go, "Lock", {120.0f, 0.0f, 0.0f}, 40, 40, "IconLock");
        go->AddComponent<UIButton>()->onClick.emplace_back(item,
                                                           &CreateRoomTabModeItem::OnItemClicked);
        tab->_modesItems.push_back(item);
    }
    GameObject* maps = Child(content, "Maps", {100.0f, 200.0f, 0.0f});
    // At most four cells to a line: the any-map item and eight maps make nine cells, which take
    // three lines.
    maps->AddComponent<engine::ui::UIGrid>()->maxPerLine = 4;
    tab->_mapsGrid = maps;
    tab->_createBattleBtn = Button(content, "BtnStart", {700.0f, -380.0f, 0.0f}, 360, 120,
                                   "BtnYellowBattle", tab, start);
    Caption(tab->_createBattleBtn.Get())->SetTerm(startTerm);
}

}  // namespace

// Builds the window with its four tabs under the given parent. The column numbers 0 to 3 passed to
// Tab set the order in the bar.
ModesWindow* BuildModesWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "ModesWindow");
    // Done before any component is added, so the window isn't active while its fields are still
    // unset.
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<ModesWindow>();
    window->SetType(WindowType::Modes);
    GameObject* bar = Child(root, "Tabs", {0.0f, 380.0f, 0.0f});
    window->_tabsListTable = bar->AddComponent<engine::ui::UITable>();
    // Reused by all four Tab calls, each of which overwrites it. Store it in the window's field
    // before making the next tab, or two fields would name the same button.
    GameObject* button = nullptr;

    auto* fast = Tab<ModesTabs::FastConnectTab>(window, bar, 0, "TabFast", "Modes/tabFast", button);
    window->_fastBattleTabGO = button;
    // The base method is passed because FillChoice takes a CreateRoomTab member pointer. The call
    // is still virtual, so this tab runs its own override.
    FillChoice(fast, &ModesTabs::CreateRoomTab::OnCreateRoomBtnClicked, "Modes/btnFight");

    auto* rooms = Tab<ModesTabs::RoomsTab>(window, bar, 1, "TabRooms", "Modes/tabRooms", button);
    window->_roomsListTabGO = button;
    GameObject* grid = Child(rooms->Content(), "Rooms", {0.0f, 0.0f, 0.0f});
    grid->AddComponent<engine::ui::UIGrid>();
    rooms->_grid = grid;
    rooms->_inBattleBtn = Button(rooms->Content(), "BtnEnter", {700.0f, -380.0f, 0.0f}, 360, 120,
                                 "BtnYellowBattle", rooms, &ModesTabs::RoomsTab::TryEnterRoom);
    GameObject* filter =
        Sprite(rooms->Content(), "Filter", {-600.0f, 300.0f, 0.0f}, 400, 60, "InputBack")
            ->gameObject();
    engine::ui::UITools::AddWidgetCollider(filter, true);
    rooms->_filterInput = filter->AddComponent<engine::ui::UIInput>();

    auto* create =
        Tab<ModesTabs::CreateRoomTab>(window, bar, 2, "TabCreate", "Modes/tabCreate", button);
    window->_createRoomTabGO = button;
    FillChoice(create, &ModesTabs::CreateRoomTab::OnCreateRoomBtnClicked, "Modes/btnCreate");
    // Added here and not in FillChoice, so the quick-battle tab gets no settings button although
    // it inherits the handler.
    Button(create->Content(), "BtnSettings", {300.0f, -380.0f, 0.0f}, 240, 100, "BtnMenu", create,
           &ModesTabs::CreateRoomTab::OnOpenRoomSettingsBtnClicked);

    auto* friends = Tab<ModesTabs::ConnectToFriendTab>(window, bar, 3, "TabFriends",
                                                       "Modes/tabFriends", button);
    window->_friendsRoomsTabGO = button;
    GameObject* friendsGrid = Child(friends->Content(), "Friends", {0.0f, 0.0f, 0.0f});
    friendsGrid->AddComponent<engine::ui::UIGrid>();
    friends->_grid = friendsGrid;

    // The default is quick battle, one of the tabs not limited to administrators.
    window->SetDefaultTab(fast);
    return window;
}

// Builds the settings window from two local helpers: one makes a row of choices joined in a group,
// the other a single on/off box with a handler. Both capture by reference and are used only inside
// this function.
BattleSettingsWindow* BuildBattleSettingsWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "BattleSettingsWindow");
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<BattleSettingsWindow>();
    window->SetType(WindowType::BattleSettingsWindow);
    // Makes a row of count toggles and appends their labels to the given vector. Labels and
    // toggles are pushed in the same pass, so in a vector that starts empty, index i names the
    // same choice in both.
    auto parts = [&](const char* name, float y, size_t count,
                     std::vector<BattleSettingsWindow::ComplexUITogglePartLabels>& labels) {
        GameObject* row = Child(root, name, {0.0f, y, 0.0f});
        auto* group = row->AddComponent<Additional::ComplexUIToggle>();
        for (size_t i = 0; i < count; ++i) {
            // Parts are 160 wide and 170 apart. For the eight player counts x runs from -500 to
            // 690.
            UISprite* back =
                Sprite(row, "Part", {-500.0f + 170.0f * static_cast<float>(i), 0.0f, 0.0f}, 160, 80,
                       "BtnMenu");
            GameObject* go = back->gameObject();
            engine::ui::UITools::AddWidgetCollider(go, true);
            go->AddComponent<UIButton>();
            auto* toggle = go->AddComponent<Additional::UIToggle>();
            toggle->_onObj = Child(go, "On", glm::vec3(0.0f));
            toggle->_offObj = Child(go, "Off", glm::vec3(0.0f));
            // Called after both state objects are assigned, here and in the single toggles below.
            // Keep that order, since the toggle has nothing to set up without them.
            toggle->SetUpInEditor();
            // Each choice has two labels, one under each state object, so its text has to be
            // written to both.
            labels.push_back({Label(toggle->_onObj.Get(), "Label", glm::vec3(0.0f), 140, 40),
                              Label(toggle->_offObj.Get(), "Label", glm::vec3(0.0f), 140, 40)});
            group->_toggles.push_back(toggle);
        }
        return group;
    };
    // Eight choices for the player count and three for the round time. The window's code has to
    // supply texts for the same numbers of labels.
    window->_maxPlayersCountToggle = parts("Players", 200.0f, 8, window->_maxPlayersCountLabels);
    window->_roundTimeToggle = parts("RoundTime", 0.0f, 3, window->_roundTimeLabels);
    // Unlike the parts of a row, a single toggle gets its own handler, called on the window when
    // it is clicked.
    auto toggle = [&](const char* name, float y, void (BattleSettingsWindow::*handler)()) {
        UISprite* box = Sprite(root, name, {0.0f, y, 0.0f}, 72, 72, "ToggleBox");
        GameObject* go = box->gameObject();
        engine::ui::UITools::AddWidgetCollider(go, true);
        go->AddComponent<UIButton>();
        auto* t = go->AddComponent<Additional::UIToggle>();
        t->_onObj = Sprite(go, "On", glm::vec3(0.0f), 56, 56, "ToggleCheck")->gameObject();
        t->_offObj = Sprite(go, "Off", glm::vec3(0.0f), 56, 56, "ToggleEmpty")->gameObject();
        t->SetUpInEditor();
        t->_onClickedHandlers.emplace_back(window, handler);
        return t;
    };
    window->_friendlyFireToggle =
        toggle("FriendlyFire", -200.0f, &BattleSettingsWindow::OnFriendlyFireStateToggled);
    window->_onlyPistolsToggle =
        toggle("OnlyPistols", -300.0f, &BattleSettingsWindow::OnOnlyPistolsStateToggled);
    return window;
}

}  // namespace GameUI
