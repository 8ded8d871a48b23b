#pragma once
// The curves of particle settings: a keyed curve, and a setting given as a
// constant, two constants, a curve or two curves (each scaled by its
// multiplier), evaluated over a particle's life (0..1).

#include <cstdint>
#include <vector>

namespace engine {

struct CurveKey {
    float time = 0;
    float value = 0;
    bool operator==(const CurveKey&) const = default;
};

// Linear between its keys, held at its ends; no key gives 0.
class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::vector<CurveKey> keys);
    // Keys kept in time order; a key at a time already held replaces it.
    void AddKey(float time, float value);
    const std::vector<CurveKey>& keys() const { return keys_; }
    std::vector<CurveKey>& keys() { return keys_; }
    float Evaluate(float time) const;
    bool operator==(const AnimationCurve&) const = default;

private:
    std::vector<CurveKey> keys_;
};

enum class MinMaxCurveMode : uint8_t { Constant, Curve, TwoCurves, TwoConstants };

struct MinMaxCurve {
    MinMaxCurveMode mode = MinMaxCurveMode::Constant;
    float constantMin = 1;
    float constantMax = 1;
    float curveMultiplier = 1;
    AnimationCurve curveMin;
    AnimationCurve curveMax;

    MinMaxCurve() = default;
    explicit MinMaxCurve(float constant) : constantMin(constant), constantMax(constant) {}
    // At `time` (0..1) of a particle's life, `lerp` (0..1) between the lower
    // and the upper bound for the two-sided modes.
    float Evaluate(float time, float lerp = 0) const;
    bool operator==(const MinMaxCurve&) const = default;
};

}  // namespace engine
