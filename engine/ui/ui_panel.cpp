/*
 * Turns a panel's clip settings into one effective region and works out from it which points are
 * visible and how far content must move to fit. Corners, view size, visibility tests and
 * constraint offsets all derive from finalClipRegion, so a change there reaches all of them.
 * Anchoring works the other way: it rewrites the base region so that the effective one lands on
 * the anchored rectangle, and leaves the panel's transform where it is.
 */
#include "engine/ui/ui_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/spring_panel.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_root.h"

namespace engine::ui {

void UIPanel::SetAlpha(float alpha) {
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

// The base region is ignored while clipping is None, but the clip offset still applies. A panel
// without an object or a root gets the screen size.
glm::vec4 UIPanel::finalClipRegion() const {
    if (clipping_ != Clipping::None)
        return {baseClipRegion_.x + clipOffset_.x, baseClipRegion_.y + clipOffset_.y,
                baseClipRegion_.z, baseClipRegion_.w};
    // Without clipping the panel sees the whole screen.
    const UIRoot* r = gameObject() ? root() : nullptr;
    const glm::vec2 size = r ? glm::vec2(r->activeWidth(), static_cast<float>(r->activeHeight()))
                             : glm::vec2(UIRoot::screenSize());
    return {clipOffset_.x, clipOffset_.y, size.x, size.y};
}

glm::vec2 UIPanel::GetViewSize() const {
    const glm::vec4 r = finalClipRegion();
    return {r.z, r.w};
}

std::array<glm::vec3, 4> UIPanel::localCorners() const {
    const glm::vec4 r = finalClipRegion();
    const float x0 = r.x - r.z * 0.5f, x1 = r.x + r.z * 0.5f;
    const float y0 = r.y - r.w * 0.5f, y1 = r.y + r.w * 0.5f;
    return {glm::vec3(x0, y0, 0), glm::vec3(x0, y1, 0), glm::vec3(x1, y1, 0), glm::vec3(x1, y0, 0)};
}

// The test runs in panel space, so it also holds for scaled or rotated panels. Points on the edge
// count as inside, and the soft border is not subtracted. ConstrainButDontClip lets every point
// through, as hasClipping is false for it.
bool UIPanel::IsVisible(const glm::vec3& worldPoint) const {
    if (!hasClipping())
        return true;
    const glm::vec3 p = transform()->InverseTransformPoint(worldPoint);
    const glm::vec4 r = finalClipRegion();
    return std::abs(p.x - r.x) <= r.z * 0.5f && std::abs(p.y - r.y) <= r.w * 0.5f;
}

glm::vec3 UIPanel::CalculateConstrainOffset(const glm::vec2& min, const glm::vec2& max) const {
    const glm::vec4 r = finalClipRegion();
    glm::vec2 minArea{r.x - r.z * 0.5f, r.y - r.w * 0.5f};
    glm::vec2 maxArea{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    // Keeps content out of the soft border: a region 300 wide around 0 with softness 4 constrains
    // to -146 to 146.
    if (clipping_ == Clipping::SoftClip) {
        minArea += clipSoftness_;
        maxArea -= clipSoftness_;
    }
    const glm::vec2 offset = UIMath::ConstrainRect(min, max, minArea, maxArea);
    return {offset.x, offset.y, 0.0f};
}

// The offset is measured in the panel's space but added unchanged to the target's local position,
// so the two spaces must agree in axes and scale. True is also returned when the move is only
// handed to a spring.
bool UIPanel::ConstrainTargetToBounds(Transform* target, const Bounds& targetBounds,
                                      bool immediate) {
    const glm::vec3 offset = CalculateConstrainOffset({targetBounds.min().x, targetBounds.min().y},
                                                      {targetBounds.max().x, targetBounds.max().y});
    if (offset.x * offset.x + offset.y * offset.y <= 0.0f)
        return false;
    // Only a panel can spring: its clip offset follows the move.
    if (immediate || !target->gameObject()->GetComponent<UIPanel>()) {
        target->SetLocalPosition(target->localPosition() + offset);
    } else {
        SpringPanel::Begin(target->gameObject(), target->localPosition() + offset,
                           SpringPanel::kRestrictStrength);
    }
    return true;
}

UIPanel* UIPanel::Find(const Transform* t) {
    return t ? t->gameObject()->GetComponentInParent<UIPanel>() : nullptr;
}

void UIPanel::OnAnchor(float left, float bottom, float right, float top) {
    // The anchored rectangle becomes the base clip region, in the panel's space.
    const Transform* t = transform();
    const glm::vec3 p = t->localPosition();
    const glm::vec3 s = t->localScale();
    // A zero scale counts as 1, to avoid dividing by zero.
    const float sx = s.x != 0.0f ? s.x : 1.0f;
    const float sy = s.y != 0.0f ? s.y : 1.0f;
    // finalClipRegion adds the clip offset again, so it is taken off here. With edges 100 and 300,
    // position 50, scale 2 and offset 10, the centre is (200 - 50) / 2 - 10 = 65 and the width
    // 100. The effective centre 75 maps back to 50 + 75 * 2 = 200.
    const float cx = ((left + right) * 0.5f - p.x) / sx - clipOffset_.x;
    const float cy = ((bottom + top) * 0.5f - p.y) / sy - clipOffset_.y;
    baseClipRegion_ = {cx, cy, (right - left) / std::abs(sx), (top - bottom) / std::abs(sy)};
}

}  // namespace engine::ui
