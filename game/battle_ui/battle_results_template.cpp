// The results popup's tabs and panels, built from UI widgets into the
// popup's template: the top panel with the round's result, the tab buttons,
// the scores tab with its row template, the result tab and the progress tab.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/battle_ui/battle_results_panels.h"
#include "game/shop/windows/premium_panels.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

using engine::GameObject;
using namespace TemplateWidgets;

constexpr glm::vec3 kCentre{0.0f};

// Adds the parameter component to the text's own object and creates the parameter `name` with an
// empty value. Callers usually store the returned component, so later code can change the number
// or name inside the sentence without touching its term.
engine::ui::UILocalizeParams* Params(engine::ui::UILocalize* text, const char* name) {
    auto* params = text->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    params->SetParameterValue(name, "", false);
    return params;
}

// The cell sizes are the distance from one entry to the next, not the size of what is drawn in a
// cell. The grid comes back empty; callers put their entries on its object.
engine::ui::UIGrid* Grid(GameObject* parent, const char* name, glm::vec3 at, float cellWidth,
                         float cellHeight, engine::ui::UIGrid::Arrangement arrangement) {
    GameObject* go = Child(parent, name, at);
    auto* grid = go->AddComponent<engine::ui::UIGrid>();
    grid->arrangement = arrangement;
    grid->cellWidth = cellWidth;
    grid->cellHeight = cellHeight;
    return grid;
}

template <class T>
T* TabOn(GameObject* parent, const char* name, GameObject** content) {
    // A tab is two objects: the outer one carries the component and stays active, and its child
    // "Content" holds what the player sees and starts hidden. Showing or hiding a tab through its
    // content therefore never switches off the tab component itself. The caller gets the content
    // object back through `content` and must build its widgets there, not on the outer object.
    GameObject* go = Child(parent, name, kCentre);
    auto* tab = go->AddComponent<T>();
    *content = Child(go, "Content", kCentre);
    (*content)->SetActive(false);
    tab->SetContent(*content);
    return tab;
}

// Builds the small panel about one player that belongs to a score row. It lies 300 units to the
// right of the row's centre, its buttons call the panel's own component, and it starts hidden.
BattleEndUserActionPopup* ActionPanel(GameObject* row) {
    GameObject* go = Child(row, "ActionPanel", {300.0f, 0.0f, 0.0f});
    auto* panel = go->AddComponent<BattleEndUserActionPopup>();
    Sprite(go, "Back", kCentre, 360, 325, "PopupBack");
    panel->_userNameLabel = Label(go, "Name", {0.0f, 120.0f, 0.0f}, 320, 28);
    // Term makes the localised text, and Params adds the component to that same object. The panel
    // keeps the parameters, not the text, because just the id inside the sentence changes.
    panel->_userIDLocParams =
        Params(Term(go, "Id", {0.0f, 80.0f, 0.0f}, 320, 24, "Gui/txtID"), "value");
    engine::ui::UIButton* add = Button(go, "BtnAddFriend", {0.0f, 20.0f, 0.0f}, 300, 60, "BtnGreen",
                                       panel, &BattleEndUserActionPopup::OnAddToFriendsBtnClicked);
    Caption(add)->SetTerm("Gui/btnAddToFriends");
    // This is the one button the panel keeps a reference to. Invite, report and close are
    // connected through their handlers alone, so code that must hide or disable one of them needs
    // a new field here.
    panel->_addToFriendBtn = add;
    Caption(Button(go, "BtnInvite", {0.0f, -50.0f, 0.0f}, 300, 60, "BtnBlue", panel,
                   &BattleEndUserActionPopup::OnInviteToClanBtnClicked))
        ->SetTerm("Gui/btnInviteToClan");
    Caption(Button(go, "BtnReport", {0.0f, -120.0f, 0.0f}, 300, 60, "BtnRed", panel,
                   &BattleEndUserActionPopup::OnReportPlayerBtnClicked))
        ->SetTerm("Gui/btnReport");
    Button(go, "BtnClose", {160.0f, 140.0f, 0.0f}, 60, 60, "BtnClose", panel,
           &BattleEndUserActionPopup::OnCloseBtnClicked);
    go->SetActive(false);
    return panel;
}

