/*
 * Measures a transform's movement between calls of calculateDelta. Each call subtracts the stored
 * position and then stores the current one, so a second call without movement gives zero.
 */
#include "game/soldier/control/transform_delta_and_direction.h"

#include "engine/core/transform.h"

// Starting from the current position keeps the first delta from counting the distance to the
// origin.
TransformDeltaAndDirection::TransformDeltaAndDirection(engine::Transform* transform)
    : _transf(transform), lastPosition(transform ? transform->position() : glm::vec3(0)) {}

TransformDelta TransformDeltaAndDirection::calculateDelta() {
    engine::Transform* t = _transf.Get();
    if (!t)
        return handle_;
    const glm::vec3 position = t->position();
    const glm::vec3 d = position - lastPosition;
    handle_.localDelta = d;
    handle_.WorldDelta = t->TransformDirection(d);
    lastPosition = position;
    return handle_;
}

glm::vec3 TransformDeltaAndDirection::Direction() const {
    engine::Transform* t = _transf.Get();
    return t ? t->forward() : glm::vec3(0, 0, 1);
}
