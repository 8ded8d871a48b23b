#pragma once
// The motor that moves a soldier through the map, beside the engine's
// character controller: a desired direction, a jump input and one-shot
// pushes become velocity, under ground and air acceleration limits, gravity
// with a terminal speed, jumps of a set height with a short input buffer,
// and the ride on moving platforms. It never steps by itself: the control
// loop calls UpdateFunction once per frame. The fixed step only measures
// the platform's velocity.
//
// Grounding comes from the contacts the controller reports during the move:
// a grounded move is pushed down by at least the step offset so the capsule
// keeps touching the ground, and the ground normal of a contact on the same
// spot as last time is the last normal, so it does not flicker.
//
// CharacterPusher, beside it, shoves loose bodies the soldier walks into.

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/physics/character_controller.h"
#include "game/soldier/control/own_subscription.h"

// A speed over an angle with flat tangents at its keys, so between two keys
// it eases as a cubic (the slope limit's curve).
struct SpeedCurve {
    struct Key {
        float time = 0;
        float value = 0;
    };
    std::array<Key, 3> keys{Key{-90, 10}, Key{0, 10}, Key{90, 0}};
    float Evaluate(float time) const;
};

struct CharacterMotorMovement {
    float maxForwardSpeed = 10;
    float maxSidewaysSpeed = 10;
    float maxBackwardsSpeed = 10;
    bool clampSpeedOnSlopes = false;
    SpeedCurve maxSpeedOnSlope;
    float maxGroundAcceleration = 30;
    float maxGroundDecceration = 30;
    float maxAirAcceleration = 30;
    float maxAirDecceration = 30;
    float gravity = 30;
    float maxFallSpeed = 30;
    uint8_t collisionFlags = 0;
    glm::vec3 velocity{0};
    glm::vec3 frameVelocity{0};  // taken over from a platform
    glm::vec3 hitPoint{0};
    glm::vec3 lastHitPoint{std::numeric_limits<float>::infinity(), 0, 0};

    // The four limits and the three speeds, for log lines.
    std::string ToString() const;
};

struct CharacterMotorJumping {
    bool enabled = true;
    float baseHeight = 2;
    float extraHeight = 2;
    float perpAmount = 0;
    float steepPerpAmount = 0.5f;
    bool jumping = false;
    bool holdingJumpButton = false;
    float lastStartTime = 0;
    float lastButtonDownTime = -100;  // -100: no pending press
    glm::vec3 jumpDir{0, 1, 0};
};

enum class MovementTransferOnJump : int32_t {
    None = 0,
    InitTransfer = 1,
    PermaTransfer = 2,
    PermaLocked = 3
};

struct CharacterMotorMovingPlatform {
    bool enabled = true;
    MovementTransferOnJump movementTransfer = MovementTransferOnJump::PermaTransfer;
    engine::Ref<engine::Transform> hitPlatform;
    engine::Ref<engine::Transform> activePlatform;
    glm::vec3 activeLocalPoint{0};
    glm::vec3 activeGlobalPoint{0};
    glm::quat activeLocalRotation{1, 0, 0, 0};
    glm::quat activeGlobalRotation{1, 0, 0, 0};
    glm::mat4 lastMatrix{1};
    glm::vec3 platformVelocity{0};
    bool newPlatform = false;
};

class CharacterMotor : public engine::Component {
public:
    CharacterMotorJumping jumping;
    CharacterMotorMovingPlatform movingPlatform;
    CharacterMotorMovement movement;
    bool canControl = true;
    glm::vec3 explosionForce{0};
    float explosionSpeed = 1;
    glm::vec3 inputMoveDirection{0};  // world axes, length 0..1
    bool inputJump = false;
    bool grounded = true;
    glm::vec3 groundNormal{0};
    glm::vec3 lastGroundNormal{0};

    // The messages the step sends to the soldier's other components.
    engine::Event<> OnJump;
    engine::Event<> OnFall;
    engine::Event<> OnLand;
    engine::Event<> OnExternalVelocity;

    void Awake() override;
    // The object's character controller, when it was added after the motor.
    void TakeController();
    void FixedUpdate() override;

    // One movement step of the frame's time.
    void UpdateFunction();
    // A push away from `center`, applied at the next step; it replaces a
    // pending one (power 0 cancels).
    void SetExplosionForce(const glm::vec3& center, float power);
    void Reset();

    bool IsJumping() const { return jumping.jumping; }
    bool IsGrounded() const { return grounded; }
    bool IsTouchingCeiling() const;
    const glm::vec3& GetDirection() const { return inputMoveDirection; }
    void SetControllable(bool controllable) { canControl = controllable; }
    void SetVelocity(const glm::vec3& velocity);

    engine::CharacterController* controller() const { return controller_.Get(); }

    // [SECTION] The steps, for the control loop's subclasses and tests.
    float MaxSpeedInDirection(const glm::vec3& desiredMovementDirection) const;
    float GetMaxAcceleration(bool isGrounded, float a) const;
    float CalculateJumpVerticalSpeed(float targetJumpHeight) const;
    bool TooSteep() const;
    bool IsGroundedTest() const { return groundNormal.y > 0.01f; }
    bool MoveWithPlatform() const;

private:
    glm::vec3 ApplyInputVelocityChange(glm::vec3 v);
    glm::vec3 ApplyGravityAndJumping(glm::vec3 v);
    glm::vec3 ApplyExplosionForces(glm::vec3 v);
    glm::vec3 GetDesiredHorizontalVelocity() const;
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit);

    engine::Ref<engine::CharacterController> controller_;
    engine::Ref<engine::Transform> tr_;
    OwnSubscription contacts_;
};

class CharacterPusher : public engine::Component {
public:
    float pushPower = 2;

    void Awake() override;

private:
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) const;

    OwnSubscription contacts_;
};
