#pragma once
// The escort mode's pieces: the machine with its wire form, the closed path
// it follows, and the smoother that moves an object along buffered states
// played a little behind network time. No battle makes a machine yet.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/realtime/value.h"
#include "game/battle/network_transform.h"

class CombatPlayer;

struct TrajectoryNode {
    glm::vec3 WorldPosition{0};
    float PathPosition = 0;
};

class Trajectory {
public:
    void AddNode(const glm::vec3& point);
    // Closes the path: the way back from the last node to the first.
    void Finalize();
    // The point at a share of the path; the origin on the closing segment.
    glm::vec3 GetPosition(float progress) const;
    // From a point toward the next node by a distance, passing nodes.
    glm::vec3 Move(glm::vec3 current, float distance);
    const std::map<int32_t, TrajectoryNode>& Nodes() const { return _nodes; }
    float TrajectoryLength() const { return _trajectoryLength; }

private:
    std::map<int32_t, TrajectoryNode> _nodes;
    float _trajectoryLength = 0;
    int32_t _currentNodeIndex = 0;
};

class ServerNavigationController : public engine::Component {
public:
    enum class InterpolationMode {
        INTERPOLATION = 0,
        EXTRAPOLATION = 1,
        BEZIER_LINEAR_IN_EX = 2,
        BEZIER_CUBIC_IN_EX = 3
    };
    static constexpr int32_t kBufferSize = 20;

    InterpolationMode mode = InterpolationMode::BEZIER_LINEAR_IN_EX;
    bool IgnoreAngles = false;
    float speed = 0;
    float maxSpeed = 4;
    float maxAcceleration = 0.001f;
    int64_t interpolationBackTime = 700;
    int64_t extrapolationForwardTime = 400;

    void StartReceiving() { _running = true; }
    void ReceiveTransform(const NetworkTransform& state);
    void ReceiveTransform(const NetworkTransform& state, bool follow);
    void Reset();
    // The back time from the average ping.
    void UpdateValues();
    static int64_t BackTimeForPing(int32_t ping);
    void SetInterpolationBackTime(int64_t ms) { interpolationBackTime = ms; }
    const glm::vec3& InterpolatedSpeed() const { return _interpolatedSpeed; }
    float InterpolatedRotationSpeed() const { return _interpolatedRotationSpeed; }
    int32_t StatesCount() const { return _statesCount; }
    bool Running() const { return _running; }

    void Update() override;
    // One frame at a network time.
    void Step(int64_t now);

    static float AngleDifference(float next, float current);
    static glm::vec3 Clerp(const glm::vec3& start, const glm::vec3& finish, float t);
    static glm::vec3 RotateTo(const glm::vec3& current, const glm::vec3& target, float max);

private:
    void Shift();
    bool _running = false;
    std::array<NetworkTransform, kBufferSize> _bufferedStates{};
    int32_t _statesCount = 0;
    glm::vec3 _interpolatedSpeed{0};
    float _interpolatedRotationSpeed = 0;
    float _speedRX = 0, _speedRZ = 0;
    std::mutex _positionLock;
};

enum class EscortMachineState : uint8_t { None = 0, Moving = 1, Finished = 2 };
enum class EscortMachineEventType : uint8_t {
    Move = 1,
    Finish = 2,
    Reset = 3,
    ActivePlayerScoreAdd = 4
};

class EscortMachine;

struct EscortMachineEvent {
    EscortMachineEventType type;
    EscortMachine* machine = nullptr;
    float Progress = 0;
    CombatPlayer* ActivePlayer = nullptr;
};

class EscortMachine : public engine::Component {
public:
    glm::vec3 position{0};
    int32_t value = 0, respawn = 0, power = 0;
    float escortProgress = 0;
    float escortPosition = 0;
    int16_t escortTeam = 0;
    int16_t oppositeTeam = 0;
    float escortSpeed = 0.5f;
    float escortProgressStep = 0;
    float escortLength = 0;
    bool isDead = false;
    EscortMachineState state = EscortMachineState::None;
    int16_t index = 0;

    void SetupEscortMachine(const engine::realtime::Table& table, std::shared_ptr<Trajectory> path);
    void Move(float progress);
    void Reset(float progress);
    glm::vec3 GetPosition(float) const { return position; }
    float Distance(CombatPlayer& player) const;
    engine::realtime::Table ToHashtable() const;
    engine::realtime::Table GetProgressHashtable() const;
    int16_t Team() const { return escortTeam; }
    int16_t Index() const { return index; }
    bool Moving() const { return state == EscortMachineState::Moving; }
    float GetProgress() const { return escortProgress; }
    void SetProgress(float progress) { escortProgress = progress; }
    const std::shared_ptr<Trajectory>& Path() const { return _trajectory; }

private:
    void Feed(const glm::vec3& at);
    std::shared_ptr<Trajectory> _trajectory;
    engine::Ref<ServerNavigationController> _smoother;
};
