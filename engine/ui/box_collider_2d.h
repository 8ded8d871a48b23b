#pragma once
// BoxCollider2D: the box in an object's own XY plane that catches touches.
// Only objects with an enabled collider receive taps, presses and drags; the
// widgets on and under the object decide its place in the draw order.

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/ui/bounds.h"

namespace engine::ui {

class BoxCollider2D final : public Component {
public:
    BoxCollider2D();
    BoxCollider2D(const BoxCollider2D& other);
    ~BoxCollider2D() override;

    glm::vec2 offset{0.0f};
    glm::vec2 size{0.0f};

    // The box in world space.
    Bounds bounds() const;

protected:
    void OnDestroy() override;
};

}  // namespace engine::ui
