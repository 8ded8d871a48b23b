#pragma once
// The third-person rig every soldier model carries: a pivot under the
// soldier with the camera under it. TPSCamera keeps the pivot on the root
// bone, so the view follows the body, ragdoll included; MouseOverLook orbits
// the camera around the pivot by drags, zooms by the wheel or the roll keys,
// and pulls it in front of whatever stands between pivot and camera.
// CameraShacking sways a scene camera from side to side.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/maps/map_data.h"

class MouseOverLook : public engine::Component {
public:
    float sensitivityX = 15;
    float sensitivityY = 15;
    float minimumX = -360;
    float maximumX = 360;
    float minimumY = -60;  // the pitch is held to twice these
    float maximumY = 60;
    float rotationX = 0;
    float rotationY = 0;
    float maxZ = 11;  // the depth stays strictly within minZ ± maxZ
    float minZ = -8;
    float minY = 2;  // the height unless zoomed out beyond minZ
    bool RotationEnabled = true;
    glm::quat originalRotation{1, 0, 0, 0};
    glm::vec3 originalPosition{0};

    // The wall test passes through ignore-raycast, characters and hit boxes.
    static constexpr int32_t kWallMask =
        ~((1 << engine::maps::layer::kIgnoreRaycast) | (1 << engine::maps::layer::kCharacter) |
          (1 << engine::maps::layer::kHitBox));

    void Start() override;
    void Update() override;
    void Reset();
    static float ClampAngle(float angle, float min, float max);
    void Intersect();
};

class TPSCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> Biped;
    engine::Ref<MouseOverLook> mouseOverLook;

    void Start() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;
    void SetOverLook(bool value);
};

class CameraShacking : public engine::Component {
public:
    static constexpr float kSpeed = 0.5f;   // degrees per frame
    static constexpr float kMaxAngle = 50;  // degrees away from the world origin

    void Update() override;
    bool IsLeft() const { return _isLeft; }

private:
    bool _isLeft = true;
};