// One score row under `grid`; the grid clones it for more players.
void ScoreRow(engine::ui::UIGrid* grid) {
    // The x offsets below are the table's columns, measured from the row's centre. The frame is
    // 700 wide, so the row runs from -350 to 350, and a new column has to fit between those
    // already placed.
    GameObject* go = Child(grid->gameObject(), "Row", kCentre);
    auto* row = go->AddComponent<TabScoreDMPopupListItem>();
    // The frame, the icons and the info button are stored as objects and the text columns as
    // labels: the former can be switched on or off whole, the latter are given text.
    row->_frame = Sprite(go, "Frame", kCentre, 700, 44, "RowFrame")->gameObject();
    row->_posLabel = Label(go, "Pos", {-320.0f, 0.0f, 0.0f}, 50, 24);
    row->_nameLabel = Label(go, "Name", {-180.0f, 0.0f, 0.0f}, 220, 24);
    row->_cupsLabel = Label(go, "Cups", {-20.0f, 0.0f, 0.0f}, 70, 24);
    row->_killsLabel = Label(go, "Kills", {60.0f, 0.0f, 0.0f}, 60, 24);
    row->_deathsLabel = Label(go, "Deaths", {130.0f, 0.0f, 0.0f}, 60, 24);
    row->_expLabel = Label(go, "Exp", {210.0f, 0.0f, 0.0f}, 80, 24);
    row->_moneyLabel = Label(go, "Money", {290.0f, 0.0f, 0.0f}, 80, 24);
    row->_iconFriend =
        Sprite(go, "FriendIcon", {-300.0f, 0.0f, 0.0f}, 30, 30, "IconFriend")->gameObject();
    row->_iconDead =
        Sprite(go, "DeadIcon", {-270.0f, 0.0f, 0.0f}, 30, 30, "IconDead")->gameObject();
    row->_vip = Sprite(go, "Vip", {-240.0f, 0.0f, 0.0f}, 30, 30, "IconVip")->gameObject();
    // The click goes to the component of this same row, so the handler knows its player without
    // searching the list.
    row->_infoPopupBtnObj = Button(go, "InfoBtn", {340.0f, 0.0f, 0.0f}, 40, 40, "BtnInfo", row,
                                   &TabScoreDMPopupListItem::OnInfoBtnClicked)
                                ->gameObject();
    // The panel is a child of the row, so a cloned row brings a panel of its own along.
    row->_battleEndUserActionPopup = ActionPanel(go);
}

// Cells are 46 high and the row's frame is 44, which leaves a gap of 2 between rows; ten rows take
// 460 units. Change the frame in ScoreRow and the cell size here together.
engine::ui::UIGrid* ScoreList(GameObject* parent, const char* name, glm::vec3 at) {
    engine::ui::UIGrid* grid =
        Grid(parent, name, at, 700, 46, engine::ui::UIGrid::Arrangement::Vertical);
    ScoreRow(grid);
    return grid;
}

// Builds both layouts, one list for DMContent and two for TDMContent, side by side under the same
// content object. Neither layout is hidden here, so the tab has to choose which of them to show
// once its content appears.
BattleResultsScoresTab* ScoresTab(GameObject* tabs) {
    GameObject* content = nullptr;
    auto* tab = TabOn<BattleResultsScoresTab>(tabs, "ScoresTab", &content);
    GameObject* dm = Child(content, "DMContent", kCentre);
    tab->_DMContent = dm;
    tab->_DMListGrid = ScoreList(dm, "List", {0.0f, 200.0f, 0.0f});
    GameObject* tdm = Child(content, "TDMContent", kCentre);
    tab->_TDMContent = tdm;
    // The two lists are 700 wide and centred at -380 and 380, so with centred cells they cover
    // -730 to -30 and 30 to 730, with 60 units between them.
    tab->_TDMBlueTeamListGrid = ScoreList(tdm, "BlueList", {-380.0f, 200.0f, 0.0f});
    tab->_TDMRedTeamListGrid = ScoreList(tdm, "RedList", {380.0f, 200.0f, 0.0f});
    // The template places the local team's highlight and labels over the blue list and the enemy's
    // over the red one, whatever team the player will be in. They are children of TDMContent and
    // disappear with it.
    tab->_myTeamHighlight =
        Sprite(tdm, "MyTeamHighlight", {-380.0f, 260.0f, 0.0f}, 700, 50, "BgScoreBlue");
    tab->_enemyTeamHighlight =
        Sprite(tdm, "EnemyTeamHighlight", {380.0f, 260.0f, 0.0f}, 700, 50, "BgScoreRed");
    tab->_myTeamLabel = Label(tdm, "MyTeam", {-460.0f, 260.0f, 0.0f}, 400, 30);
    tab->_myTeamScoreLabel = Label(tdm, "MyTeamScore", {-100.0f, 260.0f, 0.0f}, 100, 30);
    tab->_enemyTeamLabel = Label(tdm, "EnemyTeam", {300.0f, 260.0f, 0.0f}, 400, 30);
    tab->_enemyTeamScoreLabel = Label(tdm, "EnemyTeamScore", {660.0f, 260.0f, 0.0f}, 100, 30);
    return tab;
}

