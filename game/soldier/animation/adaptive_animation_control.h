#pragma once
// The movement key state of a model worked out from how it actually moved
// in a frame: the same step serves the local soldier, the remote soldiers
// placed by the network and the first-person weapon rig.

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "game/battle/player_remote.h"

class AdaptiveAnimationControl {
public:
    // Square of a frame's displacement below which the model stands.
    static constexpr float IDLE_THRESHOLD = 0.0001f;
    // Local speed, units per second, above which a move runs.
    static constexpr float WALK_THRESHOLD = 15;
    // Turn rates on the spot, degrees per second.
    static constexpr float ROTATION_IDLE_THRESHOLD = 4;
    static constexpr float ROTATION_WALK_THRESHOLD = 100;
    static constexpr float STRAFE_THRESHOLD = 0;
    static constexpr float DELTA_SMOOTH = 1;
    static constexpr float DELTA_ROTATION_SMOOTH = 1;

    // timeDelta: the frame in seconds; currentDeltaR: this frame's yaw
    // change in degrees; positionDelta: this frame's world displacement.
    // A frame of no length changes nothing.
    static void CalculateAnimationState(float timeDelta, float currentDeltaR,
                                        const glm::vec3& positionDelta,
                                        const engine::Transform& transform, float& deltaX,
                                        float& deltaZ, float& deltaR, KeyState& keyState,
                                        bool& walk);
    static glm::vec3 GetObjectNormalizedDelta(const glm::vec3& lastPosition,
                                              const glm::vec3& newPosition, float speed) {
        return (newPosition - lastPosition) / speed;
    }

    static bool IsRunning(KeyState s) {
        return s == KeyState::Runing || s == KeyState::RuningBack || s == KeyState::RunStrafeLeft ||
               s == KeyState::RunStrafeRight;
    }
    static bool IsWalking(KeyState s) {
        return s == KeyState::Walking || s == KeyState::WalkBack || s == KeyState::WalkStrafeLeft ||
               s == KeyState::WalkStrafeRight;
    }
    // A rate in degrees per second brought into [-180, 180] by whole turns.
    static float WrapRate(float rate);
};
