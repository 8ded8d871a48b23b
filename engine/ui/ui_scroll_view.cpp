/*
 * Scrolls a panel's content by moving its transform and shifting the clip offset the opposite way.
 * UIDragScrollView passes touches on: Press arms the view, Drag moves the content and gathers
 * momentum, and after the release LateUpdate plays that momentum out and reports the stop. Moves
 * go through MoveRelative, which keeps transform and clip in step, except for springs and
 * SetDragAmount, which place things themselves. RestrictWithinBounds either corrects at once or
 * hands the correction to a SpringPanel.
 */
#include "engine/ui/ui_scroll_view.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/spring_panel.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"

namespace engine::ui {
namespace {
// Built on first use, so a view constructed during static initialisation can already register.
std::vector<UIScrollView*>& All() {
    static std::vector<UIScrollView*> all;
    return all;
}
}  // namespace

UIScrollView::UIScrollView() {
    All().push_back(this);
}

// Copies the settings only: the events, the momentum and the press state of the new view start out
// fresh.
UIScrollView::UIScrollView(const UIScrollView& other)
    : Component(other),
      movement(other.movement),
      dragEffect(other.dragEffect),
      restrictWithinPanel(other.restrictWithinPanel),
      disableDragIfFits(other.disableDragIfFits),
      momentumAmount(other.momentumAmount),
      dampenStrength(other.dampenStrength),
      customMovement(other.customMovement),
      contentPivot(other.contentPivot) {
    All().push_back(this);
}

UIScrollView::~UIScrollView() {
    auto& all = All();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<UIScrollView*>& UIScrollView::list() {
    return All();
}

UIPanel* UIScrollView::panel() const {
    return GetComponent<UIPanel>();
}

// Measured in the transform's own space, so moving the transform leaves the result alone;
// scrolling shows up in the clip region instead.
Bounds UIScrollView::bounds() const {
    return UIMath::CalculateRelativeWidgetBounds(transform(), transform());
}

bool UIScrollView::canMoveHorizontally() const {
    return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.x != 0.0f);
}

bool UIScrollView::canMoveVertically() const {
    return movement == Movement::Vertical || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.y != 0.0f);
}

// Content (with the soft edges) larger than the view along an axis.
bool UIScrollView::ShouldMoveAlong(int axis) const {
    const UIPanel* p = panel();
    if (!p)
        return false;
    float size = bounds().size()[axis];
    if (p->clipping() == UIPanel::Clipping::SoftClip)
        size += p->clipSoftness()[axis] * 2.0f;
    // Rounding ignores an overhang below half a unit: content of 400.4 in a view of 400 does not
    // count, 400.5 does.
    return std::lround(size - p->GetViewSize()[axis]) > 0;
}

bool UIScrollView::shouldMove() const {
    if (!disableDragIfFits)
        return true;
    const UIPanel* p = panel();
    if (!p)
        return false;
    // The region holds its centre in x and y and its full size in z and w. Edges are compared
    // rather than sizes, so content small enough to fit still moves while it sticks out of the
    // region.
    const glm::vec4 clip = p->finalClipRegion();
    const Bounds b = bounds();
    const float hx = clip.z * 0.5f, hy = clip.w * 0.5f;
    if (canMoveHorizontally() && (b.min().x < clip.x - hx || b.max().x > clip.x + hx))
        return true;
    if (canMoveVertically() && (b.min().y < clip.y - hy || b.max().y > clip.y + hy))
        return true;
    return false;
}

bool UIScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
    UIPanel* p = panel();
    if (!p)
        return false;
    const Bounds b = bounds();
    glm::vec3 constraint =
        p->CalculateConstrainOffset({b.min().x, b.min().y}, {b.max().x, b.max().y});
    if (!horizontal)
        constraint.x = 0.0f;
    if (!vertical)
        constraint.y = 0.0f;
    // This is a squared length, so offsets up to about 0.32 units count as being in place and
    // start no correction.
    if (glm::dot(constraint, constraint) <= 0.1f)
        return false;
    if (!instant && dragEffect == DragEffect::MomentumAndSpring) {
        // The spring's target is rounded so that the content comes to rest on whole units.
        glm::vec3 pos = transform()->localPosition() + constraint;
        pos.x = std::nearbyint(pos.x);
        pos.y = std::nearbyint(pos.y);
        SpringPanel::Begin(gameObject(), pos, SpringPanel::kRestrictStrength);
    } else {
        MoveRelative(constraint);
        // Momentum into the edge has to go, or the next LateUpdate would push the content out
        // again. An axis that needed no correction keeps sliding.
        if (std::abs(constraint.x) > 0.01f)
            momentum_.x = 0.0f;
        if (std::abs(constraint.y) > 0.01f)
            momentum_.y = 0.0f;
    }
    return true;
}

