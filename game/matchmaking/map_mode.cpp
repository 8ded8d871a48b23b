/*
 * Keeps the table of modes with their names and text terms, and ranks modes for room lists. Terms
 * looks up an exact value, and Name builds on it.
 */
#include "game/matchmaking/map_mode.h"

namespace {

using MODE = MapMode::MODE;

// A mode needs a row here to be known: without one Terms gives null and MapModeHelper::FromByte
// turns the value into DEATHMATCH.
constexpr MapMode::ModeTerms kModes[] = {
    {MODE::NONE, "NONE", "", "Maps/NONE"},
    {MODE::DEATHMATCH, "DEATHMATCH", "Maps/DM", "Maps/DEATHMATCH"},
    {MODE::TEAM_DEATHMATCH, "TEAM_DEATHMATCH", "Maps/TDM", "Maps/TEAM_DEATHMATCH"},
    {MODE::CAPTURE_THE_FLAG, "CAPTURE_THE_FLAG", "Maps/CTF", "Maps/CAPTURE_THE_FLAG"},
    // The full-name term is singular, unlike the member.
    {MODE::CONTROL_POINTS, "CONTROL_POINTS", "Maps/CP", "Maps/CONTROL_POINT"},
    {MODE::TOWER_DEFENSE, "TOWER_DEFENSE", "Maps/TDEF", "Maps/TOWER_DEFENSE"},
    {MODE::ESCORT, "ESCORT", "Maps/ESC", "Maps/ESCORT"},
    {MODE::ZOMBIE, "ZOMBIE", "Maps/ZM", "Maps/ZOMBIE"},
};

}  // namespace

int32_t MapMode::GetModeWeight(MODE mode) {
    int32_t weight = 0;
    // Later hits overwrite earlier ones, so DEATHMATCH with ZOMBIE weighs 3, not 2. ESCORT is not
    // listed and weighs 0, the same as CONTROL_POINTS.
    for (size_t i = 0; i < GAME_MODE_WEIGHTS.size(); ++i) {
        if ((mode & GAME_MODE_WEIGHTS[i]) != MODE::NONE)
            weight = static_cast<int32_t>(i);
    }
    return weight;
}

const MapMode::ModeTerms* MapMode::Terms(MODE mode) {
    for (const ModeTerms& row : kModes) {
        if (row.mode == mode)
            return &row;
    }
    return nullptr;
}

std::string MapMode::Name(MODE mode) {
    if (const ModeTerms* row = Terms(mode))
        return std::string(row->name);
    return std::to_string(static_cast<int32_t>(mode));
}
