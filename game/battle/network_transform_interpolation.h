#pragma once
// Playback of one remote player's received transforms 400 ms behind
// network time, in the six modes of NetworkDev::InterpolationMode, with a
// short extrapolation when transforms stop arriving. Received transforms
// are kept newest first in a fixed buffer of 20, ordered by their stamps:
// UDP reorders, and playing an older transform as the newest would move the
// player backwards. Animation keys and movement flags are buffered the same
// way and chosen on the same delayed clock.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "game/battle/network_transform.h"
#include "game/matchmaking/network_dev.h"

namespace engine {
class Transform;
}

struct NetworkAnimationKey {
    uint8_t Key = 0;
    int64_t TimeStamp = 0;
};

struct NetworkAnimationState {
    uint8_t State = 0;  // CROUCH 1, WALK 2, AIR 4
    int64_t TimeStamp = 0;
};

// The circular blend of two angle triples: each component the short way
// over 0/360.
glm::vec3 CircularLerp(const glm::vec3& start, const glm::vec3& finish, float t);
float CircularLerp(float start, float finish, float t);

class NetworkTransformInterpolation {
public:
    static constexpr int32_t kBufferSize = 20;

    ::InterpolationMode mode = ::InterpolationMode::BEZIER_LINEAR_IN;
    bool IgnoreAngles = false;
    int64_t interpolationBackTime = 400;
    int64_t extrapolationForwardTime = 400;

    // [SECTION] Receiving.
    void StartReceiving(const engine::Transform& transform);
    void StopReceiving() { _running = false; }
    bool Running() const { return _running; }
    // Empties the transform buffer.
    void Reset() { _statesCount = 0; }
    // Places the record by its stamp; a duplicate stamp, or one older than
    // every state of a full buffer, is dropped. Returns the ms since the
    // previous arrival (0 while not running). nowTicks: local clock, 100 ns.
    int64_t ReceiveTransform(const NetworkTransform& record, int64_t nowTicks);
    void ReceiveAnimationKey(uint8_t key, int64_t timeStamp);
    void ReceiveAnimationState(uint8_t state, int64_t timeStamp);

    // [SECTION] Playback, once a frame.
    // networkTime: the frame's network time in ms; frameTime in seconds.
    void Playback(int64_t networkTime, float frameTime, engine::Transform& transform);
    // The playback delay from the average ping: 50, 100, 200, 400, 600, 1000.
    void UpdateValues(int32_t averagePing);

    // The newest buffered entry at or before the playback time, else the
    // oldest; null when none is buffered.
    const NetworkAnimationState* AnimationStateAt(int64_t playbackTime) const;
    const NetworkAnimationKey* AnimationKeyAt(int64_t playbackTime) const;

    // [SECTION] Read-outs.
    const glm::vec3& InterpolatedSpeed() const { return _interpolatedSpeed; }
    float BendAnimationAngle() const { return _bendAnimationAngle; }
    int32_t StatesCount() const { return _statesCount; }
    const NetworkTransform& State(int32_t i) const { return _states[i]; }

private:
    void SmoothedInterpolation(const NetworkTransform& older, const NetworkTransform& newer,
                               float t, int64_t playbackTime, engine::Transform& transform);
    void SmoothedExtrapolation(int64_t playbackTime, float frameTime, engine::Transform& transform);
    void ExtrapolationOnNetworkTime(int64_t networkTime, float frameTime,
                                    engine::Transform& transform);
    void PlainInterpolation(const NetworkTransform& older, const NetworkTransform& newer, float t,
                            engine::Transform& transform);
    void CubicInterpolation(const NetworkTransform& older, const NetworkTransform& newer, float t,
                            float frameTime, engine::Transform& transform);
    void Snap(engine::Transform& transform);
    void SetSpeed(const glm::vec3& p, const engine::Transform& transform);

    bool _running = false;
    std::array<NetworkTransform, kBufferSize> _states{};
    std::array<NetworkAnimationState, kBufferSize> _animationStates{};
    std::array<NetworkAnimationKey, kBufferSize> _animationKeys{};
    int32_t _statesCount = 0;
    int32_t _animationStatesCount = 0;
    int32_t _animationKeysCount = 0;
    glm::vec3 _interpolatedSpeed{0};
    float _bendAnimationAngle = 0;
    int64_t _lastReceiveTransformTime = 0;
    glm::vec3 _lastPosition{0};
    glm::vec3 _lastRotation{0};
    int64_t _lastPositionTimeStamp = 0;
};
