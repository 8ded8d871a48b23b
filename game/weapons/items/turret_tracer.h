#pragma once
// Placed turrets. A turret stands at its shot's origin from its time stamp
// to the end of its life and shoots by itself on its owner's client, from
// two seconds after its placement on: the tesla turret strikes the nearest
// target in reach, the machine-gun turret turns its head toward the best
// enemy and fires when its barrel is within 30 degrees of him, and tells
// the others where its head looks. At the end of its life the owner
// withdraws it.

#include <cstdint>
#include <mutex>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "game/weapons/items/networked_item.h"

class TurretTracer : public NetworkedItem {
public:
    TurretTracer() = default;
    TurretTracer(const TurretTracer& other);

    virtual void Launch(const ::Shot& launch, BaseCombatPlayer* owner, bool isControl);
    virtual void Launch(const ::Shot& launch);
    virtual void setVisible(bool on);
    // A turret shot at the position; the tesla turret's strike.
    virtual void Shot(const glm::vec3& position, int32_t targetId);
    // Paced by shotTime on the game clock; the first shot is never held.
    virtual bool fire();
    // Withdrawn: the owner sends BLOW and unregisters it.
    virtual void Blow(const glm::vec3& at);

    void OnStep(int64_t now) override;
    void ResetState() override;
    void Destroy() override;

    int64_t FireTime() const { return fireTime; }
    // The game time before which it holds its next shot; 0 before the first.
    double CanFireTime() const { return canFireTime; }

    float shotTime = 250;

protected:
    int64_t fireTime = 0;
    double canFireTime = 0;
};

class TurretTeslaTracer : public TurretTracer {
public:
    TurretTeslaTracer() = default;
    TurretTeslaTracer(const TurretTeslaTracer& other) = default;

    void Awake() override;
    void setVisible(bool on) override;
};

class TurretMachineGunTracer : public TurretTracer {
public:
    TurretMachineGunTracer();
    TurretMachineGunTracer(const TurretMachineGunTracer& other);

    void Launch(const ::Shot& launch, BaseCombatPlayer* owner, bool isControl) override;
    void setVisible(bool on) override;
    void Shot(const glm::vec3& position, int32_t targetId) override;

    void SetLookTarget(const glm::vec3& point, bool isPlayer);
    void RotateToLookTarget(const glm::vec3& point);
    void sendLookTargetShot();
    // The smallest angle to the barrel of an enemy in sight; the look target
    // follows the best one within 100 m and 90 degrees.
    float ScanForEnemies(const engine::Ray& ray);
    // One frame of the head's turn; false when it has settled.
    bool RotateUpdateMedium();
    bool RotateToX(const glm::vec3& current, const glm::vec3& target);

    static float ClampAngle180(float angle, float min, float max);
    static float AngleDifference(float next, float current);
    static glm::vec3 Clerp(const glm::vec3& start, const glm::vec3& finish, float t);

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

    engine::Ref<engine::Transform> head;
    glm::vec3 currentLookTarget{0};
    float currentLookTargetDistance = 0;
    bool isPlayerTarget = false;
    bool isTargetTracked = false;
    float minimumX = -360, maximumX = 360, minimumY = -13, maximumY = 25;

private:
    std::mutex lookTargetLock;
};
