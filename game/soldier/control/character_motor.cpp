/*
 * Carries one velocity through input, gravity and jumping, then explosion pushes, and hands the
 * result to the character controller. During that move the contact callback fills in groundNormal
 * and hitPlatform, from which UpdateFunction then decides whether the soldier has landed or
 * started to fall. Grounded state, velocity and the stored platform point carry over to the next
 * step, so the order inside UpdateFunction matters. FixedUpdate supplies the platform velocity
 * that jumps and falls take over. CharacterPusher listens to the same kind of contact but shares
 * no state with the motor.
 */
#include "game/soldier/control/character_motor.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"
#include "game/foundation/composite_format.h"
#include "game/soldier/control/vector_maths.h"

// Sections: [curve] [movement] [life] [step] [velocity] [contacts] [pusher]

namespace {

constexpr glm::vec3 kUp{0, 1, 0};

}  // namespace

// [SECTION] curve

float SpeedCurve::Evaluate(float time) const {
    // Beyond the end keys the curve holds their values; the keys must be in rising time order.
    if (time <= keys.front().time)
        return keys.front().value;
    if (time >= keys.back().time)
        return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (time > keys[i].time)
            continue;
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        // The divisor is positive, since time lies above a and not above b. With the default keys,
        // 30 falls between 0 and 90: t is 1/3, the weight is 7/27, and the result is about 7.4.
        const float t = (time - a.time) / (b.time - a.time);
        // Hermite with both tangents flat.
        return a.value + (b.value - a.value) * (t * t * (3 - 2 * t));
    }
    return keys.back().value;
}

// [SECTION] movement

std::string CharacterMotorMovement::ToString() const {
    return game::FormatComposite(
               "maxGroundAcceleration:{0} \n maxGroundDecceration:{1} \n maxAirAcceleration:{2} \n "
               "maxAirDecceration:{3} \n",
               maxGroundAcceleration, maxGroundDecceration, maxAirAcceleration, maxAirDecceration) +
           game::FormatComposite(
               "maxForwardSpeed:{0} \n maxSidewaysSpeed:{1} \n maxBackwardsSpeed:{2} \n",
               maxForwardSpeed, maxSidewaysSpeed, maxBackwardsSpeed);
}

// [SECTION] life

void CharacterMotor::Awake() {
    TakeController();
}

void CharacterMotor::TakeController() {
    // Until a controller is found, UpdateFunction returns at once and no contacts arrive.
    controller_ = GetComponent<engine::CharacterController>();
    tr_ = transform();
    if (engine::CharacterController* c = controller_.Get())
        contacts_ = c->onColliderHit.Subscribe(
            [this](const engine::ControllerColliderHit& hit) { OnControllerColliderHit(hit); });
}

void CharacterMotor::FixedUpdate() {
    if (!movingPlatform.enabled)
        return;
    engine::Transform* platform = movingPlatform.activePlatform.Get();
    if (!platform) {
        movingPlatform.platformVelocity = glm::vec3(0);
        return;
    }
    const glm::mat4 now = platform->localToWorldMatrix();
    // The velocity is that of the point the soldier stands on, so a turning platform counts too:
    // 0.1 units in a 0.02 s step gives 5 per second. The first fixed step after a change of
    // platform only records the matrix, as the time since the change is not a full step.
    if (!movingPlatform.newPlatform) {
        const glm::vec4 local(movingPlatform.activeLocalPoint, 1);
        const glm::vec3 moved =
            glm::vec3(now * local) - glm::vec3(movingPlatform.lastMatrix * local);
        const float dt = engine::Time::fixedDeltaTime();
        movingPlatform.platformVelocity = dt > 0 ? moved / dt : glm::vec3(0);
    }
    movingPlatform.lastMatrix = now;
    movingPlatform.newPlatform = false;
}

void CharacterMotor::SetExplosionForce(const glm::vec3& center, float power) {
    // Only the direction from the center counts, not the distance. The result is added to the
    // velocity as it is, without the frame time.
    explosionForce = Normalized(transform()->position() - center) * power * explosionSpeed;
}

