#pragma once
// Rigid bodies. A body takes every collider on its object and below it
// (down to the next body) as its shape. A kinematic body follows its
// transform and pushes others; a dynamic one is moved by the simulation,
// which writes its transform after each step (a transform set by hand
// teleports it). Forces added during a fixed step act for that step.
//
// Drag follows the engine the system was written for: a drag d keeps
// e^-d of the velocity per second. The sleep threshold is a mass-normalised
// kinetic energy: a body whose energy stays below it for a while sleeps.

#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace engine {

struct BodyState;
struct PhysicsWorld;

enum class ForceMode : uint8_t {
    Force = 0,           // continuous, scaled by the step and the mass
    Impulse = 1,         // at once, scaled by the mass
    VelocityChange = 2,  // at once
    Acceleration = 5,    // continuous, scaled by the step
};

class Rigidbody : public Component {
public:
    Rigidbody();
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool gravity);
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    float sleepThreshold() const { return sleepThreshold_; }
    void SetSleepThreshold(float energy);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool freeze);

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(const glm::vec3& w);
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct PhysicsWorld;
    void Apply();
    float mass_ = 1;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    float sleepThreshold_ = 0.005f;
    bool freezeRotation_ = false;
    std::unique_ptr<BodyState> state_;
};

// Adds its force to the body on its object every fixed step.
class ConstantForce : public Component {
public:
    const glm::vec3& force() const { return force_; }
    void SetForce(const glm::vec3& f) { force_ = f; }
    void FixedUpdate() override;

private:
    glm::vec3 force_{0};
};

}  // namespace engine
