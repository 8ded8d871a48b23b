/*
 * Tweens a target's scale to a multiple of its resting scale on hover and press, and back to that
 * scale afterwards; disabling restores it at once.
 */
#include "engine/ui/ui_button_scale.h"

#include "engine/core/game_object.h"
#include "engine/ui/tweens.h"

namespace engine::ui {

void UIButtonScale::Start() {
    if (!tweenTarget)
        tweenTarget = transform();
    // Factors multiply this stored scale, not the current one, so repeated events do not add up:
    // at rest 2, pressed 1.05 gives 2.1 each time.
    scale_ = tweenTarget->localScale();
    started_ = true;
}

void UIButtonScale::ScaleTo(const glm::vec3& factor) {
    // An event can arrive before Start has run, and the resting scale must be known by then.
    if (!started_)
        Start();
    if (Transform* t = tweenTarget.Get())
        TweenScale::Begin(t->gameObject(), duration, scale_ * factor);
}

void UIButtonScale::OnPress(bool isPressed) {
    if (isActiveAndEnabled())
        ScaleTo(isPressed ? pressed : glm::vec3(1.0f));
}

void UIButtonScale::OnHover(bool isOver) {
    if (isActiveAndEnabled())
        ScaleTo(isOver ? hover : glm::vec3(1.0f));
}

void UIButtonScale::OnDisable() {
    if (!started_)
        return;
    if (Transform* t = tweenTarget.Get()) {
        if (TweenScale* tween = t->gameObject()->GetComponent<TweenScale>()) {
            tween->SetValue(scale_);
            // A tween left running would overwrite the restored scale.
            tween->SetEnabled(false);
        }
    }
}

void UIButtonScale::OnCloned(const CloneMap& map) {
    if (tweenTarget)
        tweenTarget = map.Map(tweenTarget.Get());
}

}  // namespace engine::ui
