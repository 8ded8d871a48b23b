#include "backend/bots/bot_goals.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/maps/map_data.h"

namespace backend::bots {
namespace {

bool Hurt(const Situation& s) {
    return s.health > 0 && s.health <= s.retreatHealth;
}

// Hurt: make for a kit, or out of sight, and stay in cover.
Goal Recover(const Situation& s) {
    return s.enemyInSight || s.kitKnown ? Goal::Retreat : Goal::Hold;
}

// Seek, engage, retreat when hurt.
Goal Fight(const Situation& s) {
    if (Hurt(s))
        return Recover(s);
    if (s.enemyInSight)
        return Goal::Engage;
    return s.enemyKnown ? Goal::Seek : Goal::Roam;
}

// Fight for a place: engage whoever is in sight, else make for the place.
Goal Contest(const Situation& s) {
    if (Hurt(s))
        return Recover(s);
    if (s.enemyInSight)
        return Goal::Engage;
    if (s.hasObjective)
        return Goal::Objective;
    return s.enemyKnown ? Goal::Seek : Goal::Roam;
}

// Infection: the zombies (red) hunt and never fall back; the humans hold
// where they stand and fall back when hurt.
Goal Infection(const Situation& s) {
    if (s.team == 1)
        return s.enemyInSight ? Goal::Engage : s.enemyKnown ? Goal::Seek : Goal::Roam;
    if (Hurt(s))
        return Recover(s);
    return s.enemyInSight ? Goal::Engage : Goal::Hold;
}

// Flags: odd actors raid the other team's base, even ones guard their own.
std::optional<glm::vec3> FlagBase(const Situation& s, const Objectives& o) {
    const bool raid = s.actor % 2 == 1;
    for (const auto& f : o.flags)
        if ((f.team == s.team) != raid)
            return f.position;
    return std::nullopt;
}

// Points: the bots spread over them by actor number.
std::optional<glm::vec3> Point(const Situation& s, const Objectives& o) {
    if (o.points.empty())
        return std::nullopt;
    return o.points[static_cast<size_t>(s.actor) % o.points.size()];
}

// Escort: the next point of the path past the one nearest the bot.
std::optional<glm::vec3> AlongThePath(const Situation& s, const Objectives& o) {
    if (o.escortPath.empty())
        return std::nullopt;
    size_t nearest = 0;
    for (size_t i = 1; i < o.escortPath.size(); ++i)
        if (glm::distance(o.escortPath[i], s.position) <
            glm::distance(o.escortPath[nearest], s.position))
            nearest = i;
    return o.escortPath[std::min(nearest + 1, o.escortPath.size() - 1)];
}

namespace mode = engine::maps::mode;
constexpr ModeRow kRows[] = {
    {mode::kDeathmatch, false, Fight, nullptr},       {mode::kTeamDeathmatch, true, Fight, nullptr},
    {mode::kCaptureTheFlag, true, Contest, FlagBase}, {mode::kControlPoints, true, Contest, Point},
    {mode::kTowerDefense, false, Fight, nullptr},     {mode::kEscort, true, Contest, AlongThePath},
    {mode::kZombie, true, Infection, nullptr},
};

}  // namespace

const ModeRow& RowOf(uint8_t m) {
    for (const ModeRow& row : kRows)
        if (row.mode == m)
            return row;
    return kRows[0];
}

}  // namespace backend::bots
