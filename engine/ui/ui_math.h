#pragma once
// Layout maths shared by the toolkit: bounds of widget subtrees, the spring
// and dampening curves of scroll views, and rectangle constraints.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ui/bounds.h"

namespace engine {
class Transform;
}

namespace engine::ui {

class UIMath {
public:
    // Bounds of the widgets under `content` (itself included) in the space
    // of `relativeTo`. Disabled widgets and inactive objects count only with
    // `considerInactive`. No widget gives an empty box at the origin.
    static Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo,
                                                const Transform* content,
                                                bool considerInactive = false);
    static Bounds CalculateRelativeWidgetBounds(const Transform* t, bool considerInactive = false) {
        return CalculateRelativeWidgetBounds(t, t, considerInactive);
    }
    // The same in world space.
    static Bounds CalculateAbsoluteWidgetBounds(const Transform* content,
                                                bool considerInactive = false);

    // Fraction of the remaining distance a spring of `strength` covers in
    // `deltaTime`: 1 - (1 - strength / 1000) ^ milliseconds.
    static float SpringLerp(float strength, float deltaTime);
    static glm::vec3 SpringLerp(const glm::vec3& from, const glm::vec3& to, float strength,
                                float deltaTime);
    // Distance a momentum `velocity` carries in `deltaTime` while it decays
    // with `strength`; the velocity decays in place.
    static glm::vec3 SpringDampen(glm::vec3& velocity, float strength, float deltaTime);

    // Offset that moves the rectangle (minRect, maxRect) inside the area
    // (minArea, maxArea); a rectangle bigger than the area keeps the area
    // covered instead.
    static glm::vec2 ConstrainRect(const glm::vec2& minRect, const glm::vec2& maxRect,
                                   glm::vec2 minArea, glm::vec2 maxArea);
};

}  // namespace engine::ui
