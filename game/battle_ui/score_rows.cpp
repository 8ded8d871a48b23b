/*
 * Turns the players of a team into rows of labels and icons, and carries a choice made in the
 * action popup back to the row it was opened from. The filler finds the team in the current score,
 * has the grid supply one row per member, and gives each row first its actions and then its
 * player. A row holds its player weakly and caches his id and name, so it can still say whom it
 * shows after the score has let him go. The popup knows nothing of rows: it reports the choice as
 * a string to a callback, which the row maps to one of its actions.
 */
#include "game/battle_ui/score_rows.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/battle/player_manager.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/profile/local_user.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {
namespace {

void SetActive(engine::GameObject* go, bool active) {
    // Skips the call when the object is already in the wanted state, and accepts null so that
    // callers can pass an unset reference.
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

::GameScore* Score() {
    // Null when there is no roster, so everything built on the score has to cope without one.
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->GameScore() : nullptr;
}

const char* ColorName(ScoreTeam::TeamColor color) {
    switch (color) {
        case ScoreTeam::TeamColor::Red:
            return "Red";
        case ScoreTeam::TeamColor::Blue:
            return "Blue";
        default:
            return "None";
    }
}

// Gives the first team of that colour, or null without a score or a match. The raw pointer keeps
// nothing alive, so it is meant for use within the calling method.
ScoreTeam* TeamOf(::GameScore* score, ScoreTeam::TeamColor color) {
    if (!score)
        return nullptr;
    for (const auto& team : score->Teams())
        if (team->Color() == color)
            return team.get();
    return nullptr;
}

}  // namespace

std::string FloatText(float value) {
    char buffer[32];
    // The seventh digit is the limit: 1234567 is written in full, while 12345678 becomes
    // 1.234568e+07. The longest such text is well within the 32 characters.
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

// [SECTION] Action panel

void BattleEndUserActionPopup::Enable() {
    SetActive(gameObject(), true);
}

void BattleEndUserActionPopup::Disable() {
    SetActive(gameObject(), false);
}

void BattleEndUserActionPopup::Fill(const std::string& userName, int32_t id) {
    if (engine::ui::UILabel* name = _userNameLabel.Get())
        name->SetText(userName);
    if (engine::ui::UILocalizeParams* params = _userIDLocParams.Get())
        params->SetParameterValue("value", std::to_string(id));
    // Without a friend list there is nothing to check the request against.
    if (engine::ui::UIButton* add = _addToFriendBtn.Get())
        add->SetIsEnabled(MasterServerNetworkController::Instance() != nullptr &&
                          !MasterServerNetworkController::IsFriend(id));
}

void BattleEndUserActionPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    // Closing takes the same path as a choice, so the handler is called and the panel is hidden
    // here too.
    Choose("");
}

void BattleEndUserActionPopup::Choose(const std::string& result) {
    // The handler runs while the panel is still active, and the panel hides afterwards even if no
    // handler was set. The handler is kept, so it stays in force until InitCallbacks replaces it.
    if (_onActionChoosenHandler)
        _onActionChoosenHandler(result);
    Disable();
}

void BattleEndUserActionPopup::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(_addToFriendBtn, map);
    RemapRef(_userNameLabel, map);
    RemapRef(_userIDLocParams, map);
}

// [SECTION] Row

int32_t TabScoreDMPopupListItem::PlayerID() const {
    // The live player is preferred; once he is gone, the id cached by the last Fill is used, or 0
    // if the row was never filled.
    const auto row = _scorePlayer.lock();
    return row ? row->UserID() : _cachedPlayer.UserID;
}

std::string TabScoreDMPopupListItem::PlayerName() const {
    const auto row = _scorePlayer.lock();
    return row ? row->UserName() : _cachedPlayer.UserName;
}

void TabScoreDMPopupListItem::Init(ScoreRowAction addToFriend, ScoreRowAction inviteToClan,
                                   ScoreRowAction report) {
    // Rows offer no clan invitation.
    (void)inviteToClan;
    _onAddToFriendBtnClicked = std::move(addToFriend);
    _onReportBtnClicked = std::move(report);
}

std::string TabScoreDMPopupListItem::NameText(const ScorePlayer& row) {
    // The right checked is that of the local user, not of the player in the row, so an admin sees
    // a ping on every row and others on none.
    if (!LocalUser::GetPermission().Admin())
        return row.UserName();
    return row.UserName() + " : " + std::to_string(row.Ping());
}

void TabScoreDMPopupListItem::UpdatePing() {
    const std::shared_ptr<ScorePlayer> row = Row();
    engine::ui::UILabel* label = _nameLabel.Get();
    // Only the name label is rewritten, which spares a full Fill. If the player is gone, the last
    // text stays.
    if (row && label)
        label->SetText(NameText(*row));
}