void CharacterMotor::Reset() {
    // Grounding, the active platform and a pending push are left as they are; the input axes are
    // cleared for the whole engine.
    movement.velocity = glm::vec3(0);
    inputMoveDirection = glm::vec3(0);
    movement.frameVelocity = glm::vec3(0);
    engine::Input::ResetInputAxes();
}

bool CharacterMotor::IsTouchingCeiling() const {
    return (movement.collisionFlags & engine::Above) != 0;
}

void CharacterMotor::SetVelocity(const glm::vec3& velocity) {
    // Leaving the ground first lets an upward velocity survive, because a grounded step caps the
    // vertical speed at zero. Clearing frameVelocity drops what was taken over from a platform.
    grounded = false;
    movement.velocity = velocity;
    movement.frameVelocity = glm::vec3(0);
    OnExternalVelocity();
}

bool CharacterMotor::MoveWithPlatform() const {
    // PermaLocked keeps the ride going in the air; the other modes need the soldier grounded.
    return movingPlatform.enabled &&
           (grounded || movingPlatform.movementTransfer == MovementTransferOnJump::PermaLocked) &&
           movingPlatform.activePlatform;
}

// [SECTION] step

void CharacterMotor::UpdateFunction() {
    engine::CharacterController* cc = controller_.Get();
    engine::Transform* tr = tr_.Get();
    if (!cc || !tr)
        return;
    const float dt = engine::Time::deltaTime();

    // The stages work on a copy. movement.velocity must keep the last step's value until they are
    // done, since gravity takes its vertical part from there after the input stage has zeroed v.y
    // in the air.
    glm::vec3 v = movement.velocity;
    v = ApplyInputVelocityChange(v);
    v = ApplyGravityAndJumping(v);
    v = ApplyExplosionForces(v);

    // Places the local point saved at the end of the last step with the platform's present pose;
    // the difference is how far the platform has carried the soldier. Only the yaw of its turn is
    // applied, so the capsule stays upright.
    if (MoveWithPlatform()) {
        engine::Transform* platform = movingPlatform.activePlatform.Get();
        const glm::vec3 newGlobalPoint = platform->TransformPoint(movingPlatform.activeLocalPoint);
        const glm::vec3 moveDistance = newGlobalPoint - movingPlatform.activeGlobalPoint;
        if (moveDistance != glm::vec3(0))
            cc->Move(moveDistance);
        const glm::quat newGlobalRotation =
            platform->rotation() * movingPlatform.activeLocalRotation;
        const glm::quat rotationDiff =
            newGlobalRotation * glm::inverse(movingPlatform.activeGlobalRotation);
        const float yRotation = engine::EulerFromQuaternion(rotationDiff).y;
        if (yRotation != 0)
            tr->Rotate(kUp, yRotation, engine::Transform::Space::World);
    }

    glm::vec3 currentMovementOffset = v * dt;
    // Pushing down by at least the horizontal distance keeps contact on descents of up to 45
    // degrees. At speed 10 and 0.02 s that distance is 0.2, so a step offset of 0.3 would win.
    const float pushDownOffset =
        std::max(cc->stepOffset(),
                 glm::length(glm::vec3(currentMovementOffset.x, 0, currentMovementOffset.z)));
    if (grounded)
        currentMovementOffset -= pushDownOffset * kUp;

    // Both must be cleared before the move, because the contact callback fills them while it runs.
    // A normal still zero afterwards means no ground was met.
    movingPlatform.hitPlatform = nullptr;
    groundNormal = glm::vec3(0);
    movement.collisionFlags = cc->Move(currentMovementOffset);

    // Saved only after the move, so the callback compares each contact with the step before.
    movement.lastHitPoint = movement.hitPoint;
    lastGroundNormal = groundNormal;

    if (movingPlatform.enabled && movingPlatform.hitPlatform &&
        movingPlatform.activePlatform.Get() != movingPlatform.hitPlatform.Get()) {
        movingPlatform.activePlatform = movingPlatform.hitPlatform.Get();
        movingPlatform.lastMatrix = movingPlatform.activePlatform->localToWorldMatrix();
        movingPlatform.newPlatform = true;
    }

    movement.velocity = v;

    // The ground is gone: the soldier takes over the platform's speed where the mode allows it,
    // and is lifted by the push-down distance so that the fall starts at the height of the ledge.
    if (grounded && !IsGroundedTest()) {
        grounded = false;
        if (movingPlatform.enabled &&
            (movingPlatform.movementTransfer == MovementTransferOnJump::InitTransfer ||
             movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer)) {
            movement.frameVelocity = movingPlatform.platformVelocity;
            movement.velocity += movingPlatform.platformVelocity;
        }
        OnFall();
        if (std::isnan(pushDownOffset))
            engine::Log::Error("pushdownOffset is NAN!");
        else
            tr->SetPosition(tr->position() + pushDownOffset * kUp);
    } else if (!grounded && IsGroundedTest()) {
        grounded = true;
        jumping.jumping = false;
        OnLand();
    }

    // Tested again because grounded may just have changed. The saved point is the center of the
    // capsule's lower sphere: center 1, height 2 and radius 0.5 put it 0.5 above the position.
    if (MoveWithPlatform()) {
        engine::Transform* platform = movingPlatform.activePlatform.Get();
        movingPlatform.activeGlobalPoint =
            tr->position() + kUp * (cc->center().y - cc->height() * 0.5f + cc->radius());
        movingPlatform.activeLocalPoint =
            platform->InverseTransformPoint(movingPlatform.activeGlobalPoint);
        movingPlatform.activeGlobalRotation = tr->rotation();
        movingPlatform.activeLocalRotation =
            glm::inverse(platform->rotation()) * movingPlatform.activeGlobalRotation;
    }
}

