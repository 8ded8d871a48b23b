/*
 * Builds the widget templates of the score popups and keeps an open table in step with the round's
 * score events. Show picks a popup kind from the room's mode; Start then subscribes to the score,
 * creates the row filler and calls the virtual Init, which fills the lists. From then on a player
 * joining or leaving refills a list, a score change refreshes one row, and Update drives the timed
 * ping refresh. The team table keeps this flow and overrides Init and the handlers, picking a list
 * by the row's team number. The subscriptions last until OnDestroy clears them.
 */
#include "game/battle_ui/score_tables.h"

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/battle/player_manager.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

::GameScore* Score() {
    // Null while there is no player manager, so callers test the result before they read a score.
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->GameScore() : nullptr;
}

int32_t TeamPoints(ScoreTeam::TeamColor team) {
    ::GameScore* score = Score();
    // A colour other than Red or Blue, such as None, yields 0 without asking the score model, as
    // does a missing score.
    return score && (team == ScoreTeam::TeamColor::Red || team == ScoreTeam::TeamColor::Blue)
               ? score->GetTeamPoints(team)
               : 0;
}

}  // namespace

// [SECTION] Deathmatch table

PopupType TabScoreDMPopup::KindFor(MapMode::MODE mode) {
    // The mode is compared by its number: 1 gives the single-list table, 64 the zombie one, and
    // any other value, say 2, falls back to the team table.
    switch (static_cast<int32_t>(mode)) {
        case 1:
            return PopupType::TabScoreDMPopup;
        case 64:
            return PopupType::TabScoreZMPopup;
        default:
            return PopupType::TabScoreTDMPopup;
    }
}

TabScoreDMPopup* TabScoreDMPopup::Show() {
    KXPlayerManager* roster = PlayerManager::Instance();
    // Without a player manager or room settings there is no mode to choose by, so no popup opens
    // and the caller gets null.
    if (!roster || !roster->RoomSettings())
        return nullptr;
    // The base class serves as the template argument for every kind, since the team and zombie
    // tables derive from it.
    return PopupManager::Instance()->ShowPopup<TabScoreDMPopup>(
        KindFor(roster->RoomSettings()->GameMode()));
}

void TabScoreDMPopup::Start() {
    BaseInGamePopup::Start();
    if (::GameScore* score = Score()) {
        *_scoreSubs += score->OnUserGameScoreUpdated.Subscribe(
            [this](ScorePlayer* row) { GameScore_OnUserGameScoreUpdated(row); });
        *_scoreSubs += score->OnAddUser.Subscribe(
            [this](int32_t id, ScorePlayer* row) { GameScore_OnAddUser(id, row); });
        *_scoreSubs += score->OnRemoveUser.Subscribe(
            [this](int32_t id, ScorePlayer* row) { GameScore_OnRemoveUser(id, row); });
    }
    // The filler has to exist before Init, which dereferences it without a check, as the score
    // handlers do.
    _teamScoreFiller = std::make_shared<UITeamScoreFiller>(&UITeamScoreFiller::AddToFriend,
                                                           ScoreRowAction{}, ScoreRowAction{});
    Init();
    // The rows have just been filled, so the first ping refresh waits a full period: a table
    // started at 10.0 s is first due at 13.0 s.
    _nextPingTime = engine::Time::realtimeSinceStartup() + kPingPeriod;
    KXPlayerManager* roster = PlayerManager::Instance();
    MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    // The rows and subscriptions are already in place here; without room settings only the log
    // line and the header labels are skipped.
    if (!room)
        return;
    const std::string count = std::to_string(roster->Players().size());
    engine::Log::Info("info mode:{0}, map:{1}, playercount:{2}, roomID:{3}",
                      room->GameModeLocaliaztionTerm(), room->Name(), count, room->MapSystemName());
    if (auto* p = _gameModeLabel.Get())
        p->SetParameterValue("mode",
                             engine::Localization::GetText(room->GameModeLocaliaztionTerm()));
    // The map is tested apart from the label because a room may have no map object to take a name
    // from.
    if (auto* p = _mapNameLabel.Get(); p && room->Map())
        p->SetParameterValue("map", engine::Localization::GetText(room->Map()->Name()));
    if (auto* p = _playerCountLabel.Get())
        p->SetParameterValue("count", count);
    if (auto* p = _roomIdLabel.Get())
        p->SetParameterValue("rid", room->Name());
}

