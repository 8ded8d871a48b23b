/*
 * Moves a capsule by sweeping its shape through the Bullet world, then writes the result to the
 * object's transform. Move syncs the world, pushes the capsule out of overlaps, and runs its up,
 * side and down passes over one running centre, so a pass starts where the one before ended.
 * MoveSweep and Overlaps filter what Bullet finds and keep the nearest hit or the deepest push.
 * The order matters: the down pass gives back the step lift that the up pass measured. Hits set
 * flags_ and reach listeners while the move is still under way.
 */
#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {

constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;

// A null collider means the path was clear; fraction is the share of the motion covered before
// contact, from 0 to 1.
struct SweepHit {
    Collider* collider = nullptr;
    float fraction = 1;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
};

// What the capsule meets along a motion: the nearest surface it moves into.
struct MoveSweep : btCollisionWorld::ConvexResultCallback {
    MoveSweep(const btCollisionObject* s, int32_t m, const btVector3& motion)
        : self(s), mask(m), motion(motion) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !ConvexResultCallback::needsCollision(proxy))
            return false;
        // An object owned by a single collider can be refused here. Others go on to
        // addSingleResult, where the child index tells which collider was met.
        if (o->getUserIndex() == static_cast<int>(OwnerKind::Collider))
            return PhysicsWorld::Accepts(static_cast<const Collider*>(o->getUserPointer()), mask,
                                         false);
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::ColliderOf(r.m_hitCollisionObject, child);
        if (!PhysicsWorld::Accepts(c, mask, false))
            return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        // Surfaces it moves away from or along do not stop it.
        if (n.dot(motion) >= -1e-6f * motion.length())
            return m_closestHitFraction;
        // Lowering the closest fraction makes Bullet pass over farther hits, so hit ends up as the
        // nearest accepted one. The refusals above return the fraction unchanged and leave the
        // search as it was.
        m_closestHitFraction = r.m_hitFraction;
        hit.collider = c;
        hit.fraction = r.m_hitFraction;
        hit.point = r.m_hitPointLocal;
        hit.normal = n.normalized();
        return r.m_hitFraction;
    }
    const btCollisionObject* self;
    int32_t mask;
    // Not normalised, which is why the facing test scales its tolerance by the length.
    btVector3 motion;
    SweepHit hit;
};

// Both ends use the identity rotation, so the capsule is swept upright however the object is
// turned.
SweepHit Sweep(PhysicsWorld& w, const btCollisionObject* self, const btConvexShape* shape,
               int32_t mask, const btVector3& from, const btVector3& motion) {
    MoveSweep cb(self, mask, motion);
    const btTransform a(btQuaternion::getIdentity(), from);
    const btTransform b(btQuaternion::getIdentity(), from + motion);
    w.world.convexSweepTest(shape, a, b, cb, 0);
    return cb.hit;
}

// The push that takes the capsule out of what overlaps it.
struct Overlaps : btCollisionWorld::ContactResultCallback {
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && ContactResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        const bool selfIsA = a->getCollisionObject() == self;
        const btCollisionObjectWrapper* other = selfIsA ? b : a;
        Collider* c = PhysicsWorld::ColliderOf(other->getCollisionObject(), other->m_index);
        // Bullet gives penetration as a negative distance, so depth is positive inside; touches of
        // 0.0001 or less ask for no push.
        const float depth = -cp.getDistance();
        if (depth <= 1e-4f || !PhysicsWorld::Accepts(c, mask, false))
            return 0;
        // The capsule may come as either A or B. Bullet's normal points from B towards A, so it is
        // flipped when needed to point out of the other surface.
        const btVector3 n = selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        const btVector3 p = n * depth;
        // The deepest push along each axis, so two contacts of one surface count once.
        for (int i = 0; i < 3; ++i) {
            // Two floor contacts 0.1 and 0.06 deep push up by 0.1, not 0.16. For opposite signs
            // the larger magnitude wins.
            if (std::fabs(p[i]) > std::fabs(push[i]))
                push[i] = p[i];
        }
        return 0;
    }
    const btCollisionObject* self = nullptr;
    int32_t mask = 0;
    btVector3 push{0, 0, 0};
};

}  // namespace

