/*
 * Holds a bar's raw value, draws it, and turns touches into new values. A press or drag is
 * converted by ScreenToValue and passed to Set, which stores it, redraws through ForceUpdate and
 * then runs the change list if the visible value differs. Readers get the value snapped to steps,
 * while the raw one is kept underneath.
 */
#include "engine/ui/ui_progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"

namespace engine::ui {
namespace {
UIProgressBar* g_current = nullptr;
StaticReset g_reset("engine.ui.UIProgressBar", [] { g_current = nullptr; });
}  // namespace

UIProgressBar* UIProgressBar::current() {
    return g_current;
}

// With 5 steps the results are 0, 0.25, 0.5, 0.75 and 1: a raw 0.6 becomes 2.4, rounds to 2 and
// reads 0.5.
float UIProgressBar::value() const {
    if (numberOfSteps > 1) {
        const float steps = static_cast<float>(numberOfSteps - 1);
        return std::nearbyint(value_ * steps) / steps;
    }
    return value_;
}

void UIProgressBar::Set(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value_)
        return;
    // Read before the store so that snapped values can be compared: with 5 steps, going from 0.5
    // to 0.6 reads 0.5 both times and raises nothing.
    const float before = value();
    value_ = v;
    ForceUpdate();
    if (notify && before != value() && !onChange.empty()) {
        // A listener may set another bar, whose list then runs inside this one. Restoring the
        // outer bar keeps current() right for the listeners that follow.
        UIProgressBar* outer = g_current;
        g_current = this;
        EventDelegate::Execute(onChange);
        g_current = outer;
    }
}

void UIProgressBar::ForceUpdate() {
    const float v = value();
    const float shown = isInverted() ? 1.0f - v : v;
    if (UIWidget* fg = foregroundWidget.Get()) {
        auto* sprite = dynamic_cast<UISprite*>(fg);
        if (sprite && sprite->type() == UISprite::Type::Filled) {
            sprite->fillDirection = isHorizontal() ? UISprite::FillDirection::Horizontal
                                                   : UISprite::FillDirection::Vertical;
            // The flag turns the fill round, so the sprite gets the plain value and not the
            // mirrored one.
            sprite->invert = isInverted();
            sprite->SetFillAmount(v);
        } else if (isHorizontal()) {
            // The region is left, bottom, right, top as fractions of the widget: RightToLeft at
            // 0.3 draws from 0.7 to 1.
            fg->drawRegion = isInverted() ? glm::vec4(1.0f - v, 0, 1, 1) : glm::vec4(0, 0, v, 1);
        } else {
            fg->drawRegion = isInverted() ? glm::vec4(0, 1.0f - v, 1, 1) : glm::vec4(0, 0, 1, v);
        }
    }
    if (Transform* t = thumb.Get()) {
        const UIWidget* w = foregroundWidget ? foregroundWidget.Get() : backgroundWidget.Get();
        if (w) {
            const auto c = w->worldCorners();
            // These are the midpoints of the bar's two end edges. Working from world corners keeps
            // the thumb on a rotated bar.
            const glm::vec3 from = isHorizontal() ? (c[0] + c[1]) * 0.5f : (c[0] + c[3]) * 0.5f;
            const glm::vec3 to = isHorizontal() ? (c[2] + c[3]) * 0.5f : (c[1] + c[2]) * 0.5f;
            t->SetPosition(from + (to - from) * shown);
        }
    }
}

float UIProgressBar::ScreenToValue(const glm::vec2& screen) const {
    const UIWidget* w = backgroundWidget ? backgroundWidget.Get() : foregroundWidget.Get();
    const UIRoot* root = w ? UIRoot::Find(w->transform()) : nullptr;
    if (!w || !root)
        return value();
    const glm::vec3 local = w->transform()->InverseTransformPoint(root->ScreenToWorld(screen));
    const auto c = w->localCorners();
    float f = isHorizontal() ? (local.x - c[0].x) / (c[2].x - c[0].x)
                             : (local.y - c[0].y) / (c[2].y - c[0].y);
    f = std::clamp(f, 0.0f, 1.0f);
    return isInverted() ? 1.0f - f : f;
}

// The copied references still name the source's objects; without the mapping the clone would draw
// on the original's widgets.
void UIProgressBar::OnCloned(const CloneMap& map) {
    if (foregroundWidget)
        foregroundWidget = map.Map(foregroundWidget.Get());
    if (backgroundWidget)
        backgroundWidget = map.Map(backgroundWidget.Get());
    if (thumb)
        thumb = map.Map(thumb.Get());
    EventDelegate::Remap(onChange, map);
}

void UISlider::OnPress(bool isPressed) {
    if (isPressed && UICamera::currentTouch())
        SetValue(ScreenToValue(UICamera::currentTouch()->pos));
}

// Uses the touch position and not the delta, so the value stays under the finger after it has run
// past an end.
void UISlider::OnDrag(glm::vec2) {
    if (UICamera::currentTouch())
        SetValue(ScreenToValue(UICamera::currentTouch()->pos));
}

}  // namespace engine::ui
