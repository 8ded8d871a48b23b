// Control points: capture by standing on a point, team points for holding it.

#include <algorithm>
#include <cmath>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::Table;
using rt::Value;

}  // namespace

Table BattleRoom::CapturePointTable(const RoomPoint& p, bool snapshot) const {
    // The team shown depends on the state: the capturer during a capture (1), the owner once held
    // (2), and -1 for a neutral point.
    const int16_t team = p.state == 1 ? p.capturer : p.state == 2 ? p.owner : int16_t{-1};
    Table t{{modekey::kPointIndex, p.index},
            {modekey::kPointState, p.state},
            {modekey::kPointProgress, static_cast<uint8_t>(std::clamp(p.progress, 0.0f, 100.0f))},
            {modekey::kPointTeam, team}};
    if (snapshot)
        t.Set(modekey::kPosition, battle::PointTable(p.position));
    return t;
}

// Moves each point by the time since the last tick, sends what changed, then awards team points
// when the interval is up.
void BattleRoom::PointsTick() {
    const int64_t now = Now();
    const float seconds = static_cast<float>(now - pointsTickMs_) / 1000.0f;
    pointsTickMs_ = now;
    for (RoomPoint& p : points_) {
        int32_t count[3] = {0, 0, 0};
        for (const auto& [n, a] : actors_) {
            if (!a.alive || (a.team != 1 && a.team != 2))
                continue;
            const glm::vec3 gap = p.position - a.position;
            if (std::hypot(gap.x, gap.z) <= p.radius && std::abs(gap.y) <= 4.0f)
                ++count[a.team];
        }
        const int32_t oldState = p.state;
        const int16_t oldOwner = p.owner;
        const int16_t oldCapturer = p.capturer;
        // The one team standing on the point, or 0 when it is empty or contested.
        const int16_t team = count[1] > 0 && count[2] == 0   ? int16_t{1}
                             : count[2] > 0 && count[1] == 0 ? int16_t{2}
                                                             : int16_t{0};
        // A team alone on a point it does not own captures it. The owner stays recorded until
        // progress reaches 100, but state 1 already stops its income.
        if (team != 0 && team != p.owner) {
            // A new capturer starts from zero and inherits nothing from the other team's progress
            // or the holder's 100.
            if (p.capturer != team) {
                p.capturer = team;
                p.progress = 0;
            }
            p.state = 1;
            // More players capture faster, up to three: five players for half a second add 1.5
            // times kPointPercentPerSecond.
            p.progress +=
                seconds * kPointPercentPerSecond * static_cast<float>(std::min(count[team], 3));
            if (p.progress >= 100.0f) {
                p.progress = 100;
                p.state = 2;
                p.owner = team;
                p.capturer = -1;
                // Every living member of the team in range at this moment is rewarded, not only
                // the three that counted for speed.
                for (auto& [n, a] : actors_)
                    if (a.alive && a.team == team) {
                        const glm::vec3 gap = p.position - a.position;
                        if (std::hypot(gap.x, gap.z) <= p.radius && std::abs(gap.y) <= 4.0f)
                            a.points += kPointCapturePoints;
                    }
            }
        } else if (p.state == 1 &&
                   ((team == 0 && count[1] + count[2] == 0) || (team != 0 && team == p.owner))) {
            // Left alone, or with the holders back on it, a capture slips back.
            p.progress -= seconds * kPointPercentPerSecond;
            // The capture is undone: an owned point returns to its owner at 100, an unowned one to
            // neutral at 0. A contested point reaches neither branch, so its progress stands
            // still.
            if (p.progress <= 0) {
                p.progress = p.owner > 0 ? 100.0f : 0.0f;
                p.state = p.owner > 0 ? 2 : 0;
                p.capturer = -1;
            }
        }
        // Progress is compared in tenths, 37 giving step 3, so a capture sends an event per step
        // instead of one per tick.
        const auto step = static_cast<uint8_t>(std::clamp(p.progress, 0.0f, 100.0f) / 10.0f);
        if (p.state != oldState || p.owner != oldOwner || p.capturer != oldCapturer ||
            step != p.sentProgress) {
            p.sentProgress = step;
            SendAll(Event(ev::kUpdateControlPoint, 0,
                          Value(Table{{modekey::kControlPointData, CapturePointTable(p, false)}})),
                    true);
            if (p.owner != oldOwner)
                SendScore();
        }
    }
    if (now - pointsScoreMs_ < kPointScoreMs)
        return;
    // The next interval counts from this tick, so a late tick still gives one point for each held
    // control point.
    pointsScoreMs_ = now;
    bool scored = false;
    for (const RoomPoint& p : points_)
        if (p.state == 2 && (p.owner == 1 || p.owner == 2)) {
            ++teamPoints_[p.owner];
            scored = true;
        }
    if (scored) {
        SendScore();
        CheckTeamLimit(settings_.fragLimit);
    }
}

}  // namespace backend::battle