Transform* ControllerColliderHit::transform() const {
    return collider ? collider->transform() : nullptr;
}
GameObject* ControllerColliderHit::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}
Rigidbody* ControllerColliderHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

// Copies the settings only: flags, velocity and onColliderHit listeners start fresh in the copy.
CharacterController::CharacterController(const CharacterController& other)
    : Collider(other),
      center_(other.center_),
      radius_(other.radius_),
      height_(other.height_),
      stepOffset_(other.stepOffset_),
      slopeLimit_(other.slopeLimit_),
      skinWidth_(other.skinWidth_) {}

// Centre, radius and height are part of the shape and must mark it changed; step offset, slope
// limit and skin width are read anew by Move.
void CharacterController::SetCenter(const glm::vec3& c) {
    center_ = c;
    ShapeChanged();
}
void CharacterController::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CharacterController::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}

uint8_t CharacterController::Move(const glm::vec3& displacement) {
    PhysicsWorld& w = PhysicsWorld::Get();
    // Must come before state_ is read, since pending shape changes are rebuilt by a sync.
    w.Sync();
    Transform* t = transform();
    const glm::vec3 start = t->position();
    flags_ = None;
    btCollisionObject* self = state_ && state_->object ? state_->object.get() : nullptr;
    // With no capsule in the world there is nothing to sweep: the whole displacement is applied
    // without collision and the flags are None.
    if (!self || !self->getBroadphaseHandle() || !state_->shape) {
        t->SetPosition(start + displacement);
        return flags_;
    }
    const auto* shape = static_cast<const btConvexShape*>(state_->shape.get());
    const int32_t mask = static_cast<int32_t>(w.matrix[gameObject()->layer()]);
    // From the transform's position to the capsule's centre in world axes; subtracted again at the
    // end, so the passes need only track the centre.
    const btVector3 offset = WorldPose(*t).getBasis() * state_->local.getOrigin();
    btVector3 centre = ToBt(start) + offset;
    // The floor of 0.001 keeps a gap to surfaces even for a zero or negative skin width.
    const float skin = std::max(skinWidth_, 1e-3f);
    // The least upward normal that counts as ground. At 45 degrees it is about 0.707: a 30 degree
    // slope (0.866) is walkable, a 60 degree one (0.5) is a wall.
    const float walkable = std::cos(glm::radians(std::clamp(slopeLimit_, 0.0f, 90.0f)));

    // Needed before contactTest, which reads the object's own transform; the sweeps are given the
    // centre directly.
    auto place = [&] { self->setWorldTransform(btTransform(btQuaternion::getIdentity(), centre)); };
    // Listeners run before the transform is written, so they still see the old position, and a
    // position they set on it is overwritten when the move ends.
    auto report = [&](const SweepHit& h, const btVector3& dir, float length) {
        ControllerColliderHit hit;
        hit.controller = this;
        hit.collider = h.collider;
        hit.point = ToGlm(h.point);
        hit.normal = ToGlm(h.normal);
        hit.moveDirection = ToGlm(dir);
        hit.moveLength = length;
        onColliderHit.Invoke(hit);
    };
    // Moves along `motion`, sliding `iterations` times; `slide` turns what is
    // left after a hit. Returns the distance covered.
    auto pass = [&](btVector3 motion, int iterations, auto&& onHit) {
        for (int i = 0; i < iterations && motion.length2() > 1e-12f; ++i) {
            const float length = motion.length();
            const btVector3 dir = motion / length;
            const SweepHit h = Sweep(w, self, shape, mask, centre, motion);
            if (!h.collider) {
                centre += motion;
                return;
            }
            // Stops one skin short of the surface. For length 1, fraction 0.5 and skin 0.08 it
            // travels 0.42 and hands on 0.58; a hit closer than the skin gives 0, never a step
            // back.
            const float travel = std::max(0.0f, h.fraction * length - skin);
            centre += dir * travel;
            report(h, dir, length);
            motion = onHit(h, dir * (length - travel));
        }
    };

    // Pushed out of whatever moved into the capsule.
    place();
    // One push can lead into another surface, so the test is repeated from the new place until the
    // push is negligible or the tries run out.
    for (int i = 0; i < kRecoverIterations; ++i) {
        Overlaps o;
        o.self = self;
        o.mask = mask;
        w.world.contactTest(self, o);
        if (o.push.length2() < 1e-10f)
            break;
        // Slightly more than the measured depth, so that rounding does not leave the capsule
        // touching.
        centre += o.push * 1.001f;
        place();
        if (o.push.y() > 0)
            flags_ |= Below;
    }

    const btVector3 d = ToBt(displacement);
    const btVector3 side(d.x(), 0, d.z());
    const bool walking = side.length2() > 1e-12f;
    const float rise = std::max(d.y(), 0.0f);
    const float lift = walking ? stepOffset_ : 0.0f;

    // Up: the rise, and the step lift when walking.
    const btVector3 before = centre;
    pass(btVector3(0, rise + lift, 0), 1, [&](const SweepHit&, const btVector3&) {
        // A ceiling met by the step lift alone is not reported as Above.
        if (rise > 0)
            flags_ |= Above;
        return btVector3(0, 0, 0);
    });
    // The part of the step lift really gained. With rise 0.1 and step 0.3, a ceiling that allows
    // 0.25 leaves 0.15 to give back, so the down pass does not sink below the starting level.
    const float lifted = std::max(0.0f, centre.y() - before.y() - rise);

    // Side: slide along walls; climb along gentle slopes.
    pass(side, kSlideIterations, [&](const SweepHit& h, const btVector3& left) {
        if (h.normal.y() >= walkable) {
            flags_ |= Below;
            // Removes the part going into the slope. On a 30 degree slope, 1 unit left along x
            // becomes 0.75 forward and 0.433 up.
            return left - h.normal * left.dot(h.normal);
        }
        flags_ |= Sides;
        // The wall's normal is flattened so that a leaning wall turns the motion sideways without
        // lifting or lowering the capsule.
        btVector3 flat(h.normal.x(), 0, h.normal.z());
        if (flat.length2() < 1e-12f)
            return btVector3(0, 0, 0);
        flat.normalize();
        btVector3 rest = left - flat * left.dot(flat);
        // An earlier gentle slope may have given the motion an upward part; a wall ends that
        // climb.
        rest.setY(0);
        return rest;
    });

    // Whether what the capsule stands on is walkable: on an edge (a step's
    // rim) the contact leans, so the face just beyond the contact decides.
    auto standable = [&](const SweepHit& h) {
        if (h.normal.y() >= walkable)
            return true;
        btVector3 out = h.point - centre;
        out.setY(0);
        if (out.length2() < 1e-12f)
            return false;
        out = out.normalized() * 0.02f;
        // Looks 0.02 beyond the contact, from 0.05 above to 0.1 below it. A step's rim may give a
        // leaning normal, while this ray finds the flat top with a normal of 1.
        const btVector3 from = h.point + out + btVector3(0, 0.05f, 0);
        const btVector3 to = h.point + out - btVector3(0, 0.1f, 0);
        btCollisionWorld::ClosestRayResultCallback ray(from, to);
        w.world.rayTest(from, to, ray);
        return ray.hasHit() && ray.m_collisionObject != self &&
               ray.m_hitNormalWorld.normalized().y() >= walkable;
    };

    // Down: the step lift back and the fall; stand on gentle ground, slide
    // down steep ground.
    const float drop = lifted + std::max(-d.y(), 0.0f);
    pass(btVector3(0, -drop, 0), kSlideIterations, [&](const SweepHit& h, const btVector3& left) {
        flags_ |= Below;
        if (standable(h))
            return btVector3(0, 0, 0);
        return left - h.normal * left.dot(h.normal);
    });

    const glm::vec3 end = ToGlm(centre - offset);
    t->SetPosition(end);
    // The collision object, its broadphase box and the recorded pose follow at once, so later
    // queries meet the capsule where it now stands.
    place();
    w.world.updateSingleAabb(self);
    state_->pose = WorldPose(*t);
    const float dt = Time::inFixedTimeStep() ? Time::fixedDeltaTime() : Time::deltaTime();
    // Measured from the real positions, so blocked motion lowers it and the push out of overlaps
    // counts. Moving 0.1 in 0.02 seconds gives 5; a zero time step gives zero.
    velocity_ = dt > 0 ? (end - start) / dt : glm::vec3(0);
    return flags_;
}

}  // namespace engine