// [SECTION] velocity

glm::vec3 CharacterMotor::ApplyInputVelocityChange(glm::vec3 v) {
    if (!canControl)
        inputMoveDirection = glm::vec3(0);
    glm::vec3 desiredVelocity = GetDesiredHorizontalVelocity();
    // While frameVelocity is set, it is part of the target speed, so steering in the air doesn't
    // brake away the platform's motion. The next accepted ground contact clears it.
    if (movingPlatform.enabled &&
        movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer) {
        desiredVelocity += movement.frameVelocity;
        desiredVelocity.y = 0;
    }
    if (grounded)
        desiredVelocity = AdjustGroundVelocityToNormal(desiredVelocity, groundNormal);
    else
        v.y = 0;
    const float maxVelocityChange =
        GetMaxAcceleration(grounded, Dot(desiredVelocity) - Dot(v)) * engine::Time::deltaTime();
    // The change is limited as a vector, so the path to the target is straight. At 30 per second
    // squared and 0.02 s a frame adds at most 0.6, and reaching 10 from rest takes 17 frames.
    glm::vec3 velocityChangeVector = desiredVelocity - v;
    if (glm::length(velocityChangeVector) > maxVelocityChange)
        velocityChangeVector = Normalized(velocityChangeVector) * maxVelocityChange;
    // Without control the wanted velocity is zero: a grounded soldier brakes, while one in the air
    // keeps its horizontal speed.
    if (grounded || canControl)
        v += velocityChangeVector;
    if (grounded)
        v.y = std::min(v.y, 0.0f);
    return v;
}

