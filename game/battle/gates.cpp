/*
 * Moves the automatic doors of a battle map and works out which players make them open. The
 * manager collects the doors under a transform by id and owns an emulator that shares this map by
 * reference. On a timed pass the emulator scans the roster around every live door, compares the
 * result with the door's tween progress and sends an open, close or sync command back through the
 * manager, which forwards it to the door. Doors can also be built from map data, and that has to
 * happen under the transform before a manager is constructed on it, because the manager collects
 * them once.
 */
#include "game/battle/gates.h"

#include <algorithm>
#include <stdexcept>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/collider.h"
#include "engine/ui/tweens.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/foundation/priority_queue.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"

namespace {

// Without room settings the answer is false, so the collider scan then excludes nobody by team.
bool TeamGates(KXPlayerManager& roster) {
    MyRoomSetting* room = roster.RoomSettings();
    return room && GatesController::TeamGates(room->GameMode());
}

// The null test comes first because the roster's references can be empty. The local player is left
// out by pointer comparison, and only when skipLocal is set.
bool Live(CombatPlayer* p, bool skipLocal, const CombatPlayer* local) {
    return p && p->gameObject()->activeInHierarchy() && !p->IsDead() && !(skipLocal && p == local);
}

// Clamps per axis, so a point inside the box comes back unchanged and its distance is 0. With a
// box from 0 to 2 on x, a point at x = 5 gives 2.
glm::vec3 Closest(const engine::Bounds& b, const glm::vec3& p) {
    return glm::clamp(p, b.min(), b.max());
}

}  // namespace

// [SECTION] geometry

SegLineWithDivider::SegLineWithDivider(const SegmentLine& segment, const glm::vec3& divider,
                                       const glm::vec3& goal)
    : line(segment), distanceToGoal(glm::distance(divider, goal)), dividerOnLine(divider) {}

// The distance is taken once here, so it goes stale if the goal moves while entries wait to be
// sorted.
DistanceSortedVector3::DistanceSortedVector3(const glm::vec3& p, const glm::vec3& goal)
    : position(p), sortDistance(glm::distance(p, goal)) {}

// [SECTION] doors

int64_t AutomaticDoor::time() {
    // Both branches must give the same unit, since callers add launchDelay to the result and
    // subtract it from the last scan time. Dividing ticks by 10,000 gives milliseconds, matching
    // the delay that BuildDoors stores.
    if (TimeManager* clock = TimeManager::Instance())
        return clock->NetworkTime();
    return engine::Time::localNowTicks() / 10'000;
}

// Captures the collider's world box before the door has slid. The collider travels with the leaf,
// so later distance tests use this stored box and a player in the doorway still counts while the
// door is open. SetSize takes the full size, so the check range adds half of itself on every side:
// a width of 2 with a range of 4 becomes 6, which is 2 more at each end.
void AutomaticDoor::Start() {
    _collider = gameObject()->GetComponentInChildren<engine::BoxCollider>(true);
    if (engine::BoxCollider* box = _collider.Get()) {
        const engine::Bounds world = box->bounds();
        additionalBounds = engine::Bounds(world.center, world.size());
        additionalBounds.SetSize(additionalBounds.size() + glm::vec3(kGatesAdditionalCheckRange));
        initialBounds = world;
    }
    // Turns speed into the tween's duration: a slide of 3 units at speed 2 lasts 1.5. The floor of
    // 0.001 keeps a zero or negative speed from dividing by zero or giving a negative duration.
    if (engine::ui::TweenPosition* tween = gatesTween.Get())
        tween->duration = glm::distance(tween->from, tween->to) / std::max(doorSpeed, 0.001f);
    touchDistanceSecure += kAdditionalTouchDistance;
}

float AutomaticDoor::doorProgress() const {
    engine::ui::TweenPosition* tween = gatesTween.Get();
    return tween ? tween->tweenFactor() : 0.0f;
}

