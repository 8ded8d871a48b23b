#pragma once
// One player's row of a score list (place, name, trophies, kills, deaths,
// experience, earnings), the small action panel a row's info button opens,
// and the filler that makes a grid show one row per member of a team in
// rank order. Shared by the in-battle score tables and the results' scores
// tab.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/battle/game_score.h"

namespace engine::ui {
class UIButton;
class UIGrid;
class UILabel;
class UILocalizeParams;
}  // namespace engine::ui

namespace GameUI {

class TabScoreDMPopupListItem;
using ScoreRowAction = std::function<void(TabScoreDMPopupListItem*)>;

class BattleEndUserActionPopup final : public engine::Component {
public:
    static constexpr const char* ADD_TO_FRIENDS = "ADD_TO_FRIENDS";
    static constexpr const char* INVITE_TO_CLAN = "INVITE_TO_CLAN";
    static constexpr const char* REPORT_USER = "REPORT_USER";

    BattleEndUserActionPopup() = default;
    BattleEndUserActionPopup(const BattleEndUserActionPopup&) = default;

    engine::Ref<engine::ui::UIButton> _addToFriendBtn;
    engine::Ref<engine::ui::UILabel> _userNameLabel;
    engine::Ref<engine::ui::UILocalizeParams> _userIDLocParams;

    void Enable();
    void Disable();
    void Fill(const std::string& userName, int32_t id);
    void InitCallbacks(std::function<void(const std::string&)> onActionChoosenHandler) {
        _onActionChoosenHandler = std::move(onActionChoosenHandler);
    }

    void OnAddToFriendsBtnClicked() { Choose(ADD_TO_FRIENDS); }
    void OnInviteToClanBtnClicked() { Choose(INVITE_TO_CLAN); }
    void OnReportPlayerBtnClicked() { Choose(REPORT_USER); }
    void OnCloseBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Choose(const std::string& result);
    std::function<void(const std::string&)> _onActionChoosenHandler;
};

class TabScoreDMPopupListItem final : public engine::Component {
public:
    struct CachedScoreUserData {
        int32_t UserID = 0;
        std::string UserName;
    };

    TabScoreDMPopupListItem() = default;
    TabScoreDMPopupListItem(const TabScoreDMPopupListItem&) = default;

    glm::vec4 _normalTextColor{1.0f};
    glm::vec4 _ownerTextColor{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 _deadTextColor{0.5f, 0.5f, 0.5f, 1.0f};
    engine::Ref<engine::ui::UILabel> _posLabel, _nameLabel, _expLabel, _cupsLabel, _moneyLabel,
        _killsLabel, _deathsLabel;
    engine::Ref<engine::GameObject> _iconFriend, _iconDead, _infoPopupBtnObj, _frame, _vip;
    engine::Ref<BattleEndUserActionPopup> _battleEndUserActionPopup;

    int32_t PlayerID() const;
    std::string PlayerName() const;
    const std::shared_ptr<ScorePlayer> Row() const { return _scorePlayer.lock(); }

    void Init(ScoreRowAction addToFriend, ScoreRowAction inviteToClan, ScoreRowAction report);
    void Fill(const std::shared_ptr<ScorePlayer>& scorePlayer);
    void OnInfoBtnClicked();
    // Writes the name again, with the row's ping as it is now.
    void UpdatePing();
    // The row's name as shown: staff with the admin right see each player's
    // ping after his name ("name : ping").
    static std::string NameText(const ScorePlayer& row);

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::weak_ptr<ScorePlayer> _scorePlayer;
    CachedScoreUserData _cachedPlayer;
    ScoreRowAction _onAddToFriendBtnClicked, _onReportBtnClicked, _onInviteToClanButtonClicked;
};

class UITeamScoreFiller {
public:
    UITeamScoreFiller(ScoreRowAction addToFriend, ScoreRowAction inviteToClan,
                      ScoreRowAction report);

    using Items = std::vector<engine::Ref<TabScoreDMPopupListItem>>;
    // Empties `items`, then makes `grid` show one row per member of the
    // team of that colour, in rank order; a missing team is logged.
    void FillPlayersList(Items& items, engine::ui::UIGrid* grid, ScoreTeam::TeamColor team);
    // Fills again the row of that user, when the team holds it.
    void UpdatePlayerView(int32_t playerID, ScoreTeam::TeamColor team, Items& items);
    static void FillItem(TabScoreDMPopupListItem* item, const std::shared_ptr<ScorePlayer>& row);

    // A friend request for the row's user through the master-server session.
    static void AddToFriend(TabScoreDMPopupListItem* item);

private:
    ScoreRowAction _onAddToFriendBtnClicked, _onReportBtnClicked, _onInviteToClanBtnClicked;
};

// A grid of score rows at the place, with the row template the filler clones.
engine::ui::UIGrid* ScoreListGrid(engine::GameObject* parent, const char* name, glm::vec3 at);

// The general text of a 32-bit float: at most 7 significant digits, no
// trailing zeros (twelve shows as 12).
std::string FloatText(float value);

}  // namespace GameUI
