/*
 * Computes the world-space box around a collider's rectangle, and tells UIRoot of a change
 * whenever a collider is created, copied, destroyed or has its OnDestroy run.
 */
#include "engine/ui/box_collider_2d.h"

#include <glm/common.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/ui_root.h"

namespace engine::ui {

BoxCollider2D::BoxCollider2D() {
    UIRoot::MarkChanged();
}
BoxCollider2D::BoxCollider2D(const BoxCollider2D& other)
    : Component(other), offset(other.offset), size(other.size) {
    UIRoot::MarkChanged();
}
BoxCollider2D::~BoxCollider2D() {
    UIRoot::MarkChanged();
}
void BoxCollider2D::OnDestroy() {
    UIRoot::MarkChanged();
}

Bounds BoxCollider2D::bounds() const {
    const Transform* t = transform();
    const glm::vec2 h = size * 0.5f;
    const glm::vec3 corners[4] = {{offset.x - h.x, offset.y - h.y, 0},
                                  {offset.x - h.x, offset.y + h.y, 0},
                                  {offset.x + h.x, offset.y + h.y, 0},
                                  {offset.x + h.x, offset.y - h.y, 0}};
    // Starting from a real corner keeps the origin out of the box. All four corners count because
    // rotation moves the extremes: a 2 by 2 box turned 45 degrees spans about 2.83 each way.
    glm::vec3 min = t->TransformPoint(corners[0]), max = min;
    for (const glm::vec3& c : corners) {
        const glm::vec3 p = t->TransformPoint(c);
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    return Bounds::FromMinMax(min, max);
}

}  // namespace engine::ui
