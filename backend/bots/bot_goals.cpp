#include "backend/bots/bot_goals.h"

#include <algorithm>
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

// Fight for a place: engage whoever is in sight, else make for the place;
// a place that must come first (a flag to carry home, a point being taken)
// is made for even under fire, shooting on the way.
Goal Contest(const Situation& s) {
    if (s.hasObjective && s.objectiveFirst)
        return Goal::Objective;
    // Hurt with nobody in sight and no kit to find, waiting in cover would
    // hold for good (nothing heals): the place is worth more.
    if (Hurt(s) && (s.enemyInSight || s.kitKnown || !s.hasObjective))
        return Recover(s);
    if (s.enemyInSight)
        return Goal::Engage;
    if (s.hasObjective)
        return Goal::Objective;
    return s.enemyKnown ? Goal::Seek : Goal::Roam;
}

// Infection: the zombies (team 1) hunt and never fall back; the humans
// hold where they stand, keep away from a zombie coming close and fall
// back when hurt.
constexpr float kTooClose = 10.0f;
Goal Infection(const Situation& s) {
    if (s.team == 1)
        return s.enemyInSight ? Goal::Engage : s.enemyKnown ? Goal::Seek : Goal::Roam;
    if (Hurt(s) || (s.enemyInSight && s.enemyDistance < kTooClose))
        return s.enemyInSight ? Goal::Retreat : Recover(s);
    return s.enemyInSight ? Goal::Engage : Goal::Hold;
}

const Objectives::Flag* BaseOf(const Objectives& o, int32_t team) {
    for (const auto& f : o.flags)
        if (f.team == team)
            return &f;
    return nullptr;
}

// Flags: a carrier runs home; anyone makes for his own flag lying out;
// two in three of a team raid the other team's flag (or go along with their
// carrier), the third guards the base or chases whoever took its flag.
// Actors join the teams in turn, so counting by pairs spreads both teams.
std::optional<Aim> FlagPlace(const Situation& s, const Objectives& o, const ModeView& v) {
    const bool raid = s.actor / 2 % 3 != 0;
    const Objectives::Flag* home = BaseOf(o, s.team);
    const ModeView::Flag* own = nullptr;
    const ModeView::Flag* theirs = nullptr;
    for (const auto& f : v.flags)
        (f.team == s.team ? own : theirs) = &f;
    if (!own || !theirs) {
        for (const auto& f : o.flags)
            if ((f.team == s.team) != raid)
                return Aim{f.position, false};
        return std::nullopt;
    }
    if (theirs->state == 1 && theirs->bearer == s.actor && home)
        return Aim{home->position, true};
    if (own->state == 2)
        return Aim{own->position, true};
    if (raid && theirs->state == 1)
        return Aim{theirs->position, false};  // with the carrier
    if (!raid)
        return own->state == 1 ? Aim{own->position, false}
               : home          ? std::optional<Aim>(Aim{home->position, false})
                               : std::nullopt;
    return Aim{theirs->position, true};
}

// Points: the nearest point the team does not hold, stood on until taken;
// with all held, the bots spread over them by actor number.
std::optional<Aim> PointPlace(const Situation& s, const Objectives& o, const ModeView& v) {
    if (v.points.empty()) {
        if (o.points.empty())
            return std::nullopt;
        return Aim{o.points[static_cast<size_t>(s.actor) % o.points.size()], false};
    }
    const ModeView::Point* best = nullptr;
    for (const auto& p : v.points)
        if (!(p.state == 2 && p.team == s.team) &&
            (!best ||
             glm::distance(p.position, s.position) < glm::distance(best->position, s.position)))
            best = &p;
    if (best) {
        const glm::vec3 gap = best->position - s.position;
        return Aim{best->position, std::hypot(gap.x, gap.z) < best->radius * 1.5f};
    }
    return Aim{v.points[static_cast<size_t>(s.actor) % v.points.size()].position, false};
}

// Escort: both teams go to the machine; team 1 stays by it to push it,
// team 2 fights there to stop it.
std::optional<Aim> MachinePlace(const Situation& s, const Objectives& o, const ModeView& v) {
    if (o.escortPath.size() < 2)
        return std::nullopt;
    return Aim{MachineAt(o.escortPath, v.escortProgress), s.team == 1};
}

namespace mode = engine::maps::mode;
constexpr ModeRow kRows[] = {
    {mode::kDeathmatch, false, Fight, nullptr},
    {mode::kTeamDeathmatch, true, Fight, nullptr},
    {mode::kCaptureTheFlag, true, Contest, FlagPlace},
    {mode::kControlPoints, true, Contest, PointPlace},
    {mode::kTowerDefense, false, Fight, nullptr},
    {mode::kEscort, true, Contest, MachinePlace},
    {mode::kZombie, true, Infection, nullptr},
};

}  // namespace

const ModeRow& RowOf(uint8_t m) {
    for (const ModeRow& row : kRows)
        if (row.mode == m)
            return row;
    return kRows[0];
}

glm::vec3 MachineAt(const std::vector<glm::vec3>& path, float progress) {
    if (path.empty())
        return glm::vec3(0);
    float closed = glm::distance(path.back(), path.front());
    for (size_t i = 1; i < path.size(); ++i)
        closed += glm::distance(path[i - 1], path[i]);
    float left = std::max(0.0f, progress) * closed;
    for (size_t i = 1; i < path.size(); ++i) {
        const float span = glm::distance(path[i - 1], path[i]);
        if (left <= span)
            return span > 0 ? path[i - 1] + (path[i] - path[i - 1]) * (left / span) : path[i];
        left -= span;
    }
    return path.back();
}

}  // namespace backend::bots
