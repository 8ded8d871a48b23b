/*
 * Moves an object along a path given as a share of its length, and converts the machine's state to
 * and from network tables. EscortMachine turns progress into a point through Trajectory and feeds
 * it, stamped with the current time, to the ServerNavigationController on the same object. That
 * buffers the states, and its Update replays them interpolationBackTime behind the clock. Nodes
 * must all be added before Finalize, and SetupEscortMachine must come before Move, since it sets
 * the path and starts the smoother.
 */
#include "game/battle/escort.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"

namespace rt = engine::realtime;

namespace {

constexpr uint8_t kIndex = 13;
constexpr uint8_t kTeam = 239;
constexpr uint8_t kState = 12;
constexpr uint8_t kProgress = 11;

// Feed's stamps and Update's playback both use this clock, so they stay comparable. Without a
// TimeManager the local ticks are divided down to milliseconds, the unit of interpolationBackTime.
int64_t NetworkNow() {
    if (TimeManager* clock = TimeManager::Instance())
        return clock->NetworkTime();
    return engine::Time::localNowTicks() / 10'000;
}

}  // namespace

// [SECTION] the path

void Trajectory::AddNode(const glm::vec3& point) {
    if (!_nodes.empty())
        _trajectoryLength += glm::distance(_nodes.rbegin()->second.WorldPosition, point);
    // Numbers run from 0 without gaps, which GetPosition relies on when it looks up k - 1. Nodes
    // on a line at 0, 30 and 70 store the path positions 0, 30 and 70.
    const auto number = static_cast<int32_t>(_nodes.size());
    _nodes[number] = TrajectoryNode{point, _trajectoryLength};
}

void Trajectory::Finalize() {
    if (_nodes.empty())
        return;
    // Only the length grows; no node is added. Nodes at 0, 30 and 70 on a line give 70 plus a
    // closing 70, so 140. Each call adds the leg again, so one call closes the path.
    _trajectoryLength +=
        glm::distance(_nodes.begin()->second.WorldPosition, _nodes.rbegin()->second.WorldPosition);
}

glm::vec3 Trajectory::GetPosition(float progress) const {
    if (_nodes.empty())
        return glm::vec3(0);
    if (_nodes.size() == 1)
        return _nodes.begin()->second.WorldPosition;
    // With that length of 140, progress 0.25 gives d = 35, which lies between the nodes at 30 and
    // 70, so f is 5 / 40 = 0.125. Progress 0.5 ends exactly on the last node.
    const float d = _trajectoryLength * progress;
    for (const auto& [k, node] : _nodes) {
        if (node.PathPosition < d)
            continue;
        if (k == 0)
            return node.WorldPosition;
        const TrajectoryNode& prev = _nodes.at(k - 1);
        const float span = glm::distance(prev.WorldPosition, node.WorldPosition);
        const float f = span > 0 ? (d - prev.PathPosition) / span : 0.0f;
        return prev.WorldPosition + (node.WorldPosition - prev.WorldPosition) * f;
    }
    return glm::vec3(0);
}

glm::vec3 Trajectory::Move(glm::vec3 current, float distance) {
    if (_nodes.empty())
        return current;
    if (_nodes.size() == 1)
        return _nodes.begin()->second.WorldPosition;
    const auto count = static_cast<int32_t>(_nodes.size());
    glm::vec3 direction{0};
    // A node reached passes the rest on; the last leg's direction carries it.
    for (int guard = 0; guard <= count; ++guard) {
        // After the last node comes the first, whether or not Finalize was called. The index is
        // kept in the trajectory, so objects moved along one shared path also share it.
        const int32_t next = _currentNodeIndex + 1 < count ? _currentNodeIndex + 1 : 0;
        const glm::vec3 v = _nodes.at(next).WorldPosition - current;
        const float length = glm::length(v);
        // A point already on the node has no direction, and dividing by its zero length would give
        // NaN.
        if (length > 0)
            direction = v / length;
        if (distance < length)
            return current + direction * distance;
        _currentNodeIndex = next;
        distance -= length;
        current = _nodes.at(next).WorldPosition;
        if (distance <= 0)
            return current;
        return current + direction * distance;
    }
    return current;
}

