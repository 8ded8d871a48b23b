// The mode rules' entry points: what the room calls at each turn of play,
// handed to the rules of the room's mode.

#include <glm/geometric.hpp>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::Table;
using rt::Value;

}  // namespace

// Sets up only the state the room's mode needs; the containers left empty are what switches the
// other rules off in ModesTick. Without a map it stops after clearing, and the clocks keep their
// values.
void BattleRoom::InitModes() {
    flags_.clear();
    points_.clear();
    escort_.reset();
    if (!map_)
        return;
    if (settings_.mode == mode::kCaptureTheFlag)
        for (const FlagSpot& f : map_->flags) {
            // Each team gets one flag, the first the map lists for it.
            const bool taken = std::any_of(flags_.begin(), flags_.end(),
                                           [&](const RoomFlag& o) { return o.team == f.team; });
            if (!taken)
                flags_.push_back(
                    {f.team, f.position, f.yaw, f.radius, flag::kHome, -1, f.position, 0});
        }
    if (settings_.mode == mode::kControlPoints)
        for (const PointSpot& p : map_->points)
            points_.push_back({p.index, p.position, p.radius});
    // A path needs two nodes to have a direction; with fewer there is no escort at all.
    if (settings_.mode == mode::kEscort && map_->escortPath.size() >= 2) {
        RoomEscort e;
        e.nodes = map_->escortPath;
        for (size_t i = 0; i < e.nodes.size(); ++i) {
            if (i > 0)
                e.length += glm::distance(e.nodes[i - 1], e.nodes[i]);
            // at[i] is the distance along the path to node i: legs of 10 and 15 give 0, 10 and 25.
            // end takes 25 before the closing leg is added to length, so the machine stops at the
            // last node.
            e.at.push_back(e.length);
        }
        e.end = e.length;
        e.length += glm::distance(e.nodes.back(), e.nodes.front());  // the path is closed
        escort_ = std::move(e);
    }
    pointsTickMs_ = pointsScoreMs_ = escortTickMs_ = Now();
    zombiePhase_ = zombie::kWaitForPlayers;
    zombiePhaseAtMs_ = Now();
}

// Puts the mode's objects back to their starting state and tells the clients. Flags already at
// home send nothing, while points and the machine are always sent.
void BattleRoom::ResetModes() {
    for (RoomFlag& f : flags_)
        if (f.state != flag::kHome) {
            f.state = flag::kHome;
            f.bearer = -1;
            f.position = f.base;
            FlagEvent(f, flag::kReset);
        }
    for (RoomPoint& p : points_) {
        // Rebuilding the point from its fixed fields returns owner, capturer and progress to their
        // defaults, and has to come before the event that reports them.
        p = {p.index, p.position, p.radius};
        SendAll(Event(ev::kUpdateControlPoint, 0,
                      Value(Table{{modekey::kControlPointData, CapturePointTable(p, false)}})),
                true);
    }
    if (escort_) {
        escort_->travelled = 0;
        escort_->state = 0;
        EscortEvent(3);
    }
    // The ticks measure elapsed time from these clocks, so startMs_ must already be set when this
    // is called.
    pointsTickMs_ = pointsScoreMs_ = escortTickMs_ = startMs_;
    if (ZombieMode())
        ZombiePhase(zombie::kWaitForPlayers);
}

// Flags, points and escort run when their state exists, not by asking the mode, so InitModes
// decides what ticks here.
void BattleRoom::ModesTick() {
    if (!flags_.empty())
        FlagsTick();
    if (!points_.empty())
        PointsTick();
    if (escort_)
        EscortTick();
    if (ZombieMode())
        ZombieTick();
}

void BattleRoom::ModesOnMove(Actor& a) {
    if (!flags_.empty())
        FlagTouch(a);
}