BattleResultResultsTab* ResultTab(GameObject* tabs) {
    GameObject* content = nullptr;
    auto* tab = TabOn<BattleResultResultsTab>(tabs, "ResultTab", &content);
    Term(content, "AccuracyTitle", {-300.0f, 200.0f, 0.0f}, 300, 28, "Battlescreens/txtAccuracy");
    tab->_acuracyByRound = Label(content, "Accuracy", {0.0f, 200.0f, 0.0f}, 200, 28);
    Term(content, "KdTitle", {-300.0f, 140.0f, 0.0f}, 300, 28, "Battlescreens/txtKD");
    tab->_kdByRound = Label(content, "Kd", {0.0f, 140.0f, 0.0f}, 200, 28);
    Term(content, "CupsTitle", {-300.0f, 80.0f, 0.0f}, 300, 28, "Battlescreens/txtCups");
    tab->_cupsByRound = Label(content, "Cups", {0.0f, 80.0f, 0.0f}, 200, 28);
    GameObject* premium = Child(content, "PremiumPanel", {0.0f, -100.0f, 0.0f});
    auto* panel = premium->AddComponent<PremiumPanel>();
    // Both premium components sit on one object, and the panel reaches its controller through the
    // field set on the next line. The controller holds the labels and columns, so the panel needs
    // no references to them.
    auto* state = premium->AddComponent<PremiumStateController>();
    panel->_stateController = state;
    // The controller takes lists of labels, and this tab gives it one label per list. The left
    // column at -200 is the reward without premium, the right one at 200 the reward with it; money
    // is at 40 and experience at -20, both within the column sprites, which span -50 to 70.
    state->_noPremiumMoneyLabels = {Label(premium, "Money", {-200.0f, 40.0f, 0.0f}, 160, 28)};
    state->_premMoneyLabels = {Label(premium, "PremiumMoney", {200.0f, 40.0f, 0.0f}, 160, 28)};
    state->_noPremExpLabels = {Label(premium, "Exp", {-200.0f, -20.0f, 0.0f}, 160, 28)};
    state->_premExpLabels = {Label(premium, "PremiumExp", {200.0f, -20.0f, 0.0f}, 160, 28)};
    // The column that applies to the player is drawn in full.
    state->_nonPremiumWidget =
        Sprite(premium, "NoPremiumColumn", {-200.0f, 10.0f, 0.0f}, 200, 120, "ColumnBack");
    state->_premiumWidget =
        Sprite(premium, "PremiumColumn", {200.0f, 10.0f, 0.0f}, 200, 120, "ColumnBackPremium");
    tab->_premiumPanel = panel;
    return tab;
}

// The bar component sits on the background sprite and the fill is its child, so moving or hiding
// the bar takes both along. Background and fill share one size, which makes a full bar cover its
// background exactly.
engine::ui::UIProgressBar* Bar(GameObject* parent, const char* name, glm::vec3 at,
                               const char* sprite) {
    engine::ui::UISprite* back = Sprite(parent, name, at, 600, 30, "BarBack");
    engine::ui::UISprite* fill = Sprite(back->gameObject(), "Fill", kCentre, 600, 30, sprite);
    // The Filled type lets the sprite be drawn in part, which a progress bar needs to show a value
    // between empty and full.
    fill->SetType(engine::ui::UISprite::Type::Filled);
    auto* bar = back->gameObject()->AddComponent<engine::ui::UIProgressBar>();
    bar->foregroundWidget = fill;
    return bar;
}

