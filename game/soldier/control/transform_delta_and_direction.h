#pragma once
// A small follower of a transform's movement: the displacement since the
// last call, in the transform's own axes and turned into world axes.

#include <glm/vec3.hpp>

#include "engine/core/object.h"

namespace engine {
class Transform;
}

struct TransformDelta {
    glm::vec3 localDelta{0};
    glm::vec3 WorldDelta{0};
};

class TransformDeltaAndDirection {
public:
    explicit TransformDeltaAndDirection(engine::Transform* transform);

    TransformDelta calculateDelta();
    // The transform's forward axis in world space.
    glm::vec3 Direction() const;
    const TransformDelta& handle() const { return handle_; }
    void SetHandle(const TransformDelta& h) { handle_ = h; }

private:
    engine::Ref<engine::Transform> _transf;
    glm::vec3 lastPosition{0};
    TransformDelta handle_;
};
