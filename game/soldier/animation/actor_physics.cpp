/*
 * Switches a skeleton's rigid bodies between clip-driven and physical motion, and lets a fallen
 * body settle. ActorPhysics collects the bodies under a parent into a map keyed by object name,
 * and Defeat and Ressurrect walk that map. Defeat frees each body and passes its push through
 * RigidBodyController to a RigidBodyForce component on the same object. From then on that
 * component works alone in FixedUpdate, applying the push and making the body kinematic again once
 * it rests. The kinematic flag is the state both sides share: setting it in Ressurrect also stops
 * the pushing.
 */
#include "game/soldier/animation/actor_physics.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

// [SECTION] force

RigidBodyForce::RigidBodyForce() : lastKinematic(engine::Time::localNowTicks()) {}

void RigidBodyForce::Start() {
    if (!rigidbody)
        rigidbody = gameObject()->GetComponent<engine::Rigidbody>();
    // The walk starts at this object itself, so on the root body rootBody ends up equal to
    // rigidbody, which FixedUpdate relies on.
    for (engine::Transform* t = transform(); t; t = t->parent()) {
        if (t->gameObject()->name() == kRootName) {
            rootBody = t->gameObject()->GetComponent<engine::Rigidbody>();
            break;
        }
    }
    SetEnabled(true);
}

void RigidBodyForce::FixedUpdate() {
    engine::Rigidbody* body = rigidbody.Get();
    if (!body)
        return;
    const int64_t now = engine::Time::localNowTicks();
    if (body->isKinematic()) {
        // Restamped on each kinematic step, so the sleep delay runs from the moment the body was
        // freed. A component first added at death gets its stamp from the constructor instead.
        lastKinematic = now;
        return;
    }
    body->AddForce(Vector + ImpulseVector, engine::ForceMode::Force);
    // The impulse acts for one physics step, while Vector keeps pushing until it is changed.
    ImpulseVector = glm::vec3(0);
    if (now < lastKinematic + SleepDelayPeriod)
        return;
    const glm::vec3 position = body->position();
    const glm::vec3 moved = lastPosition - position;
    engine::Rigidbody* root = rootBody.Get();
    // The dot product is a squared distance, so the limit is 0.01 units per step: a move of 0.005
    // gives 0.000025 and freezes, 0.02 gives 0.0004 and does not. With no root found, the body
    // never freezes here.
    if (glm::dot(moved, moved) < SleepSpeed && (root == body || (root && root->isKinematic())))
        body->SetIsKinematic(true);
    lastPosition = position;
}

// [SECTION] controller

RigidBodyController::RigidBodyController(engine::Rigidbody* body)
    : _rigidbody(body),
      _rigidBodyForce(body->gameObject()->GetComponent<RigidBodyForce>()),
      _cforce(body->gameObject()->GetComponent<engine::ConstantForce>()),
      _collider(body->gameObject()->GetComponent<engine::Collider>()) {}

const std::string& RigidBodyController::Name() const {
    // Static, so the returned reference stays valid when the body is gone.
    static const std::string none;
    engine::Rigidbody* body = _rigidbody.Get();
    return body ? body->gameObject()->name() : none;
}

void RigidBodyController::AddForce(const glm::vec3& vector, const glm::vec3& impulse) {
    engine::Rigidbody* body = _rigidbody.Get();
    if (!body)
        return;
    if (!_rigidBodyForce) {
        _rigidBodyForce = body->gameObject()->GetComponent<RigidBodyForce>();
        if (!_rigidBodyForce) {
            _rigidBodyForce = body->gameObject()->AddComponent<RigidBodyForce>();
            // Handing over the body here spares Start its own lookup.
            _rigidBodyForce->Init(body);
        }
    }
    // Both values are overwritten, not summed: of two calls before the next physics step, the
    // later one counts.
    _rigidBodyForce->Vector = vector;
    _rigidBodyForce->ImpulseVector = impulse;
}

// [SECTION] ragdoll

ActorPhysics::ActorPhysics(engine::Transform* parent, float sleepVelocity)
    : _sleepVelocity(sleepVelocity) {
    InitControllers(parent);
}

void ActorPhysics::InitControllers(engine::Transform* parent) {
    _rigidBodyControllers.clear();
    if (!parent)
        return;
    // emplace keeps the first body of a given name; later ones with the same name are left out of
    // the ragdoll.
    for (engine::Rigidbody* body :
         parent->gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
        _rigidBodyControllers.emplace(body->gameObject()->name(), RigidBodyController(body));
}

void ActorPhysics::Defeat(bool isLocal, const glm::vec3& shotImpulse) {
    for (auto& [name, controller] : _rigidBodyControllers) {
        engine::Rigidbody* body = controller.rigidbody();
        if (!body)
            continue;
        // Must be cleared before the push can work, as FixedUpdate returns early for a kinematic
        // body.
        body->SetIsKinematic(false);
        body->SetUseGravity(true);
        body->SetSleepThreshold(_sleepVelocity);
        body->SetDrag(1);
        body->SetAngularDrag(1);
        body->WakeUp();
        controller.AddForce({0, -100, 0}, shotImpulse);
        if (isLocal)
            if (engine::Collider* c = controller.collider())
                c->SetEnabled(true);
    }
}

void ActorPhysics::Ressurrect(bool isLocal) {
    for (auto& [name, controller] : _rigidBodyControllers) {
        engine::Rigidbody* body = controller.rigidbody();
        if (!body)
            continue;
        // The fall moves the root away from its parent, so it is set back to the parent's origin.
        if (name == RigidBodyForce::kRootName && body->transform()->localPosition() != glm::vec3(0))
            body->transform()->SetLocalPosition(glm::vec3(0));
        body->SetIsKinematic(true);
        body->SetUseGravity(true);
        if (RigidBodyForce* force = controller.rigidBodyForce())
            force->Vector = glm::vec3(0);
        if (engine::ConstantForce* cforce = controller.cforce())
            cforce->SetForce(glm::vec3(0));
        if (isLocal)
            if (engine::Collider* c = controller.collider())
                c->SetEnabled(false);
    }
}

void ActorPhysics::SetColliders(bool on) {
    for (auto& [name, controller] : _rigidBodyControllers)
        if (engine::Collider* c = controller.collider())
            c->SetEnabled(on);
}

// The pointer leads into the map and is valid until InitControllers rebuilds it; an unknown name
// gives null.
RigidBodyController* ActorPhysics::GetBodyPart(std::string_view bodyTargetType) {
    auto it = _rigidBodyControllers.find(bodyTargetType);
    return it == _rigidBodyControllers.end() ? nullptr : &it->second;
}

bool ActorPhysics::GetBodyPartPositions(const std::vector<std::string>& bodyPartNames,
                                        std::vector<glm::vec3>& bodyPartPositions) {
    bodyPartPositions.clear();
    for (const std::string& name : bodyPartNames) {
        RigidBodyController* part = GetBodyPart(name);
        // Names without a body or collider are skipped, so positions may not line up with the
        // indices of the names.
        if (part && part->collider())
            bodyPartPositions.push_back(part->collider()->bounds().center);
    }
    return !bodyPartPositions.empty();
}
