#pragma once
// A soldier's ragdoll: the rigid bodies of its skeleton, kinematic while
// the clips animate it, physical from its death, each pushed down and by
// the killing shot and frozen again once it lies still, the root "Bip01"
// first and every other body only after it, no earlier than 2 s after the
// death. The bodies' colliders are the soldier's hit boxes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

class RigidBodyForce final : public engine::Component {
public:
    static constexpr float SleepSpeed = 0.0001f;
    static constexpr int64_t SleepDelayPeriod = 20'000'000;  // 2 s in ticks of 100 ns
    static constexpr std::string_view kRootName = "Bip01";

    RigidBodyForce();

    engine::Ref<engine::Rigidbody> rigidbody;
    glm::vec3 Vector{0, -100, 0};
    glm::vec3 ImpulseVector{0};
    glm::vec3 lastPosition{0};
    engine::Ref<engine::Rigidbody> rootBody;
    int64_t lastKinematic = 0;

    void Init(engine::Rigidbody* body) { rigidbody = body; }
    void Start() override;
    void FixedUpdate() override;
};

class RigidBodyController {
public:
    explicit RigidBodyController(engine::Rigidbody* body);

    engine::Rigidbody* rigidbody() const { return _rigidbody.Get(); }
    RigidBodyForce* rigidBodyForce() const { return _rigidBodyForce.Get(); }
    engine::ConstantForce* cforce() const { return _cforce.Get(); }
    engine::Collider* collider() const { return _collider.Get(); }
    const std::string& Name() const;

    void AddForce(const glm::vec3& vector, const glm::vec3& impulse);

private:
    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<RigidBodyForce> _rigidBodyForce;
    engine::Ref<engine::ConstantForce> _cforce;
    engine::Ref<engine::Collider> _collider;
};

class ActorPhysics {
public:
    ActorPhysics(engine::Transform* parent, float sleepVelocity);

    void InitControllers(engine::Transform* parent);
    void Defeat(bool isLocal, const glm::vec3& shotImpulse);
    void Ressurrect(bool isLocal);
    void SetColliders(bool on);
    RigidBodyController* GetBodyPart(std::string_view bodyTargetType);
    // Clears the list, then the bounds centre of each named body that has a
    // collider; whether any was found.
    bool GetBodyPartPositions(const std::vector<std::string>& bodyPartNames,
                              std::vector<glm::vec3>& bodyPartPositions);

    float sleepVelocity() const { return _sleepVelocity; }
    const std::map<std::string, RigidBodyController, std::less<>>& rigidBodyControllers() const {
        return _rigidBodyControllers;
    }

private:
    float _sleepVelocity;
    std::map<std::string, RigidBodyController, std::less<>> _rigidBodyControllers;
};