void TabScoreDMPopupListItem::Fill(const std::shared_ptr<ScorePlayer>& scorePlayer) {
    // A null player leaves the row as it was, still showing and answering for the previous one.
    if (!scorePlayer)
        return;
    float exp = static_cast<float>(scorePlayer->Exp());
    float money = static_cast<float>(scorePlayer->Point());
    // Once the score holds end-of-game data for this user, its experience and bank replace the
    // running figures taken above; until then the running ones are shown.
    if (::GameScore* score = Score(); score && score->containUserEndData(scorePlayer->UserID())) {
        const CompleteUserGameEndData end = score->GetUserEndData(scorePlayer->UserID());
        exp = end.experience;
        money = end.bank;
    }
    // The weak reference and the cache are set together, so PlayerID and PlayerName name the same
    // player before and after the score drops him.
    _scorePlayer = scorePlayer;
    _cachedPlayer = {scorePlayer->UserID(), scorePlayer->UserName()};
    const bool mine = scorePlayer->UserID() == LocalUser::UserID();
    const bool dead = scorePlayer->IsDead();
    if (engine::ui::UILabel* l = _expLabel.Get())
        l->SetText(FloatText(exp));
    if (engine::ui::UILabel* l = _moneyLabel.Get())
        l->SetText(FloatText(money));
    if (engine::ui::UILabel* l = _posLabel.Get())
        l->SetText(std::to_string(scorePlayer->Position()));
    if (engine::ui::UILabel* l = _nameLabel.Get())
        l->SetText(NameText(*scorePlayer));
    if (engine::ui::UILabel* l = _cupsLabel.Get())
        l->SetText(std::to_string(scorePlayer->Cups()));
    if (engine::ui::UILabel* l = _killsLabel.Get())
        l->SetText(std::to_string(scorePlayer->Kill()));
    if (engine::ui::UILabel* l = _deathsLabel.Get())
        l->SetText(std::to_string(scorePlayer->Death()));
    if (engine::GameObject* frame = _frame.Get())
        frame->SetActive(mine);
    if (engine::GameObject* vip = _vip.Get())
        vip->SetActive(scorePlayer->IsPremium());
    // The player's own row gets no info button, so the action popup can't be opened on oneself
    // from here.
    SetActive(_infoPopupBtnObj.Get(), !mine);
    if (engine::GameObject* icon = _iconFriend.Get()) {
        // The own row hides the friend icon outright. For others it shows only for a living
        // friend, so that a dead one is marked by the dead icon instead. Without a master-server
        // session the icon is left as it stands.
        if (mine)
            icon->SetActive(false);
        else if (MasterServerNetworkController::Instance())
            icon->SetActive(MasterServerNetworkController::IsFriend(scorePlayer->UserID()) &&
                            !dead);
    }
    if (engine::GameObject* icon = _iconDead.Get())
        icon->SetActive(dead);
    // Rows are reused for other players and filled again on changes, so the colour is written both
    // ways; otherwise a row would stay grey after its player came back to life.
    const glm::vec4& color = dead ? _deadTextColor : _normalTextColor;
    for (auto* label : {&_posLabel, &_nameLabel, &_expLabel, &_cupsLabel, &_moneyLabel,
                        &_killsLabel, &_deathsLabel})
        if (engine::ui::UILabel* l = label->Get())
            l->SetColor(color);
}

void TabScoreDMPopupListItem::OnInfoBtnClicked() {
    BattleEndUserActionPopup* panel = _battleEndUserActionPopup.Get();
    if (!panel)
        return;
    panel->Enable();
    panel->Fill(PlayerName(), PlayerID());
    // The callback stays in the popup after this method returns, and the row may be destroyed
    // meanwhile. It therefore holds a Ref and looks the row up when the choice arrives, where a
    // captured this could dangle.
    engine::Ref<TabScoreDMPopupListItem> self(this);
    // Replaces the handler of whichever row used this popup before, so a choice goes to the row
    // whose button was pressed last.
    panel->InitCallbacks([self](const std::string& result) {
        TabScoreDMPopupListItem* row = self.Get();
        if (!row)
            return;
        const ScoreRowAction* action = nullptr;
        if (result == BattleEndUserActionPopup::ADD_TO_FRIENDS)
            action = &row->_onAddToFriendBtnClicked;
        else if (result == BattleEndUserActionPopup::INVITE_TO_CLAN)
            action = &row->_onInviteToClanButtonClicked;
        else if (result == BattleEndUserActionPopup::REPORT_USER)
            action = &row->_onReportBtnClicked;
        // The pointer is null when the result matches no action, and the action itself may be
        // empty, as the clan invitation is because Init does not keep it. Calling an empty
        // std::function would throw.
        if (action && *action)
            (*action)(row);
    });
}

