/*
 * Answers ray, sphere and overlap queries against the shared Bullet world and passes layer,
 * gravity and step calls on to it. A query first syncs the world with the scene's transforms, then
 * runs with a callback that filters by layer mask and trigger rule, on the broadphase proxy and
 * again on the collider found. The ray and sweep callbacks keep the nearest accepted hit as a
 * fraction of the cast's length, and that fraction times the length is the distance reported.
 */
#include "engine/physics/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_sweep.h"

namespace engine {

namespace {

// UseGlobal defers to the world's switch, Ignore gives false and Collide true. Queries resolve
// this once, so their callbacks carry a plain bool.
bool HitTriggers(QueryTriggerInteraction q) {
    if (q == QueryTriggerInteraction::UseGlobal)
        return Physics::queriesHitTriggers();
    return q == QueryTriggerInteraction::Collide;
}

// Cheap test before any shape work. A standalone collider is judged by its own layer and trigger
// flag; a body's members may lie on different layers, so addSingleResult judges the member that
// was hit.
bool ObjectMayPass(const btBroadphaseProxy* proxy, int32_t mask, bool triggers) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == static_cast<int>(OwnerKind::Collider))
        return PhysicsWorld::Accepts(static_cast<const Collider*>(o->getUserPointer()), mask,
                                     triggers);
    return true;  // a body: its members are checked one by one
}

// The nearest hit that passes the mask and trigger rule, skipping a start
// inside (fraction 0) and the inside faces of what the ray leaves.
struct RayCallback : btCollisionWorld::RayResultCallback {
    RayCallback(const btVector3& d, int32_t m, bool t) : dir(d), mask(m), triggers(t) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                  btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) && ObjectMayPass(proxy, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound shape Bullet puts the child's index in m_triangleIndex. With -1
        // ColliderOf falls back to a body's first member.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::ColliderOf(r.m_collisionObject, child);
        // Returning the unchanged fraction refuses the hit and leaves the limit where it was, so a
        // refused trigger at 3 does not hide a wall at 7.
        if (!PhysicsWorld::Accepts(c, mask, triggers))
            return m_closestHitFraction;
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() *
                                                r.m_hitNormalLocal;
        // With dir (1, 0, 0) a front face has normal (-1, 0, 0) and a dot of -1, so it counts. An
        // exit face gives +1 and a grazing one 0, and both are refused.
        if (r.m_hitFraction <= 0 || n.dot(dir) >= 0)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = n;
        return r.m_hitFraction;
    }
    btVector3 dir;
    int32_t mask;
    bool triggers;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};
};

// Both paths of SphereSweep, closed form and Bullet's cast, report here and share
// m_closestHitFraction as their limit. addSingleResult does not compare distances itself: a caller
// must report a hit only when it is nearer than that limit.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(int32_t m, bool t) : mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ConvexResultCallback::needsCollision(proxy) && ObjectMayPass(proxy, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::ColliderOf(r.m_hitCollisionObject, child);
        // A fraction of 0 is a collider the sphere overlaps at its start.
        if (!PhysicsWorld::Accepts(c, mask, triggers) || r.m_hitFraction <= 0)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        // Closed passes a world space point here despite the field's name, so it is stored without
        // a transform.
        point = r.m_hitPointLocal;
        normal = normalInWorld
                     ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    int32_t mask;
    bool triggers;
    Collider* collider = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
};

// A sphere's sweep through the broadphase: boxes, spheres and capsules get
// their closed-form first contact, anything else (meshes, bodies' compound
// shapes, a start touching the shape) Bullet's convex cast; objects whose
// grown bounds the ray enters beyond the nearest hit so far are skipped.
struct SphereSweep {
    // dir must have unit length, or the values from Enter would not be distances, and reach must
    // be finite, since the end pose is computed from it.
    SphereSweep(const btVector3& from, const btVector3& dir, float reach, float radius,
                SweepCallback& result)
        : from(from),
          dir(dir),
          reach(reach),
          radius(radius),
          sphere(radius),
          start(btQuaternion::getIdentity(), from),
          end(btQuaternion::getIdentity(), from + dir * reach),
          result(result) {
        // An axis the ray runs along gets a huge inverse: its slab is then
        // all or nothing, as it should be.
        for (int i = 0; i < 3; ++i)
            inverse[i] = std::abs(dir[i]) > 1e-12f ? 1.0f / dir[i] : 1e30f;
    }