// Stacks four panels from top to bottom at heights 230, 90, -80 and -280. Each panel is wired to
// its widgets first and then stored in the tab, which is how the popup's code reaches it.
BattleResultProgressTab* ProgressTab(GameObject* tabs) {
    GameObject* content = nullptr;
    auto* tab = TabOn<BattleResultProgressTab>(tabs, "ProgressTab", &content);

    GameObject* expGo = Child(content, "ExpPanel", {0.0f, 230.0f, 0.0f});
    auto* exp = expGo->AddComponent<BattleResultsDetailsTabExpPanel>();
    // The gain bar and the start bar have the same centre and size, so they overlap exactly and
    // read as one bar with two fills. Moving or resizing one without the other breaks that
    // picture.
    exp->_centerYellowFloatingSlider = Bar(expGo, "GainBar", kCentre, "BarYellow");
    exp->_centerBlueSlider = Bar(expGo, "StartBar", kCentre, "BarBlue");
    exp->_currentLevel = Label(expGo, "Level", {-340.0f, 0.0f, 0.0f}, 60, 28);
    exp->_nextLevel = Label(expGo, "NextLevel", {340.0f, 0.0f, 0.0f}, 60, 28);
    exp->_haveNeedExpLabel = Label(expGo, "HaveNeed", {0.0f, -40.0f, 0.0f}, 300, 24);
    exp->_upPanelAddsExpLabel = Params(
        Term(expGo, "AddsExp", {0.0f, 40.0f, 0.0f}, 300, 28, "Battlescreens/txtAddsExp"), "value");
    tab->_expPanel = exp;

    GameObject* medalsGo = Child(content, "MedalPanel", {0.0f, 90.0f, 0.0f});
    auto* medals = medalsGo->AddComponent<BattleResultsDetailsTabMedalPanel>();
    medals->_medalAchievedCount = Params(
        Term(medalsGo, "Count", {-500.0f, 0.0f, 0.0f}, 300, 28, "Battlescreens/txtMedalsAchieved"),
        "value");
    // Medals stand 110 units apart with icons 90 wide, which leaves 20 between them; the third
    // medal starts 220 units to the right of the first.
    engine::ui::UIGrid* grid = Grid(medalsGo, "Medals", {-300.0f, 0.0f, 0.0f}, 110, 110,
                                    engine::ui::UIGrid::Arrangement::Horizontal);
    // One medal entry is built, as the pattern for the grid. Its icon and labels are wired to its
    // own component, so whatever fills an entry needs nothing but the item.
    GameObject* medal = Child(grid->gameObject(), "Medal", kCentre);
    auto* item = medal->AddComponent<ResultMedalItem>();
    item->_icon = Sprite(medal, "Icon", kCentre, 90, 90, "Medal");
    item->_countLabel = Label(medal, "Count", {30.0f, 30.0f, 0.0f}, 60, 22);
    item->_coinsLabel = Label(medal, "Coins", {0.0f, -50.0f, 0.0f}, 90, 22);
    medals->_allInBattleRewardsTable = grid;
    tab->_medalPanel = medals;

    GameObject* contractsGo = Child(content, "ContractsPanel", {0.0f, -80.0f, 0.0f});
    auto* contracts = contractsGo->AddComponent<BattleResultsDetailsTabContractsPanel>();
    contracts->_overalContractsComplete =
        Params(Term(contractsGo, "Complete", {-500.0f, 0.0f, 0.0f}, 300, 28,
                    "Battlescreens/txtContractsComplete"),
               "value");
    for (int i = 0; i < 3; ++i) {
        GameObject* line = Child(contractsGo, ("Contract" + std::to_string(i)).c_str(),
                                 {0.0f, 40.0f - 50.0f * static_cast<float>(i), 0.0f});
        auto* c = line->AddComponent<BattleResultContractItem>();
        c->_description = Term(line, "Desc", {-100.0f, 0.0f, 0.0f}, 500, 24, "");
        // The item keeps both the localiser and the label of one text object, so a description can
        // be set by term or as finished text. GetComponent relies on Term having put the label on
        // that object.
        c->_descriptionLabel = c->_description->gameObject()->GetComponent<engine::ui::UILabel>();
        c->_progressCount = Label(line, "Progress", {250.0f, 0.0f, 0.0f}, 100, 24);
        c->_checkmark =
            Sprite(line, "Checkmark", {330.0f, 0.0f, 0.0f}, 40, 40, "Checkmark")->gameObject();
        // The timer shares its place with the progress count above, so the two can be read one at
        // a time at best, and showing one calls for hiding the other.
        engine::ui::UILocalize* timer =
            Term(line, "Timer", {250.0f, 0.0f, 0.0f}, 200, 24, "Gui/txtTimeSeconds");
        // The parameter is in capitals here, unlike "value" elsewhere in this tab, and code that
        // fills it must use the same spelling. The item keeps the localiser, not this component.
        Params(timer, "VALUE");
        c->_timeParam = timer;
        // Items are added in the order of the lines, so index 0 is the top line.
        contracts->_items.emplace_back(c);
    }
    tab->_contractsPanel = contracts;

    GameObject* chestGo = Child(content, "ChestPanel", {0.0f, -280.0f, 0.0f});
    auto* chest = chestGo->AddComponent<BattleResultChestPanel>();
    chest->_label = Term(chestGo, "Label", kCentre, 500, 28, "Gui/btnNo");
    chest->_chestSprite = Sprite(chestGo, "Chest", kCentre, 120, 120, "Chest")->gameObject();
    tab->_chestPanel = chest;
    return tab;
}

}  // namespace