void UIScrollView::DisableSpring() {
    if (SpringPanel* sp = GetComponent<SpringPanel>())
        sp->SetEnabled(false);
}

void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
    UIPanel* p = panel();
    if (!p)
        return;
    DisableSpring();
    const Bounds b = bounds();
    // Bounds without width or height give no range to scroll through. A running spring has been
    // stopped by then all the same.
    if (b.min().x == b.max().x || b.min().y == b.max().y)
        return;
    glm::vec4 clip = p->finalClipRegion();
    const float hx = clip.z * 0.5f, hy = clip.w * 0.5f;
    // These are the region centres at which an edge of the content meets an edge of the view.
    // Content from 0 to 1000 in a view 300 wide gives 150 and 850, so a fraction of 0.5 lands on
    // 500; a softness of 10 widens the range to 140 and 860.
    float left = b.min().x + hx, right = b.max().x - hx;
    float bottom = b.min().y + hy, top = b.max().y - hy;
    if (p->clipping() == UIPanel::Clipping::SoftClip) {
        left -= p->clipSoftness().x;
        right += p->clipSoftness().x;
        bottom -= p->clipSoftness().y;
        top += p->clipSoftness().y;
    }
    // The region's centre for the asked fraction, between the two extremes.
    const float ox = left + (right - left) * x;
    const float oy = top + (bottom - top) * y;
    // Without updateScrollbars the transform takes the opposite of the clip's shift, so the window
    // stays in place and the content slides: going from centre 150 to 500 moves the transform by
    // -350 and the clip by +350. With it set, only the clip moves.
    if (!updateScrollbars) {
        glm::vec3 pos = transform()->localPosition();
        if (canMoveHorizontally())
            pos.x += clip.x - ox;
        if (canMoveVertically())
            pos.y += clip.y - oy;
        transform()->SetLocalPosition(pos);
    }
    if (canMoveHorizontally())
        clip.x = ox;
    if (canMoveVertically())
        clip.y = oy;
    const glm::vec4& base = p->baseClipRegion();
    p->SetClipOffset({clip.x - base.x, clip.y - base.y});
}

void UIScrollView::ResetPosition() {
    if (!gameObject() || !gameObject()->activeInHierarchy())
        return;
    const glm::vec2 po = PivotOffset(contentPivot);
    // SetDragAmount counts y down from the top, hence the flip. The first call moves transform and
    // clip together, the second sets the clip again without touching the transform.
    SetDragAmount(po.x, 1.0f - po.y, false);
    SetDragAmount(po.x, 1.0f - po.y, true);
}

void UIScrollView::MoveRelative(const glm::vec3& relative) {
    transform()->SetLocalPosition(transform()->localPosition() + relative);
    if (UIPanel* p = panel())
        p->SetClipOffset(p->clipOffset() - glm::vec2(relative.x, relative.y));
}

void UIScrollView::MoveAbsolute(const glm::vec3& absolute) {
    // Subtracting the transformed origin cancels the transform's position, which leaves the world
    // vector expressed in local space.
    const glm::vec3 a = transform()->InverseTransformPoint(absolute);
    const glm::vec3 b = transform()->InverseTransformPoint(glm::vec3(0.0f));
    MoveRelative(a - b);
}

void UIScrollView::Press(bool pressed) {
    UIPanel* p = panel();
    if (pressed) {
        // A refused press leaves pressed_ false, so the drags and the release that follow it are
        // ignored too.
        if (!shouldMove())
            return;
        momentum_ = glm::vec3(0.0f);
        DisableSpring();
        pressed_ = true;
        dragStarted_ = false;
        return;
    }
    if (!pressed_)
        return;
    pressed_ = false;
    if (restrictWithinPanel && p && p->hasConstraint())
        RestrictWithinBounds(dragEffect == DragEffect::None, canMoveHorizontally(),
                             canMoveVertically());
    // The flag is cleared before the event, so handlers already see isDragging() as false. A press
    // that never dragged raises no event.
    if (dragStarted_) {
        dragStarted_ = false;
        onDragFinished();
    }
}

