#pragma once
// A scene camera as the headless client keeps it: what it would draw with
// (field of view, clip planes, depth) is state that game code sets and
// reads; nothing is rendered. Its perspective still maps points: world
// points to the viewport and viewport or screen points to ray directions.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace engine {

// A perspective at one place: the viewport runs from (0, 0) bottom left to
// (1, 1) top right.
struct CameraView {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;  // vertical, degrees
    float aspect = 16.0f / 9.0f;

    // x and y across the viewport, z the depth in front of the camera
    // (negative behind it); a point in the camera's plane maps to the centre.
    glm::vec3 WorldToViewportPoint(const glm::vec3& p) const;
    // The unit direction of the ray from the camera through a viewport point.
    glm::vec3 ViewportPointToDirection(glm::vec2 point) const;
};

class Camera final : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;

    // Where the camera is now, with the screen's aspect (16:9 without a
    // screen).
    CameraView View() const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& p) const {
        return View().WorldToViewportPoint(p);
    }
    glm::vec3 ViewportPointToDirection(glm::vec2 point) const {
        return View().ViewportPointToDirection(point);
    }
    // A screen point in pixels, (0, 0) bottom left.
    glm::vec3 ScreenPointToDirection(glm::vec2 pixels) const;
};

}  // namespace engine
