/*
 * Keeps the settings of colliders, rigid bodies and joints and passes them to the physics world.
 * These components register when enabled and leave when disabled or destroyed; state_ is the
 * world's record of them and is null outside it. Collider and joint setters store the value and
 * flag a structure change for a later sync, while Rigidbody setters write to the live Bullet body
 * through Apply. Queries that need rebuilt state sync first, then test state_ again. The
 * closest-point methods work from the transform and the stored sizes, except the base one, which
 * uses the shape's bounds.
 */
#include "engine/physics/collider.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// [SECTION] Collider

Collider::Collider() = default;

Collider::Collider(const Collider& other) : Component(other), isTrigger_(other.isTrigger_) {}

// Covers a collider destroyed while still registered. Existing may return null, and then there is
// no world to leave.
Collider::~Collider() {
    if (state_) {
        if (PhysicsWorld* w = PhysicsWorld::Existing())
            w->Remove(this);
    }
}

void Collider::OnEnable() {
    PhysicsWorld::Get().Add(this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Existing())
        w->Remove(this);
}

void Collider::SetIsTrigger(bool trigger) {
    isTrigger_ = trigger;
    if (state_)
        PhysicsWorld::Get().StructureChanged();
}

// Only marks the shape, so setting centre, radius and height in a row leaves the rebuilding to the
// next sync.
void Collider::ShapeChanged() {
    if (!state_)
        return;
    state_->shapeDirty = true;
    PhysicsWorld::Get().StructureChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!state_)
        return nullptr;
    PhysicsWorld::Get().Sync();
    // Tested again because the sync may have changed the record.
    return state_ ? state_->body : nullptr;
}

Bounds Collider::bounds() const {
    if (!state_)
        return {};
    PhysicsWorld::Get().Sync();
    if (!state_ || !state_->shape)
        return {};
    btVector3 lo, hi;
    // Uses the transform as it is now, combined with the shape's offset in the object.
    state_->shape->getAabb(WorldPose(*transform()) * state_->local, lo, hi);
    return Bounds::FromMinMax(ToGlm(lo), ToGlm(hi));
}

// Clamps to the world box of the shape; box, sphere and capsule colliders override this with their
// own geometry.
glm::vec3 Collider::ClosestPoint(const glm::vec3& point) const {
    const Bounds b = bounds();
    return glm::clamp(point, b.min(), b.max());
}

// [SECTION] shapes

glm::vec3 BoxCollider::ClosestPoint(const glm::vec3& point) const {
    const glm::vec3 scale = glm::abs(transform()->lossyScale());
    const glm::quat rot = transform()->rotation();
    const glm::vec3 centre = transform()->TransformPoint(center_);
    // Absolute values keep the half size from going negative under a mirrored scale, as clamp
    // needs its low end below its high end.
    const glm::vec3 half = glm::abs(size_) * 0.5f * scale;
    const glm::vec3 local = glm::inverse(rot) * (point - centre);
    // Clamped in the box's own frame, then turned back. With half size 0.5, local (2, 0.2, 0)
    // becomes (0.5, 0.2, 0), and a point inside stays put.
    return centre + rot * glm::clamp(local, -half, half);
}

glm::vec3 SphereCollider::ClosestPoint(const glm::vec3& point) const {
    const glm::vec3 s = glm::abs(transform()->lossyScale());
    // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale (1,
    // 2, 1) becomes 1.
    const float r = radius_ * std::max({s.x, s.y, s.z});
    const glm::vec3 centre = transform()->TransformPoint(center_);
    const glm::vec3 d = point - centre;
    const float len = glm::length(d);
    // Returning early for inside points also avoids dividing by zero at the centre.
    return len <= r ? point : centre + d * (r / len);
}

namespace {

// Finds the nearest point on the capsule's inner segment, then treats that point as the centre of
// a sphere.
glm::vec3 CapsuleClosest(const Transform& t, const glm::vec3& center, float radius, float height,
                         const glm::vec3& point) {
    const glm::vec3 s = glm::abs(t.lossyScale());
    const float r = radius * std::max(s.x, s.z);
    // Half the segment between the cap centres: height 2 and radius 0.5 give 0.5. A height below
    // twice the radius gives 0, which leaves a sphere and keeps the clamp range valid.
    const float half = std::max(0.0f, height * s.y * 0.5f - r);
    const glm::vec3 centre = t.TransformPoint(center);
    const glm::vec3 up = t.rotation() * glm::vec3(0, 1, 0);
    const float along = std::clamp(glm::dot(point - centre, up), -half, half);
    const glm::vec3 axis = centre + up * along;
    const glm::vec3 d = point - axis;
    const float len = glm::length(d);
    return len <= r ? point : axis + d * (r / len);
}

}  // namespace