void UIScrollView::Drag() {
    const UICamera::MouseOrTouch* touch = UICamera::currentTouch();
    const UIRoot* root = UIRoot::Find(transform());
    if (!pressed_ || !touch || !root || !shouldMove())
        return;
    // The start is reported with the first drag rather than the press, so a plain tap does not
    // raise it.
    if (!dragStarted_) {
        dragStarted_ = true;
        onDragStarted();
    }
    // The finger's move in world space, limited to the allowed axes.
    glm::vec3 local =
        transform()->InverseTransformDirection(root->ScreenDeltaToWorld(touch->delta));
    // The axes are limited in local space, so a rotated panel scrolls along its own sides. Custom
    // scales each axis by its own factor.
    switch (movement) {
        case Movement::Horizontal:
            local = {local.x, 0.0f, 0.0f};
            break;
        case Movement::Vertical:
            local = {0.0f, local.y, 0.0f};
            break;
        case Movement::Unrestricted:
            local.z = 0.0f;
            break;
        case Movement::Custom:
            local = {local.x * customMovement.x, local.y * customMovement.y, 0.0f};
            break;
    }
    const glm::vec3 offset = transform()->TransformDirection(local);
    // The mix adds 0.67 of the new push to what is there: with a momentumAmount of 35 each drag
    // contributes 0.01 * 35 * 0.67, about 0.23 of its offset.
    if (dragEffect == DragEffect::None)
        momentum_ = glm::vec3(0.0f);
    else
        momentum_ = glm::mix(momentum_, momentum_ + offset * (0.01f * momentumAmount), 0.67f);
    MoveAbsolute(offset);
    moving_ = true;
    // With MomentumAndSpring the content may be pulled past the edge during the drag; the release
    // brings it back.
    const UIPanel* p = panel();
    if (restrictWithinPanel && p && p->hasConstraint() &&
        dragEffect != DragEffect::MomentumAndSpring)
        RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
}

void UIScrollView::LateUpdate() {
    const float delta = Time::unscaledDeltaTime();
    // The damped step is dropped here because Drag does the moving while the view is pressed.
    if (pressed_) {
        // Holding the finger still bleeds the momentum away.
        UIMath::SpringDampen(momentum_, 9.0f, delta);
        return;
    }
    if (glm::length(momentum_) > 0.0001f) {
        MoveAbsolute(UIMath::SpringDampen(momentum_, dampenStrength, delta));
        const UIPanel* p = panel();
        if (restrictWithinPanel && p && p->hasConstraint())
            RestrictWithinBounds(false, canMoveHorizontally(), canMoveVertically());
        moving_ = true;
        onMomentumMove();
        return;
    }
    momentum_ = glm::vec3(0.0f);
    // A running spring is still moving the content, so the stop is held back until it is disabled.
    // Clearing moving_ makes the event fire once per movement.
    const SpringPanel* sp = GetComponent<SpringPanel>();
    if (sp && sp->enabled())
        return;
    if (moving_) {
        moving_ = false;
        onStoppedMoving();
    }
}

// [SECTION] UIDragScrollView.

UIScrollView* UIDragScrollView::Find() {
    if (!scrollView && gameObject())
        scrollView = gameObject()->GetComponentInParent<UIScrollView>();
    return scrollView.Get();
}

void UIDragScrollView::Start() {
    Find();
}

void UIDragScrollView::OnPress(bool isPressed) {
    if (UIScrollView* sv = Find(); sv && sv->isActiveAndEnabled())
        sv->Press(isPressed);
}

void UIDragScrollView::OnDrag(glm::vec2) {
    if (UIScrollView* sv = Find(); sv && sv->isActiveAndEnabled())
        sv->Drag();
}

// Without the remapping a cloned object would go on forwarding to the view of its source.
void UIDragScrollView::OnCloned(const CloneMap& map) {
    if (scrollView)
        scrollView = map.Map(scrollView.Get());
}

}  // namespace engine::ui
