/*
 * Each tween blends from `from` to `to` by the factor that OnUpdate receives and writes the result
 * to its target through SetValue. The static Begin functions get the tween from UITweener::Begin,
 * take the current value as the start and the argument as the end. Alpha and colour go to a rect
 * or widget found on the object, while the other tweens act on the transform.
 */
#include "engine/ui/tweens.h"

#include <glm/common.hpp>

#include "engine/core/transform.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {

// [SECTION] Alpha.

UIRect* TweenAlpha::Target() const {
    // The lookup is repeated while the reference is empty, so a rect added after the tween is
    // still found.
    if (!rect_ && gameObject())
        rect_ = GetComponent<UIRect>();
    return rect_.Get();
}

float TweenAlpha::value() const {
    const UIRect* r = Target();
    return r ? r->alpha() : fallback_;
}

// Without a rect the value is kept in fallback_, which value() then returns, so the two stay in
// step.
void TweenAlpha::SetValue(float alpha) {
    if (UIRect* r = Target())
        r->SetAlpha(alpha);
    else
        fallback_ = alpha;
}

void TweenAlpha::OnUpdate(float factor, bool) {
    SetValue(glm::mix(from, to, factor));
}

TweenAlpha* TweenAlpha::Begin(GameObject* go, float duration, float alpha, float delay) {
    TweenAlpha* t = UITweener::Begin<TweenAlpha>(go, duration, delay);
    if (!t)
        return nullptr;
    // The start is read before anything is sampled; reading it later would pick up the end value.
    t->from = t->value();
    t->to = alpha;
    // With no time to run, the end value is applied here and the tween switched off, so the caller
    // sees the result on return.
    if (duration <= 0.0f) {
        t->Sample(1.0f, true);
        t->SetEnabled(false);
    }
    return t;
}

// [SECTION] Position.

glm::vec3 TweenPosition::value() const {
    return worldSpace ? transform()->position() : transform()->localPosition();
}

void TweenPosition::SetValue(const glm::vec3& position) {
    if (worldSpace)
        transform()->SetPosition(position);
    else
        transform()->SetLocalPosition(position);
}

void TweenPosition::OnUpdate(float factor, bool) {
    SetValue(glm::mix(from, to, factor));
}

TweenPosition* TweenPosition::Begin(GameObject* go, float duration, const glm::vec3& position,
                                    bool worldSpace) {
    TweenPosition* t = UITweener::Begin<TweenPosition>(go, duration);
    if (!t)
        return nullptr;
    // Must come before value(), which reads either the world or the local position depending on
    // this flag.
    t->worldSpace = worldSpace;
    t->from = t->value();
    t->to = position;
    if (duration <= 0.0f) {
        t->Sample(1.0f, true);
        t->SetEnabled(false);
    }
    return t;
}

// [SECTION] Scale.

glm::vec3 TweenScale::value() const {
    return transform()->localScale();
}
void TweenScale::SetValue(const glm::vec3& scale) {
    transform()->SetLocalScale(scale);
}
void TweenScale::OnUpdate(float factor, bool) {
    SetValue(glm::mix(from, to, factor));
}

TweenScale* TweenScale::Begin(GameObject* go, float duration, const glm::vec3& scale) {
    TweenScale* t = UITweener::Begin<TweenScale>(go, duration);
    if (!t)
        return nullptr;
    t->from = t->value();
    t->to = scale;
    if (duration <= 0.0f) {
        t->Sample(1.0f, true);
        t->SetEnabled(false);
    }
    return t;
}

// [SECTION] Colour.

UIWidget* TweenColor::Target() const {
    if (!widget_ && gameObject())
        widget_ = GetComponent<UIWidget>();
    return widget_.Get();
}

glm::vec4 TweenColor::value() const {
    const UIWidget* w = Target();
    return w ? w->color() : fallback_;
}

// Works like the alpha tween: an object without a widget keeps the colour in fallback_.
void TweenColor::SetValue(const glm::vec4& color) {
    if (UIWidget* w = Target())
        w->SetColor(color);
    else
        fallback_ = color;
}

void TweenColor::OnUpdate(float factor, bool) {
    SetValue(glm::mix(from, to, factor));
}

TweenColor* TweenColor::Begin(GameObject* go, float duration, const glm::vec4& color) {
    TweenColor* t = UITweener::Begin<TweenColor>(go, duration);
    if (!t)
        return nullptr;
    t->from = t->value();
    t->to = color;
    if (duration <= 0.0f) {
        t->Sample(1.0f, true);
        t->SetEnabled(false);
    }
    return t;
}

// [SECTION] Rotation.

glm::quat TweenRotation::value() const {
    return transform()->localRotation();
}
void TweenRotation::SetValue(const glm::quat& rotation) {
    transform()->SetLocalRotation(rotation);
}
void TweenRotation::SetStartToCurrentValue() {
    from = transform()->localEulerAngles();
}
void TweenRotation::SetEndToCurrentValue() {
    to = transform()->localEulerAngles();
}

// The two modes can turn different ways. From 0 to 270 degrees about one axis, halfway is 135 when
// the angles are mixed, but 45 degrees the other way with slerp, which takes the shorter arc.
void TweenRotation::OnUpdate(float factor, bool) {
    if (quaternionLerp)
        SetValue(glm::slerp(QuaternionFromEuler(from), QuaternionFromEuler(to), factor));
    else
        SetValue(QuaternionFromEuler(glm::mix(from, to, factor)));
}

TweenRotation* TweenRotation::Begin(GameObject* go, float duration, const glm::quat& rotation) {
    TweenRotation* t = UITweener::Begin<TweenRotation>(go, duration);
    if (!t)
        return nullptr;
    t->from = t->transform()->localEulerAngles();
    // The end points are stored as angles, so the given rotation is converted and may come back as
    // different angles for the same orientation.
    t->to = EulerFromQuaternion(rotation);
    if (duration <= 0.0f) {
        t->Sample(1.0f, true);
        t->SetEnabled(false);
    }
    return t;
}

}  // namespace engine::ui
