#pragma once
// Particle systems of a headless client: no particle is drawn, but how many
// live and for how long is exact and deterministic, so effects that end
// "when no particle is alive any more" end on time. A playing system emits
// `rateOverTime` particles per second and its bursts at their times, from
// `startDelay` on, for `duration` seconds (again and again when looping);
// each particle lives `startLifetime` seconds. Stopping ends emission (the
// particles alive live on) or, with StopEmittingAndClear, clears them too.
// Time is game time, stepped in Update.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/particles/min_max_curve.h"
#include "engine/render/material.h"

namespace engine {

enum class ParticleSystemStopBehavior : uint8_t { StopEmittingAndClear = 0, StopEmitting = 1 };
enum class ParticleSystemScalingMode : uint8_t { Hierarchy = 0, Local = 1, Shape = 2 };

class ParticleSystem final : public Component {
public:
    struct Burst {
        float time = 0;
        int32_t count = 1;
    };

    // [SECTION] Settings (the main, emission and shape values the game reads).
    float duration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds > 0 ? seconds : 0.05f; }
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool on) { playOnAwake_ = on; }
    float startDelay() const { return startDelay_; }
    void SetStartDelay(float seconds) { startDelay_ = seconds < 0 ? 0 : seconds; }
    float startLifetime() const { return startLifetime_; }
    void SetStartLifetime(float seconds) { startLifetime_ = seconds < 0 ? 0 : seconds; }
    float startSpeed() const { return startSpeed_; }
    void SetStartSpeed(float v) { startSpeed_ = v; }
    // A particle starts at the start-size curve's value times this multiplier.
    float startSize() const { return startSize_; }
    void SetStartSize(float v) { startSize_ = v; }
    const MinMaxCurve& startSizeCurve() const { return startSizeCurve_; }
    void SetStartSizeCurve(MinMaxCurve curve) { startSizeCurve_ = std::move(curve); }
    float gravityModifier() const { return gravityModifier_; }
    void SetGravityModifier(float v) { gravityModifier_ = v; }
    int32_t maxParticles() const { return maxParticles_; }
    void SetMaxParticles(int32_t n) { maxParticles_ = n < 0 ? 0 : n; }
    ParticleSystemScalingMode scalingMode() const { return scalingMode_; }
    void SetScalingMode(ParticleSystemScalingMode mode) { scalingMode_ = mode; }

    bool emissionEnabled() const { return emissionEnabled_; }
    // Off, nothing more is emitted; what lives lives on.
    void SetEmissionEnabled(bool on) { emissionEnabled_ = on; }
    float rateOverTime() const { return rateOverTime_; }
    void SetRateOverTime(float perSecond) { rateOverTime_ = perSecond < 0 ? 0 : perSecond; }
    const std::vector<Burst>& bursts() const { return bursts_; }
    void SetBursts(std::vector<Burst> bursts) { bursts_ = std::move(bursts); }

    float shapeRadius() const { return shapeRadius_; }
    void SetShapeRadius(float r) { shapeRadius_ = r; }
    glm::vec3 shapeScale() const { return shapeScale_; }
    void SetShapeScale(glm::vec3 s) { shapeScale_ = s; }

    // The particle renderer's material.
    const MaterialPtr& material() const { return material_; }
    void SetMaterial(MaterialPtr material) { material_ = std::move(material); }

    // [SECTION] Playing. "With children" takes every particle system below
    // this object too, inactive ones included.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    // Drops the particles alive; playing goes on.
    void Clear(bool withChildren = true);
    // Some particle is alive, or the system will still emit.
    bool IsAlive(bool withChildren = true) const;

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_ && particleCount() == 0; }
    // Playing and its emission on, within its duration (or looping).
    bool isEmitting() const;
    // Seconds into the current cycle.
    float time() const { return time_; }
    int32_t particleCount() const;

    // Moves the system on by `seconds` (the frame does this on its own).
    void Simulate(float seconds);

    void Start() override;
    void Update() override;

private:
    struct Batch {
        double born;
        int32_t count;
    };
    void PlayOne();
    void StopOne(ParticleSystemStopBehavior behavior);
    void Emit(int32_t count, double born);
    void Expire();

    float duration_ = 5;
    bool loop_ = true;
    bool playOnAwake_ = true;
    float startDelay_ = 0;
    float startLifetime_ = 5;
    float startSpeed_ = 5;
    float startSize_ = 1;
    MinMaxCurve startSizeCurve_;
    float gravityModifier_ = 0;
    int32_t maxParticles_ = 1000;
    ParticleSystemScalingMode scalingMode_ = ParticleSystemScalingMode::Local;
    bool emissionEnabled_ = true;
    float rateOverTime_ = 10;
    std::vector<Burst> bursts_;
    float shapeRadius_ = 1;
    glm::vec3 shapeScale_{1, 1, 1};
    MaterialPtr material_;

    bool playing_ = false;
    bool paused_ = false;
    bool started_ = false;
    double age_ = 0;        // seconds since Play, the delay included
    float time_ = 0;        // seconds into the cycle
    double emitCarry_ = 0;  // the fraction of a particle owed by the rate
    std::vector<Batch> alive_;
};

}  // namespace engine