glm::vec3 CharacterMotor::ApplyGravityAndJumping(glm::vec3 v) {
    const float now = static_cast<float>(engine::Time::time());
    const float dt = engine::Time::deltaTime();
    // Releasing the button ends the extra height and also forgets a buffered press.
    if (!inputJump || !canControl) {
        jumping.holdingJumpButton = false;
        jumping.lastButtonDownTime = -100;
    }
    // Only the first frame of a press is stamped. A press at 5.0 still held at a landing at 5.15
    // jumps; a landing at 5.3 is too late.
    if (inputJump && jumping.lastButtonDownTime < 0 && canControl)
        jumping.lastButtonDownTime = now;
    if (grounded) {
        v.y = std::min(0.0f, v.y) - movement.gravity * dt;
    } else {
        v.y = movement.velocity.y - movement.gravity * dt;
        // While the button is held, gravity is cancelled along jumpDir for a limited time. With
        // the defaults the jump speed is sqrt(2 * 2 * 30), about 10.95, so 2 / 10.95 gives 0.18 s
        // of steady rise, adding the 2 extra units.
        if (jumping.jumping && jumping.holdingJumpButton &&
            now < jumping.lastStartTime +
                      jumping.extraHeight / CalculateJumpVerticalSpeed(jumping.baseHeight))
            v += jumping.jumpDir * movement.gravity * dt;
        v.y = std::max(v.y, -movement.maxFallSpeed);
    }
    if (grounded) {
        if (jumping.enabled && canControl && now - jumping.lastButtonDownTime < 0.2f) {
            grounded = false;
            jumping.jumping = true;
            jumping.lastStartTime = now;
            jumping.lastButtonDownTime = -100;
            jumping.holdingJumpButton = true;
            jumping.jumpDir = SlerpDirection(
                kUp, groundNormal, TooSteep() ? jumping.steepPerpAmount : jumping.perpAmount);
            // Drops the fall speed and the gravity just applied, so the jump starts with its full
            // speed.
            v.y = 0;
            v += jumping.jumpDir * CalculateJumpVerticalSpeed(jumping.baseHeight);
            if (movingPlatform.enabled &&
                (movingPlatform.movementTransfer == MovementTransferOnJump::InitTransfer ||
                 movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer)) {
                movement.frameVelocity = movingPlatform.platformVelocity;
                v += movingPlatform.platformVelocity;
            }
            OnJump();
        } else {
            jumping.holdingJumpButton = false;
        }
    }
    return v;
}

glm::vec3 CharacterMotor::ApplyExplosionForces(glm::vec3 v) {
    if (explosionForce == glm::vec3(0))
        return v;
    // Leaving the ground also switches off the push-down in the move, which would eat up the lift.
    // A grounded soldier ignores the vertical part of a downward push.
    if (grounded) {
        grounded = false;
        if (explosionForce.y > 0)
            v.y += explosionForce.y;
    } else {
        v.y += explosionForce.y;
    }
    v.x += explosionForce.x;
    v.z += explosionForce.z;
    // A push acts once; left set, it would be added again every step.
    explosionForce = glm::vec3(0);
    return v;
}

glm::vec3 CharacterMotor::GetDesiredHorizontalVelocity() const {
    engine::Transform* tr = tr_.Get();
    // The speed limits differ by forward, back and sideways, so the direction is measured in the
    // soldier's own axes.
    const glm::vec3 desiredLocalDirection = tr->InverseTransformDirection(inputMoveDirection);
    float maxSpeed = MaxSpeedInDirection(desiredLocalDirection);
    if (movement.clampSpeedOnSlopes && grounded &&
        Dot(movement.velocity) > 0.0001f * maxSpeed * maxSpeed) {
        float movementSlopeAngle =
            glm::degrees(std::asin(std::clamp(Normalized(movement.velocity).y, -1.0f, 1.0f)));
        const float groundAngle = glm::degrees(std::acos(std::clamp(groundNormal.y, -1.0f, 1.0f)));
        // The velocity also holds the pull of gravity and can point steeper than the ground. On
        // level ground a velocity of (0, -0.6, 1) has an angle of -31 degrees, which is cut to 0.
        if (std::fabs(movementSlopeAngle) > groundAngle)
            movementSlopeAngle = groundAngle * (movementSlopeAngle < 0 ? -1.0f : 1.0f);
        maxSpeed =
            std::clamp(maxSpeed, 0.0f, movement.maxSpeedOnSlope.Evaluate(movementSlopeAngle));
    }
    return tr->TransformDirection(desiredLocalDirection * maxSpeed);
}