// [SECTION] the smoother

void ServerNavigationController::Shift() {
    // Runs from the end so that each state is copied before it is overwritten. Slot 0 is left for
    // the newest and the twentieth falls out.
    for (int32_t i = kBufferSize - 1; i > 0; --i)
        _bufferedStates[static_cast<size_t>(i)] = _bufferedStates[static_cast<size_t>(i - 1)];
}

void ServerNavigationController::ReceiveTransform(const NetworkTransform& state) {
    if (!_running)
        return;
    Shift();
    _bufferedStates[0] = state;
    _statesCount = std::min(_statesCount + 1, kBufferSize);
}

// The bool is not read; it only selects this overload, which replaces the state's speed with
// heading angles. The object's own transform serves as the calculator: it is put on the previous
// state, turned to the new one, read, and then restored.
void ServerNavigationController::ReceiveTransform(const NetworkTransform& state, bool) {
    if (!_running)
        return;
    Shift();
    NetworkTransform received = state;
    {
        // Held until the pose is restored, because Step's interpolation moves the same transform
        // under this lock. The mutex is not recursive, so Reset must not be called from inside.
        std::lock_guard lock(_positionLock);
        engine::Transform* t = transform();
        const glm::vec3 keptPosition = t->position();
        const glm::vec3 keptAngles = t->localEulerAngles();
        // The count does not include the new state yet, so the first two after a Reset take the
        // object's present angles as their heading.
        if (_statesCount >= 2) {
            // The heading faces from the previous newest state to this one.
            t->SetPosition(_bufferedStates[1].position);
            if (glm::distance(_bufferedStates[1].position, state.position) > 0)
                t->LookAt(state.position);
            received.speed = t->localEulerAngles();
        } else {
            received.speed = keptAngles;
        }
        t->SetPosition(keptPosition);
        t->SetLocalEulerAngles(keptAngles);
    }
    _bufferedStates[0] = received;
    _statesCount = std::min(_statesCount + 1, kBufferSize);
}

void ServerNavigationController::Reset() {
    std::lock_guard lock(_positionLock);
    // The old entries stay in the array but lie beyond the count and are not read. Receiving stays
    // on, so the next state is taken at once.
    _statesCount = 0;
    _interpolatedSpeed = glm::vec3(0);
}

// Rounds the ping up to the next step, with each bound belonging to the step above: 49 gives 50,
// 50 and 80 give 100, and 600 or more gives 1000.
int64_t ServerNavigationController::BackTimeForPing(int32_t ping) {
    if (ping < 50)
        return 50;
    if (ping < 100)
        return 100;
    if (ping < 200)
        return 200;
    if (ping < 400)
        return 400;
    if (ping < 600)
        return 600;
    return 1000;
}

void ServerNavigationController::UpdateValues() {
    if (TimeManager* clock = TimeManager::Instance())
        interpolationBackTime = BackTimeForPing(clock->AveragePing());
}

void ServerNavigationController::Update() {
    if (_running && _statesCount > 0)
        Step(NetworkNow());
}