// Fills the single list. Team colour None stands for a table without sides; the team table
// overrides this to fill two lists.
void TabScoreDMPopup::Init() {
    _teamScoreFiller->FillPlayersList(_items, _playersListGrid.Get(), ScoreTeam::TeamColor::None);
    UpdateExpView();
}

void TabScoreDMPopup::Update() {
    // The right is checked on each frame, before the clock, so for other players the deadline
    // stays where Start put it.
    if (!LocalUser::GetPermission().Admin())
        return;
    const double now = engine::Time::realtimeSinceStartup();
    if (now < _nextPingTime)
        return;
    // The next deadline counts from now and not from the missed one, so a long stall causes one
    // refresh and no burst. Due at 13.0 s but reached at 13.4 s, the next falls at 16.4 s.
    _nextPingTime = now + kPingPeriod;
    UpdateUsersPings();
}

void TabScoreDMPopup::UpdateUsersPings() {
    for (const auto& row : _items)
        if (TabScoreDMPopupListItem* item = row.Get())
            item->UpdatePing();
}

// Shows the local player's experience from the round's score, or 0 while there is no score or the
// player has no row in it.
void TabScoreDMPopup::UpdateExpView() {
    engine::ui::UILabel* label = _expLabel.Get();
    if (!label)
        return;
    ::GameScore* score = Score();
    ScorePlayer* local = score ? score->GetScore(LocalUser::UserID()) : nullptr;
    label->SetText(local ? std::to_string(local->Exp()) : "0");
}

// A new player can change the whole list, so it is filled again rather than patched; the arguments
// are not needed for that.
void TabScoreDMPopup::GameScore_OnAddUser(int32_t, ScorePlayer*) {
    _teamScoreFiller->FillPlayersList(_items, _playersListGrid.Get(), ScoreTeam::TeamColor::None);
}

void TabScoreDMPopup::GameScore_OnRemoveUser(int32_t, ScorePlayer*) {
    _teamScoreFiller->FillPlayersList(_items, _playersListGrid.Get(), ScoreTeam::TeamColor::None);
}

// Refreshes just the changed player's row, found by user ID, and then the experience label, since
// the changed row may be the local player's.
void TabScoreDMPopup::GameScore_OnUserGameScoreUpdated(ScorePlayer* row) {
    if (!row)
        return;
    _teamScoreFiller->UpdatePlayerView(row->UserID(), ScoreTeam::TeamColor::None, _items);
    UpdateExpView();
}

void TabScoreDMPopup::OnBlockingAreaClicked(engine::GameObject* go) {
    BaseInGamePopup::OnBlockingAreaClicked(go);
    PopupManager::Instance()->DestroyPopup(this);
}

void TabScoreDMPopup::OnDestroy() {
    // The handlers capture this popup's pointer, so they must be dropped before it goes away; a
    // later score event would otherwise call into a destroyed object.
    _scoreSubs->Clear();
    BaseInGamePopup::OnDestroy();
}

void TabScoreDMPopup::OnCloned(const engine::CloneMap& map) {
    BaseInGamePopup::OnCloned(map);
    RemapRef(_playersListGrid, map);
    RemapRef(_expLabel, map);
    for (auto* p : {&_gameModeLabel, &_mapNameLabel, &_playerCountLabel, &_roomIdLabel})
        RemapRef(*p, map);
    // The defaulted copy constructor brings over the source's rows and shares its filler. Both are
    // dropped here so that the clone fills its own list, with the filler that its Start creates.
    _items.clear();
    _teamScoreFiller.reset();
}

