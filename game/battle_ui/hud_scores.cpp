/*
 * Fills the score bar from the room settings, the network clock and the game score. The room's
 * mode steers most of it: which labels show, how points are written, how the bar is tinted and
 * which popup opens; it reads as NONE while there is no roster or room. Team scores come in two
 * ways: UpdateTeamsScores reads both sides from the game score, while UpdateTeamScore writes one
 * side with the value it is given. The class has no per-frame method of its own, so an owner has
 * to call UpdateTimer and the score updates.
 */
#include "game/battle_ui/hud_scores.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI::HUD {
namespace {

void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

const MyRoomSetting* Room() {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->RoomSettings() : nullptr;
}

MapMode::MODE Mode() {
    const MyRoomSetting* room = Room();
    return room ? room->GameMode() : MapMode::MODE::NONE;
}

// The score's form: "points/limit" in flag capture with a limit.
std::string ScoreText(int32_t points) {
    // With a limit of 5 in flag capture, 3 points read 3/5; with a limit of 0, or in another mode,
    // they read 3.
    const MyRoomSetting* room = Room();
    if (room && room->GameMode() == MapMode::MODE::CAPTURE_THE_FLAG && room->Frags() > 0)
        return std::to_string(points) + "/" + std::to_string(room->Frags());
    return std::to_string(points);
}

void SetText(const engine::Ref<engine::ui::UILabel>& label, const std::string& text) {
    if (engine::ui::UILabel* l = label.Get())
        l->SetText(text);
}

// A side the mode's score has no table for (tower defence keeps one) leaves
// its label as it is.
void ShowPoints(const ::GameScore& score, ScoreTeam::TeamColor team,
                const engine::Ref<engine::ui::UILabel>& label) {
    // GetTeamPoints throws before SetText is called, so the label keeps its text. Each side is
    // tried on its own, so a missing red entry does not hold back blue.
    try {
        SetText(label, ScoreText(score.GetTeamPoints(team)));
    } catch (const std::out_of_range&) {
    }
}

}  // namespace

void HUDScores::Awake() {
    if (engine::ui::UISprite* sprite = _sprite.Get())
        _scoreBtn = sprite->gameObject()->GetComponent<engine::ui::UIButton>();
    // The button's press colours would override the side's tint.
    if (engine::ui::UIButton* button = _scoreBtn.Get())
        button->SetTweenTarget(nullptr);
}

void HUDScores::Start() {
    // The side labels stay hidden in a deathmatch, and also when there is no player manager to
    // give the mode.
    bool labels = false;
    if (PlayerManager::Instance()) {
        UpdateTeamHighlightColor();
        labels = Mode() != MapMode::MODE::DEATHMATCH;
    }
    if (engine::ui::UILabel* label = blueScore.Get())
        SetActive(label->gameObject(), labels);
    if (engine::ui::UILabel* label = redScore.Get())
        SetActive(label->gameObject(), labels);
}

std::string HUDScores::TimerText(int64_t remainingMs) {
    // Both parts are rounded down: 125000 ms gives 2 minutes and 125 - 120 = 5 seconds, written 2
    // : 05, and 59999 ms gives 0 : 59. The last second therefore already reads 0 : 00.
    const float r = static_cast<float>(std::max<int64_t>(remainingMs, 0));
    const auto minutes = static_cast<int32_t>(std::floor(r / 60000.0f));
    const int32_t seconds = static_cast<int32_t>(std::floor(r / 1000.0f)) - 60 * minutes;
    return std::to_string(minutes) + (seconds <= 9 ? " : 0" : " : ") + std::to_string(seconds);
}

void HUDScores::UpdateTimer() {
    // After a rebuild the counter climbs from 1 to 25 and wraps to 0, and the call after that
    // rebuilds again. It is set to 1 only at the very end, so while the clock is missing it stays
    // 0 and each call tries anew.
    if (_timerCounts != 0) {
        _timerCounts = (_timerCounts + 1) % kTimerPeriod;
        return;
    }
    TimeManager* clock = TimeManager::Instance();
    if (!clock)
        return;
    const MyRoomSetting* room = Room();
    const int64_t start = room ? room->StartTime() : 0;
    GameHUD* hud = GameHUD::Instance();
    // A missing HUD counts as Load, in which remaining stays 0 and the label reads 0 : 00.
    const GameHUD::GameState state = hud ? hud->PlayerState() : GameHUD::GameState::Load;
    int64_t remaining = 0;
    if (state == GameHUD::GameState::TimeOver) {
        // The cast drops the fraction: the default delay of 10.5 becomes 11.5 and then 11, so the
        // countdown ends 11000 ms after the start time.
        const auto wholeSeconds = static_cast<int64_t>(_timeOverDelay + 1.0f);
        remaining = start + wholeSeconds * 1000 - clock->NetworkTime();
    } else if (state != GameHUD::GameState::Load) {
        // The limit is in minutes: 10 minutes with 3 already gone leave 600000 - 180000 = 420000
        // ms, shown as 7 : 00.
        const int64_t limit = room ? room->TimeLimit() : 0;
        remaining = start + limit * 60000 - clock->NetworkTime();
    }
    SetText(timeLabel, TimerText(remaining));
    _timerCounts = 1;
}