void ServerNavigationController::Step(int64_t now) {
    if (!_running || _statesCount == 0)
        return;
    engine::Transform* t = transform();
    // The moment being replayed: at 10000 with a back time of 700 it is 9300. A newest state at
    // 9500 leads to interpolation; one at 9300 or earlier leads to the slowing down at the end.
    const int64_t r = now - interpolationBackTime;
    if (mode == InterpolationMode::BEZIER_LINEAR_IN_EX && r < _bufferedStates[0].timeStamp) {
        // Slots run from newest to oldest, so the first stamp not after r is the older neighbour.
        // If all are later the oldest is kept, and clamping holds its position. With a single
        // state both neighbours are the same and f is 0.
        int32_t found = _statesCount - 1;
        for (int32_t i = 0; i < _statesCount; ++i)
            if (_bufferedStates[static_cast<size_t>(i)].timeStamp <= r) {
                found = i;
                break;
            }
        std::lock_guard lock(_positionLock);
        const NetworkTransform& older = _bufferedStates[static_cast<size_t>(found)];
        const NetworkTransform& newer =
            _bufferedStates[static_cast<size_t>(std::max(found - 1, 0))];
        const double span = static_cast<double>(newer.timeStamp - older.timeStamp);
        // Between stamps 9000 and 9500, r = 9300 gives 300 / 500 = 0.6.
        const float f =
            std::abs(span) > 0.0001 ? static_cast<float>((r - older.timeStamp) / span) : 0;
        const float clamped = std::clamp(f, 0.0f, 1.0f);
        const glm::vec3 target = older.position + (newer.position - older.position) * clamped;
        const glm::vec3 offset = target - t->position();
        const float offsetLength = glm::length(offset);
        // Speeds here are distances per Step, with no frame time in them. The speed is adjusted
        // only while the target is farther than maxSpeed, by at most maxAcceleration a frame;
        // nearer than that its length is carried over.
        if (offsetLength > maxSpeed) {
            const glm::vec3 change = offset - _interpolatedSpeed;
            const float changeLength = glm::length(change);
            if (changeLength > maxAcceleration)
                _interpolatedSpeed += change / changeLength * maxAcceleration;
            else
                _interpolatedSpeed = offset;
        }
        const float stepLength = std::min(glm::length(_interpolatedSpeed), maxSpeed);
        // Only the length survives from the last frame; the direction is set straight at the
        // target. A zero offset stops the object and avoids a division by zero.
        _interpolatedSpeed = offsetLength > 0 ? offset / offsetLength * stepLength : glm::vec3(0);
        t->SetPosition(t->position() + _interpolatedSpeed);
        if (!IgnoreAngles) {
            const glm::vec3 heading = Clerp(older.speed, newer.speed, f);
            const glm::vec3 current = t->localEulerAngles();
            _interpolatedRotationSpeed = AngleDifference(heading.y, current.y);
            t->SetLocalEulerAngles(RotateTo(current, {0, heading.y, 0}, 0.01f));
            if (engine::Transform* ship = t->Find("SShip")) {
                const glm::vec3 l = t->InverseTransformDirection(_interpolatedSpeed);
                // Nine tenths of the last value are kept each frame, so the child leans gradually.
                // Sideways motion and turning tilt it about z, forward motion about x.
                _speedRX = (l.x * 100 / 7 + _speedRX * 9 + _interpolatedRotationSpeed * 3) / 10;
                _speedRZ = (l.z * 100 / 7 + _speedRZ * 9) / 10;
                ship->SetLocalEulerAngles({-_speedRZ, 0, -_speedRX});
            }
        }
        return;
    }
    // With nothing left to interpolate, the object glides on at 95 percent of its speed each
    // frame. From 0.1 it covers at most 1.9 more before the threshold below stops it.
    if (glm::length(_interpolatedSpeed) > 0) {
        _interpolatedSpeed *= 0.95f;
        t->SetPosition(t->position() + _interpolatedSpeed);
        if (glm::length(_interpolatedSpeed) < 0.001f)
            _interpolatedSpeed = glm::vec3(0);
    }
}

// RotateTo uses only the size of the result, which is the shorter way round: for 350 and 10 the
// plain difference of 340 becomes 20.
float ServerNavigationController::AngleDifference(float next, float current) {
    float result = next - current;
    if (result > 180)
        result = current + 360 - next;
    if (result < -180)
        result = current - 360 - next;
    return result;
}

glm::vec3 ServerNavigationController::Clerp(const glm::vec3& start, const glm::vec3& finish,
                                            float t) {
    glm::vec3 out;
    for (int axis = 0; axis < 3; ++axis) {
        const float a = start[axis], b = finish[axis];
        // The way through 0/360. For 350 to 10 it is 20 against 340, so 10 counts as 370; at t =
        // 0.75 that gives 365, brought back to 5.
        const float seam = std::min(a, b) + 360 - std::max(a, b);
        if (seam < std::abs(b - a)) {
            float v = (1 - t) * (a < b ? a + 360 : a) + t * (a < b ? b : b + 360);
            if (v > 360)
                v -= 360;
            out[axis] = v;
        } else {
            out[axis] = (1 - t) * a + t * b;
        }
    }
    return out;
}

