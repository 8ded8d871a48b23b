#pragma once
// UIProgressBar: a value from 0 to 1 shown by a foreground widget (a filled
// sprite's fill amount, or the drawn part of any other widget) and an
// optional thumb. UISlider adds touch: pressing or dragging on it sets the
// value under the finger.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/ui/event_delegate.h"
#include "engine/ui/ui_event_handler.h"

namespace engine::ui {

class UIWidget;

class UIProgressBar : public Component, public UIEventHandler {
public:
    enum class FillDirection : int32_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    UIProgressBar() = default;
    UIProgressBar(const UIProgressBar&) = default;

    // The bar whose change list is running.
    static UIProgressBar* current();

    Ref<UIWidget> foregroundWidget;
    Ref<UIWidget> backgroundWidget;
    Ref<Transform> thumb;
    FillDirection fillDirection = FillDirection::LeftToRight;
    // Above 1, the value snaps to that many evenly spaced steps.
    int32_t numberOfSteps = 0;
    std::vector<EventDelegate> onChange;

    float value() const;
    void SetValue(float v) { Set(v, true); }
    // Clamps to 0..1; raises onChange when the value changed and `notify`.
    void Set(float v, bool notify = true);
    // Shows the value on the foreground and the thumb now.
    void ForceUpdate();

    bool isHorizontal() const {
        return fillDirection == FillDirection::LeftToRight ||
               fillDirection == FillDirection::RightToLeft;
    }
    bool isInverted() const {
        return fillDirection == FillDirection::RightToLeft ||
               fillDirection == FillDirection::TopToBottom;
    }

protected:
    void Start() override { ForceUpdate(); }
    void OnCloned(const CloneMap& map) override;
    // The value at a screen point, along the bar.
    float ScreenToValue(const glm::vec2& screen) const;

private:
    float value_ = 1.0f;
};

class UISlider : public UIProgressBar {
public:
    UISlider() = default;
    UISlider(const UISlider&) = default;

    void OnPress(bool isPressed) override;
    void OnDrag(glm::vec2 delta) override;
};

}  // namespace engine::ui
