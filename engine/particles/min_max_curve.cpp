/*
 * Evaluates keyed curves and the particle settings built on them. MinMaxCurve::Evaluate chooses by
 * mode and, for the curve modes, samples one or both AnimationCurves before scaling. Those samples
 * rely on the strictly ascending key times that AddKey maintains, because both of its searches are
 * binary.
 */
#include "engine/particles/min_max_curve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) {
    for (const CurveKey& k : keys)
        AddKey(k.time, k.value);
}

void AnimationCurve::AddKey(float time, float value) {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), time,
                               [](const CurveKey& k, float t) { return k.time < t; });
    if (at != keys_.end() && at->time == time)
        at->value = value;
    else
        keys_.insert(at, CurveKey{time, value});
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty())
        return 0;
    if (time <= keys_.front().time)
        return keys_.front().value;
    if (time >= keys_.back().time)
        return keys_.back().value;
    // The checks above leave time strictly between the first and last key, so next is neither
    // begin nor end and next - 1 exists. With keys (0, 2) and (4, 10), time 1 gives 2 + 8 * 1 / 4
    // = 4.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& b = *next;
    const CurveKey& a = *(next - 1);
    const float span = b.time - a.time;
    return span > 0 ? a.value + (b.value - a.value) * (time - a.time) / span : b.value;
}

float MinMaxCurve::Evaluate(float time, float lerp) const {
    switch (mode) {
        // The constant modes ignore time and curveMultiplier; lerp matters only where there are
        // two bounds.
        case MinMaxCurveMode::Constant:
            return constantMax;
        case MinMaxCurveMode::TwoConstants:
            return constantMin + (constantMax - constantMin) * lerp;
        case MinMaxCurveMode::Curve:
            return curveMax.Evaluate(time) * curveMultiplier;
        case MinMaxCurveMode::TwoCurves: {
            const float lo = curveMin.Evaluate(time), hi = curveMax.Evaluate(time);
            return (lo + (hi - lo) * lerp) * curveMultiplier;
        }
    }
    return constantMax;
}

}  // namespace engine