    bool process(const btBroadphaseProxy* proxy) {
        if (result.m_closestHitFraction == 0)
            return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(object->getBroadphaseHandle()))
            return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (!Closed(object, shape, pose))
            btCollisionWorld::objectQuerySingle(&sphere, start, end, object, shape, pose, result,
                                                0);
        return true;
    }

    // Where the ray enters the bounds grown by the radius, if it does
    // before the nearest hit so far; negative when it does not.
    float Enter(const btVector3& lo, const btVector3& hi, float limit) const {
        // Slab test. With from at 0, dir along +x, radius 0.5 and bounds from 10 to 12 on x, a is
        // 9.5 and b is 12.5, so the box is entered at 9.5; a limit of 8 makes leave smaller than
        // enter and gives -1. The min and max put a and b in order when dir is negative. A start
        // inside gives 0, which keeps negative values free to mean a miss.
        float enter = 0, leave = limit;
        for (int i = 0; i < 3; ++i) {
            const float a = (lo[i] - radius - from[i]) * inverse[i];
            const float b = (hi[i] + radius - from[i]) * inverse[i];
            enter = std::max(enter, std::min(a, b));
            leave = std::min(leave, std::max(a, b));
        }
        return enter <= leave ? enter : -1;
    }

    // One of the broadphase's trees, nearer child first, skipping what lies
    // beyond the nearest hit found so far (Bullet's own walk cannot, and a
    // long hit scan would visit everything along its line).
    void Walk(const btDbvtNode* root) {
        if (!root)
            return;
        std::vector<std::pair<const btDbvtNode*, float>>& stack = Stack();
        // The early return below can leave entries of an earlier walk in the stack.
        stack.clear();
        const float all = result.m_closestHitFraction * reach;
        const float first = Enter(root->volume.Mins(), root->volume.Maxs(), all);
        if (first >= 0)
            stack.emplace_back(root, first);
        while (!stack.empty()) {
            const auto [node, entered] = stack.back();
            stack.pop_back();
            const float limit = result.m_closestHitFraction * reach;
            if (limit <= 0)
                return;
            // The node was pushed under an older limit. If it is entered at 12 and a hit at 8 was
            // found since, nothing in it can be nearer.
            if (entered > limit)
                continue;
            if (node->isleaf()) {
                process(static_cast<const btBroadphaseProxy*>(node->data));
                continue;
            }
            const btDbvtNode* a = node->childs[0];
            const btDbvtNode* b = node->childs[1];
            float ea = Enter(a->volume.Mins(), a->volume.Maxs(), limit);
            float eb = Enter(b->volume.Mins(), b->volume.Maxs(), limit);
            // Afterwards a is the child entered first. With ea -1 (missed) and eb 4 they swap, so
            // one child is pushed; if both are missed, neither is.
            if (ea < 0 || (eb >= 0 && eb < ea)) {
                std::swap(a, b);
                std::swap(ea, eb);
            }
            // The nearer is popped first.
            if (eb >= 0)
                stack.emplace_back(b, eb);
            if (ea >= 0)
                stack.emplace_back(a, ea);
        }
    }
    // One stack per thread, kept between casts so that its memory is reused. A walk must end
    // before the next one starts on the same thread.
    static std::vector<std::pair<const btDbvtNode*, float>>& Stack() {
        thread_local std::vector<std::pair<const btDbvtNode*, float>> stack;
        return stack;
    }

    // False when the shape is not one of the closed forms' or the sphere
    // starts touching it (Bullet decides those).
    bool Closed(const btCollisionObject* object, const btCollisionShape* shape,
                const btTransform& pose) {
        // The closed forms get the ray in the shape's own space: the start goes through the full
        // inverse, the direction through the rotation alone. Bullet poses carry no scale, so
        // distances are the same in both spaces. This local hides the member array of the same
        // name.
        const btTransform inverse = pose.inverse();
        const glm::vec3 o = ToGlm(inverse * from);
        const glm::vec3 d = ToGlm(pose.getBasis().transpose() * dir);
        const float limit = result.m_closestHitFraction * reach;
        sweep::Result r;
        switch (shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                r = sweep::SphereVsBox(
                    o, d, limit, radius,
                    ToGlm(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()));
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                r = sweep::SphereVsSphere(o, d, limit, radius,
                                          static_cast<const btSphereShape*>(shape)->getRadius());
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto* capsule = static_cast<const btCapsuleShape*>(shape);
                // SphereVsCapsule is given no axis, so a capsule along x or z is left to Bullet.
                if (capsule->getUpAxis() != 1)
                    return false;
                r = sweep::SphereVsCapsule(o, d, limit, radius, capsule->getHalfHeight(),
                                           capsule->getRadius());
                break;
            }
            default:
                return false;
        }
        if (r.outcome == sweep::Outcome::Overlap)
            return false;
        // Bullet's callbacks count in fractions: with a reach of 20, a contact at 5 is reported as
        // 0.25.
        if (r.outcome == sweep::Outcome::Hit && r.contact.distance < limit) {
            const btVector3 normal = pose.getBasis() * ToBt(r.contact.normal);
            const btVector3 point = pose * ToBt(r.contact.point);
            btCollisionWorld::LocalConvexResult hit(object, nullptr, normal, point,
                                                    r.contact.distance / reach);
            result.addSingleResult(hit, true);
        }
        // Also true for a miss: the closed form has settled it, and Bullet's cast is not needed.
        return true;
    }

    btVector3 from, dir;
    float inverse[3];
    float reach, radius;
    btSphereShape sphere;
    btTransform start, end;
    SweepCallback& result;
};

