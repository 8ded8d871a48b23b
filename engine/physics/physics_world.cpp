/*
 * Keeps a Bullet world in step with the scene's colliders, bodies and joints. Adding or removing a
 * component marks the structure dirty; the next Sync then rebuilds shapes, compounds, placements
 * and constraints, while plain movement just updates poses. Step syncs, runs the solver and writes
 * the poses of moving bodies back to their transforms, recording them so that the next Sync does
 * not take them for outside changes. Bullet holds raw pointers to objects owned by the components'
 * states, so these must leave the world before they are freed.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// Returned by reference so that Get and the registered cleanup can replace the pointer itself.
PhysicsWorld*& Instance() {
    static PhysicsWorld* world = nullptr;
    return world;
}

int LayerOfObject(const btCollisionObject* o) {
    if (o->getUserIndex() == static_cast<int>(OwnerKind::Collider))
        return static_cast<const Collider*>(o->getUserPointer())->gameObject()->layer();
    if (o->getUserIndex() == static_cast<int>(OwnerKind::Body))
        return static_cast<const Rigidbody*>(o->getUserPointer())->gameObject()->layer();
    return 0;
}

// The layer kept on the object itself (beside its owner kind, in the same
// cache line), so the pair test need not walk to the owner's game object.
int KeptLayer(const btCollisionObject* o) {
    const int kind = o->getUserIndex();
    if (kind == static_cast<int>(OwnerKind::Collider) || kind == static_cast<int>(OwnerKind::Body))
        return o->getUserIndex2();
    return 0;
}

void KeepLayer(btCollisionObject* o) {
    o->setUserIndex2(LayerOfObject(o));
}

// Pairs touch only when the collision matrix lets their layers touch. Called
// for every overlap of a moved proxy on each step: the layers are read from
// the objects, looked at again whenever any object changed its layer.
struct LayerFilter : btOverlapFilterCallback {
    explicit LayerFilter(PhysicsWorld& w) : world(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // A filter callback replaces Bullet's own group and mask test, so that test is repeated
        // here before the layers are compared.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        // A single counter covers layer changes of all objects, so one comparison per pair is
        // enough until something changes.
        if (world.layersKeptAt != GameObject::layerChanges())
            world.KeepLayers();
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return world.Collides(KeptLayer(a), KeptLayer(b));
    }
    PhysicsWorld& world;
};

// What a kinematic object (a moved collider, an animated body) pairs with:
// only bodies the solver moves. Against a static or another kinematic one
// nothing responds and nothing reads the contact, yet every such pair would
// be found and its contacts worked out on each step. Queries do not use
// these masks' groups, so casts still see everything.
constexpr int kKinematicMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter ^
                               btBroadphaseProxy::KinematicFilter;

// Positions match within 1e-5 units, as the squared distance is compared: a move of 0.001 gives
// 1e-6 and counts. The quaternion dot is taken without its sign because q and -q are the same
// rotation. The tolerance absorbs rounding when a pose goes through a transform and back.
bool SamePose(const btTransform& a, const btTransform& b) {
    const btVector3 d = a.getOrigin() - b.getOrigin();
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return d.length2() < 1e-10f && std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-7f;
}

btVector3 Abs(const glm::vec3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

}  // namespace

btTransform WorldPose(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

PhysicsWorld::PhysicsWorld() {
    // All bits set: any layer touches any other until IgnoreLayerCollision clears a pair.
    matrix.fill(~0u);
    world.setGravity(btVector3(0, -9.81f, 0));
    filter = std::make_unique<LayerFilter>(*this);
    world.getPairCache()->setOverlapFilterCallback(filter.get());
    // A moved proxy's new pairs are found once per step, by one walk of the
    // moved set against the rest, not by a walk of both trees for each move:
    // every animated bone moves on every frame. Only the step reads pairs;
    // casts and contact tests walk the trees themselves.
    broadphase.m_deferedcollide = true;
    // The hook looks the world up on each call and does nothing when there is none, so it never
    // creates one.
    hook = FrameHooks::Add(FramePhase::PhysicsStep, [] {
        if (PhysicsWorld* w = Existing())
            w->Step(Time::fixedDeltaTime());
    });
}

// Constraints point at bodies and bodies at the colliders' shapes, so they are taken apart in that
// order. The components themselves are not deleted; they are left without a state.
PhysicsWorld::~PhysicsWorld() {
    FrameHooks::Remove(hook);
    for (Joint* j : joints) {
        if (j->state_ && j->state_->constraint)
            world.removeConstraint(j->state_->constraint.get());
        j->state_.reset();
    }
    for (Rigidbody* b : bodies) {
        if (b->state_ && b->state_->inWorld)
            world.removeRigidBody(b->state_->body.get());
        b->state_.reset();
    }
    for (Collider* c : colliders) {
        if (c->state_ && c->state_->object && c->state_->object->getBroadphaseHandle())
            world.removeCollisionObject(c->state_->object.get());
        c->state_.reset();
    }
}

PhysicsWorld& PhysicsWorld::Get() {
    PhysicsWorld*& w = Instance();
    if (!w) {
        w = new PhysicsWorld();
        // The cleanup also clears the pointer, so a later Get builds a fresh world instead of
        // returning a deleted one.
        Statics::Register("engine.physics.world", [] {
            delete Instance();
            Instance() = nullptr;
        });
    }
    return *w;
}

PhysicsWorld* PhysicsWorld::Existing() {
    return Instance();
}

// [SECTION] membership

void PhysicsWorld::Add(Collider* c) {
    if (std::find(colliders.begin(), colliders.end(), c) != colliders.end())
        return;
    c->state_ = std::make_unique<ColliderState>();
    colliders.push_back(c);
    structureDirty = true;
}

void PhysicsWorld::Remove(Collider* c) {
    auto it = std::find(colliders.begin(), colliders.end(), c);
    if (it == colliders.end())
        return;
    // An object can exist without a broadphase handle, as when its collider has since become part
    // of a compound. Bullet must be asked to remove just those that are in the world.
    if (c->state_ && c->state_->object && c->state_->object->getBroadphaseHandle())
        world.removeCollisionObject(c->state_->object.get());
    // A compound member leaves its body's shape at the rebuild; until then
    // the body must not point at the shape that goes now.
    if (c->state_ && c->state_->body && c->state_->body->state_) {
        // The whole body leaves the world and its compound is emptied, the other members included.
        // Rebuild fills it again before the next query or step, since those start with Sync.
        BodyState& b = *c->state_->body->state_;
        if (b.inWorld) {
            world.removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        b.compound = std::make_unique<btCompoundShape>();
        b.body->setCollisionShape(b.placeholder.get());
        b.members.clear();
    }
    c->state_.reset();
    colliders.erase(it);
    structureDirty = true;
}

void PhysicsWorld::Add(Rigidbody* r) {
    if (std::find(bodies.begin(), bodies.end(), r) != bodies.end())
        return;
    auto s = std::make_unique<BodyState>();
    s->compound = std::make_unique<btCompoundShape>();
    s->placeholder = std::make_unique<btSphereShape>(0.05f);
    btRigidBody::btRigidBodyConstructionInfo info(r->mass_, nullptr, s->placeholder.get());
    s->body = std::make_unique<btRigidBody>(info);
    s->body->setUserPointer(r);
    s->body->setUserIndex(static_cast<int>(OwnerKind::Body));
    s->written = WorldPose(*r->transform());
    s->body->setWorldTransform(s->written);
    s->body->setInterpolationWorldTransform(s->written);
    r->state_ = std::move(s);
    bodies.push_back(r);
    r->Apply();
    structureDirty = true;
}

void PhysicsWorld::Remove(Rigidbody* r) {
    auto it = std::find(bodies.begin(), bodies.end(), r);
    if (it == bodies.end())
        return;
    // Constraints hold references to their bodies, so they must go before a body does. All joints
    // lose theirs, not just those on this body, and Rebuild makes them anew.
    for (Joint* j : joints) {
        if (j->state_ && j->state_->constraint) {
            world.removeConstraint(j->state_->constraint.get());
            j->state_->constraint.reset();
        }
    }
    if (r->state_->inWorld)
        world.removeRigidBody(r->state_->body.get());
    for (Collider* c : r->state_->members) {
        if (c->state_)
            c->state_->body = nullptr;
    }
    r->state_.reset();
    bodies.erase(it);
    structureDirty = true;
}

void PhysicsWorld::Add(Joint* j) {
    if (std::find(joints.begin(), joints.end(), j) != joints.end())
        return;
    j->state_ = std::make_unique<JointState>();
    joints.push_back(j);
    structureDirty = true;
}

void PhysicsWorld::Remove(Joint* j) {
    auto it = std::find(joints.begin(), joints.end(), j);
    if (it == joints.end())
        return;
    if (j->state_ && j->state_->constraint)
        world.removeConstraint(j->state_->constraint.get());
    j->state_.reset();
    joints.erase(it);
    structureDirty = true;
}

// [SECTION] shapes and placement

void PhysicsWorld::BuildShape(Collider* c) {
    // Sizes use the absolute scale, as an extent cannot be negative, while the centre uses the
    // signed one: scale (-2, 1, 1) turns a size of 1 into a half extent of 1 on x, and a centre at
    // x = 1 into -2. A collider with a zero extent or radius, or a mesh without triangles, ends
    // with no shape.
    ColliderState& s = *c->state_;
    const glm::vec3 scale = c->transform()->lossyScale();
    s.scale = Abs(scale);
    // The mesh shape points into meshData, so it goes first.
    s.shape.reset();
    s.meshData.reset();
    btVector3 center(0, 0, 0);
    const float side = std::max(s.scale.x(), s.scale.z());
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
        const btVector3 half = Abs(box->size() * 0.5f) * s.scale;
        if (half.x() > 0 && half.y() > 0 && half.z() > 0)
            s.shape = std::make_unique<btBoxShape>(half);
        center = ToBt(box->center()) * ToBt(scale);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
        const float r = sphere->radius() * std::max(side, s.scale.y());
        if (r > 0)
            s.shape = std::make_unique<btSphereShape>(r);
        center = ToBt(sphere->center()) * ToBt(scale);
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
        // Bullet's capsule height leaves out the two caps. Radius 0.5 and height 2 give a cylinder
        // of 1; at scale (2, 1, 3) the radius becomes 1.5, and 2 - 3 is clamped to 0, which leaves
        // a sphere.
        const float r = cap->radius() * side;
        const float h = cap->height() * s.scale.y();
        if (r > 0)
            s.shape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
        center = ToBt(cap->center()) * ToBt(scale);
    } else if (auto* cc = dynamic_cast<CharacterController*>(c)) {
        const float r = cc->radius() * side;
        const float h = cc->height() * s.scale.y();
        if (r > 0)
            s.shape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
        center = ToBt(cc->center()) * ToBt(scale);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
        if (!mesh->triangles().empty()) {
            // Bullet reads these arrays in place and does not copy them, so they live in the state
            // and must not change while the shape exists. btVector3 has a fourth, padding float,
            // hence the stride taken from its size.
            s.meshVertices.clear();
            for (const glm::vec3& v : mesh->vertices())
                s.meshVertices.push_back(ToBt(v));
            s.meshIndices.assign(mesh->triangles().begin(), mesh->triangles().end());
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(s.meshIndices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.meshIndices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(s.meshVertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.meshVertices.data());
            part.m_vertexStride = sizeof(btVector3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            s.meshData = std::make_unique<btTriangleIndexVertexArray>();
            s.meshData->addIndexedMesh(part, PHY_INTEGER);
            auto shape = std::make_unique<btBvhTriangleMeshShape>(s.meshData.get(), true);
            shape->setLocalScaling(ToBt(scale));
            s.shape = std::move(shape);
        }
    }
    s.local = btTransform(btQuaternion::getIdentity(), center);
    // ColliderOf reads this pointer to tell which member of a compound was hit.
    if (s.shape)
        s.shape->setUserPointer(c);
    s.shapeDirty = false;
}

// Places a collider as its own Bullet object: static, or kinematic for a character controller. The
// object is reused across rebuilds, but the collider must be out of the world when this is called
// and must have a shape.
void PhysicsWorld::PlaceStatic(Collider* c) {
    ColliderState& s = *c->state_;
    if (!s.object) {
        s.object = std::make_unique<btCollisionObject>();
        s.object->setUserPointer(c);
        s.object->setUserIndex(static_cast<int>(OwnerKind::Collider));
    }
    s.object->setCollisionShape(s.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (dynamic_cast<CharacterController*>(c))
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    // Bullet still finds contacts with such an object but pushes nothing away from it.
    if (c->isTrigger())
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    KeepLayer(s.object.get());
    s.pose = WorldPose(*c->transform());
    s.object->setWorldTransform(s.pose * s.local);
    const bool kinematic = (flags & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
    world.addCollisionObject(
        s.object.get(),
        kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::StaticFilter,
        kinematic ? kKinematicMask
                  : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

// Makes the Bullet side anew from the components: everything is taken out, colliders are shaped
// and sorted into compounds or standalone objects, bodies are added with their finished compounds,
// and joints come last because they need both bodies placed. The compounds are emptied before
// BuildShape frees the shapes they point to.
void PhysicsWorld::Rebuild() {
    for (Joint* j : joints) {
        if (j->state_->constraint) {
            world.removeConstraint(j->state_->constraint.get());
            j->state_->constraint.reset();
        }
    }
    for (Rigidbody* r : bodies) {
        BodyState& b = *r->state_;
        if (b.inWorld)
            world.removeRigidBody(b.body.get());
        b.inWorld = false;
        b.body->setCollisionShape(b.placeholder.get());
        b.compound = std::make_unique<btCompoundShape>();
        b.members.clear();
    }
    for (Collider* c : colliders) {
        ColliderState& s = *c->state_;
        if (s.object && s.object->getBroadphaseHandle())
            world.removeCollisionObject(s.object.get());
        s.body = nullptr;
        BuildShape(c);
        if (!s.shape)
            continue;
        Rigidbody* owner = nullptr;
        if (!dynamic_cast<CharacterController*>(c)) {
            // The nearest body wins, starting with the collider's own object. A character
            // controller never joins a body.
            for (Transform* t = c->transform(); t && !owner; t = t->parent()) {
                Rigidbody* r = t->gameObject()->GetComponent<Rigidbody>();
                if (r && r->state_)
                    owner = r;
            }
        }
        s.body = owner;
        // A trigger stays a separate object even under a body, as the no-response flag belongs to
        // a whole object, not to one child of a compound.
        if (owner && !c->isTrigger()) {
            BodyState& b = *owner->state_;
            // The collider's pose as seen from its body: with no rotation, a body at (10, 0, 0)
            // and a collider at (12, 1, 0) give (2, 1, 0).
            const btTransform local =
                WorldPose(*owner->transform()).inverse() * WorldPose(*c->transform()) * s.local;
            b.compound->addChildShape(local, s.shape.get());
            b.members.push_back(c);
        } else {
            PlaceStatic(c);
        }
    }
    for (Rigidbody* r : bodies) {
        BodyState& b = *r->state_;
        btCollisionShape* shape = b.compound->getNumChildShapes() > 0
                                      ? static_cast<btCollisionShape*>(b.compound.get())
                                      : b.placeholder.get();
        b.body->setCollisionShape(shape);
        const btTransform pose = WorldPose(*r->transform());
        b.body->setWorldTransform(pose);
        // Bullet works out a kinematic body's velocity from the gap between its interpolation pose
        // and its world pose, so that gap is left for the next step to read.
        if (!r->isKinematic())
            b.body->setInterpolationWorldTransform(pose);
        b.written = pose;
        r->Apply();
        const bool bare = shape == b.placeholder.get();
        KeepLayer(b.body.get());
        world.addRigidBody(b.body.get(),
                           r->isKinematic() ? btBroadphaseProxy::KinematicFilter
                                            : btBroadphaseProxy::DefaultFilter,
                           bare               ? 0
                           : r->isKinematic() ? kKinematicMask
                                              : btBroadphaseProxy::AllFilter);
        b.inWorld = true;
    }
    for (Joint* j : joints) {
        Rigidbody* own = j->gameObject()->GetComponent<Rigidbody>();
        Rigidbody* other = j->connectedBody();
        // A joint needs its own body in the world, and the connected one if it names one.
        // Otherwise it has no constraint until a later rebuild.
        if (!own || !own->state_ || !own->state_->inWorld)
            continue;
        if (other && (!other->state_ || !other->state_->inWorld))
            continue;
        btRigidBody& a = *own->state_->body;
        const btTransform poseA = a.getWorldTransform();
        // The joint frame: at the anchor, x along the axis.
        const btVector3 axis =
            ToBt(glm::length(j->axis()) > 0 ? glm::normalize(j->axis()) : glm::vec3(1, 0, 0));
        btVector3 y, z;
        btPlaneSpace1(axis, y, z);
        // btMatrix3x3 takes its values row by row, so axis, y and z become the columns.
        btMatrix3x3 basis(axis.x(), y.x(), z.x(), axis.y(), y.y(), z.y(), axis.z(), y.z(), z.z());
        const btTransform frameA(basis, ToBt(j->anchor()));
        // Both frames describe the same place in the world at this moment. Without rotation, a
        // body at (0, 2, 0) with anchor (0, 1, 0) puts the joint at (0, 3, 0); a connected body at
        // (0, 5, 0) then sees it at (0, -2, 0). Without a connected body the frame stays in world
        // space, as the fixed body sits at the origin.
        const btTransform at = poseA * frameA;
        btRigidBody& b = other ? *other->state_->body : btTypedConstraint::getFixedBody();
        const btTransform frameB = other ? b.getWorldTransform().inverse() * at : at;
        std::unique_ptr<btTypedConstraint> made;
        switch (j->kind()) {
            case Joint::Kind::Fixed:
                made = std::make_unique<btFixedConstraint>(a, b, frameA, frameB);
                break;
            case Joint::Kind::Hinge: {
                // The hinge turns about its frame's z: turn the frame so z is the axis.
                const btTransform turn(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
                // The quarter turn about y carries (0, 0, 1) to (1, 0, 0), the joint's axis.
                auto h = std::make_unique<btHingeConstraint>(a, b, frameA * turn, frameB * turn);
                h->setLimit(btRadians(j->lowLimit()), btRadians(j->highLimit()));
                made = std::move(h);
                break;
            }
            case Joint::Kind::Character: {
                auto ct = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
                // The same limit for both swing directions makes a round cone; the twist is about
                // the frame's x.
                ct->setLimit(btRadians(j->swingLimit()), btRadians(j->swingLimit()),
                             btRadians(j->twistLimit()));
                made = std::move(ct);
                break;
            }
        }
        // The flag turns off collisions between the two linked bodies. The world keeps a raw
        // pointer and the joint's state owns the constraint.
        world.addConstraint(made.get(), true);
        j->state_->constraint = std::move(made);
    }
    structureDirty = false;
    boundsDirty = true;
}

// Recomputed on demand, when an unlimited cast asks for its reach. An empty world gives a zero box
// at the origin.
void PhysicsWorld::UpdateBounds() const {
    boundsDirty = false;
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    bool any = false;
    const btCollisionObjectArray& all = world.getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        btVector3 a, b;
        all[i]->getCollisionShape()->getAabb(all[i]->getWorldTransform(), a, b);
        if (!any) {
            lo = a;
            hi = b;
            any = true;
        } else {
            lo.setMin(a);
            hi.setMax(b);
        }
    }
    worldMin = lo;
    worldMax = hi;
}

// [SECTION] following transforms and stepping

void PhysicsWorld::KeepLayers() {
    for (Collider* c : colliders)
        if (c->state_ && c->state_->object)
            KeepLayer(c->state_->object.get());
    for (Rigidbody* r : bodies)
        if (r->state_ && r->state_->body)
            KeepLayer(r->state_->body.get());
    layersKeptAt = GameObject::layerChanges();
}

// Brings the world up to date with the scene. It returns at once when no transform has changed
// since the last call; after a rebuild syncedAt is set to a value the counter does not reach in
// practice, which forces a full pass.
void PhysicsWorld::Sync() {
    if (structureDirty) {
        Rebuild();
        syncedAt = ~uint64_t(0);
    }
    const uint64_t now = Transform::changeCount();
    if (now == syncedAt)
        return;
    bool moved = false;
    for (Collider* c : colliders) {
        ColliderState& s = *c->state_;
        // Members of a compound have no proxy of their own and follow their body.
        if (!s.object || !s.object->getBroadphaseHandle())
            continue;
        // Most colliders (a map's) never move: their stamps say so at once.
        const uint64_t stamp = c->transform()->worldStamp();
        if (stamp == s.seen)
            continue;
        // Scale is built into the shape, so a change needs a rebuild. The stamp is not stored, and
        // the pass after the rebuild looks at this collider again.
        if (!(Abs(c->transform()->lossyScale()) - s.scale).fuzzyZero()) {
            structureDirty = true;
            continue;
        }
        s.seen = stamp;
        const btTransform pose = WorldPose(*c->transform());
        // The stored pose stays at the one last applied, so a slow drift adds up until it passes
        // the tolerance.
        if (SamePose(pose, s.pose))
            continue;
        s.pose = pose;
        s.object->setWorldTransform(pose * s.local);
        world.updateSingleAabb(s.object.get());
        moved = true;
    }
    for (Rigidbody* r : bodies) {
        BodyState& b = *r->state_;
        if (!b.inWorld)
            continue;
        const uint64_t stamp = r->transform()->worldStamp();
        if (stamp == b.seen)
            continue;
        b.seen = stamp;
        const btTransform pose = WorldPose(*r->transform());
        // For a simulated body, written is the pose last exchanged with the transform, so a
        // difference means that something else moved it. A kinematic body is compared with the
        // pose Bullet holds.
        if (SamePose(pose, r->isKinematic() ? b.body->getWorldTransform() : b.written))
            continue;
        b.body->setWorldTransform(pose);
        if (!r->isKinematic()) {
            b.body->setInterpolationWorldTransform(pose);
            b.written = pose;
        }
        // A sleeping body would not react to having been moved.
        b.body->activate(true);
        world.updateSingleAabb(b.body.get());
        moved = true;
    }
    if (structureDirty) {
        Rebuild();
        syncedAt = ~uint64_t(0);
        // The rebuild has stored the new scales and cleared the flag, so this second pass just
        // catches up on poses.
        Sync();
        return;
    }
    if (moved)
        boundsDirty = true;
    syncedAt = now;
}

void PhysicsWorld::Step(float dt) {
    if (dt <= 0)
        return;
    Sync();
    if (bodies.empty())
        return;
    // With 0 substeps Bullet advances by exactly dt, without cutting it into its own fixed steps
    // or saving up a remainder.
    world.stepSimulation(dt, 0);
    for (Rigidbody* r : bodies) {
        BodyState& b = *r->state_;
        if (!b.inWorld || r->isKinematic() || !b.body->isActive())
            continue;
        const btTransform& pose = b.body->getWorldTransform();
        r->transform()->SetPosition(ToGlm(pose.getOrigin()));
        r->transform()->SetRotation(ToGlm(pose.getRotation()));
        // Recording the pose and the stamp after the write marks this change as the solver's own.
        // Kinematic bodies are skipped because their transforms lead, sleeping ones because they
        // have not moved.
        b.written = pose;
        b.seen = r->transform()->worldStamp();
    }
    boundsDirty = true;
}

// [SECTION] queries

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == static_cast<int>(OwnerKind::Collider))
        return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != static_cast<int>(OwnerKind::Body))
        return nullptr;
    const auto* r = static_cast<const Rigidbody*>(o->getUserPointer());
    const BodyState* b = r->state_.get();
    if (!b || b->members.empty())
        return nullptr;
    if (childIndex >= 0 && childIndex < b->compound->getNumChildShapes())
        return static_cast<Collider*>(b->compound->getChildShape(childIndex)->getUserPointer());
    return b->members.front();
}

bool PhysicsWorld::Accepts(const Collider* c, int32_t mask, bool triggers) {
    if (!c || (c->isTrigger() && !triggers))
        return false;
    // The unsigned cast keeps the shift free of sign bits. Mask -5 has just bit 2 clear, so layer
    // 2 gives 0 and layer 3 gives 1.
    return (static_cast<uint32_t>(mask) >> c->gameObject()->layer()) & 1u;
}

float PhysicsWorld::Reach(const btVector3& from, float maxDistance) const {
    if (std::isfinite(maxDistance))
        return maxDistance;
    if (boundsDirty)
        UpdateBounds();
    // The bits of i pick the low or high side on each axis, which covers all corners. No point of
    // a box is farther away than its farthest corner, so a cast of that length passes everything:
    // bounds from -10 to 10 seen from the origin give about 17.3, plus 1 to spare.
    float far2 = 0;
    for (int i = 0; i < 8; ++i) {
        const btVector3 corner((i & 1) ? worldMax.x() : worldMin.x(),
                               (i & 2) ? worldMax.y() : worldMin.y(),
                               (i & 4) ? worldMax.z() : worldMin.z());
        far2 = std::max(far2, (corner - from).length2());
    }
    return std::sqrt(far2) + 1.0f;
}

}  // namespace engine
