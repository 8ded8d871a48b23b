// Flag capture: taking, carrying, delivering, dropping and returning flags.

#include <cmath>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::Table;
using rt::Value;

// An upright cylinder rather than a sphere: the radius counts on the ground plane, and height may
// differ by up to 3 either way.
bool Touches(const glm::vec3& feet, const glm::vec3& spot, float radius) {
    const glm::vec3 gap = spot - feet;
    return std::hypot(gap.x, gap.z) <= radius && std::abs(gap.y) <= 3.0f;
}

}  // namespace

// Clients lower a lying flag by this much from the position they are sent.
constexpr float kLyingFlagLift = 5.2f;

Table BattleRoom::FlagTable(const RoomFlag& f, bool snapshot) const {
    // Only the sent position is raised to make up for the clients' lowering; a flag lying at
    // height 3 goes out as 8.2 while f.position stays 3 for the touch test.
    const glm::vec3 shown =
        f.state == flag::kLying ? f.position + glm::vec3(0, kLyingFlagLift, 0) : f.position;
    Table t{{modekey::kFlagTeam, f.team},
            {modekey::kFlagTransform, TransformTable(shown, 0, f.state == flag::kHome ? f.yaw : 0)},
            {modekey::kFlagState, f.state},
            {modekey::kFlagBearer, f.bearer}};
    if (snapshot)
        t.Set(modekey::kPosition, battle::PointTable(f.base));
    return t;
}

// Sends the flag as it is now, so callers change its state, bearer and position first.
void BattleRoom::FlagEvent(const RoomFlag& f, int16_t type) {
    SendAll(Event(ev::kUpdateFlag, 0,
                  Value(Table{{modekey::kFlagEventType, type},
                              {modekey::kFlagData, FlagTable(f, false)}})),
            true);
}

// Handles taking, returning and delivering in one pass for a player who moved. The order lets a
// carrier return his own lying flag and deliver in the same call, if he is also at his base.
void BattleRoom::FlagTouch(Actor& a) {
    if (!a.alive || paused_ || (a.team != 1 && a.team != 2))
        return;
    RoomFlag* own = nullptr;
    RoomFlag* carried = nullptr;
    for (RoomFlag& f : flags_) {
        if (f.team == a.team)
            own = &f;
        if (f.state == flag::kCarried && f.bearer == a.number)
            carried = &f;
    }
    for (RoomFlag& f : flags_) {
        if (f.state == flag::kCarried || !Touches(a.position, f.position, f.radius))
            continue;
        // An enemy flag can be taken from its base or from the ground, but one player carries only
        // one at a time.
        if (f.team != a.team && !carried) {
            f.state = flag::kCarried;
            f.bearer = a.number;
            f.position = a.position;
            carried = &f;
            FlagEvent(f, flag::kCaptured);
        } else if (f.team == a.team && f.state == flag::kLying) {
            f.state = flag::kHome;
            f.position = f.base;
            a.points += kFlagReturnPoints;
            FlagEvent(f, flag::kReturned);
            SendScore();
        }
    }
    // The flag follows its bearer without an event for each step.
    if (carried)
        carried->position = a.position;
    // A carrier at his own base, with his own flag at home, delivers.
    if (carried && own && own->state == flag::kHome &&
        Touches(a.position, own->base, own->radius)) {
        // Home again before the event, so that the clients see the flag back at its base; the
        // team's score rises before the limit is checked.
        carried->state = flag::kHome;
        carried->bearer = -1;
        carried->position = carried->base;
        ++teamPoints_[a.team];
        a.points += kFlagDeliveryPoints;
        FlagEvent(*carried, flag::kDelivered);
        SendScore();
        CheckTeamLimit(kFlagCapturesToWin);
    }
}

void BattleRoom::FlagsTick() {
    const int64_t now = Now();
    // Only lying flags run out of time; lyingSinceMs is set when the bearer dies, and a flag
    // picked up again is no longer in that state.
    for (RoomFlag& f : flags_)
        if (f.state == flag::kLying && now >= f.lyingSinceMs + kFlagResetMs) {
            f.state = flag::kHome;
            f.position = f.base;
            FlagEvent(f, flag::kReset);
        }
}

}  // namespace backend::battle
