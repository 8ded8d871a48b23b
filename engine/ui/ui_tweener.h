#pragma once
// UITweener: the base of tweens. A tween runs while its component is enabled:
// each frame its factor moves from 0 towards 1 (forward) or back (reverse)
// by the frame time over `duration`, after `delay`, on unscaled time unless
// `ignoreTimeScale` is off. The eased factor is handed to the concrete tween,
// which turns it into a value (alpha, position, scale, colour, rotation).
//
// A tween of style Once disables itself when it reaches its end, then runs
// its finish callbacks in the order added: one-shot ones are dropped after
// that run, lasting ones stay for the next. Callbacks added while they run
// belong to the next run.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/event_delegate.h"

namespace engine::ui {

class UITweener : public Component {
public:
    enum class Method : int32_t { Linear, EaseIn, EaseOut, EaseInOut, BounceIn, BounceOut };
    enum class Style : int32_t { Once, Loop, PingPong };
    enum class Direction : int32_t { Reverse = -1, Toggle = 0, Forward = 1 };

    UITweener() = default;
    UITweener(const UITweener& other);

    // [SECTION] Settings.
    Method method = Method::Linear;
    Style style = Style::Once;
    // An authored curve applied after the method; none is the identity.
    std::function<float(float)> animationCurve;
    bool ignoreTimeScale = true;
    bool steeperCurves = false;
    float delay = 0.0f;
    float duration = 1.0f;
    // Tweens of a non-zero group are left alone by Begin.
    int32_t tweenGroup = 0;

    // [SECTION] Finish callbacks.
    std::vector<EventDelegate> onFinished;
    void SetOnFinished(EventDelegate callback);
    void SetOnFinished(EventDelegate::Callback callback) { SetOnFinished(EventDelegate(callback)); }
    void AddOnFinished(EventDelegate callback) {
        EventDelegate::Add(onFinished, std::move(callback));
    }
    void AddOnFinished(EventDelegate::Callback callback, bool oneShot = false) {
        EventDelegate::Add(onFinished, EventDelegate(std::move(callback)), oneShot);
    }
    void RemoveOnFinished(const EventDelegate& callback) {
        EventDelegate::Remove(onFinished, callback);
    }
    // The tween running its finish callbacks.
    static UITweener* current();

    // [SECTION] Playing.
    float tweenFactor() const { return factor_; }
    // Sets the factor (clamped to 0..1) without showing it; the next play or
    // frame shows it.
    void SetTweenFactor(float factor);
    Direction direction() const {
        return amountPerDelta() < 0.0f ? Direction::Reverse : Direction::Forward;
    }
    float amountPerDelta() const;

    // Enables the tween and plays it from its current factor in a direction.
    void Play(bool forward = true);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    // Turns the direction around and enables the tween.
    void Toggle();
    // Back to the start of the current direction (factor 0 forward, 1 reverse),
    // shown at once; the delay applies again.
    void ResetToBeginning();
    // Shows the value at `factor`.
    void Sample(float factor, bool isFinished);

    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    // The tween of type T on `go` outside any group, added when missing,
    // reset to play once forward over `duration` after `delay`.
    template <class T>
    static T* Begin(GameObject* go, float duration, float delay = 0.0f);

protected:
    void Update() override;
    void OnCloned(const CloneMap& map) override;
    // Receives the eased factor.
    virtual void OnUpdate(float factor, bool isFinished) = 0;

private:
    void DoUpdate(float delta, double time);
    void Finish();
    void Arm(float newDuration, float newDelay);

    bool started_ = false;
    double startTime_ = 0.0;
    mutable float cachedDuration_ = 0.0f;
    mutable float amountPerDelta_ = 1000.0f;
    float factor_ = 0.0f;
};

template <class T>
T* UITweener::Begin(GameObject* go, float duration, float delay) {
    static_assert(std::is_base_of_v<UITweener, T>, "Begin takes a tween type");
    if (!go)
        return nullptr;
    T* tween = nullptr;
    for (T* t : go->GetComponents<T>()) {
        if (t->tweenGroup == 0) {
            tween = t;
            break;
        }
    }
    if (!tween)
        tween = go->AddComponent<T>();
    static_cast<UITweener*>(tween)->Arm(duration, delay);
    return tween;
}

}  // namespace engine::ui