// The ends have tolerances, so a tween that has not quite reached 0 or 1 still counts as settled.
// Exactly 0.03 is Close, while exactly 0.98 is still in between. There the sign of doorDelta
// decides: progress 0.5 with doorDelta -1 is Opening, and with 0 it is Static.
DoorState AutomaticDoor::currentState() const {
    const float p = doorProgress();
    if (p > 0.98f)
        return DoorState::Open;
    if (p <= 0.03f)
        return DoorState::Close;
    return doorDelta > 0   ? DoorState::Closing
           : doorDelta < 0 ? DoorState::Opening
                           : DoorState::Static;
}

// May be called again for a door already on its way: until progress passes 0.03 the door still
// reads as Close, so the next scan sends Open once more and launchTime is stamped anew.
void AutomaticDoor::OpenDoor() {
    if (engine::ui::TweenPosition* tween = gatesTween.Get())
        tween->PlayForward();
    launchTime = time() + launchDelay;
}

void AutomaticDoor::CloseDoor() {
    if (engine::ui::TweenPosition* tween = gatesTween.Get())
        tween->PlayReverse();
    launchTime = time() + launchDelay;
}

void AutomaticDoor::SetGateProgress(float progress) {
    if (engine::ui::TweenPosition* tween = gatesTween.Get())
        tween->Sample(std::clamp(progress, 0.0f, 1.0f), false);
}

void AutomaticDoor::Synchronize(float normalizedProgress) {
    engine::Log::Info("sinchronize! normalizedProgress:{0}", normalizedProgress);
}

// Uses the collider's present bounds, not the stored ones, so the result follows the leaf as it
// slides. A door without a collider throws, so callers need one in the hierarchy, active or not.
glm::vec3 AutomaticDoor::GetCloseTargetPosition(const glm::vec3& target) const {
    auto* collider = gameObject()->GetComponentInChildren<engine::Collider>(true);
    if (!collider)
        throw std::logic_error("door does not contain collider");
    return Closest(collider->bounds(), target);
}

void AutomaticDoor::Destroy() {
    active = false;
    SetEnabled(false);
    engine::Destroy(gameObject());
}

// [SECTION] the scans

int32_t TeamScaner::TeamScan(const glm::vec3& position, float distance, int32_t team, bool scanMe) {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        return -1;
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* p = ref.Get();
        if (!Live(p, !scanMe, roster->LocalPlayer()))
            continue;
        // Players of team 0 match whatever team is passed, even 0 itself; the others match when
        // their team differs from it.
        if ((p->Team() != team || p->Team() == 0) &&
            glm::distance(p->transform()->position(), position) < distance)
            return p->playerID;
    }
    return -1;
}

int32_t TeamScaner::Scan(const glm::vec3& position, float distance, bool includingMe) {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        return -1;
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* p = ref.Get();
        if (Live(p, !includingMe, roster->LocalPlayer()) &&
            glm::distance(p->transform()->position(), position) < distance)
            return p->playerID;
    }
    return -1;
}

// The team passed in is the one to keep out, not the one to look for. In a team mode with team 2
// passed, a player of team 2 is skipped while players of teams 1 and 0 can match. Passing 0
// excludes nobody, and outside the team modes the argument has no effect. The first match in
// roster order wins.
int32_t TeamScaner::TeamScanWithColliderClosePoint(const AutomaticDoor& door, float distance,
                                                   int32_t team, bool, bool scanMe) {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        return -1;
    const bool teamGates = TeamGates(*roster);
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* p = ref.Get();
        if (!p) {
            engine::Log::Error(
                "KXM_543 TeamScaner TeamScanWithColliderClosePoint player == null   Scene name is "
                "  {0}",
                engine::Scenes::ActiveSceneName());
            continue;
        }
        if (!Live(p, !scanMe, roster->LocalPlayer()))
            continue;
        if (teamGates && p->Team() == team && team != 0)
            continue;
        const glm::vec3 at = p->transform()->position();
        // Distance runs to the nearest point of the closed door's box rather than its centre, so
        // wide doors react evenly along their length. A player inside the box is at distance 0.
        if (door.isinCheck(at) && glm::distance(at, Closest(door.InitialBounds(), at)) < distance)
            return p->playerID;
    }
    return -1;
}

