#pragma once
// Transform: position, rotation and scale of an object, relative to its
// parent, and the object hierarchy itself (parent and ordered children).
// Angles at this boundary are degrees; Euler angles follow the engine
// convention the system was written for: rotation applied Z, then X, then Y,
// with a left-handed frame (+Z forward, +Y up, +X right).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace engine {

class Transform final : public Component {
public:
    explicit Transform(GameObject* owner);

    // [SECTION] Local values (relative to the parent).
    const glm::vec3& localPosition() const { return localPosition_; }
    // By value, and stored member by member: callers build the vector in
    // registers, and a whole-vector copy makes g++ merge it through the
    // stack, where an 8-byte reload of a 4-byte store stalls on store
    // forwarding; member stores let it write just what changed.
    void SetLocalPosition(glm::vec3 p) {
        localPosition_.x = p.x;
        localPosition_.y = p.y;
        localPosition_.z = p.z;
        Touch();
    }
    const glm::quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q);
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalScale(glm::vec3 s) {
        localScale_.x = s.x;
        localScale_.y = s.y;
        localScale_.z = s.z;
        Touch();
    }

    // [SECTION] World values.
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    // World scale as far as a rotated, scaled hierarchy allows.
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    // [SECTION] Conversions between local and world space.
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    // Rotation only.
    glm::vec3 TransformDirection(const glm::vec3& d) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
    // Rotation and scale, no translation.
    glm::vec3 TransformVector(const glm::vec3& v) const;
    glm::vec3 InverseTransformVector(const glm::vec3& v) const;

    // [SECTION] Movement.
    enum class Space { Self, World };
    void Translate(const glm::vec3& delta, Space space = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void Rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
    void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = {0, 1, 0});

    // [SECTION] Hierarchy.
    Transform* parent() const { return parent_; }
    // Keeps the world position, rotation and scale by default, as the engine
    // does; pass false to keep the local values instead.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t index) const { return children_.at(index); }
    const std::vector<Transform*>& children() const { return children_; }
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A child by name, or by "a/b/c" path below this transform; inactive
    // children are found too.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    // "root/child/grandchild".
    std::string GetPath() const;
    void DetachChildren();

    // Counts every change of any transform (placement or parent), so that
    // followers such as physics can tell cheaply whether anything moved.
    static uint64_t changeCount() { return changes_; }
    // The newest change of this transform or one above it: while it stays
    // the same, so do the world values.
    // Kept per transform until any transform changes, so siblings share
    // their parents' walk (a body's bones, a map's colliders).
    uint64_t worldStamp() const {
        if (chainAt_ == changes_)
            return chain_;
        uint64_t chain = stamp_;
        if (parent_) {
            const uint64_t above = parent_->worldStamp();
            chain = chain > above ? chain : above;
        }
        chain_ = chain;
        chainAt_ = changes_;
        return chain;
    }

private:
    friend class GameObject;
    friend class World;
    void AttachChild(Transform* child, size_t index);
    void DetachChild(Transform* child);

    // The world values are kept until this transform or one above it
    // changes: each change stamps its transform with the change count, and
    // the kept values are good while no stamp along the chain is newer than
    // theirs. Reading them is then a walk up the parents, not a product of
    // matrices all the way up.
    struct WorldValues {
        glm::mat4 matrix{1};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1};
    };
    void Touch() { stamp_ = ++changes_; }
    const WorldValues& World() const;

    glm::vec3 localPosition_{0};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t stamp_ = ++changes_;
    mutable uint64_t chain_ = 0;    // worldStamp() ...
    mutable uint64_t chainAt_ = 0;  // ... when the change count was this
    mutable uint64_t worldAt_ = 0;  // the chain's newest stamp when kept
    mutable WorldValues world_;
    inline static uint64_t changes_ = 0;
};

// Quaternion from Euler degrees in the convention above, and back (angles
// in 0..360).
glm::quat QuaternionFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuaternion(const glm::quat& q);

}  // namespace engine