void TabScoreDMPopupListItem::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    // A label added to the row has to join this list as well as the colour list in Fill, or a
    // cloned row could go on writing to the template's label.
    for (auto* label : {&_posLabel, &_nameLabel, &_expLabel, &_cupsLabel, &_moneyLabel,
                        &_killsLabel, &_deathsLabel})
        RemapRef(*label, map);
    for (auto* go : {&_iconFriend, &_iconDead, &_infoPopupBtnObj, &_frame, &_vip})
        RemapRef(*go, map);
    RemapRef(_battleEndUserActionPopup, map);
}

// [SECTION] Filler

UITeamScoreFiller::UITeamScoreFiller(ScoreRowAction addToFriend, ScoreRowAction inviteToClan,
                                     ScoreRowAction report)
    : _onAddToFriendBtnClicked(std::move(addToFriend)),
      _onReportBtnClicked(std::move(report)),
      _onInviteToClanBtnClicked(std::move(inviteToClan)) {}

void UITeamScoreFiller::FillPlayersList(Items& items, engine::ui::UIGrid* grid,
                                        ScoreTeam::TeamColor team) {
    // Cleared before any check, so a missing team or grid leaves an empty list and no references
    // to rows of an earlier fill.
    items.clear();
    ScoreTeam* scoreTeam = TeamOf(Score(), team);
    if (!scoreTeam) {
        engine::Log::Error("[UITeamScoreFiller] FillPlayersList(). Team {0} does not exists.",
                           ColorName(team));
        return;
    }
    if (!grid)
        return;
    // A copy of the shared pointers: it keeps the members alive and their number and order fixed
    // while the rows are made and filled, even if the team changes.
    const std::vector<std::shared_ptr<ScorePlayer>> members = scoreTeam->SortedUserList();
    GUIHelper::FillComplicatedGUIList<TabScoreDMPopupListItem>(
        grid->transform(), static_cast<int32_t>(members.size()), true,
        [&items](int32_t, TabScoreDMPopupListItem* row) {
            if (!row)
                return;
            items.emplace_back(row);
            // Moving each row to the end in turn makes the order of siblings match the order in
            // which the rows were collected, so the grid lays them out in the order of the items.
            row->transform()->SetAsLastSibling();
        });
    grid->Reposition();
    // Row i takes member i. Null rows were not collected, so there may be fewer items than
    // members, and both bounds are needed.
    for (size_t i = 0; i < members.size() && i < items.size(); ++i) {
        TabScoreDMPopupListItem* row = items[i].Get();
        if (!row)
            continue;
        // Init takes the actions by value, so every row receives its own copies and the filler
        // keeps the originals for the next one. It runs before the fill, so a filled row already
        // has its actions.
        row->Init(_onAddToFriendBtnClicked, _onInviteToClanBtnClicked, _onReportBtnClicked);
        FillItem(row, members[i]);
    }
}

// Refreshes one row in place without sorting again: a changed rank shows in the place label, but
// the row itself moves only at the next FillPlayersList.
void UITeamScoreFiller::UpdatePlayerView(int32_t playerID, ScoreTeam::TeamColor team,
                                         Items& items) {
    ScoreTeam* scoreTeam = TeamOf(Score(), team);
    if (!scoreTeam)
        return;
    const std::shared_ptr<ScorePlayer> member = scoreTeam->Find(playerID);
    if (!member)
        return;
    // The comparison works through PlayerID, which falls back to the cached id. A row whose old
    // player object is gone is thus still found, and the fill ties it to the current one. The
    // search stops at the first match.
    for (const auto& ref : items)
        if (TabScoreDMPopupListItem* row = ref.Get(); row && row->PlayerID() == playerID) {
            FillItem(row, member);
            return;
        }
}

void UITeamScoreFiller::FillItem(TabScoreDMPopupListItem* item,
                                 const std::shared_ptr<ScorePlayer>& row) {
    if (item)
        item->Fill(row);
}

void UITeamScoreFiller::AddToFriend(TabScoreDMPopupListItem* item) {
    // The id may come from the cache, so a request can still be sent for a player who has left the
    // score. The signature fits ScoreRowAction, so this method can be handed to the filler as its
    // friend action.
    if (item)
        MasterServerNetworkController::SendFriendRequest(item->PlayerID());
}

}  // namespace GameUI