glm::vec3 CapsuleCollider::ClosestPoint(const glm::vec3& point) const {
    return CapsuleClosest(*transform(), center_, radius_, height_, point);
}

glm::vec3 CharacterController::ClosestPoint(const glm::vec3& point) const {
    return CapsuleClosest(*transform(), center_, radius_, height_, point);
}

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> triangles) {
    vertices_ = std::move(vertices);
    triangles_.clear();
    // Written as i + 2 so that a list shorter than three does not wrap the unsigned size. Of seven
    // indices, two triangles are read and the last index is dropped.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        // One bad index drops its whole triangle, so the stored indices stay within vertices_. The
        // check uses the member because the parameter has been moved from.
        if (triangles[i] < vertices_.size() && triangles[i + 1] < vertices_.size() &&
            triangles[i + 2] < vertices_.size()) {
            triangles_.insert(triangles_.end(), {triangles[i], triangles[i + 1], triangles[i + 2]});
        }
    }
    ShapeChanged();
}

// [SECTION] Rigidbody

Rigidbody::Rigidbody() = default;

// Velocity lives in the Bullet body, not here, so a copy does not take over the motion of its
// source.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass_(other.mass_),
      isKinematic_(other.isKinematic_),
      useGravity_(other.useGravity_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      sleepThreshold_(other.sleepThreshold_),
      freezeRotation_(other.freezeRotation_) {}

Rigidbody::~Rigidbody() {
    if (state_) {
        if (PhysicsWorld* w = PhysicsWorld::Existing())
            w->Remove(this);
    }
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().Add(this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Existing())
        w->Remove(this);
}

// Writes the whole set of settings to the body, so a setter need only store its value and call
// this. Outside the world it does nothing and the value is just kept.
void Rigidbody::Apply() {
    if (!state_)
        return;
    btRigidBody& b = *state_->body;
    int flags = b.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (isKinematic_) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.setMassProps(0, btVector3(0, 0, 0));
        // A kinematic body is moved from outside the solver, so it must not be put to sleep for
        // lack of velocity.
        b.setActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(0, 0, 0);
        // Bullet takes zero mass to mean a static body, so a dynamic one gets at least 0.0001.
        const float m = std::max(mass_, 1e-4f);
        b.getCollisionShape()->calculateLocalInertia(m, inertia);
        b.setMassProps(m, inertia);
        // Bullet's plain setter does not leave DISABLE_DEACTIVATION, so a body that stops being
        // kinematic needs the forced call to be able to sleep again.
        if (b.getActivationState() == DISABLE_DEACTIVATION)
            b.forceActivationState(ACTIVE_TAG);
    }
    // Must follow setMassProps, which marks a body of zero mass as static; writing the flags
    // afterwards leaves a kinematic body kinematic only.
    b.setCollisionFlags(flags);
    // The flag stops Bullet from giving the body world gravity when it is added; the next call
    // sets the gravity it has now, and needs the mass already set.
    b.setFlags(useGravity_ ? 0 : BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(useGravity_ ? PhysicsWorld::Get().world.getGravity() : btVector3(0, 0, 0));
    // Gives the share of speed lost in one second, the form Bullet's damping takes. Drag 1 gives
    // about 0.632, leaving 0.368 of the speed; negative drag counts as 0.
    const auto keep = [](float d) {
        return std::clamp(1.0f - std::exp(-std::max(d, 0.0f)), 0.0f, 1.0f);
    };
    b.setDamping(keep(drag_), keep(angularDrag_));
    // The threshold is energy per unit of mass, so the speed comes from v * v / 2: 0.005 gives
    // 0.1. The same number serves for linear and angular speed.
    const float v = std::sqrt(2.0f * std::max(sleepThreshold_, 0.0f));
    b.setSleepingThresholds(v, v);
    b.setAngularFactor(freezeRotation_ ? 0.0f : 1.0f);
    // Recomputes the world inertia from the local one set above, which would otherwise stay out of
    // date.
    b.updateInertiaTensor();
}

void Rigidbody::SetMass(float m) {
    mass_ = m;
    Apply();
}
void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic == isKinematic_)
        return;
    isKinematic_ = kinematic;
    if (state_)
        PhysicsWorld::Get().StructureChanged();
    // Changes the present body at once, without waiting for the structure change to be handled.
    Apply();
}
void Rigidbody::SetUseGravity(bool gravity) {
    useGravity_ = gravity;
    Apply();
}
void Rigidbody::SetDrag(float d) {
    drag_ = d;
    Apply();
}
void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = d;
    Apply();
}
void Rigidbody::SetSleepThreshold(float energy) {
    sleepThreshold_ = energy;
    Apply();
}
void Rigidbody::SetFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    // The angular factor only blocks new turning, so spin the body already has must be cleared
    // here.
    if (state_ && freeze)
        state_->body->setAngularVelocity(btVector3(0, 0, 0));
    Apply();
}