// Writes the unit direction, or returns false and leaves out alone. The negated comparison also
// catches NaN, which a plain len <= 1e-6f would let through.
bool Direction(const glm::vec3& direction, btVector3* out) {
    const float len = glm::length(direction);
    if (!(len > 1e-6f) || !std::isfinite(len))
        return false;
    *out = ToBt(direction / len);
    return true;
}

}  // namespace

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}
GameObject* RaycastHit::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

// hit is written on success alone and may be null when just the answer matters. A maximum distance
// of zero, below zero or NaN finds nothing.
bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit,
                      float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync();
    btVector3 dir;
    if (!Direction(direction, &dir) || !(maxDistance > 0))
        return false;
    const btVector3 from = ToBt(origin);
    // The length must be finite: infinity times a zero component of dir would be NaN. Reach turns
    // an unlimited cast into one that ends past the world's bounds.
    const float reach = w.Reach(from, maxDistance);
    const btVector3 to = from + dir * reach;
    RayCallback cb(dir, layerMask, HitTriggers(triggers));
    w.world.rayTest(from, to, cb);
    if (!cb.collider)
        return false;
    if (hit) {
        hit->distance = cb.m_closestHitFraction * reach;
        hit->point = ToGlm(from + dir * hit->distance);
        hit->normal = ToGlm(cb.normal.normalized());
        hit->collider = cb.collider;
    }
    return true;
}

bool Physics::Linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit* hit,
                       int32_t layerMask, QueryTriggerInteraction triggers) {
    // Raycast normalises the difference, so its length serves as the limit. Two equal points give
    // length 0 and therefore no hit.
    const float length = glm::length(to - from);
    return Raycast(from, to - from, hit, length, layerMask, triggers);
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         RaycastHit* hit, float maxDistance, int32_t layerMask,
                         QueryTriggerInteraction triggers) {
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync();
    btVector3 dir;
    if (!Direction(direction, &dir) || !(maxDistance > 0) || !(radius > 0))
        return false;
    const btVector3 from = ToBt(origin);
    // A finite limit is kept exactly, as it bounds the centre's travel; an unlimited sweep is
    // lengthened by the radius.
    const float reach = w.Reach(from, maxDistance) + (std::isfinite(maxDistance) ? 0 : radius);
    SweepCallback cb(layerMask, HitTriggers(triggers));
    SphereSweep sweep(from, dir, reach, radius, cb);
    // Bullet's broadphase keeps two trees, set 0 for proxies that moved lately and set 1 for those
    // that have settled, so both must be walked. The hit from the first walk limits the second.
    sweep.Walk(w.broadphase.m_sets[1].m_root);
    sweep.Walk(w.broadphase.m_sets[0].m_root);
    if (!cb.collider)
        return false;
    if (hit) {
        hit->distance = cb.m_closestHitFraction * reach;
        hit->point = ToGlm(cb.point);
        hit->normal = ToGlm(cb.normal.normalized());
        hit->collider = cb.collider;
    }
    return true;
}

