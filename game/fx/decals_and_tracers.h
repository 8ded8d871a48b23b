#pragma once
// Bullet holes and the streaks of shots. The decal manager keeps at most a
// fixed number of "shotDecal" objects of the application pool's map-items
// group and takes them back one at a time, oldest first, one every visible
// time. Tracers are pooled effects that fly at a constant step per physics
// step towards a point and go back to the pool when they arrive or pass it;
// an arrow may stick where it hit instead.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/effect_shot.h"
#include "game/fx/effects_pool.h"

class DecalManager {
public:
    // An empty component on the effect manager's object; the expiry routine
    // runs on it.
    class DecalCoroutineHolder final : public engine::Component {};

    static constexpr const char* kDecalName = "shotDecal";

    DecalManager(engine::GameObject* holderObject, float decalVisibleTime, int32_t maxDecalCount);

    // A decal for a hitscan shot that hit no player: on the first target,
    // attached to it when it is a gate (or the attached id).
    void CreateDecal(const EffectShot& shot);
    void CreateDecal(const glm::vec3& position, const glm::vec3& normal,
                     engine::Transform* relativeParent);
    void ClearDecals();

    // The decals shown now.
    int32_t CurrentDecalsCount() const { return count_; }
    engine::GameObject* DecalAt(int32_t fromOldest) const;
    bool RoutineRunning() const { return static_cast<bool>(DecalUpdateRoutine); }

    float decalVisibleTime;
    int32_t maxDecalCount;

private:
    engine::Task ExpiryRoutine();
    engine::GameObject* PopOldest();

    // A ring of maxDecalCount slots, oldest at head_.
    std::vector<engine::Ref<engine::GameObject>> decalsStack;
    int32_t head_ = 0;
    int32_t count_ = 0;
    engine::Ref<DecalCoroutineHolder> handler;
    engine::TaskHandle DecalUpdateRoutine;
};

// The component of the "shotDecal" template.
class ShotDecal final : public engine::Component, public IPoolObject {
public:
    ShotDecal() = default;
    ShotDecal(const ShotDecal& other) = default;

    engine::Ref<engine::Renderer> render;
    void Start() override;
    void OnPop() override;
    void OnSendToPool() override;
    void OnCloned(const engine::CloneMap& map) override;
};

class Tracer : public WeaponsEffectsPool::ReturnToPoolAfterSeconds {
public:
    Tracer() = default;
    Tracer(const Tracer& other) = default;

    glm::vec3 target{0};
    glm::vec3 Speed{0};
    bool active = true;
    float lastDist = 0;

    float flatSpeed() const { return flatSpeed_; }
    float flatSpeedSqr() const { return flatSpeedSqr_; }
    void SetFlatSpeed(float value) {
        flatSpeed_ = value;
        flatSpeedSqr_ = value * value;
    }
    // Launches towards a point; one too close to fly is destroyed at once.
    void SetTarget(const glm::vec3& p);
    engine::TrailRenderer* Trail();

    void Start() override;
    void FixedUpdate() override;

private:
    engine::Ref<engine::TrailRenderer> trail_;
    float flatSpeed_ = 150;
    float flatSpeedSqr_ = 300;
};

class ArrowTracer : public WeaponsEffectsPool::ReturnToPoolAfterSeconds {
public:
    ArrowTracer() = default;
    ArrowTracer(const ArrowTracer& other) = default;

    glm::vec3 target{0};
    glm::vec3 initDir{0};
    glm::vec3 Speed{0};
    bool active = true;
    float deepToTarget = 2;
    bool returnToPool = false;
    float lastDist = 0;

    float flatSpeed() const { return flatSpeed_; }
    void SetFlatSpeed(float value) {
        flatSpeed_ = value;
        flatSpeedSqr_ = value * value;
    }
    void SetTarget(const glm::vec3& p);
    engine::TrailRenderer* Trail();
    bool canMove() const { return _canMove; }

    void Restore() override;
    void FixedUpdate() override;

private:
    void End();
    engine::Ref<engine::TrailRenderer> trail_;
    float flatSpeed_ = 150;
    float flatSpeedSqr_ = 300;
    bool _canMove = true;
};

// Draws a spiral trail along a shot with the line of its child "Rocket".
class LocalSpiralRailTracer final : public engine::Component {
public:
    LocalSpiralRailTracer() = default;
    LocalSpiralRailTracer(const LocalSpiralRailTracer& other) = default;
    engine::Ref<engine::Transform> rocket;
    EffectShot shot;
    glm::vec3 start{0};
    int64_t launchTime = 0;
    int64_t launchDelay = 200;
    engine::Ref<engine::GameObject> player;
    void Awake() override;
    void Launch(const EffectShot& launched, engine::GameObject* shooter, bool control);
};

// Moves its object by a constant step per frame.
class SpeedTracer final : public engine::Component {
public:
    SpeedTracer() = default;
    SpeedTracer(const SpeedTracer& other) = default;
    float flatSpeed = 15;
    glm::vec3 Speed{0};
    bool active = true;
    void Start() override { Speed *= flatSpeed; }
    void Update() override;
};
