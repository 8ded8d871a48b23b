#pragma once
// Components on effect templates and soldier models: the muzzle-flash mesh
// choice, muzzle particles left in the world, the turret's spinning barrels,
// the status flames on a soldier, the weapon flamer's emitters, and the
// particle-scaling helpers for template authors.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/animation/animation.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/particles/particle_system.h"
#include "engine/render/material.h"

// The timed switch-off of effects that stay on while fired: each fire moves
// the end to `wait` after it, and the effect goes off once that end is
// reached (checked each frame rather than by a task per fire).
struct TimedSwitchOff {
    double turnOffAt = 0;
    bool pending = false;
    void Arm(double wait);
    // True once, when the switch-off is due.
    bool Due();
};

class MuzzleEffectMesh final : public engine::Component {
public:
    MuzzleEffectMesh() = default;
    MuzzleEffectMesh(const MuzzleEffectMesh& other) = default;
    void OnEnable() override;
    // The authoring-time form: child 0.
    void EditorMuzzleEffect();

private:
    void Show(int32_t index);
};

class MuzzleEffectParticle final : public engine::Component {
public:
    MuzzleEffectParticle() = default;
    MuzzleEffectParticle(const MuzzleEffectParticle& other) = default;
    float reparentDelay = 0.2f;
    float _enableTime = 0;
    bool reparented = false;
    void OnEnable() override { ResetState(); }
    void ResetState() {
        reparented = false;
        _enableTime = 0;
    }
    void Update() override;
};

// The turret's barrels: they spin while shots come at most periodTime apart.
class MachineGun final : public engine::Component {
public:
    MachineGun() = default;
    MachineGun(const MachineGun& other) = default;
    int32_t periodTime = 150;  // ms
    int64_t endTime = 0;       // network time, ms
    std::string AnimationName;
    bool on = false;

    void Start() override;
    void fire();
    void turn(bool onValue);
    void LateUpdate() override;
    const std::vector<engine::Ref<engine::Animation>>& barrels() const { return barrels_; }

private:
    std::vector<engine::Ref<engine::Animation>> barrels_;
    bool collected_ = false;
};

// A soldier's status flames (fire, acid, frost) on the particle systems
// under its bones.
class Flame final : public engine::Component {
public:
    Flame() = default;
    Flame(const Flame& other) = default;
    static constexpr double kBurnTime = 2;

    float scale = 1;
    float speed = 1;
    engine::MaterialPtr Fire, Frost, Acid;
    engine::MaterialPtr FrostMaterial;  // the clothing shown while frozen
    bool On = false;

    const std::vector<engine::Ref<engine::ParticleSystem>>& Flamers();
    const engine::MaterialPtr& Material() const { return material_; }
    void SetMaterial(engine::MaterialPtr material);
    void fire(bool onValue);
    bool SwitchOffPending() const { return switchOff_.pending; }

    void Start() override { fire(false); }
    void Update() override;

private:
    engine::MaterialPtr material_;
    std::vector<engine::Ref<engine::ParticleSystem>> flamers_;
    bool built_ = false;
    TimedSwitchOff switchOff_;
};

// The emitters of a flamer-type weapon model.
class Flamer final : public engine::Component {
public:
    Flamer() = default;
    Flamer(const Flamer& other) = default;
    static constexpr double kFireTime = 0.3;
    float scale = 1;
    float speed = 1;

    const std::vector<engine::Ref<engine::ParticleSystem>>& Flamers();
    const std::vector<engine::Ref<engine::ParticleSystem>>& Flames();
    void fire(bool onValue);

    void OnEnable() override { fire(false); }
    void Update() override;

private:
    std::vector<engine::Ref<engine::ParticleSystem>> flamers_, flames_;
    bool built_ = false;
    TimedSwitchOff switchOff_;
};

// [SECTION] Particle scaling.

struct ParticleScalerOptions {
    bool shape = true;
    bool velocity = true;
    bool clampVelocity = true;
    bool force = true;
};

struct ParticleSystemData {
    float startSize = 1;
    float startSpeed = 1;
    float gravity = 0;
    engine::MinMaxCurve curve;  // the start-size curve
    glm::vec3 box{1};
    float radius = 1;
};

class ParticleScaler {
public:
    static const ParticleScalerOptions defaultOptions;
    static void Scale(engine::ParticleSystem* ps, float scale, bool includeChildren,
                      const ParticleScalerOptions& options = defaultOptions);
    static void ScaleByTransform(engine::ParticleSystem* ps, float scale, bool includeChildren);
    static void ScaleSystem(engine::ParticleSystem* ps, float scale, bool scalePosition,
                            const ParticleScalerOptions& options = defaultOptions);
    // The curve's multiplier, constants and both curves' key values.
    static engine::MinMaxCurve ScaleMinMaxCurve(engine::MinMaxCurve curve, float scale);
    static engine::AnimationCurve ScaleCurve(engine::AnimationCurve curve, float scale);
    static ParticleSystemData GetDefaultData(const engine::ParticleSystem* ps);
    static void ScaleFromDefaultData(engine::ParticleSystem* ps, float scale,
                                     const ParticleSystemData& data,
                                     const ParticleScalerOptions& options = defaultOptions);
};

// Keeps the particle systems below it scaled with its node's mean local scale.
class ParticleScaleSynchronizer final : public engine::Component {
public:
    ParticleScaleSynchronizer() = default;
    ParticleScaleSynchronizer(const ParticleScaleSynchronizer& other) = default;
    void Reset();
    void Sync();
    void Update() override;
    size_t count() const { return _childParticles.size(); }

private:
    std::vector<std::pair<ParticleSystemData, engine::Ref<engine::ParticleSystem>>> _childParticles;
    glm::vec3 lastScale_{1};
};
