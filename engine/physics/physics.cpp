#include "engine/physics/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

bool HitTriggers(QueryTriggerInteraction q) {
    if (q == QueryTriggerInteraction::UseGlobal)
        return Physics::queriesHitTriggers();
    return q == QueryTriggerInteraction::Collide;
}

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
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::ColliderOf(r.m_collisionObject, child);
        if (!PhysicsWorld::Accepts(c, mask, triggers))
            return m_closestHitFraction;
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() *
                                                r.m_hitNormalLocal;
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

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit,
                      float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync();
    btVector3 dir;
    if (!Direction(direction, &dir) || !(maxDistance > 0))
        return false;
    const btVector3 from = ToBt(origin);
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
    const float reach = w.Reach(from, maxDistance) + (std::isfinite(maxDistance) ? 0 : radius);
    btSphereShape sphere(radius);
    SweepCallback cb(layerMask, HitTriggers(triggers));
    const btTransform start(btQuaternion::getIdentity(), from);
    const btTransform end(btQuaternion::getIdentity(), from + dir * reach);
    w.world.convexSweepTest(&sphere, start, end, cb, 0);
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

size_t Physics::ColliderCount() {
    PhysicsWorld* w = PhysicsWorld::Existing();
    return w ? w->colliders.size() : 0;
}

}  // namespace engine
