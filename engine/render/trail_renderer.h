#pragma once
// A trail left behind a moving object: points dropped where the object
// passes (at least minVertexDistance apart) while emitting, each living
// `time` seconds of game time, drawn from startWidth at the head to
// endWidth at the tail with the renderer's materials. Headless, the points
// and widths are what is kept.

#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/renderer.h"

namespace engine {

class TrailRenderer final : public Renderer {
public:
    float time() const { return time_; }
    void SetTime(float seconds) { time_ = seconds < 0 ? 0 : seconds; }
    float startWidth() const { return startWidth_; }
    void SetStartWidth(float width) { startWidth_ = width; }
    float endWidth() const { return endWidth_; }
    void SetEndWidth(float width) { endWidth_ = width; }
    float minVertexDistance() const { return minVertexDistance_; }
    void SetMinVertexDistance(float d) { minVertexDistance_ = d < 0 ? 0 : d; }
    bool emitting() const { return emitting_; }
    void SetEmitting(bool on) { emitting_ = on; }
    bool autodestruct() const { return autodestruct_; }
    void SetAutodestruct(bool on) { autodestruct_ = on; }

    int positionCount() const { return static_cast<int>(points_.size()); }
    glm::vec3 GetPosition(int index) const { return points_.at(static_cast<size_t>(index)).at; }
    // Drops every point.
    void Clear() { points_.clear(); }

    void OnEnable() override;
    void LateUpdate() override;

private:
    struct Point {
        glm::vec3 at;
        double born;
    };
    float time_ = 5;
    float startWidth_ = 1;
    float endWidth_ = 1;
    float minVertexDistance_ = 0.1f;
    bool emitting_ = true;
    bool autodestruct_ = false;
    bool hadPoints_ = false;
    std::vector<Point> points_;
};

}  // namespace engine
