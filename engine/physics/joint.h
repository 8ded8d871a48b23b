#pragma once
// Joints between the body on the joint's object and a connected body (or
// the world when none): enough for a ragdoll. The anchor is in the joint's
// object frame; the joint forms where the two bodies stand when it enters
// the world.
//   FixedJoint      holds the two together;
//   HingeJoint      turns about `axis`, within [lowLimit, highLimit] degrees;
//   CharacterJoint  swings within `swingLimit` degrees of its axis and
//                   twists within `twistLimit` degrees about it.

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class Rigidbody;
struct JointState;
struct PhysicsWorld;

class Joint : public Component {
public:
    enum class Kind : uint8_t { Fixed, Hinge, Character };

    Joint(const Joint& other);
    ~Joint() override;

    Kind kind() const { return kind_; }
    Rigidbody* connectedBody() const { return connected_.Get(); }
    void SetConnectedBody(Rigidbody* body);
    const glm::vec3& anchor() const { return anchor_; }
    void SetAnchor(const glm::vec3& a);
    const glm::vec3& axis() const { return axis_; }
    void SetAxis(const glm::vec3& a);
    // Hinge limits in degrees.
    float lowLimit() const { return low_; }
    float highLimit() const { return high_; }
    void SetLimits(float low, float high);
    // Character joint limits in degrees.
    float swingLimit() const { return swing_; }
    float twistLimit() const { return twist_; }
    void SetSwingTwist(float swing, float twist);
    // Whether the joint holds (both bodies are in the world).
    bool isFormed() const;

    void OnEnable() override;
    void OnDisable() override;
    // A copied joint holds the copy of its connected body.
    void OnCloned(const CloneMap& map) override;

protected:
    explicit Joint(Kind kind);

private:
    friend struct PhysicsWorld;
    void Changed();
    Kind kind_;
    Ref<Rigidbody> connected_;
    glm::vec3 anchor_{0};
    glm::vec3 axis_{1, 0, 0};
    float low_ = -45, high_ = 45;
    float swing_ = 40, twist_ = 20;
    std::unique_ptr<JointState> state_;
};

class FixedJoint : public Joint {
public:
    FixedJoint() : Joint(Kind::Fixed) {}
};
class HingeJoint : public Joint {
public:
    HingeJoint() : Joint(Kind::Hinge) {}
};
class CharacterJoint : public Joint {
public:
    CharacterJoint() : Joint(Kind::Character) {}
};

}  // namespace engine
