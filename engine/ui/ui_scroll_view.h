#pragma once
// UIScrollView: drags the content of a clipping panel. It sits on the
// panel's object; colliders inside forward their presses and drags through
// UIDragScrollView. Dragging moves the panel and shifts its clip offset back,
// so the content slides under a fixed window. On release the content keeps
// its momentum, decaying on unscaled time, and is kept within the panel's
// region: at once, or with a spring (MomentumAndSpring).

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/bounds.h"
#include "engine/ui/ui_event_handler.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {

class UIPanel;

class UIScrollView : public Component {
public:
    enum class Movement : int32_t { Horizontal = 0, Vertical = 1, Unrestricted = 2, Custom = 3 };
    enum class DragEffect : int32_t { None = 0, Momentum = 1, MomentumAndSpring = 2 };

    UIScrollView();
    UIScrollView(const UIScrollView& other);
    ~UIScrollView() override;

    static const std::vector<UIScrollView*>& list();

    // [SECTION] Settings.
    Movement movement = Movement::Horizontal;
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    bool restrictWithinPanel = true;
    // Content that fits the region does not drag.
    bool disableDragIfFits = false;
    float momentumAmount = 35.0f;
    float dampenStrength = 9.0f;
    glm::vec2 customMovement{1.0f, 0.0f};
    // Where ResetPosition aligns the content with the region.
    UIWidget::Pivot contentPivot = UIWidget::Pivot::TopLeft;

    Event<> onDragStarted;
    Event<> onDragFinished;
    Event<> onMomentumMove;
    Event<> onStoppedMoving;

    // [SECTION] State.
    UIPanel* panel() const;
    bool isDragging() const { return pressed_ && dragStarted_; }
    const glm::vec3& currentMomentum() const { return momentum_; }
    void SetCurrentMomentum(const glm::vec3& momentum) { momentum_ = momentum; }
    // Bounds of the content, in the panel's space.
    Bounds bounds() const;
    bool canMoveHorizontally() const;
    bool canMoveVertically() const;
    bool shouldMoveHorizontally() const { return ShouldMoveAlong(0); }
    bool shouldMoveVertically() const { return ShouldMoveAlong(1); }
    bool shouldMove() const;

    // [SECTION] Moving.
    // Brings the content back within the region; returns whether it had to.
    bool RestrictWithinBounds(bool instant) { return RestrictWithinBounds(instant, true, true); }
    bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical);
    // Stops a running spring of the panel.
    void DisableSpring();
    // Scrolls to a fraction of the content (0 = left / top, 1 = right / bottom).
    void SetDragAmount(float x, float y, bool updateScrollbars);
    // Aligns the content with the region by `contentPivot`; stops springs.
    void ResetPosition();
    void MoveRelative(const glm::vec3& relative);
    void MoveAbsolute(const glm::vec3& absolute);

    // [SECTION] Touch (from UIDragScrollView).
    void Press(bool pressed);
    void Drag();

protected:
    void LateUpdate() override;

private:
    bool ShouldMoveAlong(int axis) const;

    bool pressed_ = false;
    bool dragStarted_ = false;
    bool moving_ = false;
    glm::vec3 momentum_{0.0f};
};

// Forwards the presses and drags of its object to a scroll view (the nearest
// one above it unless set).
class UIDragScrollView : public Component, public UIEventHandler {
public:
    Ref<UIScrollView> scrollView;

    void OnPress(bool isPressed) override;
    void OnDrag(glm::vec2 delta) override;

protected:
    void Start() override;
    void OnCloned(const CloneMap& map) override;

private:
    UIScrollView* Find();
};

}  // namespace engine::ui