void BattleRoom::ModesOnDeath(Actor& victim) {
    // Only flags this victim carries are dropped; state and position must be final before
    // FlagEvent, which sends them as they stand.
    for (RoomFlag& f : flags_)
        if (f.state == flag::kCarried && f.bearer == victim.number) {
            f.state = flag::kLying;
            f.bearer = -1;
            // A bearer killed in the air lets it fall to the ground below
            // him, when nothing of the map lies between (his word for it).
            f.position = victim.position;
            if (victim.groundBelow) {
                // The test stops 0.05 above the reported ground so that the floor itself does not
                // block it. With ground at 3 it looks down to 3.05, and if that is clear the flag
                // lies at 3; otherwise it stays at the victim's height.
                const glm::vec3 ground{victim.position.x, *victim.groundBelow + 0.05f,
                                       victim.position.z};
                if (!map_ || !map_->clearSight || map_->clearSight(victim.position, ground))
                    f.position.y = *victim.groundBelow;
            }
            f.lyingSinceMs = Now();
            FlagEvent(f, flag::kDropped);
        }
}

// Describes the mode's present state in one table. Passing true adds each flag's base or point's
// position, which the update events leave out.
void BattleRoom::ModesSnapshot(Table& snapshot) const {
    if (!flags_.empty()) {
        Table flags;
        for (size_t i = 0; i < flags_.size(); ++i)
            flags.Set(static_cast<int32_t>(i), FlagTable(flags_[i], true));
        snapshot.Set(modekey::kFlags, std::move(flags));
    }
    if (!points_.empty()) {
        Table points;
        for (size_t i = 0; i < points_.size(); ++i)
            points.Set(static_cast<int32_t>(i), CapturePointTable(points_[i], true));
        snapshot.Set(modekey::kControlPoints, std::move(points));
    }
    if (escort_)
        snapshot.Set(modekey::kEscortMachines, Table{{int32_t{0}, MachineTable()}});
    if (ZombieMode()) {
        Table z{{modekey::kZombiePhase, zombiePhase_}};
        // The snapshot names one player's kind: the boss's, when there is one.
        for (const auto& [n, a] : actors_)
            if (a.zombieKind == zombie::kBoss) {
                // ZombieTable replaces the whole table, so the phase has to be set again.
                z = ZombieTable(a);
                z.Set(modekey::kZombiePhase, zombiePhase_);
                z.Set(modekey::kInfector, n);
                break;
            }
        snapshot.Set(modekey::kZombieMode, std::move(z));
    }
}

// The team that wins by the mode's own rule, or 0 when that rule names none.
int16_t BattleRoom::ModesWinner() const {
    // State 2 is set only when the machine reaches its end, so any other state means team 2 held
    // it.
    if (escort_ && escort_->state != 2)
        return 2;  // the machine did not get through
    // Humans win this way only in the main phase, while the zombies' team score is still 0 and at
    // least one player is still of the human kind.
    if (ZombieMode() && zombiePhase_ == zombie::kMain && teamPoints_[zombie::kZombies] == 0)
        for (const auto& [n, a] : actors_)
            if (a.team == zombie::kHumans && a.zombieKind == zombie::kHuman)
                return zombie::kHumans;  // a human held out
    return 0;
}

// Keys are spelled as uint8_t because a bare literal would be an int, not a byte. The regular kind
// goes under 1 and the boss under 2, both with the same layout.
Table ZombieConfigTable(const ZombieConfig& c) {
    auto kind = [](const ZombieKind& k) {
        return Table{{uint8_t{70}, k.health}, {uint8_t{71}, k.damage},     {uint8_t{72}, k.range},
                     {uint8_t{73}, k.angle},  {uint8_t{74}, k.rapidityMs}, {uint8_t{75}, k.speed},
                     {uint8_t{76}, k.jump},   {uint8_t{77}, k.stunning},   {uint8_t{78}, k.force}};
    };
    return Table{{uint8_t{68}, Table{{uint8_t{1}, kind(c.regular)}, {uint8_t{2}, kind(c.boss)}}},
                 {uint8_t{85}, c.minPlayers},
                 {uint8_t{87}, c.waitPlayersMs},
                 {uint8_t{86}, c.waitInfectionMs},
                 {uint8_t{90}, c.rageS},
                 {uint8_t{91}, c.rageSpeed},
                 {uint8_t{92}, c.rageTimeoutMs},
                 {uint8_t{93}, c.jumpTimeoutMs},
                 // Zombies are thrown back harder than soldiers.
                 {uint8_t{79}, ShotForceTable(2.0f)}};
}

}  // namespace backend::battle
