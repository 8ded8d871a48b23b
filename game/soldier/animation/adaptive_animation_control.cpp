/*
 * Turns one frame's yaw change and displacement into a key state, a walk flag and local speeds,
 * and keeps nothing between calls. A model that hardly moved is judged by its turn rate, so
 * turning on the spot shows as a strafe; otherwise the larger horizontal axis of its local
 * velocity picks the state.
 */
#include "game/soldier/animation/adaptive_animation_control.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/transform.h"

// fmod keeps the sign and leaves a value strictly between -360 and 360, so a single turn added or
// taken is enough: 270 gives -90, -270 gives 90, and 540 gives 180, which stays.
float AdaptiveAnimationControl::WrapRate(float rate) {
    float r = std::fmod(rate, 360.0f);
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    return r;
}

void AdaptiveAnimationControl::CalculateAnimationState(float timeDelta, float currentDeltaR,
                                                       const glm::vec3& positionDelta,
                                                       const engine::Transform& transform,
                                                       float& deltaX, float& deltaZ, float& deltaR,
                                                       KeyState& keyState, bool& walk) {
    // The negated test also turns away a NaN time, before the divisions below.
    if (!(timeDelta > 0))
        return;
    deltaR = WrapRate(currentDeltaR / timeDelta);
    // Both sides are squared: 0.0001 stands for 0.01 units in this frame, however long the frame
    // was.
    if (glm::dot(positionDelta, positionDelta) < IDLE_THRESHOLD) {
        if (deltaR > ROTATION_WALK_THRESHOLD) {
            keyState = KeyState::RunStrafeRight;
            walk = false;
        } else if (deltaR > ROTATION_IDLE_THRESHOLD) {
            keyState = KeyState::WalkStrafeRight;
            walk = true;
        } else if (deltaR < -ROTATION_WALK_THRESHOLD) {
            keyState = KeyState::RunStrafeLeft;
            walk = false;
        } else if (deltaR < -ROTATION_IDLE_THRESHOLD) {
            keyState = KeyState::WalkStrafeLeft;
            walk = true;
        } else {
            keyState = KeyState::Still;
            walk = false;
            deltaR = 0;
        }
        deltaX = 0;
        deltaZ = 0;
        return;
    }
    const glm::vec3 v = transform.InverseTransformDirection(positionDelta) / timeDelta;
    deltaX = v.x;
    deltaZ = v.z;
    // A tie goes to the forward axis: local speeds of 5 and 5 give Walking.
    if (std::fabs(deltaX) > std::fabs(deltaZ)) {
        if (deltaX > WALK_THRESHOLD) {
            keyState = KeyState::RunStrafeRight;
            walk = false;
        } else if (deltaX > STRAFE_THRESHOLD) {
            keyState = KeyState::WalkStrafeRight;
            walk = true;
        } else if (deltaX < -WALK_THRESHOLD) {
            keyState = KeyState::RunStrafeLeft;
            walk = false;
        } else if (deltaX < -STRAFE_THRESHOLD) {
            keyState = KeyState::WalkStrafeLeft;
            walk = true;
        }
        return;
    }
    if (deltaZ > WALK_THRESHOLD) {
        keyState = KeyState::Runing;
        walk = false;
    } else if (deltaZ > STRAFE_THRESHOLD) {
        keyState = KeyState::Walking;
        walk = true;
    } else if (deltaZ < -WALK_THRESHOLD) {
        keyState = KeyState::RuningBack;
        walk = false;
    } else if (deltaZ < -STRAFE_THRESHOLD) {
        keyState = KeyState::WalkBack;
        walk = true;
    } else {
        // Reached, for example, by a purely vertical move: it passes the idle test but has no
        // local x or z speed.
        keyState = KeyState::Still;
        walk = false;
        deltaX = 0;
        deltaZ = 0;
        deltaR = 0;
    }
}