// [SECTION] Team table

UITeamScoreFiller::Items& TabScoreTDMPopup::GetItemsListByColor(ScoreTeam::TeamColor color) {
    // Blue uses the list inherited from the base table; every other colour, None included, lands
    // in the red list. GetGridByColor splits the same way, and the two must agree or rows would be
    // tracked in one list and shown in the other grid.
    return color == ScoreTeam::TeamColor::Blue ? _items : _redTeamItems;
}

engine::ui::UIGrid* TabScoreTDMPopup::GetGridByColor(ScoreTeam::TeamColor color) {
    return color == ScoreTeam::TeamColor::Blue ? _playersListGrid.Get() : _redTeamListGrid.Get();
}

void TabScoreTDMPopup::UpdateTeamPlayersListView(ScoreTeam::TeamColor color) {
    _teamScoreFiller->FillPlayersList(GetItemsListByColor(color), GetGridByColor(color), color);
}

// Replaces the base version entirely, because that one would fill the blue grid with colour None.
void TabScoreTDMPopup::Init() {
    UpdateTeamPlayersListView(ScoreTeam::TeamColor::Red);
    UpdateTeamPlayersListView(ScoreTeam::TeamColor::Blue);
    UpdateExpView();
    if (auto* p = _redTeamScore.Get())
        p->SetParameterValue("score", std::to_string(TeamPoints(ScoreTeam::TeamColor::Red)));
    if (auto* p = _blueTeamScore.Get())
        p->SetParameterValue("score", std::to_string(TeamPoints(ScoreTeam::TeamColor::Blue)));
}

void TabScoreTDMPopup::UpdateUsersPings() {
    // The base call covers the inherited list, which holds the blue team; the loop below adds the
    // red one.
    TabScoreDMPopup::UpdateUsersPings();
    for (const auto& row : _redTeamItems)
        if (TabScoreDMPopupListItem* item = row.Get())
            item->UpdatePing();
}

// Refills the list of the player's own team and leaves the other alone. Team number 2 means blue
// and any other number red; a null row names no team and is ignored.
void TabScoreTDMPopup::GameScore_OnAddUser(int32_t, ScorePlayer* row) {
    if (row)
        UpdateTeamPlayersListView(row->TeamNum() == 2 ? ScoreTeam::TeamColor::Blue
                                                      : ScoreTeam::TeamColor::Red);
}

void TabScoreTDMPopup::GameScore_OnRemoveUser(int32_t id, ScorePlayer* row) {
    // Joining and leaving both come down to refilling the list of the row's team.
    GameScore_OnAddUser(id, row);
}

void TabScoreTDMPopup::GameScore_OnUserGameScoreUpdated(ScorePlayer* row) {
    if (!row)
        return;
    const auto color = row->TeamNum() == 2 ? ScoreTeam::TeamColor::Blue : ScoreTeam::TeamColor::Red;
    // The colour selects both the list to search and the view to write, so the two arguments have
    // to come from the same value.
    _teamScoreFiller->UpdatePlayerView(row->UserID(), color, GetItemsListByColor(color));
    UpdateExpView();
}

void TabScoreTDMPopup::OnCloned(const engine::CloneMap& map) {
    TabScoreDMPopup::OnCloned(map);
    RemapRef(_redTeamListGrid, map);
    RemapRef(_redTeamScore, map);
    RemapRef(_blueTeamScore, map);
    // The base call has already cleared the blue rows and the filler; the red rows are this
    // class's own and need the same treatment.
    _redTeamItems.clear();
}

// [SECTION] Templates