void HUDScores::UpdateTeamsScores() {
    if (GameHUD::TutorialActive())
        return;
    const MapMode::MODE mode = Mode();
    if (mode == MapMode::MODE::DEATHMATCH || mode == MapMode::MODE::NONE)
        return;
    KXPlayerManager* roster = PlayerManager::Instance();
    ::GameScore* score = roster ? roster->GameScore() : nullptr;
    if (!score)
        return;
    ShowPoints(*score, ScoreTeam::TeamColor::Red, redScore);
    ShowPoints(*score, ScoreTeam::TeamColor::Blue, blueScore);
}

void HUDScores::UpdateTeamScore(int32_t team, int32_t score) {
    if (Mode() == MapMode::MODE::DEATHMATCH)
        return;
    if (team == static_cast<int32_t>(ScoreTeam::TeamColor::Blue))
        SetText(blueScore, ScoreText(score));
    else if (team == static_cast<int32_t>(ScoreTeam::TeamColor::Red))
        SetText(redScore, ScoreText(score));
}

void HUDScores::UpdateTeamHighlightColor() {
    // A deathmatch has no sides, so both indicators go off; the tint is left as it was.
    if (Mode() == MapMode::MODE::DEATHMATCH) {
        SetSelectedTeamIndicatorStates(false, true);
        return;
    }
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    // Team -1 is handled like a missing local player, with the neutral colour and no indicator.
    // Past this check, 1 is red and every other value takes the blue look.
    if (!local || local->Team() == -1) {
        SetScoreBtnColor(_notSelectedTeamColor);
        SetActive(_blueTeamIndicatorGO.Get(), false);
        SetActive(_redTeamIndicatorGO.Get(), false);
        return;
    }
    const bool red = local->Team() == 1;
    SetScoreBtnColor(red ? _redTeamColor : _blueTeamColor);
    SetSelectedTeamIndicatorStates(red, false);
}

// At most one indicator is on afterwards. In a deathmatch isRed has no effect.
void HUDScores::SetSelectedTeamIndicatorStates(bool isRed, bool isDeathmatch) {
    SetActive(_blueTeamIndicatorGO.Get(), !isDeathmatch && !isRed);
    SetActive(_redTeamIndicatorGO.Get(), !isDeathmatch && isRed);
}

void HUDScores::SetScoreBtnColor(const glm::vec4& color) {
    if (engine::ui::UISprite* sprite = _sprite.Get())
        sprite->SetColor(color);
}

void HUDScores::ShowScoresPopup() {
    PopupType type;
    switch (Mode()) {
        case MapMode::MODE::DEATHMATCH:
            type = PopupType::TabScoreDMPopup;
            break;
        case MapMode::MODE::TEAM_DEATHMATCH:
        case MapMode::MODE::CAPTURE_THE_FLAG:
        case MapMode::MODE::CONTROL_POINTS:
        case MapMode::MODE::TOWER_DEFENSE:
        case MapMode::MODE::ESCORT:
            type = PopupType::TabScoreTDMPopup;
            break;
        case MapMode::MODE::ZOMBIE:
            type = PopupType::TabScoreZMPopup;
            break;
        // Takes in NONE, so a click without room settings opens nothing. It has to return, because
        // type has no value on this path.
        default:
            return;
    }
    if (PopupManager* popups = PopupManager::Instance())
        popups->ShowPopup(type);
}

// _scoreBtn is not remapped here; Awake looks it up on the object that _sprite refers to.
void HUDScores::OnCloned(const engine::CloneMap& map) {
    RemapRef(timeLabel, map);
    RemapRef(blueScore, map);
    RemapRef(redScore, map);
    RemapRef(_sprite, map);
    RemapRef(_blueTeamIndicatorGO, map);
    RemapRef(_redTeamIndicatorGO, map);
}

}  // namespace GameUI::HUD
