#pragma once
// Beams and bolts drawn towards a target node by components of effect
// templates: a curved glowing beam (MegaCharger), sets of flickering bolts
// switched on for a moment (Charger with Charging elements, DoubleLighter
// with DoubleLightning elements) and stand-alone bolts (MomentLightning,
// MomentChainLightning). A bolt is a strip mesh along x, bent each drawn
// frame by noise that is strongest in its middle and zero at its ends.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/particles/particle_system.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "game/fx/muzzle_and_flame.h"

// The strip shape shared by the bolts.
class BoltBase : public engine::Component {
public:
    BoltBase() = default;
    BoltBase(const BoltBase& other) = default;

    engine::Ref<engine::Transform> target;
    float scale = 1;
    float speed = 1;
    engine::Ref<engine::Light> llight;
    bool recalculateNormals = false;
    bool statical = false;
    float zxscale = 0.5f;
    std::vector<glm::vec3> baseVertices;
    float start = 0;
    float end = 0;
    float length = 0;

    engine::Mesh* mesh() const;
    engine::Renderer* renderer() const;
    void OnCloned(const engine::CloneMap& map) override;

protected:
    // Reads the mesh as loaded: its vertices, its extent along x, and the
    // strip's thickness from the local scale.
    void TakeShape();
    void FaceTarget();
    // The bent strip for a bolt `dist` long; the light, when given, goes to
    // the middle vertex.
    void Draw(float dist, engine::Light* light);
    // The straight strip, small.
    void DrawStatic();

private:
    void Write(engine::Light* light);
    std::vector<glm::vec3> work_;
};

class DoubleLightning final : public BoltBase {
public:
    DoubleLightning() = default;
    DoubleLightning(const DoubleLightning& other) = default;
    int64_t tm = 0;
    void fire(engine::Transform* newTarget);
    void turn(bool on);
    void Start() override;
    void LateUpdate() override;
};

class MomentLightning final : public BoltBase {
public:
    MomentLightning() = default;
    MomentLightning(const MomentLightning& other) = default;
    void Start() override { TakeShape(); }
    void LateUpdate() override;
};

class MomentChainLightning final : public BoltBase {
public:
    MomentChainLightning() = default;
    MomentChainLightning(const MomentChainLightning& other) = default;
    engine::Ref<engine::Transform> origin;
    int64_t launchTime = 0;  // network time, ms; 0 until launched
    engine::Ref<engine::GameObject> hitSpark;
    bool active = false;
    // Appears `launchDelay` ms of network time from now.
    void Launch(int64_t launchDelay, engine::GameObject* spark);
    void Start() override;
    void LateUpdate() override;
};

class Charging final : public engine::Component {
public:
    Charging() = default;
    Charging(const Charging& other) = default;
    engine::Ref<engine::Transform> target;
    int32_t zigs = 10;
    float speed = 1;
    float scale = 1;
    engine::Ref<engine::Light> startLight, endLight;
    void turn(bool on);
    void fire(engine::Transform* newTarget);
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;
};

class Charger final : public engine::Component {
public:
    Charger() = default;
    Charger(const Charger& other) = default;
    static constexpr double kOnTime = 0.3;
    float scale = 1;
    float speed = 1;
    bool on = true;
    void Start() override;
    void turn(bool value);
    void fire(engine::Transform* target);
    void Update() override;
    size_t elementCount() const { return lighters_.size(); }

private:
    std::vector<engine::Ref<Charging>> lighters_;
    bool collected_ = false;
    TimedSwitchOff switchOff_;
};

class DoubleLighter final : public engine::Component {
public:
    DoubleLighter() = default;
    DoubleLighter(const DoubleLighter& other) = default;
    static constexpr double kOnTime = 0.2;
    float scale = 1;
    float speed = 1;
    void Start() override;
    void turn(bool value);
    void fire(engine::Transform* target);
    void Update() override;

private:
    std::vector<engine::Ref<DoubleLightning>> lighters_;
    bool collected_ = false;
    TimedSwitchOff switchOff_;
};

class MegaCharger final : public engine::Component {
public:
    MegaCharger() = default;
    MegaCharger(const MegaCharger& other) = default;
    static constexpr float FOLLOW = 0.7f;
    static constexpr double kOnTime = 0.5;

    engine::Ref<engine::Transform> target;
    bool on = true;
    int32_t maxPoints = 50;
    int32_t pointCount = 1;
    float step = 2;
    std::array<glm::vec3, 4> points{};

    engine::LineRenderer* Source() const { return source_.Get(); }
    engine::ParticleSystem* Glow() const { return glow_.Get(); }
    void fire(engine::Transform* newTarget);
    void turn(bool value);
    static glm::vec3 Bezier3(const glm::vec3& s, const glm::vec3& c1, const glm::vec3& c2,
                             const glm::vec3& e, float t);
    void Start() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::LineRenderer> source_;
    engine::Ref<engine::ParticleSystem> glow_;
    TimedSwitchOff switchOff_;
};
