#pragma once
// The tutorial soldier's movement and look, on the battle's controller base,
// input manager, motor and camera extension: the left-half joystick moves the
// motor at walk, run and crouch speeds, right-half drags turn the view
// (smoothed over four frames and mixed with the aim assist toward the
// standing dummies), and the first-person camera plays every recoil shake
// and zooms. Two gates let the lessons switch movement and looking on and
// off; nothing goes over the network.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/tutorial/tutorial_targets.h"
#include "game/weapons/aim_assist/auto_aim_configuration.h"

namespace engine {
class Camera;
class CharacterController;
namespace ui {
class TweenRotation;
}
}  // namespace engine

class CombatWeapon;
class PlayerLocal;
class SoldierCameraExtension;
class TutorialCombatPlayer;
class TutorialFPSCamera;
class TutorialSoldierCamera;

struct TutorialCameraShakeParameters {
    glm::vec3 Vector{0};
    float ShakeReturn = 0;
    bool LimitReturn = false;  // not consulted: every shake plays
    bool Random = false;
    bool Additive = false;
};

class TutorialSoldierController : public BaseSoldierController {
public:
    static constexpr float kDeadZone2 = 64;

    bool MoveControllState = true;
    bool RotationControllState = true;
    engine::Ref<TutorialFPSCamera> FPSCameraFPS;
    engine::Ref<engine::Camera> WeaponCamera;
    engine::Ref<engine::GameObject> radarObject;
    bool walk = false;
    bool oldwalk = false;
    bool oldcrouch = false;
    bool oldinAir = false;
    bool fire = false;
    bool aim = false;
    bool reloading = false;
    bool IsRunning = false;
    engine::Ref<engine::Transform> soldierTransform;
    engine::Ref<engine::CharacterController> controller;
    engine::Ref<TutorialSoldierCamera> soldierCamera;
    engine::Ref<TutorialCombatPlayer> player;
    engine::Ref<PlayerLocal> playerLocal;

    // The joystick offset d (screen pixels, z up the screen) as the motor's
    // direction: proportional inside the circle of squared radius r2, unit
    // beyond it, nothing in the dead zone outside it.
    static glm::vec3 JoystickDirection(const glm::vec3& d, float r2);
    // Pushed up beyond the circle.
    static bool PushedToRun(const glm::vec3& d, float r2);

    void Awake() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The motor of its object, holding the object's character controller
    // (the merge adds the controller after the motor).
    void InitMotor();
    // Axes zero and the touches cleared; logged before the controller starts.
    void TutorialReset();
    const glm::vec3& MoveDirection() const { return moveDir; }

private:
    void ReadKeys();
    void GetTouchDirectionFixed();
    void UpdateMotorFixedPlusRun();
    void SetupMotorMotion();
    bool JumpInput() const;
    void ResetMovement();

    glm::vec3 moveDir{0};
};

class TutorialSoldierCamera : public engine::Component {
public:
    engine::Event<float, float> OnSoldierLook;
    float x = 0;
    float y = 0;
    float yMinLimit = -90;
    float yMaxLimit = 90;
    engine::Ref<engine::Transform> camTransform;
    engine::Ref<TutorialSoldierController> soldierController;
    glm::vec2 touchStartPosition{0};
    glm::vec2 touchLastPosition{0};
    int32_t axisSmoothAmount = 4;
    glm::vec2 axisPosition{0};
    engine::Ref<engine::Transform> FPSCamera;
    float zoomFactor = 1;

    static float Mix(float p, float q) { return SoldierCamera::Mix(p, q); }
    static float ClampAngle(float angle, float min, float max) {
        return SoldierCamera::ClampAngle(angle, min, max);
    }

    TutorialSoldierCamera() = default;
    // The template's copy: its settings; the assist and the drag start anew.
    TutorialSoldierCamera(const TutorialSoldierCamera& other);

    void Start() override;
    void UpdateFunction();
    TutorialFPSCamera* FPSCameraComp();
    void Reverse();
    void MakeShotgunJump();
    void MakeRocketJump();

private:
    glm::vec2 AssistCorrection();
    glm::vec2 TouchInput();
    void RotateSoldier();

    std::vector<glm::vec2> axisPositions;
    std::unique_ptr<AutoAimConfiguration<TargetView>> autoAimConfiguration;
    engine::Ref<SoldierCameraExtension> _soldierCameraExtension;
    engine::Ref<TutorialFPSCamera> fpsCameraComp;
};

class TutorialFPSCamera : public engine::Component {
public:
    static constexpr float kWeaponFieldOfView = 35;

    engine::Event<glm::vec3, glm::vec3> OnRotateFPSCamera;
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Camera> weaponCamera;
    engine::Ref<TutorialSoldierController> soldierController;
    engine::Ref<TutorialSoldierCamera> soldierCamera;
    glm::vec3 shakeRotation{0};
    bool tweenShake = false;
    float lastShake = 0;
    bool isZooming = false;
    float zoomFactor = 1;
    float targetFieldOfView = 42;
    float _timeFactor = 0;
    float _zoomViewSpeed = 1.1f;
    float _zoomWeaponAngleSpeed = 2.5f;

    void Start() override;
    void Update() override;

    const glm::vec3& FPSRotation() const { return fpsRotation; }
    void SetFPSRotation(const glm::vec3& rotation);
    void Shake(const glm::vec3& vector, const TutorialCameraShakeParameters& parameters);
    void SetZoom(bool on, CombatWeapon* weapon);

private:
    engine::ui::TweenRotation* Tween();
    void ProcessZoom();
    void SetupZoomTweener(bool on, CombatWeapon* weapon);

    glm::vec3 fpsRotation{0};
    engine::Ref<engine::ui::TweenRotation> _tweenShaker;
};
