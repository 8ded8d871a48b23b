#pragma once
// A line through a list of points, in the object's local space unless
// useWorldSpace. Headless, the points are what is kept.

#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/renderer.h"

namespace engine {

class LineRenderer final : public Renderer {
public:
    int positionCount() const { return static_cast<int>(points_.size()); }
    // Growing keeps the points there are and adds zero points.
    void SetPositionCount(int count) { points_.resize(count > 0 ? static_cast<size_t>(count) : 0); }
    glm::vec3 GetPosition(int index) const { return points_.at(static_cast<size_t>(index)); }
    void SetPosition(int index, const glm::vec3& p) { points_.at(static_cast<size_t>(index)) = p; }
    bool useWorldSpace() const { return useWorldSpace_; }
    void SetUseWorldSpace(bool on) { useWorldSpace_ = on; }

private:
    std::vector<glm::vec3> points_;
    bool useWorldSpace_ = false;
};

}  // namespace engine
