/*
 * Pins down how a curve of keys is evaluated and how the four modes of a min-max curve pick and
 * blend their bounds. One set of bounds serves all modes, so a mode that read another's values
 * would give a different number.
 */
#include "engine/particles/min_max_curve.h"

#include <gtest/gtest.h>

namespace {

using engine::AnimationCurve;
using engine::MinMaxCurve;
using engine::MinMaxCurveMode;

TEST(AnimationCurveTest, KeysStayInTimeOrderAndTheCurveIsLinearBetweenThemAndHeldOutside) {
    AnimationCurve curve;
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f) << "no key";
    curve.AddKey(1, 4);
    curve.AddKey(0, 2);
    curve.AddKey(0.5f, 0);
    curve.AddKey(0.5f, 6);  // replaces
    ASSERT_EQ(curve.keys().size(), 3u);
    // At 0.25 the value is halfway between 2 and 6, so 4; had the first key at 0.5 survived, it
    // would be 1.
    const std::pair<float, float> cases[] = {{-1, 2},    {0, 2}, {0.25f, 4}, {0.5f, 6},
                                             {0.75f, 5}, {1, 4}, {9, 4}};
    for (const auto& [t, v] : cases)
        EXPECT_FLOAT_EQ(curve.Evaluate(t), v) << t;
}

TEST(MinMaxCurveTest, EachModeEvaluatesItsOwnBounds) {
    MinMaxCurve c;
    c.constantMin = 1;
    c.constantMax = 3;
    c.curveMultiplier = 2;
    c.curveMin = AnimationCurve({{0, 0}, {1, 1}});
    c.curveMax = AnimationCurve({{0, 2}, {1, 4}});
    struct Case {
        MinMaxCurveMode mode;
        float time, lerp, value;
    };
    // Constant takes the maximum, 3, and the multiplier leaves constants alone. Curve takes the
    // upper curve, 3 at time 0.5, times 2. TwoCurves blends 0.5 * 2 = 1 and 3 * 2 = 6 halfway to
    // 3.5; with lerp 0 at time 1 it gives the lower curve, 1 * 2.
    const Case cases[] = {{MinMaxCurveMode::Constant, 0.5f, 0.5f, 3},
                          {MinMaxCurveMode::TwoConstants, 0.5f, 0.5f, 2},
                          {MinMaxCurveMode::Curve, 0.5f, 0.5f, 6},
                          {MinMaxCurveMode::TwoCurves, 0.5f, 0.5f, 3.5f},
                          {MinMaxCurveMode::TwoCurves, 1, 0, 2}};
    for (const Case& k : cases) {
        c.mode = k.mode;
        EXPECT_FLOAT_EQ(c.Evaluate(k.time, k.lerp), k.value) << static_cast<int>(k.mode);
    }
}

}  // namespace