bool TeamScaner::GetNearGatePoint(glm::vec3& point, CombatPlayer& player,
                                  const AutomaticDoor& door) {
    point = glm::vec3(0);
    const glm::vec3 at = player.transform()->position();
    const engine::Bounds& b = door.InitialBounds();
    const glm::vec3 lo = b.min(), hi = b.max();
    // The corners take the player's height, which keeps the edges and the resulting point level
    // with the player. They run around the box, so consecutive corners, wrapping from 3 to 0, form
    // its four sides.
    const glm::vec3 corners[4] = {
        {lo.x, at.y, lo.z}, {hi.x, at.y, lo.z}, {hi.x, at.y, hi.z}, {lo.x, at.y, hi.z}};
    const glm::vec3 centre{b.center.x, at.y, b.center.z};
    const glm::vec3 dir = at - centre;
    MinQueue<SegLineWithDivider> intersected;
    for (int i = 0; i < 4; ++i) {
        const SegmentLine edge{corners[i], corners[(i + 1) % 4]};
        const glm::vec3 e = edge.to - edge.from;
        // Solve centre + t dir = from + s e in the ground plane.
        const float denom = dir.x * e.z - dir.z * e.x;
        // An edge parallel to dir has no single crossing and would divide by zero. A player
        // exactly at the centre has a zero dir, so all four edges are skipped and the method
        // returns false.
        if (std::abs(denom) < 1e-6f)
            continue;
        const glm::vec3 w = edge.from - centre;
        const float s = (w.z * dir.x - w.x * dir.z) / denom;
        const glm::vec3 hit = edge.from + e * s;
        if (hit.x < lo.x - 1e-3f || hit.x > hi.x + 1e-3f || hit.z < lo.z - 1e-3f ||
            hit.z > hi.z + 1e-3f)
            continue;
        intersected.Enqueue(SegLineWithDivider(edge, hit, at));
    }
    if (intersected.Count() == 0)
        return false;
    const SegLineWithDivider best = intersected.DequeueRoot();
    intersected.Clear();
    const glm::vec3 e = best.line.to - best.line.from;
    const float len2 = glm::dot(e, e);
    // Projects the player onto the chosen edge and clamps to its ends. For an edge from x = 0 to 4
    // and a player at x = 5, t is 20 / 16 = 1.25, clamped to 1, so the point is the corner. A box
    // flat on one axis can give a zero-length edge, hence the len2 test.
    const float t = len2 > 0 ? std::clamp(glm::dot(at - best.line.from, e) / len2, 0.0f, 1.0f) : 0;
    point = best.line.from + e * t;
    return true;
}

// [SECTION] the emulator

bool GatesController::TeamGates(MapMode::MODE mode) {
    // Teams keep to their own gates only in the team modes.
    return mode == MapMode::MODE::TEAM_DEATHMATCH || mode == MapMode::MODE::CAPTURE_THE_FLAG ||
           mode == MapMode::MODE::CONTROL_POINTS;
}

// The gate map is held by reference and belongs to the manager, so it must outlive this object.
// The helper component gets a raw back pointer, which the destructor has to clear.
GatesController::GatesController(std::map<int32_t, engine::Ref<AutomaticDoor>>& gates,
                                 GatesManager* manager)
    : _gates(gates), _manager(manager) {
    engine::GameObject* object = engine::GameObject::Create("GatesServerEmulator");
    _emlUpdater = object->AddComponent<GatesControllerMono>();
    _emlUpdater->parent = this;
}

GatesController::~GatesController() {
    if (GatesControllerMono* mono = _emlUpdater.Get()) {
        // Cleared before the destroy request, so the component holds no dangling pointer should it
        // outlast this controller.
        mono->parent = nullptr;
        engine::Destroy(mono->gameObject());
    }
}

