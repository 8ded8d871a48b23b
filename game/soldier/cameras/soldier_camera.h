#pragma once
// The look control of the local soldier, stepped last by the control loop
// each frame: finger drags on the right half of the screen become yaw and
// pitch, averaged over the last four frames, mixed with the aim assist's
// correction, the pitch held within its limits; then the body turns to the
// yaw. Positive pitch looks down; dragging up looks up.

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

class BaseSoldierController;
class FPSCamera;
class InputManager;
class SoldierCameraExtension;

class SoldierCamera : public engine::Component {
public:
    float yMinLimit = -90;
    float yMaxLimit = 90;
    float x = 0;  // yaw, degrees
    float y = 0;  // pitch, degrees
    engine::Ref<engine::Transform> camTransform;
    engine::Ref<BaseSoldierController> soldierController;
    glm::vec2 touchStartPosition{0};
    glm::vec2 touchLastPosition{0};
    int32_t axisSmoothAmount = 4;
    glm::vec2 axisPosition{0};
    engine::Ref<engine::Transform> FPSCamera;
    float zoomFactor = 1;  // set by the first-person camera's zoom

    // The aim assist's correction toward the best target for this look,
    // in degrees of yaw and pitch; `sniperZoom` while the sniper rifle is
    // zoomed. Filled by the weapons.
    static std::function<glm::vec2(const SoldierCamera&, bool sniperZoom)>& AimAssistSlot();

    SoldierCamera();
    SoldierCamera(const SoldierCamera& other);

    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;

    // The look step of the frame.
    void UpdateFunction();
    void ResetRotation(float horizontal, float vertical);

    // The scripted moves: the HUD's turn-around and jump-shot buttons, and
    // the battle's announcement of the local zombie's special shot.
    void Reverse();
    void MakeSpecialShot();
    void MakeShotgunJump();
    void MakeRocketJump();

    SoldierCameraExtension* GetSoldierCameraExtension() const;
    // The first-person camera component of the FPSCamera object; none
    // without one.
    ::FPSCamera* FPSCameraComp();
    InputManager* GetInputManager() const;
    // The last samples, oldest first; empty until the first look step.
    const std::vector<glm::vec2>& AxisPositions() const { return axisPositions; }

    // The player's input x mixed with the assist's correction a: opposite
    // signs add, otherwise the one farther from zero wins (0 counts as
    // positive).
    static float Mix(float x, float a);
    static float ClampAngle(float angle, float min, float max);

private:
    void GetInputMobileSmoothAccurate();
    void GetInputTouch(glm::vec2& sample);
    void RotateSoldier();

    std::vector<glm::vec2> axisPositions;
    engine::Ref<SoldierCameraExtension> _soldierCameraExtension;
    engine::Ref<::FPSCamera> fpsCameraComp;
};
