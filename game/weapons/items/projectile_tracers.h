#pragma once
// The launched projectiles: the thrown or launched grenade, the rocket, the
// triple rocket and the bomb. Each flies along its launching shot's path on
// the network clock (a rocket in a straight line, the others along the
// precomputed trajectory); the owner's copy checks proximity, computes the
// blast, sends it and unregisters the item, every other copy only flies and
// ends it.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/material.h"
#include "game/weapons/items/networked_item.h"

class CombatWeapon;

class GrenadeTracer : public NetworkedItem {
public:
    GrenadeTracer() = default;
    GrenadeTracer(const GrenadeTracer& other) = default;

    void Launch(const Shot& launch, BaseCombatPlayer* owner, bool isControl);
    void Launch(const Shot& launch);
    void Blow(const glm::vec3& at);
    void Blow(int32_t targetId, const glm::vec3& at);
    // The blast is computed and nothing is sent; the item stays.
    void BlowWithoutRegistration(const glm::vec3& at);
    // The first enemy of the owner near the position, or -1.
    int32_t Scan(const glm::vec3& position, float distance) const;
    void setVisible(bool on);

    void OnStep(int64_t now) override;
    void ResetState() override;
    // A grenade's object is destroyed; it does not go back to a pool.
    void Destroy() override;
};

class RocketTracer : public NetworkedItem {
public:
    RocketTracer();
    RocketTracer(const RocketTracer& other) = default;

    void Launch(const Shot& launch, BaseCombatPlayer* owner, bool isControl);
    virtual void Blow(const glm::vec3& at);
    virtual void setRocketVisible(bool on);
    float RocketIndex() const { return _rocketIndex; }

    void OnStep(int64_t now) override;
    void Restore() override;
    void ResetState() override;
    void Destroy() override;

protected:
    // After each placement on the flight line, with the flight time left.
    virtual void Placed(int64_t /*remaining*/) {}

    glm::vec3 _start{0};
    float _rocketIndex = 0;
};

// One of three rockets of a shot that spiral 120 degrees apart around the
// flight line.
class TripleRocketTracer : public RocketTracer {
public:
    TripleRocketTracer();
    TripleRocketTracer(const TripleRocketTracer& other) = default;

    void Launch(const Shot& launch, BaseCombatPlayer* owner, bool isControl, float rocketIndex);
    void Launch(const Shot& launch);
    void Awake() override;
    void Destroy() override;
    void setRocketVisible(bool on) override;

    float trailWidth = 0.3f;
    engine::MaterialPtr trailMaterial;

protected:
    void Placed(int64_t remaining) override;
};

class BombTracer : public NetworkedItem {
public:
    BombTracer();
    BombTracer(const BombTracer& other) = default;

    // gameState: replayed from the battle state at join; the bomb lies at
    // its end point at once.
    void Launch(const Shot& launch, const CombatWeapon* weapon, BaseCombatPlayer* owner,
                bool isControl, bool gameState);
    void Launch(const Shot& launch);
    void Blow(const glm::vec3& at);
    // Blows where the bomb now is (the owner's detonation).
    void InitBlow();
    void setVisible(bool on);

    void OnStep(int64_t now) override;
    void ResetState() override;
    void Destroy() override;

    int32_t life = 30000;
};

// The place on a trajectory at flight fraction f, and the next point to face;
// false when f falls outside the trajectory.
bool TrajectoryPlace(const std::vector<glm::vec3>& points, float f, glm::vec3* at,
                     const glm::vec3** next);
