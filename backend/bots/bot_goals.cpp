#include "backend/bots/bot_goals.h"

#include <iterator>

#include "engine/maps/map_data.h"

namespace backend::bots {

Goal Fight(const Situation& s) {
    if (s.health > 0 && s.health <= s.retreatHealth && (s.enemyInSight || s.kitKnown))
        return Goal::Retreat;
    if (s.enemyInSight)
        return Goal::Engage;
    return s.enemyKnown ? Goal::Seek : Goal::Roam;
}

namespace {
namespace mode = engine::maps::mode;
constexpr ModeRow kRows[] = {
    {mode::kDeathmatch, false, Fight},    {mode::kTeamDeathmatch, true, Fight},
    {mode::kCaptureTheFlag, true, Fight}, {mode::kControlPoints, true, Fight},
    {mode::kTowerDefense, false, Fight},  {mode::kEscort, true, Fight},
    {mode::kZombie, true, Fight},
};
}  // namespace

const ModeRow& RowOf(uint8_t m) {
    for (const ModeRow& row : kRows)
        if (row.mode == m)
            return row;
    return kRows[0];
}

}  // namespace backend::bots
