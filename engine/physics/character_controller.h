#pragma once
// The character controller: an upright capsule moved by Move(displacement)
// with sweep and slide. A move runs in three passes:
//   up    the upward part of the displacement, plus the step offset when it
//         has a horizontal part (so low steps are climbed);
//   side  the horizontal part, sliding along what it meets; surfaces steeper
//         than the slope limit are walls, gentler ones are climbed along;
//   down  the step lift back and the downward part; the capsule stands on
//         what it meets, or slides down it when it is too steep.
// A capsule that something moved into (a kinematic platform, a door) is
// pushed out first. The controller collides with the layers the collision
// matrix gives its own layer, never with triggers or itself. Each contact
// of a move calls onColliderHit once. Collision flags: Sides when the side
// pass met something, Above when the upward part met a ceiling, Below when
// the down pass met ground.

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/event.h"
#include "engine/physics/collider.h"

namespace engine {

class Rigidbody;
class CharacterController;

enum CollisionFlags : uint8_t {
    None = 0,
    Sides = 1,
    Above = 2,
    Below = 4,
};

struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    glm::vec3 point{0};
    glm::vec3 normal{0};
    glm::vec3 moveDirection{0};  // unit direction of the pass that met it
    float moveLength = 0;        // how far that pass was asked to go

    Transform* transform() const;
    GameObject* gameObject() const;
    Rigidbody* rigidbody() const;
};

class CharacterController : public Collider {
public:
    CharacterController() = default;
    CharacterController(const CharacterController& other);

    const glm::vec3& center() const { return center_; }
    void SetCenter(const glm::vec3& c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    void SetHeight(float h);
    float stepOffset() const { return stepOffset_; }
    void SetStepOffset(float s) { stepOffset_ = s; }
    float slopeLimit() const { return slopeLimit_; }  // degrees
    void SetSlopeLimit(float degrees) { slopeLimit_ = degrees; }
    float skinWidth() const { return skinWidth_; }
    void SetSkinWidth(float w) { skinWidth_ = w; }

    // Moves the object's transform; returns the collision flags of the move.
    uint8_t Move(const glm::vec3& displacement);
    uint8_t collisionFlags() const { return flags_; }
    bool isGrounded() const { return (flags_ & Below) != 0; }
    // The displacement of the last move divided by the frame's time.
    const glm::vec3& velocity() const { return velocity_; }

    Event<const ControllerColliderHit&> onColliderHit;

    glm::vec3 ClosestPoint(const glm::vec3& point) const override;

private:
    glm::vec3 center_{0, 1, 0};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float stepOffset_ = 0.3f;
    float slopeLimit_ = 45.0f;
    float skinWidth_ = 0.08f;
    uint8_t flags_ = None;
    glm::vec3 velocity_{0};
};

}  // namespace engine