// Passes the opposing team as the one to exclude, with the local player included. The scan gives
// -1 for nobody, so only ids above zero count as a visitor.
bool GatesController::Scan(const AutomaticDoor& door) const {
    return TeamScaner::TeamScanWithColliderClosePoint(door, door.touchDistance,
                                                      OtherTeam(door.Team), false, true) > 0;
}

void GatesController::ServerGateUpdateEmulation() {
    const int64_t now = AutomaticDoor::time();
    // The absolute difference matters when the clock steps back, for instance on a switch from
    // local to network time: a last scan at 5000 and a present time of 1000 differ by 4000. A
    // plain subtraction could hold scans off until the clock caught up.
    if (std::abs(lastScanTime - now) <= scanDelay)
        return;
    static const engine::realtime::Table kNoData;
    // This loop walks the manager's own map, so nothing called from it may add or erase gates.
    // Commands go out just for a change of direction: a visitor at a closed or closing door opens
    // it, an empty threshold closes an open or opening one. Other cases, Static included, send a
    // sync.
    for (auto& [id, ref] : _gates) {
        AutomaticDoor* door = ref.Get();
        if (!door)
            continue;
        const DoorState state = door->currentState();
        if (Scan(*door)) {
            if (state == DoorState::Close || state == DoorState::Closing)
                GateHandle(id, DoorState::Open, now, kNoData);
            else
                SyncHandle(id, now, kNoData);
        } else if (state == DoorState::Open || state == DoorState::Opening) {
            GateHandle(id, DoorState::Close, now, kNoData);
        } else {
            SyncHandle(id, now, kNoData);
        }
    }
    lastScanTime = now;
}

void GatesController::GateHandle(int32_t id, DoorState state, int64_t time,
                                 const engine::realtime::Table& data) {
    auto it = _gates.find(id);
    if (it == _gates.end() || !it->second) {
        engine::Log::Error("EMULATOR: cant find gate with ID:{0}", id);
        return;
    }
    if (_manager)
        _manager->GateHandle(id, state, time, data);
}

void GatesController::SyncHandle(int32_t id, int64_t time, const engine::realtime::Table& data) {
    auto it = _gates.find(id);
    if (it == _gates.end() || !it->second) {
        engine::Log::Error("EMULATOR: cant find gate with ID:{0}", id);
        return;
    }
    if (_manager)
        _manager->SyncHandle(id, time, data);
}

// [SECTION] the manager

GatesManager::GatesManager(engine::Transform* roster, bool useGates) {
    if (roster)
        for (AutomaticDoor* door :
             roster->gameObject()->GetComponentsInChildren<AutomaticDoor>(true)) {
            // With gates off, doors are hidden and left unregistered, so the emulator runs over an
            // empty map.
            if (!useGates) {
                door->gameObject()->SetActive(false);
                continue;
            }
            // The first door with an id wins. A later duplicate stays in the scene but receives no
            // commands.
            if (!_gates.emplace(door->gateID, door).second)
                engine::Log::Error("[GatesManager] a second gate with ID:{0} is not registered",
                                   door->gateID);
        }
    _emulator = std::make_unique<GatesController>(_gates, this);
}

// Covers both an unknown id and a door destroyed since registration, as the map keeps its entry
// with an empty reference.
AutomaticDoor* GatesManager::Find(int32_t id, std::string_view who) const {
    auto it = _gates.find(id);
    AutomaticDoor* door = it == _gates.end() ? nullptr : it->second.Get();
    if (!door)
        engine::Log::Error("{0}cant find gate with ID:{1}", who, id);
    return door;
}

// Any state other than Open closes the door.
void GatesManager::GateHandle(int32_t id, DoorState state, int64_t,
                              const engine::realtime::Table&) {
    if (AutomaticDoor* door = Find(id, "")) {
        if (state == DoorState::Open)
            door->OpenDoor();
        else
            door->CloseDoor();
    }
}

