#pragma once
// What the game modes show on the battle HUD: the flag and control-point
// panels, the centre message and the zombie round's phases. The battle UI
// fills these in its install; a mode that reaches an empty one reports it
// and goes on, since the server's state is kept whatever the HUD shows.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/game_score.h"

struct ModeHud {
    // The centre message of the waiting-for-players pass.
    static constexpr int32_t kWaitingTeamPlayers = 1;

    // A flag state in a row of the flag panel (2 the red row, 1 the blue).
    std::function<void(ScoreTeam::FlagState, int32_t hudTeam)> setTeamFlagState;
    std::function<void(bool)> changeFlagPanelObjectState;
    std::function<void(bool)> changePointPanelObjectState;
    // A point's HUD marker, by letter, shown or hidden.
    std::function<void(const std::string& letter, bool)> changePointState;
    std::function<void(int32_t team, const std::string& letter, float progress)> setPointProgress;
    std::function<void(const std::string& letter, int32_t team)> setPointTeam;
    std::function<bool()> isMessagePanelActive;
    std::function<void(int32_t type)> showCenterMessage;
    std::function<void()> hideCenterMessage;
    std::function<void(const std::vector<std::string>&)> setCenterMessageParameters;
    std::function<bool()> isInited;
    std::function<void()> init;
    // The zombie round's phase code, for the local battle-state machine.
    std::function<void(uint8_t)> setZombieMode;

    static ModeHud& Hooks();
};
