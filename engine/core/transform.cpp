/*
 * Places objects in a parent/child tree and converts between local and world values. Setters store
 * a local position, rotation or scale and then stamp the transform through Touch(). World()
 * rebuilds the kept matrix, rotation and scale only when the newest stamp on the way to the root
 * has changed. World-space setters first take out the parent's share and store what is left as the
 * local value. SetParent goes through DetachChild and AttachChild, which keep the parent pointer
 * and the child list in step, and finally lets the World refresh the active state.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Brings an angle into 0 up to but not including 360. fmod keeps the sign of its input, so -450
// gives -90 and then 270, while 450 gives 90 directly.
float Normalize360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0)
        d += 360.0f;
    // fmod of a value just below 0 can round up to exactly 360.
    if (d >= 360.0f)
        d -= 360.0f;
    return d;
}

}  // namespace

// The rightmost factor acts on a vector first. EulerFromQuaternion takes the product apart in this
// same order, so the two must change together.
glm::quat QuaternionFromEuler(const glm::vec3& degrees) {
    const glm::quat qx = glm::angleAxis(glm::radians(degrees.x), glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(glm::radians(degrees.y), glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(degrees.z), glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 EulerFromQuaternion(const glm::quat& q) {
    // M = Ry * Rx * Rz; glm matrices are indexed [column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // In Ry * Rx * Rz this element is -sin(x), so it gives the X angle alone. Y and Z come from
    // ratios of elements in which cos(x) cancels out.
    const float m12 = m[2][1];
    float x, y, z;
    // Near 1, cos(x) approaches 0 and both atan2 calls would work on rounding noise.
    if (std::abs(m12) < 0.99999f) {
        x = std::asin(-m12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: Y and Z turn about the same axis.
        x = m12 < 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // Only the combined turn can be recovered here, and all of it goes to Y: Euler (90, 30,
        // 10) comes back as (90, 20, 0), the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Normalize360(glm::degrees(x)), Normalize360(glm::degrees(y)),
            Normalize360(glm::degrees(z))};
}

Transform::Transform(GameObject* owner) {
    gameObject_ = owner;
    transform_ = this;
    typeId_ = detail::ComponentTypeId<Transform>();
}

// [SECTION] Local and world values.

void Transform::SetLocalRotation(const glm::quat& q) {
    // Repeated Rotate calls multiply quaternions, and rounding would slowly change their length;
    // normalizing on each store stops that drift.
    localRotation_ = glm::normalize(q);
    Touch();
}

glm::vec3 Transform::localEulerAngles() const {
    return EulerFromQuaternion(localRotation_);
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = QuaternionFromEuler(degrees);
    Touch();
}

// Stamps start at 1, so the initial worldAt_ of 0 forces a build on first use. If this transform
// is stamped 5 and its parent 7, the chain is 7 and values kept at 5 are rebuilt.
const Transform::WorldValues& Transform::World() const {
    const uint64_t chain = worldStamp();
    if (worldAt_ == chain)
        return world_;
    const glm::mat4 local = glm::translate(glm::mat4(1), localPosition_) *
                            glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1), localScale_);
    if (parent_) {
        const WorldValues& up = parent_->World();
        world_.matrix = up.matrix * local;
        world_.rotation = up.rotation * localRotation_;
        // Scales multiply per axis and ignore rotation between levels. A child turned 90 degrees
        // about Z under a parent scaled (2, 1, 1) reports (2, 1, 1), although it is its own Y axis
        // that gets stretched.
        world_.scale = up.scale * localScale_;
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    worldAt_ = chain;
    return world_;
}

glm::mat4 Transform::localToWorldMatrix() const {
    return World().matrix;
}

// The inverse is computed on each call, unlike the kept forward matrix. It exists only while no
// scale on the way to the root is zero.
glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

// Uses the parent's full matrix: local (1, 0, 0) under an unrotated root at (10, 0, 0) with scale
// 2 gives (12, 0, 0).
glm::vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->World().rotation * localRotation_ : localRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
    // Solves parent * local = q for local, so the inverse has to stand on the left.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    Touch();
}

glm::vec3 Transform::eulerAngles() const {
    return EulerFromQuaternion(rotation());
}

void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(QuaternionFromEuler(degrees));
}

glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->World().scale * localScale_ : localScale_;
}

// [SECTION] Conversions.

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& d) const {
    return rotation() * d;
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
}

glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
    // A w of 0 cancels the matrix's translation column.
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0));
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& v) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(v, 0));
}

// [SECTION] Movement.

void Transform::Translate(const glm::vec3& delta, Space space) {
    // A Self delta is turned but not scaled, so a delta of length 1 moves the object one world
    // unit whatever its scale.
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
    const glm::quat r = QuaternionFromEuler(eulerDegrees);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes, on the left about the
        // world's.
        SetLocalRotation(localRotation_ * r);
    } else {
        SetRotation(r * rotation());
    }
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space space) {
    // A zero axis has no direction, and normalizing it would put NaN into the rotation.
    if (glm::length(axis) == 0)
        return;
    const glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * r);
    } else {
        SetRotation(r * rotation());
    }
}

void Transform::LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
    const glm::vec3 dir = worldPoint - position();
    if (glm::length(dir) < 1e-6f)
        return;
    glm::vec3 up = worldUp;
    // Looking along the up axis: any other up will do.
    if (glm::length(glm::cross(glm::normalize(dir), glm::normalize(up))) < 1e-6f)
        up = {0, 0, 1};
    // The left-handed variant points +Z at the target, which is the axis forward() reports.
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

// [SECTION] Hierarchy.

void Transform::AttachChild(Transform* child, size_t index) {
    child->parent_ = this;
    // The stamp is needed even though no local value changed: with an own stamp of 9, moving from
    // a parent stamped 4 to one stamped 6 would leave the chain at 9 and the old world values in
    // use.
    child->Touch();
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<ptrdiff_t>(index), child);
}

void Transform::DetachChild(Transform* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end())
        children_.erase(it);
    child->parent_ = nullptr;
    child->Touch();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_)
        return;
    // A cycle would leave the upward walks, such as root() and worldStamp(), without an end.
    if (parent == this || (parent && parent->IsChildOf(this))) {
        Log::Error("Cannot parent \"{}\" under itself or its own child", name());
        return;
    }
    // World values are computed through parent_, so they must be read before the links change.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();
    const int scene = gameObject()->sceneHandle();

    if (parent_)
        parent_->DetachChild(this);
    if (parent) {
        parent->AttachChild(this, parent->children_.size());
    } else {
        // A detached object stays in the scene it was in.
        gameObject()->scene_ = scene;
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1);
        // A world scale of 6 under a parent scale of 2 gives 3. A parent axis of 0 gives 0 instead
        // of a division by zero.
        localScale_ =
            glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                      ps.z != 0 ? worldScale.z / ps.z : 0);
        Touch();
    }
    // Comes last because it can run component hooks, which then see the final parent and
    // placement.
    World::Get().RefreshActive(gameObject());
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

size_t Transform::GetSiblingIndex() const {
    if (!parent_)
        return 0;
    const auto& s = parent_->children_;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

// The index counts positions after this transform is taken out: in [A, B, C], moving A to 1 gives
// [B, A, C]. Larger values are clamped to the end by AttachChild.
void Transform::SetSiblingIndex(size_t index) {
    if (!parent_)
        return;
    Transform* p = parent_;
    p->DetachChild(this);
    p->AttachChild(this, index);
}

void Transform::SetAsLastSibling() {
    if (parent_)
        SetSiblingIndex(parent_->children_.size());
}

// Takes the first child that matches at each level and does not go back to try a later one of the
// same name. An empty path gives null, and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : t->children_) {
            if (child->name() == part) {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        t = next;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return t == this ? nullptr : const_cast<Transform*>(t);
}

// The walk starts at this transform, so it counts as a child of itself. A null ancestor gives
// false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor)
            return true;
    return false;
}

std::string Transform::GetPath() const {
    std::string path = name();
    for (const Transform* t = parent_; t; t = t->parent_)
        path = t->name() + "/" + path;
    return path;
}

void Transform::DetachChildren() {
    // SetParent removes the child from children_, which is what ends the loop; taking the last one
    // avoids shifting the rest.
    while (!children_.empty())
        children_.back()->SetParent(nullptr, true);
}

}  // namespace engine