glm::vec3 Rigidbody::velocity() const {
    return state_ ? ToGlm(state_->body->getLinearVelocity()) : glm::vec3(0);
}
void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (!state_)
        return;
    state_->body->setLinearVelocity(ToBt(v));
    // A sleeping body is not simulated, so the new velocity would have no effect without waking
    // it.
    state_->body->activate(true);
}
glm::vec3 Rigidbody::angularVelocity() const {
    return state_ ? ToGlm(state_->body->getAngularVelocity()) : glm::vec3(0);
}
void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (!state_)
        return;
    state_->body->setAngularVelocity(ToBt(w));
    state_->body->activate(true);
}
glm::vec3 Rigidbody::position() const {
    return transform()->position();
}
// Goes through the transform, so it works outside the world too.
void Rigidbody::SetPosition(const glm::vec3& p) {
    transform()->SetPosition(p);
}
glm::quat Rigidbody::rotation() const {
    return transform()->rotation();
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!state_ || isKinematic_)
        return;
    btRigidBody& b = *state_->body;
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels Bullet's division: acceleration 3 on mass 2 is force
            // 6. The floor matches the one in Apply.
            b.applyCentralForce(ToBt(force * std::max(mass_, 1e-4f)));
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            // Added straight to the velocity, so mass plays no part.
            b.setLinearVelocity(b.getLinearVelocity() + ToBt(force));
            break;
    }
    b.activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (!state_ || isKinematic_)
        return;
    btRigidBody& b = *state_->body;
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        b.applyTorque(ToBt(torque));
    else
        b.applyTorqueImpulse(ToBt(torque));
    b.activate(true);
}

bool Rigidbody::IsSleeping() const {
    return state_ && state_->body->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::WakeUp() {
    if (state_)
        state_->body->activate(true);
}
void Rigidbody::Sleep() {
    if (state_ && !isKinematic_) {
        // Cleared first so that the body does not resume its old motion when woken. Kinematic
        // bodies are left out, as Apply keeps them from deactivating.
        state_->body->setLinearVelocity(btVector3(0, 0, 0));
        state_->body->setAngularVelocity(btVector3(0, 0, 0));
        state_->body->forceActivationState(ISLAND_SLEEPING);
    }
}

void ConstantForce::FixedUpdate() {
    // AddForce also wakes a dynamic body, so it does not stay asleep while this runs.
    if (Rigidbody* body = GetComponent<Rigidbody>())
        body->AddForce(force_);
}

// [SECTION] Joint

Joint::Joint(Kind kind) : kind_(kind) {}

// The copy constructor leaves connected_ on the source's body; this swaps in the mapped one, so a
// cloned ragdoll is not tied to the original. With no connected body the joint stays tied to the
// world.
void Joint::OnCloned(const CloneMap& map) {
    if (Rigidbody* body = connected_.Get())
        SetConnectedBody(map.Map(body));
}

Joint::Joint(const Joint& other)
    : Component(other),
      kind_(other.kind_),
      connected_(other.connected_),
      anchor_(other.anchor_),
      axis_(other.axis_),
      low_(other.low_),
      high_(other.high_),
      swing_(other.swing_),
      twist_(other.twist_) {}

Joint::~Joint() {
    if (state_) {
        if (PhysicsWorld* w = PhysicsWorld::Existing())
            w->Remove(this);
    }
}

void Joint::OnEnable() {
    PhysicsWorld::Get().Add(this);
}
void Joint::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Existing())
        w->Remove(this);
}
// The joint setters come through here: none edits the live constraint, they only flag the change.
void Joint::Changed() {
    if (state_)
        PhysicsWorld::Get().StructureChanged();
}
void Joint::SetConnectedBody(Rigidbody* body) {
    connected_ = body;
    Changed();
}
void Joint::SetAnchor(const glm::vec3& a) {
    anchor_ = a;
    Changed();
}
void Joint::SetAxis(const glm::vec3& a) {
    axis_ = a;
    Changed();
}
void Joint::SetLimits(float low, float high) {
    low_ = low;
    high_ = high;
    Changed();
}
void Joint::SetSwingTwist(float swing, float twist) {
    swing_ = swing;
    twist_ = twist;
    Changed();
}
bool Joint::isFormed() const {
    if (!state_)
        return false;
    PhysicsWorld::Get().Sync();
    // A registered joint can still lack a constraint, so having a record is not enough; the sync
    // settles pending changes before the answer.
    return state_ && state_->constraint != nullptr;
}

}  // namespace engine
