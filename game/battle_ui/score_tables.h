#pragma once
// The in-battle score tables: the deathmatch table with one list, the team
// table with a red and a blue list (zombie rooms use it too). Rows follow the
// round's score model while the table is open; a tap beside it closes it.

#include <cstdint>
#include <memory>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/battle_popups.h"
#include "game/battle_ui/fresh.h"
#include "game/battle_ui/score_rows.h"
#include "game/ui/popup_type.h"

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalizeParams;
}  // namespace engine::ui

namespace GameUI {

class TabScoreDMPopup : public BaseInGamePopup {
public:
    TabScoreDMPopup() = default;
    TabScoreDMPopup(const TabScoreDMPopup&) = default;

    engine::Ref<engine::ui::UIGrid> _playersListGrid;
    engine::Ref<engine::ui::UILabel> _expLabel;
    engine::Ref<engine::ui::UILocalizeParams> _gameModeLabel, _mapNameLabel, _playerCountLabel,
        _roomIdLabel;

    // How often an admin's table writes the players' pings again, s.
    static constexpr double kPingPeriod = 3.0;

    const UITeamScoreFiller::Items& Items() const { return _items; }
    // The kind of table the room's mode shows.
    static PopupType KindFor(MapMode::MODE mode);
    // Opens the table of the current room's mode.
    static TabScoreDMPopup* Show();

protected:
    void Start() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;
    void OnBlockingAreaClicked(engine::GameObject*) override;
    void Update() override;

    virtual void Init();
    // Every row's name with its ping now; only for staff with the admin
    // right.
    virtual void UpdateUsersPings();
    virtual void GameScore_OnAddUser(int32_t userId, ScorePlayer* row);
    virtual void GameScore_OnRemoveUser(int32_t userId, ScorePlayer* row);
    virtual void GameScore_OnUserGameScoreUpdated(ScorePlayer* row);
    void UpdateExpView();

    std::shared_ptr<UITeamScoreFiller> _teamScoreFiller;
    UITeamScoreFiller::Items _items;

private:
    Fresh<engine::Subscriptions> _scoreSubs;
    double _nextPingTime = 0;
};

class TabScoreTDMPopup : public TabScoreDMPopup {
public:
    TabScoreTDMPopup() = default;
    TabScoreTDMPopup(const TabScoreTDMPopup&) = default;

    engine::Ref<engine::ui::UIGrid> _redTeamListGrid;
    engine::Ref<engine::ui::UILocalizeParams> _redTeamScore, _blueTeamScore;

    void UpdateTeamPlayersListView(ScoreTeam::TeamColor color);
    UITeamScoreFiller::Items& GetItemsListByColor(ScoreTeam::TeamColor color);
    engine::ui::UIGrid* GetGridByColor(ScoreTeam::TeamColor color);

protected:
    void OnCloned(const engine::CloneMap& map) override;
    void Init() override;
    void GameScore_OnAddUser(int32_t userId, ScorePlayer* row) override;
    void GameScore_OnRemoveUser(int32_t userId, ScorePlayer* row) override;
    void GameScore_OnUserGameScoreUpdated(ScorePlayer* row) override;
    void UpdateUsersPings() override;

private:
    UITeamScoreFiller::Items _redTeamItems;
};

class TabScoreZMPopup final : public TabScoreTDMPopup {
public:
    TabScoreZMPopup() = default;
    TabScoreZMPopup(const TabScoreZMPopup&) = default;
};

engine::GameObject* BuildTabScoreDMPopup();
engine::GameObject* BuildTabScoreTDMPopup();
engine::GameObject* BuildTabScoreZMPopup();

}  // namespace GameUI