// Runs a contact test with a temporary sphere that is not added to the world. The result is in the
// order Bullet reports contacts, not sorted by distance, and is empty for a radius that is not
// above zero.
std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius,
                                              int32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync();
    std::vector<Collider*> found;
    if (!(radius > 0))
        return found;
    struct Contacts : btCollisionWorld::ContactResultCallback {
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return ContactResultCallback::needsCollision(proxy) &&
                   ObjectMayPass(proxy, mask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            const btCollisionObjectWrapper* other = a->getCollisionObject() == probe ? b : a;
            Collider* c = PhysicsWorld::ColliderOf(other->getCollisionObject(), other->m_index);
            // This runs per contact point, so a collider touched at several points arrives more
            // than once and find keeps it single. A positive distance is a near contact with a gap
            // left, not a touch.
            if (cp.getDistance() <= 0 && PhysicsWorld::Accepts(c, mask, triggers) &&
                std::find(out->begin(), out->end(), c) == out->end())
                out->push_back(c);
            return 0;
        }
        const btCollisionObject* probe = nullptr;
        int32_t mask = 0;
        bool triggers = false;
        std::vector<Collider*>* out = nullptr;
    } cb;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    cb.probe = &probe;
    cb.mask = layerMask;
    cb.triggers = HitTriggers(triggers);
    cb.out = &found;
    w.world.contactTest(&probe, cb);
    return found;
}

bool Physics::queriesHitTriggers() {
    return PhysicsWorld::Get().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool hit) {
    PhysicsWorld::Get().queriesHitTriggers = hit;
}

// Both rows are written to keep the matrix symmetric: ignoring 3 and 5 clears bit 5 of row 3 and
// bit 3 of row 5. Layers outside 0 to 31 are dropped, since neither the row nor the shift would be
// valid.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return;
    PhysicsWorld& w = PhysicsWorld::Get();
    if (ignore) {
        w.matrix[a] &= ~(1u << b);
        w.matrix[b] &= ~(1u << a);
    } else {
        w.matrix[a] |= 1u << b;
        w.matrix[b] |= 1u << a;
    }
    // Pairs already found keep touching unless the broadphase looks again.
    w.StructureChanged();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return false;
    return !PhysicsWorld::Get().Collides(a, b);
}

// The cast keeps the bits: a full row reads as -1, a row with just bit 2 cleared as -5.
int32_t Physics::CollisionMaskOf(int layer) {
    if (layer < 0 || layer > 31)
        return 0;
    return static_cast<int32_t>(PhysicsWorld::Get().matrix[layer]);
}

glm::vec3 Physics::gravity() {
    return ToGlm(PhysicsWorld::Get().world.getGravity());
}
void Physics::SetGravity(const glm::vec3& g) {
    PhysicsWorld& w = PhysicsWorld::Get();
    w.world.setGravity(ToBt(g));
    // Bullet gives a body the world's gravity when the body is added and can pass over sleeping
    // ones in setGravity. A rebuild adds the bodies again, so they all get the new value.
    for (Rigidbody* r : w.bodies) {
        if (r->useGravity())
            w.StructureChanged();
    }
}

void Physics::SyncTransforms() {
    PhysicsWorld::Get().Sync();
}

void Physics::Simulate(float step) {
    PhysicsWorld::Get().Step(step);
}

// Asks Existing, not Get, so that counting does not create the world.
size_t Physics::ColliderCount() {
    PhysicsWorld* w = PhysicsWorld::Existing();
    return w ? w->colliders.size() : 0;
}

}  // namespace engine
