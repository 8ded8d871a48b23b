#pragma once
// The runner of scripted camera and control moves on the local soldier: the
// 180-degree turn, the rocket and shotgun jumps (tilt the view to the feet,
// fire, jump, tilt back) and the zombie strike (a timed rage in third
// person with forced running, continuous attacks and a speed boost). While
// a move runs it raises block flags and a speed multiplier that the control
// loop, the look, the firing controller and the stun test obey.

#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace engine {
class Transform;
}

class SoldierCamera;
class SoldierController;

class SoldierCameraExtension : public engine::Component {
public:
    using RotationCallback = void (SoldierCameraExtension::*)(const glm::vec3&);

    float _reverseSpeed = 3;  // a full turn takes 1/3 s
    float _tiltSpeed = 4;
    float _jumpDuration = 0.25f;
    float _liftingDelay = 0.3f;
    float _liftingSpeed = 4;
    float _rocketJumpDelay = 0.21f;
    float _rocketTiltAngle = 70;
    float _shotgunTiltAngle = 90;

    bool blockRotation = false;  // the look must not turn body and camera
    bool blockMovement = false;  // the control loop must not read movement input
    bool blockStunning = false;  // hits do not stun
    bool blockShooting = false;  // auto-shoot leaves the trigger alone
    bool speedMultiplierOn = false;
    float speedMultiplier = 1.3f;  // replaces the weapon's while speedMultiplierOn

    // The local firing controller's trigger. Filled by the weapons.
    static std::function<void(bool shooting)>& TriggerSlot();

    void OnDisable() override;

    // Each starts its move unless one of the same kind runs.
    void Reverse();
    void MakeRocketJump();
    void MakeShotgunJump();
    void MakeZombieStrike();
    // The zombie's aim found a target: the strike ends half a second later.
    void OnShot();

    bool BlockRotation() const { return blockRotation; }
    bool BlockMovement() const { return blockMovement; }
    bool BlockStunning() const { return blockStunning; }
    bool BlockShooting() const { return blockShooting; }
    void GetSpeedMultiplier(float& value) const {
        if (speedMultiplierOn)
            value = speedMultiplier;
    }
    bool ReverseRunning() const { return static_cast<bool>(_reverseCoroutine); }
    bool RocketJumpRunning() const { return static_cast<bool>(_rocketJumpCoroutine); }
    bool ShotgunJumpRunning() const { return static_cast<bool>(_shotgunJumpCoroutine); }
    bool ZombieStrikeRunning() const { return static_cast<bool>(_zombieStirkeCoroutine); }

    // [SECTION] Building blocks.
    engine::Task Rotate(engine::Transform* tr, glm::vec3 addRot, float speed, RotationCallback cb,
                        std::function<void()> done);
    engine::Task FixRotation(engine::Transform* tr, glm::vec3 targetRot, float time,
                             RotationCallback cb, std::function<void()> done);
    engine::Task LookAtFoots(engine::Transform* tr, float rotationAngle, float curAngle);
    engine::Task LookAtTarget(engine::Transform* tr, float rotationAngle, float curAngle);
    engine::Task FixCameraRotation(engine::Transform* tr, float curAngle, float time);
    engine::Task FixSoldierRotation(float time);
    engine::Task FixSoldierMovement(float time, glm::vec3 moveDir);
    engine::Task FixSoldierStunning(float time);
    engine::Task SoldierSpeedMultiplier(float multiplier, float time);
    engine::Task ShotContinous(float time);
    engine::Task Shot();
    engine::Task Jump();
    engine::Task OnShot(float time);

    // Pitches beyond 90 become negative: looking up is negative.
    static float GetXRotationAngle(const engine::Transform& tr);
    void SetRotation(engine::Transform* tr, const glm::vec3& r, RotationCallback cb);
    void UpdateSoldierCameraXValue(const glm::vec3& r);
    void UpdateSoldierCameraYValue(const glm::vec3& r);
    void ForceDoneCoroutineIfNeed(engine::Task& task);

private:
    engine::Task ReverseTask();
    engine::Task RocketJumpTask();
    engine::Task ShotgunJumpTask();
    engine::Task ZombieStrikeTask();
    void EndStrike();
    SoldierController* Controller() const;
    SoldierCamera* Look() const;
    engine::Transform* FpsCameraTransform() const;
    static void Trigger(bool shooting);

    engine::Task _reverseCoroutine;
    engine::Task _shotgunJumpCoroutine;
    engine::Task _rocketJumpCoroutine;
    engine::Task _zombieStirkeCoroutine;
    bool _forcing = false;  // remaining steps run at once
};
