/*
 * Keeps an orbit offset and two angles in MouseOverLook and rebuilds the camera pose from them on
 * every Update, so a wall correction made in one frame never builds up into the next. TPSCamera
 * works from the other end: in the fixed step it moves the pivot onto the bone, and the orbit
 * reads that pivot's position. Enabling the rig rebases the orbit through Reset. CameraShacking
 * shares no state with the other two.
 */
#include "game/soldier/cameras/tps_camera.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/foundation/options_manager.h"
#include "game/soldier/control/tr_input.h"

namespace {

// The wall test looks from chest height of the pivot.
constexpr glm::vec3 kLift{0, 1.5f, 0};
constexpr float kTouchScale = 0.1f;
// Height gained per unit of zoom; zooming out is a negative z, so the negative rate raises the
// camera.
constexpr float kRiseRate = -0.3f;
constexpr float kWheelScale = 10;

}  // namespace

// [SECTION] orbit

void MouseOverLook::Start() {
    if (auto* body = gameObject()->GetComponent<engine::Rigidbody>())
        body->SetFreezeRotation(true);
    originalRotation = transform()->localRotation();
    originalPosition = transform()->localPosition();
}

void MouseOverLook::Reset() {
    // The current pose becomes the orbit's zero. The angles are applied on top of
    // originalRotation, so keeping them here would count the same turn twice.
    originalRotation = transform()->localRotation();
    originalPosition = transform()->localPosition();
    rotationX = 0;
    rotationY = 0;
}

float MouseOverLook::ClampAngle(float angle, float min, float max) {
    // Folds back at most one turn before clamping, so with limits of ±360 a yaw of 370 goes on as
    // 10 instead of sticking at 360.
    if (angle < -360)
        angle += 360;
    if (angle > 360)
        angle -= 360;
    return std::clamp(angle, min, max);
}

void MouseOverLook::Update() {
    engine::Transform* t = transform();
    engine::Transform* pivot = t->parent();
    if (RotationEnabled) {
        float z = 0;
        if (engine::Input::GetKeyDown(TRInput::RollOut))
            z = -1;
        else if (engine::Input::GetKeyDown(TRInput::RollIn))
            z = 1;
        z += kWheelScale * engine::Input::GetAxis("Mouse ScrollWheel");
        const float c = originalPosition.z + z;
        // A zoom step outside the range is dropped whole, not clamped. With the defaults, stepping
        // from -8 to -9 lifts the height from 2 to 2.3, and stepping back to -8 restores exactly
        // minY.
        if (minZ - maxZ < c && c < minZ + maxZ) {
            originalPosition.z = c;
            if (c < minZ)
                originalPosition.y += kRiseRate * z;
            else
                originalPosition.y = minY;
        }
        const float dt = engine::Time::deltaTime();
        const float invert = OptionsManager::InvertMouseY() ? -1.0f : 1.0f;
        for (const engine::Touch& touch : engine::Input::touches()) {
            rotationX += touch.deltaPosition.x * sensitivityX * dt * kTouchScale;
            rotationY += touch.deltaPosition.y * sensitivityY * dt * kTouchScale * invert;
        }
        rotationX = ClampAngle(rotationX, minimumX, maximumX);
        rotationY = ClampAngle(rotationY, 2 * minimumY, 2 * maximumY);
        const glm::quat yaw = glm::angleAxis(glm::radians(rotationX), glm::vec3(0, 1, 0));
        const glm::quat pitch = glm::angleAxis(glm::radians(rotationY), glm::vec3(-1, 0, 0));
        // The rotation must be set before the position, because the offset below is turned by the
        // resulting world rotation.
        t->SetLocalRotation(originalRotation * yaw * pitch);
        const glm::vec3 base = pivot ? pivot->position() : glm::vec3(0);
        t->SetPosition(base + t->rotation() * originalPosition);
    }
    if (pivot)
        Intersect();
}

void MouseOverLook::Intersect() {
    engine::Transform* t = transform();
    engine::Transform* pivot = t->parent();
    if (!pivot)
        return;
    // Runs from the lifted pivot to the unobstructed camera place, computed from originalPosition
    // and not from where the camera stands now.
    const glm::vec3 offset = t->rotation() * originalPosition - kLift;
    const glm::vec3 origin = pivot->position() + kLift;
    const float length = glm::length(offset);
    if (length <= 0)
        return;
    engine::RaycastHit hit;
    // On a hit the camera goes one unit from the wall back towards the pivot.
    if (engine::Physics::Raycast(origin, offset / length, &hit, length, kWallMask))
        t->SetPosition(hit.point + glm::normalize(origin - hit.point));
}

// [SECTION] rig

void TPSCamera::Start() {
    engine::Transform* pivot = transform()->parent();
    engine::Transform* soldier = pivot ? pivot->parent() : nullptr;
    if (soldier)
        Biped = soldier->Find("Bip01");
}

void TPSCamera::OnEnable() {
    if (MouseOverLook* look = mouseOverLook.Get())
        look->Reset();
}

void TPSCamera::FixedUpdate() {
    engine::Transform* pivot = transform()->parent();
    engine::Transform* biped = Biped.Get();
    if (pivot && biped)
        pivot->SetPosition(biped->position());
}

void TPSCamera::OnCloned(const engine::CloneMap& map) {
    Biped = Biped ? map.Map(Biped->gameObject())->transform() : nullptr;
    mouseOverLook = map.Map(mouseOverLook.Get());
}

void TPSCamera::SetOverLook(bool value) {
    // Switching this off stops drags and zoom, while the wall test goes on running.
    if (MouseOverLook* look = mouseOverLook.Get())
        look->RotationEnabled = value;
}

// [SECTION] sway

void CameraShacking::Update() {
    engine::Transform* t = transform();
    const glm::vec3 toOrigin = -t->position();
    float angle = 0;
    if (glm::length(toOrigin) > 0) {
        // Rounding can push the dot product slightly past 1, where acos would give NaN.
        const float d = glm::dot(glm::normalize(t->forward()), glm::normalize(toOrigin));
        angle = glm::degrees(std::acos(std::clamp(d, -1.0f, 1.0f)));
    }
    t->Rotate(glm::vec3(0, 1, 0), _isLeft ? kSpeed : -kSpeed);
    if (angle >= kMaxAngle) {
        // Turning back 5 degrees brings the angle under the limit again, so the direction doesn't
        // flip on the next frame too.
        t->Rotate(glm::vec3(0, 1, 0), _isLeft ? -5.0f : 5.0f);
        _isLeft = !_isLeft;
    }
}
