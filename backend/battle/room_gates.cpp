// Team gates as every client runs them: a gate opens while a soldier who
// may pass stands near its leaf and closes when nobody does. No gate state
// travels, so the server keeps the same reckoning to know when a shot may
// pass where a closed leaf would stop it.

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "backend/battle/battle_room.h"

namespace backend::battle {
namespace {

constexpr int64_t kGateScanMs = 100;
constexpr float kGateApproach = 35.0f;  // the approach box grows the leaf's box by this

int16_t OtherTeam(int16_t team) {
    return team == 1 ? 2 : team == 0 ? 0 : 1;
}

}  // namespace

void BattleRoom::GatesTick() {
    if (!map_ || map_->gates.empty())
        return;
    const size_t n = std::min(map_->gates.size(), kMaxGates);
    if (!game_.gates) {
        // Gates off: the clients take the leaves away.
        openGates_ = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
        return;
    }
    const int64_t now = Now();
    const int64_t elapsed = now - gatesTickMs_;
    if (elapsed < kGateScanMs)
        return;
    gatesTickMs_ = now;
    gateOpenMs_.resize(n, 0);
    const bool teamGates = settings_.mode == mode::kTeamDeathmatch ||
                           settings_.mode == mode::kCaptureTheFlag ||
                           settings_.mode == mode::kControlPoints;
    openGates_ = 0;
    for (size_t g = 0; g < n; ++g) {
        const GateSpot& gate = map_->gates[g];
        const int16_t barred = OtherTeam(gate.team);
        bool near = false;
        for (const auto& [number, a] : actors_) {
            if (!a.alive || (teamGates && a.team == barred && a.team != 0))
                continue;
            const glm::vec3& p = a.position;
            if (glm::any(glm::lessThan(p, gate.min - kGateApproach)) ||
                glm::any(glm::greaterThan(p, gate.max + kGateApproach)))
                continue;
            if (glm::distance(p, glm::clamp(p, gate.min, gate.max)) < gate.touch) {
                near = true;
                break;
            }
        }
        int64_t& open = gateOpenMs_[g];
        open = std::clamp(open + (near ? elapsed : -elapsed), int64_t{0}, gate.openMs);
        if (open > 0)
            openGates_ |= uint64_t{1} << g;
    }
}

bool BattleRoom::ClearSight(const glm::vec3& from, const glm::vec3& to) const {
    if (!map_)
        return true;
    if (map_->clearSightPast)
        return map_->clearSightPast(from, to, openGates_);
    return !map_->clearSight || map_->clearSight(from, to);
}

}  // namespace backend::battle
