// Escort: team 1 pushes the machine along the map's path; team 2 holds it.

#include <cmath>

#include <glm/geometric.hpp>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::Table;
using rt::Value;

constexpr uint8_t kMove = 1;
constexpr uint8_t kFinish = 2;

}  // namespace

// Finds the first leg whose end is not yet passed and interpolates on it. With at = 0, 10, 25 and
// travelled 16, the second leg is used at (16 - 10) / 15 = 0.4.
glm::vec3 RoomEscort::Position() const {
    if (nodes.empty())
        return glm::vec3(0);
    for (size_t i = 1; i < nodes.size(); ++i)
        if (at[i] >= travelled) {
            const float span = at[i] - at[i - 1];
            // Two nodes at the same place make a leg of no length, which must not be divided by.
            const float f = span > 0 ? (travelled - at[i - 1]) / span : 0.0f;
            return nodes[i - 1] + (nodes[i] - nodes[i - 1]) * f;
        }
    return nodes.back();
}

// Needs escort_ to be set. State and progress are left out while the machine stands.
Table BattleRoom::MachineTable() const {
    Table t{{modekey::kMachineIndex, int16_t{0}}, {key::kTeam, int16_t{1}}};
    if (escort_->state != 0) {
        t.Set(modekey::kMachineState, escort_->state);
        t.Set(modekey::kMachineProgress, escort_->Progress());
    }
    return t;
}

void BattleRoom::EscortEvent(uint8_t type) {
    Table machine = MachineTable();
    // Events carry the progress even while the machine stands.
    if (!machine.Contains(modekey::kMachineProgress))
        machine.Set(modekey::kMachineProgress, escort_->Progress());
    SendAll(Event(ev::kEscortMachineEvent, 0,
                  Value(Table{{modekey::kEscortEventData, std::move(machine)},
                              {modekey::kEscortEventType, type}})),
            true);
}

void BattleRoom::EscortTick() {
    RoomEscort& e = *escort_;
    const int64_t now = Now();
    const float seconds = static_cast<float>(now - escortTickMs_) / 1000.0f;
    // The clock moves on in every tick, standing or not, so time spent blocked never turns into
    // travel later.
    escortTickMs_ = now;
    if (e.state == 2)
        return;
    const glm::vec3 at = e.Position();
    // Indexed by team number, so slot 0 stays unused.
    int32_t near[3] = {0, 0, 0};
    for (const auto& [n, a] : actors_)
        if (a.alive && (a.team == 1 || a.team == 2) &&
            glm::distance(a.position, at) <= kEscortReach)
            ++near[a.team];
    const uint8_t was = e.state;
    // The machine moves only with team 1 near it and nobody of team 2; more pushers do not make it
    // faster.
    if (near[1] > 0 && near[2] == 0) {
        e.state = 1;
        e.travelled = std::min(e.end, e.travelled + kEscortSpeed * seconds);
    } else {
        e.state = 0;
    }
    if (e.travelled >= e.end) {
        // State 2 is final until ResetModes: the early return above keeps the finish from being
        // scored twice, and ModesWinner reads it.
        e.state = 2;
        ++teamPoints_[1];
        EscortEvent(kFinish);
        SendScore();
        nextStartMs_ = -1;
        return;
    }
    // Starting or stopping is sent at once; steady movement only every kEscortSendMs.
    if (e.state != was || (e.state == 1 && now - e.sentMs >= kEscortSendMs)) {
        e.sentMs = now;
        EscortEvent(kMove);
    }
}

}  // namespace backend::battle
