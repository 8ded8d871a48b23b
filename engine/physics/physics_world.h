#pragma once
// The world behind engine/physics' components (private to the library: it
// includes Bullet, which stays out of the public headers).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/frame_hooks.h"

namespace engine {

class Collider;
class Rigidbody;
class Joint;
class CharacterController;
class Transform;

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
btTransform WorldPose(const Transform& t);

// What a Bullet object's user pointer points to.
enum class OwnerKind : int { Collider = 1, Body = 2 };

struct ColliderState {
    std::unique_ptr<btCollisionShape> shape;
    // Kept alive for mesh shapes.
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::vector<btVector3> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btCollisionObject> object;  // static colliders and controllers
    Rigidbody* body = nullptr;                  // compound member of this body
    btTransform local;                          // in the body's frame, when a member
    btVector3 scale{1, 1, 1};
    btTransform pose;   // last world pose applied
    uint64_t seen = 0;  // the transform's world stamp when last looked at
    bool shapeDirty = true;
};

struct BodyState {
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // a body without colliders
    std::unique_ptr<btRigidBody> body;
    std::vector<Collider*> members;
    btTransform written;  // the pose the simulation last wrote to the transform
    uint64_t seen = 0;    // the transform's world stamp when last looked at
    bool inWorld = false;
};

struct JointState {
    std::unique_ptr<btTypedConstraint> constraint;
};

struct PhysicsWorld {
    PhysicsWorld();
    ~PhysicsWorld();
    static PhysicsWorld& Get();
    // Null when no world exists yet.
    static PhysicsWorld* Existing();

    void Add(Collider* c);
    void Remove(Collider* c);
    void Add(Rigidbody* b);
    void Remove(Rigidbody* b);
    void Add(Joint* j);
    void Remove(Joint* j);
    void StructureChanged() { structureDirty = true; }

    // Applies structure and transform changes.
    void Sync();
    void Step(float dt);
    // Copies every object's layer onto its Bullet objects, for the pair test.
    void KeepLayers();

    bool Collides(int a, int b) const { return (matrix[a] >> b) & 1u; }
    static Collider* ColliderOf(const btCollisionObject* o, int childIndex);
    // Whether a query with this mask and trigger rule may hit the collider.
    static bool Accepts(const Collider* c, int32_t mask, bool triggers);
    // How far a cast of `maxDistance` must reach to cover the world.
    float Reach(const btVector3& from, float maxDistance) const;

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    std::vector<Joint*> joints;
    std::array<uint32_t, 32> matrix{};
    bool queriesHitTriggers = false;
    bool structureDirty = false;
    uint64_t layersKeptAt = ~uint64_t(0);  // GameObject::layerChanges() when last kept
    uint64_t syncedAt = ~uint64_t(0);
    // The union of every object's bounds, for casts without an end; worked
    // out when such a cast asks, after something moved.
    mutable btVector3 worldMin{0, 0, 0}, worldMax{0, 0, 0};
    mutable bool boundsDirty = true;
    FrameHookId hook = 0;

private:
    void Rebuild();
    void BuildShape(Collider* c);
    void PlaceStatic(Collider* c);
    void UpdateBounds() const;
};

}  // namespace engine