// Gives other templates the same list, with the same row and cell size, as the scores tab, so a
// change to ScoreRow reaches all of them.
engine::ui::UIGrid* ScoreListGrid(GameObject* parent, const char* name, glm::vec3 at) {
    return ScoreList(parent, name, at);
}

// Fills a root and a popup component that the caller has already created; neither may be null.
// Every widget is placed relative to `root`, and the popup's fields are set as the parts are
// built.
void BuildBattleResultsTabs(GameObject* root, BattleResultsPopup* popup) {
    GameObject* top = Child(root, "TopPanel", {0.0f, 300.0f, 0.0f});
    popup->_topPanel = top;
    // The defeat term is just what the template starts with. The popup keeps the localiser itself
    // here, so it can put another result's term in its place.
    popup->_resultLabel = Term(top, "Result", kCentre, 600, 48, "Battlescreens/txtDefeat");
    // For this line and the three after it the term stays fixed and one named parameter changes,
    // so the popup keeps the parameter component instead of the localiser.
    popup->_gameModeLabel = Params(
        Term(top, "Mode", {-500.0f, -40.0f, 0.0f}, 300, 24, "Battlescreens/txtMode"), "mode");
    popup->_mapNameLabel =
        Params(Term(top, "Map", {-200.0f, -40.0f, 0.0f}, 300, 24, "Battlescreens/txtMap"), "map");
    popup->_playerCountLabel = Params(
        Term(top, "Count", {100.0f, -40.0f, 0.0f}, 300, 24, "Battlescreens/txtPlayers"), "count");
    popup->_roomIdLabel =
        Params(Term(top, "Room", {400.0f, -40.0f, 0.0f}, 300, 24, "Battlescreens/txtRoom"), "rid");

    // The container is 20 units below the root's centre and the tabs add their own offsets to
    // that: the DM list at 200 ends up at 180 in the root's terms.
    GameObject* tabs = Child(root, "Tabs", {0.0f, -20.0f, 0.0f});
    popup->_scoresTab = ScoresTab(tabs);
    popup->_resultTab = ResultTab(tabs);
    popup->_progressTab = ProgressTab(tabs);
    // Must follow the building of the result tab, since it copies the pointer stored just above;
    // placed earlier it would copy an empty field.
    popup->_defaultTab = popup->_resultTab.Get();
    // The tab buttons are children of the root, not of the tabs, so they stay when a tab's content
    // is hidden. They are 260 wide and 280 apart, which leaves 20 between them.
    Caption(Button(root, "BtnScoresTab", {-400.0f, 240.0f, 0.0f}, 260, 60, "BtnTab", popup,
                   &BattleResultsPopup::OnScoresTabBtnClicked))
        ->SetTerm("Battlescreens/btnScores");
    Caption(Button(root, "BtnResultTab", {-120.0f, 240.0f, 0.0f}, 260, 60, "BtnTab", popup,
                   &BattleResultsPopup::OnResultTabBtnClicked))
        ->SetTerm("Battlescreens/btnResult");
    Caption(Button(root, "BtnProgressTab", {160.0f, 240.0f, 0.0f}, 260, 60, "BtnTab", popup,
                   &BattleResultsPopup::OnProgressTabBtnClicked))
        ->SetTerm("Battlescreens/btnProgress");
}

}  // namespace GameUI
