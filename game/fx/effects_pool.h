#pragma once
// The battle's pool of effect objects. Objects are copies of the templates
// of the application pool's weapon-effects group, filed by template name
// when they come back and handed out again newest first. Every pooled
// object carries a BasePoolObject (or one of the lifetime components
// below), which switches it on and off and sends it back to the pool of the
// current effect manager.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/particles/particle_system.h"

namespace WeaponsEffectsPool {

class BasePoolObject : public engine::Component {
public:
    BasePoolObject() = default;
    BasePoolObject(const BasePoolObject& other) : engine::Component(other) {}

    virtual void Restore();
    virtual void ResetState();

    // Files itself with the current effect manager's pool under its name
    // with every "(Clone)" removed.
    void ReturnToPool();
    void ResetAndReturnToPool();
    // Deactivated now, filed after `delay` seconds unless destroyed first.
    void ResetAndReturnToPool(float delay);

    // The name this object files itself under.
    const std::string& PoolKey();

private:
    std::string key_;
};

// Added to a copy whose template has no pool component.
class MockPoolObject final : public BasePoolObject {};

class PooledParticlesEffect : public BasePoolObject {
public:
    PooledParticlesEffect() = default;
    PooledParticlesEffect(const PooledParticlesEffect& other) = default;

    std::vector<engine::Ref<engine::ParticleSystem>> _particleSystems;

    void Restore() override;
    void ResetState() override;
    virtual void PlayParticles();
    virtual void ClearParticles();
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    // The listed systems with every system below them, gathered once: the
    // per-frame check should not walk the hierarchy into a fresh list.
    const std::vector<engine::Ref<engine::ParticleSystem>>& Driven();
    std::vector<engine::Ref<engine::ParticleSystem>> driven_;
    bool gathered_ = false;
};

class PooledParticlesEffectOld : public PooledParticlesEffect {
public:
    PooledParticlesEffectOld() = default;
    PooledParticlesEffectOld(const PooledParticlesEffectOld& other) = default;

    std::vector<engine::Ref<engine::ParticleSystem>> _emitters;  // entries may be empty
    float returnToPoolDelay = 2;
    float _enableTime = 0;

    void Restore() override;
    void ResetState() override;
    void PlayParticles() override;
    void ClearParticles() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;
};

class PooledRocketEffect final : public BasePoolObject {
public:
    PooledRocketEffect() = default;
    PooledRocketEffect(const PooledRocketEffect& other) = default;

    float _destroyDelayAfterHit = 0.3f;
    void OnHit() { ResetAndReturnToPool(_destroyDelayAfterHit); }
};

// Returns itself once it has been on for returnToPoolDelay seconds, never
// on the first frame after it was made.
class ReturnToPoolAfterSeconds : public BasePoolObject {
public:
    ReturnToPoolAfterSeconds() = default;
    ReturnToPoolAfterSeconds(const ReturnToPoolAfterSeconds& other) = default;

    float returnToPoolDelay = 2;
    float _enableTime = 0;
    int32_t counter = 0;

    void Restore() override { BasePoolObject::Restore(); }
    void ResetState() override;
    void Update() override;
};

class Pool {
public:
    // A returned object of that name, newest first, else a new copy; with
    // autoRestore it is switched on. A template the application pool has not
    // loaded throws std::runtime_error.
    BasePoolObject* GetFromPool(std::string_view name, bool autoRestore);
    // Takes entries off the list's end until a live one; null when none.
    static BasePoolObject* FindInPool(std::vector<engine::Ref<BasePoolObject>>& list,
                                      std::string_view name);
    // Always a new copy, with its pool component (a MockPoolObject added when
    // its template has none).
    BasePoolObject* GetObjectInstance(std::string_view name);
    // The template in the weapon-effects group, or null.
    static engine::GameObject* GetObjectFromCache(std::string_view name);
    // Files under a name asked for before; any other is logged and its
    // object destroyed.
    void ReturnToPool(std::string_view name, BasePoolObject* bpo);

    // Returned objects waiting under a name.
    size_t CountReturned(std::string_view name) const;

private:
    std::map<std::string, std::vector<engine::Ref<BasePoolObject>>, std::less<>> _instCache;
};

// The name without any "(Clone)".
std::string PoolKeyOf(std::string_view objectName);

}  // namespace WeaponsEffectsPool

// Destroys its object `seconds` after its first frame.
class DeleteAfterSeconds final : public engine::Component {
public:
    DeleteAfterSeconds() = default;
    DeleteAfterSeconds(const DeleteAfterSeconds& other) = default;
    float seconds = 2;
    void Start() override;
};

// Destroys its object `seconds` after Trigger (for template authors).
class TriggerDeleteAfterSeconds final : public engine::Component {
public:
    TriggerDeleteAfterSeconds() = default;
    TriggerDeleteAfterSeconds(const TriggerDeleteAfterSeconds& other) = default;
    float seconds = 1;
    void Trigger();
};

// Deactivates its object once the configuration's respawn delay has passed
// in network time since the last Reset (a respawn shield).
class DeactivateAfterSeconds final : public engine::Component {
public:
    DeactivateAfterSeconds() = default;
    DeactivateAfterSeconds(const DeactivateAfterSeconds& other) = default;
    // Seconds of network time; double, since network times run large.
    double startTime = 0;
    void Reset();
    void Start() override { Reset(); }
    void Update() override;
};
