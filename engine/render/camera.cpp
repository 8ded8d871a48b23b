/*
 * Projects points through a perspective and back, without drawing. Camera takes a snapshot of its
 * transform, field of view and the screen's aspect as a CameraView, which does the maths in a
 * local space that looks along +z.
 */
#include "engine/render/camera.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/transform.h"
#include "engine/render/screen.h"

namespace engine {

namespace {

constexpr float kDegToRad = 0.017453292519943295f;

float Aspect() {
    const int32_t h = Screen::height();
    return h > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(h) : 16.0f / 9.0f;
}

}  // namespace

glm::vec3 CameraView::WorldToViewportPoint(const glm::vec3& p) const {
    const glm::vec3 local = glm::inverse(rotation) * (p - position);
    // Half the view's height at depth 1. At 60 degrees it is about 0.577, so a point 10 ahead and
    // 5.77 up lands on y = 1, the top edge.
    const float halfHeight = std::tan(fieldOfView * kDegToRad / 2);
    if (local.z == 0)
        return {0.5f, 0.5f, 0};
    const float x = local.x / (local.z * halfHeight * aspect);
    const float y = local.y / (local.z * halfHeight);
    return {(x + 1) / 2, (y + 1) / 2, local.z};
}

glm::vec3 CameraView::ViewportPointToDirection(glm::vec2 point) const {
    const float halfHeight = std::tan(fieldOfView * kDegToRad / 2);
    const glm::vec3 local{(point.x * 2 - 1) * halfHeight * aspect, (point.y * 2 - 1) * halfHeight,
                          1};
    return glm::normalize(rotation * local);
}

CameraView Camera::View() const {
    return {transform()->position(), transform()->rotation(), fieldOfView, Aspect()};
}

glm::vec3 Camera::ScreenPointToDirection(glm::vec2 pixels) const {
    const int32_t w = Screen::width();
    const int32_t h = Screen::height();
    // Without a screen size the ray goes through the viewport's centre, straight ahead.
    if (w <= 0 || h <= 0)
        return ViewportPointToDirection({0.5f, 0.5f});
    return ViewportPointToDirection(
        {pixels.x / static_cast<float>(w), pixels.y / static_cast<float>(h)});
}

}  // namespace engine