namespace {

using engine::GameObject;
using namespace TemplateWidgets;

// Attaches a parameter holder to the text's own object and registers the name there, so that the
// popup can later set the value through the returned component.
engine::ui::UILocalizeParams* Params(engine::ui::UILocalize* text, const char* name) {
    auto* params = text->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    params->SetParameterValue(name, "", false);
    return params;
}

// Builds what all the tables share and hands back two results: the popup component as the return
// value and its root object through the out parameter. The caller adds the grids.
template <class T>
T* TableRoot(const char* name, PopupType type, GameObject** root) {
    *root = Root(name);
    auto* popup = (*root)->AddComponent<T>();
    popup->SetCurrentType(type);
    engine::ui::UISprite* back =
        Sprite(*root, "BlockingArea", glm::vec3{0.0f}, 4000, 4000, "Backdrop");
    // The backdrop needs a collider to receive taps. At 4000 by 4000 it reaches well past the 1600
    // by 900 panel, so a tap beside the table lands on it.
    engine::ui::UITools::AddWidgetCollider(back->gameObject(), true);
    popup->_blockingAreaObj = back->gameObject();
    Sprite(*root, "Back", glm::vec3{0.0f}, 1600, 900, "PopupBack");
    popup->_expLabel = Label(*root, "Exp", {600.0f, 380.0f, 0.0f}, 200, 28);
    popup->_gameModeLabel = Params(
        Term(*root, "Mode", {-600.0f, 380.0f, 0.0f}, 300, 24, "Battlescreens/txtMode"), "mode");
    popup->_mapNameLabel =
        Params(Term(*root, "Map", {-300.0f, 380.0f, 0.0f}, 300, 24, "Battlescreens/txtMap"), "map");
    popup->_playerCountLabel = Params(
        Term(*root, "Count", {0.0f, 380.0f, 0.0f}, 300, 24, "Battlescreens/txtPlayers"), "count");
    popup->_roomIdLabel = Params(
        Term(*root, "Room", {300.0f, 380.0f, 0.0f}, 300, 24, "Battlescreens/txtRoom"), "rid");
    return popup;
}

// Works for popup types that have the red grid and both team scores, so TabScoreTDMPopup and its
// descendants. Blue takes the left half at x -380 and red the right at 380, each score 50 units
// above its list.
template <class T>
GameObject* BuildTeamTable(const char* name, PopupType type) {
    GameObject* root = nullptr;
    auto* popup = TableRoot<T>(name, type, &root);
    popup->_playersListGrid = ScoreListGrid(root, "BlueList", {-380.0f, 280.0f, 0.0f});
    popup->_redTeamListGrid = ScoreListGrid(root, "RedList", {380.0f, 280.0f, 0.0f});
    popup->_blueTeamScore =
        Params(Term(root, "BlueScore", {-380.0f, 330.0f, 0.0f}, 200, 30, "Battlescreens/txtScore"),
               "score");
    popup->_redTeamScore = Params(
        Term(root, "RedScore", {380.0f, 330.0f, 0.0f}, 200, 30, "Battlescreens/txtScore"), "score");
    return root;
}

}  // namespace

GameObject* BuildTabScoreDMPopup() {
    GameObject* root = nullptr;
    auto* popup = TableRoot<TabScoreDMPopup>("TabScoreDMPopup", PopupType::TabScoreDMPopup, &root);
    popup->_playersListGrid = ScoreListGrid(root, "List", {0.0f, 280.0f, 0.0f});
    return root;
}

GameObject* BuildTabScoreTDMPopup() {
    return BuildTeamTable<TabScoreTDMPopup>("TabScoreTDMPopup", PopupType::TabScoreTDMPopup);
}

// The zombie table has the same layout and behaviour as the team table; just its class, name and
// popup type differ.
GameObject* BuildTabScoreZMPopup() {
    return BuildTeamTable<TabScoreZMPopup>("TabScoreZMPopup", PopupType::TabScoreZMPopup);
}

}  // namespace GameUI
