/*
 * Does the geometry of the aim assist without keeping state between calls. Correction turns the
 * wanted direction into yaw and pitch, takes the difference to the camera's Euler angles, wraps it
 * to the short way round and scales it by speed and frame time. IsVisible answers separately, by a
 * raycast, whether a candidate is the first thing met.
 */
#include "game/weapons/aim_assist/shot_assistant.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/render/camera.h"

namespace {

constexpr float kRadToDeg = 57.29577951308232f;

float To360(float degrees) {
    // fmod keeps the sign, so -30 stays -30 here and becomes 330 below.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0)
        d += 360.0f;
    return d;
}

}  // namespace

AssistCamera AssistCamera::Of(const engine::Transform& camera, float fieldOfView, float aspect) {
    return {camera.position(), camera.rotation(), fieldOfView, aspect};
}

glm::vec3 AssistCamera::WorldToViewportPoint(const glm::vec3& p) const {
    return engine::CameraView{position, rotation, fieldOfView, aspect}.WorldToViewportPoint(p);
}

glm::vec3 AssistCamera::ViewportPointToDirection(glm::vec2 point) const {
    return engine::CameraView{position, rotation, fieldOfView, aspect}.ViewportPointToDirection(
        point);
}

namespace aim_assist {

float Angle(const glm::vec3& a, const glm::vec3& b) {
    const float la = glm::length(a);
    const float lb = glm::length(b);
    // A vector without length has no direction; 0 avoids the division by zero.
    if (la < 1e-15f || lb < 1e-15f)
        return 0;
    // Rounding can carry the quotient just past 1, where acos gives NaN.
    const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * kRadToDeg;
}

glm::vec2 LookYawPitch(const glm::vec3& d) {
    const glm::vec3 n = glm::normalize(d);
    // Positive pitch looks down.
    const float pitch = -std::asin(std::clamp(n.y, -1.0f, 1.0f)) * kRadToDeg;
    const float yaw = std::atan2(n.x, n.z) * kRadToDeg;
    return {To360(yaw), To360(pitch)};
}

float WrapError(float error) {
    // One turn is enough while both angles lie in 0..360: look 350 minus camera 10 is 340, which
    // becomes -20.
    if (std::abs(error) > 180)
        return error > 0 ? error - 360 : error + 360;
    return error;
}

bool IsVisible(const glm::vec3& origin, const glm::vec3& direction,
               const engine::GameObject* target) {
    engine::RaycastHit hit;
    if (!target || !engine::Physics::Raycast(origin, direction, &hit, engine::Physics::kInfinity,
                                             engine::Physics::kDefaultRaycastLayers))
        return false;
    engine::Transform* hitT = hit.transform();
    if (!hitT)
        return false;
    engine::Transform* targetT = const_cast<engine::GameObject*>(target)->transform();
    if (hitT == targetT || hitT->IsChildOf(targetT) || targetT->IsChildOf(hitT))
        return true;
    return hitT->root() == targetT->root();
}

}  // namespace aim_assist

glm::vec2 ShotAssistant::Correction(const glm::vec3& direction, const AssistCamera& camera,
                                    float speed, float deltaTime) {
    const glm::vec2 look = aim_assist::LookYawPitch(direction);
    const glm::vec3 cam = engine::EulerFromQuaternion(camera.rotation);
    // The Euler angles hold pitch in x and yaw in y, the reverse of look, hence the crossed
    // components.
    const float pitchError = aim_assist::WrapError(look.y - cam.x);
    const float yawError = aim_assist::WrapError(look.x - cam.y);
    // Speed times frame time is the share of the error closed this frame: 10 degrees at speed 3
    // over 0.02 s gives 0.6.
    return glm::vec2(yawError, pitchError) * speed * deltaTime;
}