void GatesManager::SyncHandle(int32_t id, int64_t time, const engine::realtime::Table&) {
    if (AutomaticDoor* door = Find(id, ""))
        door->Synchronize(time);
}

void GatesManager::BuildDoors(const engine::maps::MapData& map, engine::Transform* parent) {
    // Whether object i lies under the object `door` (or is it).
    auto under = [&map](size_t i, int32_t door) {
        // Climbs the parent chain until a negative index marks the root, so the map's hierarchy
        // must not contain a cycle.
        for (int32_t at = static_cast<int32_t>(i); at >= 0;
             at = map.objects[static_cast<size_t>(at)].parent)
            if (at == door)
                return true;
        return false;
    };
    for (const engine::maps::Gate& gate : map.gates) {
        const int32_t index = map.Find(gate.door);
        if (index < 0)
            continue;
        // The leaf is the world box of every box under the door object.
        bool any = false;
        glm::vec3 lo{0}, hi{0};
        for (size_t i = 0; i < map.objects.size(); ++i) {
            const engine::maps::Shape& shape = map.objects[i].shape;
            if (shape.kind != engine::maps::Shape::Kind::Box || !under(i, index))
                continue;
            const glm::mat4 world = map.WorldMatrix(i);
            for (int corner = 0; corner < 8; ++corner) {
                // The low three bits of the counter pick the side on x, y and z: corner 5 has bits
                // 0 and 2 set and gives (0.5, -0.5, 0.5). All eight are transformed because a
                // rotated box's world extent cannot be read from two of them.
                const glm::vec3 sign{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f,
                                     corner & 4 ? 0.5f : -0.5f};
                const glm::vec3 p =
                    glm::vec3(world * glm::vec4(shape.center + shape.size * sign, 1));
                // The first corner seeds both limits; otherwise the zero start values would
                // stretch the box to the world origin.
                lo = any ? glm::min(lo, p) : p;
                hi = any ? glm::max(hi, p) : p;
                any = true;
            }
        }
        if (!any)
            continue;
        const glm::vec3 at = map.WorldPosition(static_cast<size_t>(index));
        engine::GameObject* door = engine::GameObject::Create(gate.door, parent);
        door->transform()->SetPosition(at);
        engine::GameObject* leaf = engine::GameObject::Create("Leaf", door->transform());
        leaf->SetLayer(engine::maps::layer::kTeamGate);
        auto* box = leaf->AddComponent<engine::BoxCollider>();
        // The door object is given a position but no rotation, so the world centre minus that
        // position serves as the local centre. Limits of 4 and 6 with the door at 4.5 give a
        // centre of 0.5 and a size of 2.
        box->SetCenter((lo + hi) * 0.5f - at);
        box->SetSize(hi - lo);
        auto* tween = leaf->AddComponent<engine::ui::TweenPosition>();
        // The weight of 0 drops the translation and keeps the map object's rotation and scale,
        // which the new door object does not carry itself. Under a scale of 2, an opening of (1,
        // 0, 0) becomes (2, 0, 0).
        tween->from = glm::vec3(0);
        // The slide is in the door's own frame.
        tween->to =
            glm::vec3(map.WorldMatrix(static_cast<size_t>(index)) * glm::vec4(gate.open, 0));
        tween->SetEnabled(false);
        auto* automatic = door->AddComponent<AutomaticDoor>();
        // The tween and the speed must be set before the door's Start runs, since it derives the
        // slide's duration from them.
        automatic->gatesTween = tween;
        // Clamping before the narrowing cast matters: -1 would wrap to 255, but becomes 0 here,
        // and 5 becomes 2.
        automatic->Team = static_cast<uint8_t>(std::clamp(gate.team, 0, 2));
        automatic->gateID = gate.id;
        automatic->touchDistance = gate.touch;
        automatic->doorSpeed = gate.speed;
        // Converts seconds to whole milliseconds, dropping any fraction: 1.5 becomes 1500.
        automatic->launchDelay = static_cast<int64_t>(gate.delay * 1000.0f);
    }
}