float CharacterMotor::MaxSpeedInDirection(const glm::vec3& d) const {
    if (d == glm::vec3(0))
        return 0;
    const float longitudinal = d.z > 0 ? movement.maxForwardSpeed : movement.maxBackwardsSpeed;
    const float lateral = movement.maxSidewaysSpeed;
    // A flat ellipse (no sideways speed) reaches only straight ahead or back.
    if (!(lateral > 0))
        return d.x == 0 ? longitudinal : 0;
    // The limits form an ellipse, and the result is its radius along d; the length of d doesn't
    // matter, as the caller multiplies by it. With forward 10 and sideways 5, a diagonal (1, 0, 1)
    // gives about 6.3.
    const float zAxisEllipseMultiplier = longitudinal / lateral;
    const glm::vec3 temp = Normalized(glm::vec3(d.x, 0, d.z / zAxisEllipseMultiplier));
    return glm::length(glm::vec3(temp.x, 0, temp.z * zAxisEllipseMultiplier)) * lateral;
}

float CharacterMotor::GetMaxAcceleration(bool isGrounded, float a) const {
    if (isGrounded)
        return a >= 0 ? movement.maxGroundDecceration : movement.maxGroundAcceleration;
    return a >= 0 ? movement.maxAirDecceration : movement.maxAirAcceleration;
}

float CharacterMotor::CalculateJumpVerticalSpeed(float targetJumpHeight) const {
    // The launch speed that gravity uses up exactly at the target height; a negative product would
    // give NaN.
    return std::sqrt(2 * targetJumpHeight * movement.gravity);
}

bool CharacterMotor::TooSteep() const {
    const engine::CharacterController* cc = controller_.Get();
    const float limit = cc ? cc->slopeLimit() : 90.0f;
    // The cosine shrinks as the slope grows: for a limit of 45 degrees it is 0.707, so a normal
    // with y of 0.6 is too steep.
    return groundNormal.y <= std::cos(glm::radians(limit));
}

// [SECTION] contacts

void CharacterMotor::OnControllerColliderHit(const engine::ControllerColliderHit& hit) {
    const glm::vec3& n = hit.normal;
    // Among several contacts in one move, the flattest surface met while moving down wins; walls
    // and ceilings never count as ground.
    if (!(n.y > 0 && n.y > groundNormal.y && hit.moveDirection.y < 0))
        return;
    // The squared distance of 0.001 means about 0.03 units. The infinite starting lastHitPoint
    // makes the very first contact count as a new spot.
    if (Dot(hit.point - movement.lastHitPoint) > 0.001f || lastGroundNormal == glm::vec3(0))
        groundNormal = n;
    else
        groundNormal = lastGroundNormal;
    movingPlatform.hitPlatform = hit.transform();
    movement.hitPoint = hit.point;
    movement.frameVelocity = glm::vec3(0);
}

// [SECTION] pusher

void CharacterPusher::Awake() {
    if (auto* cc = GetComponent<engine::CharacterController>())
        contacts_ = cc->onColliderHit.Subscribe(
            [this](const engine::ControllerColliderHit& hit) { OnControllerColliderHit(hit); });
}

void CharacterPusher::OnControllerColliderHit(const engine::ControllerColliderHit& hit) const {
    engine::Rigidbody* body = hit.rigidbody();
    // The controller reports each of its passes on its own, so a walking
    // move meets a box in its level pass, with a level direction; only the
    // pass that presses down onto a body leaves it alone.
    if (!body || body->isKinematic() || hit.moveDirection.y < -0.3f)
        return;
    // Replaces the body's velocity instead of adding to it, so its vertical speed becomes zero and
    // its mass plays no part.
    body->SetVelocity(glm::vec3(hit.moveDirection.x, 0, hit.moveDirection.z) * pushPower);
}
