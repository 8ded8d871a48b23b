#pragma once
// TransformTween: moves its object's local position by the self-driven
// tween run (distance_tween.h).

#include <glm/vec3.hpp>

#include "engine/core/transform.h"
#include "game/ui/distance_tween.h"

class TransformTween : public DistanceTween<glm::vec3> {
public:
    TransformTween() = default;
    TransformTween(const TransformTween&) = default;

protected:
    void Show(const glm::vec3& value) override { transform()->SetLocalPosition(value); }
};
