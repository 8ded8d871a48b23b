#pragma once
// HUDScores: the score bar at the top of the battle HUD: the round's
// remaining time, the red and blue scores in team modes, a background
// tinted with the local player's side that is also the button to the mode's
// score table. The side-choice and respawn popups carry their own copies and
// drive them the same way.

#include <cstdint>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine::ui

namespace GameUI::HUD {

class HUDScores final : public BaseHUDObject {
public:
    // The label is rebuilt on one call in this many.
    static constexpr int32_t kTimerPeriod = 26;

    HUDScores() = default;
    HUDScores(const HUDScores&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::ui::UILabel> timeLabel;
    engine::Ref<engine::ui::UILabel> blueScore, redScore;
    engine::Ref<engine::ui::UISprite> _sprite;
    glm::vec4 _notSelectedTeamColor{1.0f}, _blueTeamColor{1.0f}, _redTeamColor{1.0f};
    engine::Ref<engine::GameObject> _blueTeamIndicatorGO, _redTeamIndicatorGO;
    float _timeOverDelay = 10.5f;

    // Once per frame per owner.
    void UpdateTimer();
    void UpdateTeamsScores();
    // Team 1 is red, 2 blue; other teams change nothing.
    void UpdateTeamScore(int32_t team, int32_t score);
    void UpdateTeamHighlightColor();
    void ShowScoresPopup();
    void SetScoreBtnColor(const glm::vec4& color);
    void SetSelectedTeamIndicatorStates(bool isRed, bool isDeathmatch);

    // "m : ss" of a remaining time in milliseconds; below 0 is 0 : 00.
    static std::string TimerText(int64_t remainingMs);

protected:
    void Awake() override;
    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Ref<engine::ui::UIButton> _scoreBtn;
    int32_t _timerCounts = 0;
};

}  // namespace GameUI::HUD
