/*
 * Ages and extends the trail once per LateUpdate: expired points go first, then the object's
 * position is added if it is emitting and far enough from the newest point, then autodestruct is
 * checked.
 */
#include "engine/render/trail_renderer.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

void TrailRenderer::OnEnable() {
    if (points_.capacity() == 0)
        points_.reserve(64);
}

void TrailRenderer::LateUpdate() {
    const double now = Time::time();
    // Points are kept oldest first, so the expired ones are a prefix.
    const auto live = std::find_if(points_.begin(), points_.end(),
                                   [&](const Point& p) { return now - p.born < time_; });
    points_.erase(points_.begin(), live);
    if (emitting_) {
        const glm::vec3 at = transform()->position();
        if (points_.empty() || glm::distance(points_.back().at, at) >= minVertexDistance_)
            points_.push_back({at, now});
    }
    // hadPoints_ keeps a trail that has not yet dropped its first point from destroying its
    // object.
    if (!points_.empty())
        hadPoints_ = true;
    else if (hadPoints_ && autodestruct_)
        Destroy(gameObject());
}

}  // namespace engine