// Here max is a share of the way for Clerp, not degrees. From yaw 100 to 140 with 0.01 the result
// is 100.4. A difference below max becomes the share itself.
glm::vec3 ServerNavigationController::RotateTo(const glm::vec3& current, const glm::vec3& target,
                                               float max) {
    return Clerp(current, target, std::min(max, std::abs(AngleDifference(target.y, current.y))));
}

// [SECTION] the machine

void EscortMachine::Feed(const glm::vec3& at) {
    if (ServerNavigationController* smoother = _smoother.Get()) {
        NetworkTransform state;
        state.position = at;
        // Stamped on arrival, so playback follows the moment of the call and not a time sent by
        // the server.
        state.timeStamp = NetworkNow();
        smoother->ReceiveTransform(state, true);
    }
}

void EscortMachine::SetupEscortMachine(const rt::Table& table, std::shared_ptr<Trajectory> path) {
    index = table.At(kIndex).ToNumber<int16_t>();
    if (const rt::Value* team = table.Find(kTeam)) {
        escortTeam = team->ToNumber<int16_t>();
        oppositeTeam = escortTeam == 1 ? 2 : 1;
    } else {
        engine::Log::Info("[Escort Machine] No Escort Team!");
    }
    if (const rt::Value* s = table.Find(kState)) {
        // Values above 2 become Finished. Progress is read only along with a state, just as
        // ToHashtable writes the two as a pair.
        state = static_cast<EscortMachineState>(std::min<uint8_t>(s->ToNumber<uint8_t>(), 2));
        escortProgress = table.At(kProgress).ToNumber<float>();
    }
    _trajectory = std::move(path);
    // An empty trajectory stands in for a null path: it yields the origin and length 0, which the
    // step below guards against.
    if (!_trajectory)
        _trajectory = std::make_shared<Trajectory>();
    position = _trajectory->GetPosition(escortProgress);
    escortLength = _trajectory->TrajectoryLength();
    escortProgressStep = escortLength > 0 ? escortSpeed / escortLength : 0;
    transform()->SetPosition(position);
    _smoother = gameObject()->GetComponent<ServerNavigationController>();
    if (!_smoother)
        _smoother = gameObject()->AddComponent<ServerNavigationController>();
    // Must precede Feed, since the smoother drops states until it is started.
    _smoother->StartReceiving();
    Feed(position);
}

void EscortMachine::Move(float progress) {
    escortProgress = progress;
    position = _trajectory ? _trajectory->GetPosition(progress) : glm::vec3(0);
    // Only the position field jumps here; the scene object follows through the smoother's later
    // frames.
    Feed(position);
}

void EscortMachine::Reset(float progress) {
    state = EscortMachineState::None;
    escortProgress = progress;
    position = _trajectory ? _trajectory->GetPosition(progress) : glm::vec3(0);
    // Placed directly, and the buffer is emptied so that older states do not pull the object back
    // along the path.
    transform()->SetPosition(position);
    if (ServerNavigationController* smoother = _smoother.Get())
        smoother->Reset();
}

// Returns the squared distance, so 3 and 4 apart gives 25, and ranges compared with it must be
// squared too. It is measured from the logical position, which the shown object may trail.
float EscortMachine::Distance(CombatPlayer& player) const {
    const glm::vec3 d = player.transform()->position() - position;
    return glm::dot(d, d);
}

rt::Table EscortMachine::ToHashtable() const {
    rt::Table t{{kIndex, index}};
    if (escortTeam > 0)
        t.Set(kTeam, escortTeam);
    if (state != EscortMachineState::None) {
        t.Set(kState, static_cast<uint8_t>(state));
        t.Set(kProgress, escortProgress);
    }
    return t;
}

// A small update for a known machine. It carries no state, so SetupEscortMachine would not take
// the progress from it.
rt::Table EscortMachine::GetProgressHashtable() const {
    return rt::Table{{kIndex, index}, {kProgress, escortProgress}};
}
