/*
 * Advances a tween's factor each frame, eases it and hands the result to the concrete tween. Play
 * and Update both lead to DoUpdate, which waits out the delay, moves the factor, applies the style
 * at the ends and calls Sample; a Once tween then disables itself and runs Finish. The sign of
 * `amountPerDelta_` is the direction of play, so code that changes the speed has to preserve it.
 */
#include "engine/ui/ui_tweener.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/runtime.h"
#include "engine/core/statics.h"

namespace engine::ui {
namespace {

UITweener* g_current = nullptr;
StaticReset g_reset("engine.ui.UITweener", [] { g_current = nullptr; });

// Four parabolas joined end to end, each later one lower in height and shorter. At 0.5 the second
// gives 7.5625 * 0.045454² + 0.75, about 0.766; at 1 the last gives 1.
float BounceLogic(float v) {
    if (v < 0.363636f)
        return 7.5685f * v * v;
    if (v < 0.727272f) {
        v -= 0.545454f;
        return 7.5625f * v * v + 0.75f;
    }
    if (v < 0.90909f) {
        v -= 0.818181f;
        return 7.5625f * v * v + 0.9375f;
    }
    v -= 0.9545454f;
    return 7.5625f * v * v + 0.984375f;
}

}  // namespace

// The factor is copied but the run state is not: the copy plays forward, works out its speed anew
// and waits for its own delay.
UITweener::UITweener(const UITweener& other)
    : Component(other),
      method(other.method),
      style(other.style),
      animationCurve(other.animationCurve),
      ignoreTimeScale(other.ignoreTimeScale),
      steeperCurves(other.steeperCurves),
      delay(other.delay),
      duration(other.duration),
      tweenGroup(other.tweenGroup),
      onFinished(other.onFinished),
      factor_(other.factor_) {}

UITweener* UITweener::current() {
    return g_current;
}

void UITweener::SetOnFinished(EventDelegate callback) {
    EventDelegate::Set(onFinished, std::move(callback));
}

float UITweener::amountPerDelta() const {
    // Only the sign matters here, as DoUpdate moves by a whole 1 when there is no duration.
    if (duration == 0.0f)
        return amountPerDelta_ < 0.0f ? -1000.0f : 1000.0f;
    if (cachedDuration_ != duration) {
        // A new duration keeps the direction.
        cachedDuration_ = duration;
        // Factor per second: a duration of 0.5 gives 2, or -2 in reverse.
        amountPerDelta_ = std::abs(1.0f / duration) * (amountPerDelta_ < 0.0f ? -1.0f : 1.0f);
    }
    return amountPerDelta_;
}

void UITweener::SetTweenFactor(float factor) {
    factor_ = std::clamp(factor, 0.0f, 1.0f);
}

// Resets the run, style, curve and callbacks for Begin, so nothing from an earlier use fires
// again. `method`, `steeperCurves` and `ignoreTimeScale` keep their values.
void UITweener::Arm(float newDuration, float newDelay) {
    started_ = false;
    factor_ = 0.0f;
    duration = newDuration;
    // Marks the speed set below as current, so amountPerDelta() does not derive it again.
    cachedDuration_ = newDuration;
    delay = newDelay;
    amountPerDelta_ = newDuration > 0.0f ? std::abs(1.0f / newDuration) : 1000.0f;
    style = Style::Once;
    animationCurve = nullptr;
    onFinished.clear();
    SetEnabled(true);
}

void UITweener::Play(bool forward) {
    // Read through the accessor, so a changed `duration` is taken in before the sign is set.
    amountPerDelta_ = std::abs(amountPerDelta());
    if (!forward)
        amountPerDelta_ = -amountPerDelta_;
    if (!enabled()) {
        SetEnabled(true);
        // Only a tween that was disabled waits for its delay again; turning a running one around
        // goes on at once.
        started_ = false;
    }
    // Shows the current value at once (and ends a tween without duration).
    DoUpdate(0.0f, ignoreTimeScale ? Time::unscaledTime() : Time::time());
}

void UITweener::Toggle() {
    // At factor 0 there is nothing to reverse, so the tween goes forward whatever its direction
    // was.
    if (factor_ > 0.0f)
        amountPerDelta_ = -amountPerDelta();
    else
        amountPerDelta_ = std::abs(amountPerDelta());
    SetEnabled(true);
}

void UITweener::ResetToBeginning() {
    started_ = false;
    factor_ = amountPerDelta() < 0.0f ? 1.0f : 0.0f;
    Sample(factor_, false);
}

void UITweener::Update() {
    if (ignoreTimeScale)
        DoUpdate(Time::unscaledDeltaTime(), Time::unscaledTime());
    else
        DoUpdate(Time::deltaTime(), Time::time());
}

void UITweener::DoUpdate(float delta, double time) {
    if (!started_) {
        // The first call only sets the start time; the frame's time passed before the tween began
        // and must not move it.
        delta = 0.0f;
        started_ = true;
        startTime_ = time + delay;
    }
    // Nothing is sampled during the delay, so the target keeps the value it has.
    if (time < startTime_)
        return;

    factor_ +=
        duration == 0.0f ? (amountPerDelta() < 0.0f ? -1.0f : 1.0f) : amountPerDelta() * delta;
    if (style == Style::Loop) {
        // Keeps the part past the end, so the loop does not lose time: 1.25 goes on from 0.25.
        if (factor_ > 1.0f)
            factor_ -= std::floor(factor_);
    } else if (style == Style::PingPong) {
        if (factor_ > 1.0f) {
            // Folds the overshoot back and turns around: 1.25 becomes 0.75, and below, -0.25
            // becomes 0.25.
            factor_ = 1.0f - (factor_ - std::floor(factor_));
            amountPerDelta_ = -amountPerDelta_;
        } else if (factor_ < 0.0f) {
            factor_ = -factor_;
            factor_ -= std::floor(factor_);
            amountPerDelta_ = -amountPerDelta_;
        }
    }

    if (style == Style::Once && (duration == 0.0f || factor_ > 1.0f || factor_ < 0.0f)) {
        factor_ = std::clamp(factor_, 0.0f, 1.0f);
        Sample(factor_, true);
        // Disabled before the callbacks run, so a callback that plays this tween again leaves it
        // enabled.
        SetEnabled(false);
        // A tween that ends again inside its own callbacks does not rerun them.
        if (g_current != this)
            Finish();
    } else {
        Sample(factor_, false);
    }
}

void UITweener::Finish() {
    UITweener* before = g_current;
    g_current = this;
    std::vector<EventDelegate> run;
    // Moves the entries out first: callbacks may add to `onFinished`, which must not change the
    // list being executed.
    run.swap(onFinished);
    EventDelegate::Execute(run);  // drops the one-shot entries
    // The lasting entries stay first; entries added during the run follow.
    for (EventDelegate& added : onFinished)
        EventDelegate::Add(run, std::move(added));
    onFinished.swap(run);
    g_current = before;
}

// Eases and shows a factor without storing it; `factor_` stays as it was.
void UITweener::Sample(float factor, bool isFinished) {
    float v = std::clamp(factor, 0.0f, 1.0f);
    constexpr float pi = std::numbers::pi_v<float>;
    switch (method) {
        case Method::Linear:
            break;
        case Method::EaseIn:
            // At 0.5 this gives about 0.293, and the steeper form squares it to 0.086.
            v = 1.0f - std::sin(0.5f * pi * (1.0f - v));
            if (steeperCurves)
                v *= v;
            break;
        case Method::EaseOut:
            v = std::sin(0.5f * pi * v);
            if (steeperCurves) {
                v = 1.0f - v;
                v = 1.0f - v * v;
            }
            break;
        case Method::EaseInOut:
            if (steeperCurves) {
                // Maps to -1..1, eases the distance from the nearer end and maps back: 0.25
                // becomes -0.5, then 0.75 with its sign set aside, then 0.125.
                v = v * 2.0f - 1.0f;
                const float sign = v < 0.0f ? -1.0f : 1.0f;
                v = 1.0f - std::abs(v);
                v = 1.0f - v * v;
                v = sign * v * 0.5f + 0.5f;
            } else {
                v = v - std::sin(v * 2.0f * pi) / (2.0f * pi);
            }
            break;
        case Method::BounceIn:
            // The bounces come near the end of the factor's range; BounceOut mirrors them to the
            // start.
            v = BounceLogic(v);
            break;
        case Method::BounceOut:
            v = 1.0f - BounceLogic(1.0f - v);
            break;
    }
    // The curve's result is not clamped, so it may overshoot 0..1.
    OnUpdate(animationCurve ? animationCurve(v) : v, isFinished);
}

void UITweener::OnCloned(const CloneMap& map) {
    EventDelegate::Remap(onFinished, map);
}

}  // namespace engine::ui
