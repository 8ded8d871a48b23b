/*
 * Measures widget subtrees, steps springs and decaying momentum, and computes the offsets that
 * keep a rectangle within an area. Both bounds queries run the same hierarchy walk and differ only
 * in the mapping applied to each world-space corner. Nothing is kept between calls: SpringDampen
 * changes the velocity passed in, so its caller carries the momentum from frame to frame.
 */
#include "engine/ui/ui_math.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {
namespace {

// Every widget of the tree in hierarchy order, without collecting them:
// layouts that follow their content measure it every frame.
template <class Visit>
void ForEachWidget(const GameObject* go, bool considerInactive, Visit& visit) {
    // An inactive object ends the walk for its whole subtree, since nothing below it can be active
    // in the hierarchy either.
    if (!considerInactive && !go->activeInHierarchy())
        return;
    for (size_t i = 0; i < go->componentCount(); ++i)
        if (const auto* w = dynamic_cast<const UIWidget*>(go->GetComponentAt(i)); w && w->IsAlive())
            visit(w);
    for (const Transform* child : go->transform()->children())
        ForEachWidget(child->gameObject(), considerInactive, visit);
}

template <class ToSpace>
Bounds WidgetBounds(const Transform* content, bool considerInactive, ToSpace toSpace) {
    if (!content)
        return {};
    // A flag, not the zero start values, marks the first corner, so the origin is not drawn into
    // the box: widgets spanning 100 to 200 give 100 to 200, not 0 to 200.
    bool any = false;
    glm::vec3 min(0.0f), max(0.0f);
    auto add = [&](const UIWidget* w) {
        if (!considerInactive && !w->enabled())
            return;
        const Transform* wt = w->transform();
        for (const glm::vec3& corner : w->localCorners()) {
            const glm::vec3 p = toSpace(wt->TransformPoint(corner));
            if (!any) {
                min = max = p;
                any = true;
            } else {
                min = glm::min(min, p);
                max = glm::max(max, p);
            }
        }
    };
    ForEachWidget(content->gameObject(), considerInactive, add);
    return any ? Bounds::FromMinMax(min, max) : Bounds{};
}

}  // namespace

Bounds UIMath::CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content,
                                             bool considerInactive) {
    return WidgetBounds(content, considerInactive, [relativeTo](const glm::vec3& world) {
        return relativeTo ? relativeTo->InverseTransformPoint(world) : world;
    });
}

Bounds UIMath::CalculateAbsoluteWidgetBounds(const Transform* content, bool considerInactive) {
    return WidgetBounds(content, considerInactive, [](const glm::vec3& world) { return world; });
}

// Works in whole milliseconds, at most one second per call. Strength 10 over 0.016 s gives 1 -
// 0.99^16, about 0.149 of the distance. A step that rounds to 0 ms gives 0, so nothing moves.
float UIMath::SpringLerp(float strength, float deltaTime) {
    if (deltaTime > 1.0f)
        deltaTime = 1.0f;
    const int ms = static_cast<int>(std::lround(deltaTime * 1000.0f));
    const float keep = 1.0f - std::clamp(strength * 0.001f, 0.0f, 1.0f);
    return 1.0f - std::pow(keep, static_cast<float>(ms));
}

glm::vec3 UIMath::SpringLerp(const glm::vec3& from, const glm::vec3& to, float strength,
                             float deltaTime) {
    return from + (to - from) * SpringLerp(strength, deltaTime);
}

glm::vec3 UIMath::SpringDampen(glm::vec3& velocity, float strength, float deltaTime) {
    if (deltaTime > 1.0f)
        deltaTime = 1.0f;
    const float keep = 1.0f - strength * 0.001f;
    const int ms = static_cast<int>(std::lround(deltaTime * 1000.0f));
    // The closed form below needs keep strictly between 0 and 1: log(1) would divide by zero, and
    // zero or less has no finite logarithm. Without decay the velocity carries on unchanged; at
    // strength 1000 or more it stops at once and covers no distance.
    if (keep >= 1.0f || keep <= 0.0f) {
        const glm::vec3 travelled =
            keep >= 1.0f ? velocity * static_cast<float>(ms) * 0.06f : glm::vec3(0.0f);
        if (keep <= 0.0f)
            velocity = glm::vec3(0.0f);
        return travelled;
    }
    const float total = std::pow(keep, static_cast<float>(ms));
    // The sum of the per-millisecond steps of a decaying velocity, in the
    // units the momentum was gathered in (per 60th of a second).
    const glm::vec3 travelled = velocity * ((total - 1.0f) / std::log(keep));
    // Scaled only after the distance is taken from the starting velocity. With strength 10 and 16
    // ms, a velocity of 10 travels about 8.87 and drops to about 8.51.
    velocity *= total;
    return travelled * 0.06f;
}

glm::vec2 UIMath::ConstrainRect(const glm::vec2& minRect, const glm::vec2& maxRect,
                                glm::vec2 minArea, glm::vec2 maxArea) {
    glm::vec2 offset(0.0f);
    const glm::vec2 content = maxRect - minRect;
    const glm::vec2 area = maxArea - minArea;
    for (int axis = 0; axis < 2; ++axis) {
        // Content bigger than the area may move as far as keeps the area covered.
        if (content[axis] > area[axis]) {
            // The area grows by the excess on both sides. For content 300 wide, an area of 0 to
            // 200 becomes -100 to 300, so content at 50 to 350 is moved by -50 and its left edge
            // meets the area's.
            const float diff = content[axis] - area[axis];
            minArea[axis] -= diff;
            maxArea[axis] += diff;
        }
        // The area is by now at least as large as the content, so at most one of the two
        // corrections applies per axis.
        if (minRect[axis] < minArea[axis])
            offset[axis] += minArea[axis] - minRect[axis];
        if (maxRect[axis] > maxArea[axis])
            offset[axis] -= maxRect[axis] - maxArea[axis];
    }
    return offset;
}

}  // namespace engine::ui
