#pragma once
// The control loop of the local soldier: each frame it reads the on-screen
// joystick and the HUD's jump and crouch buttons, decides between slow,
// normal and running movement, sets the character motor's speeds and
// accelerations from the player's movement settings, reports stance changes
// to the battle session, plays the fall sound while airborne, then steps
// the motor and, last, the look control. It is the only place where the
// motor and the look are stepped during a battle.
//
// BaseSoldierController is the part shared with the battle tutorial's
// controller.

#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/character_controller.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_remote.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/input_manager.h"
#include "game/soldier/control/own_subscription.h"
#include "game/soldier/control/soldier_control_settings.h"

namespace engine {
class CloneMap;
class GameObject;
}  // namespace engine

class SoldierFiring;
class SoldierHud;

class BaseSoldierController : public engine::Component {
public:
    static constexpr float WEAPON_ZOOM_MODE = 35;
    static constexpr float ZOMBIE_ZOOM_MODE = 75;
    // The normal first-person field of view; the settings window's choice
    // overwrites it.
    static float NORMAL_ZOOM_MODE;
    static const MotorSettings& DefaultMotorSettings();
    // Accelerations and jump from the settings; backwards at the forward
    // speed, sideways at it times the strafe coefficient.
    static void ApplyMotorMotion(CharacterMotor& motor, const MotorSettings& settings);

    std::optional<SoldierControlSettings> soldierControlSettings;
    float targetYRotation = 0;  // written by the look
    float targetXRotation = 0;
    engine::Ref<engine::GameObject> FPSCamera;
    engine::Ref<engine::GameObject> TPSCamera;
    bool emulateJump = false;  // a scripted move holds the jump input
    bool inAir = false;
    bool crouch = false;
    float horizontalAxis = 0;
    float verticalAxis = 0;

    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;
    virtual void OnStart() {}

    void Setup(const SoldierControlSettings& settings);
    void Reset();
    CharacterMotor* Motor();
    bool IsMoving();
    InputManager* GetInputManager() const { return inputManager.Get(); }

protected:
    engine::Ref<InputManager> inputManager;
    engine::Ref<CharacterMotor> _motor;
};

class SoldierController : public BaseSoldierController {
public:
    bool walk = false;
    bool IsRunning = false;
    bool oldwalk = false;
    bool oldcrouch = false;
    bool oldInAir = false;
    int64_t lastAir = 0;  // network ms
    engine::Ref<engine::Transform> soldierTransform;
    engine::Ref<engine::CharacterController> controller;
    engine::Ref<CombatPlayer> player;
    engine::Ref<PlayerLocal> playerLocal;
    engine::Ref<SoldierCamera> soldierCamera;
    engine::Ref<engine::GameObject> radarObject;

    // The fall sound's cadence while airborne.
    static constexpr int64_t kFallSoundMs = 1701;

    void OnStart() override;
    void OnCloned(const engine::CloneMap& map) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Spawn();
    void SetMotorSettings(float jump);
    // The jump of the player's kind: his own, or the zombie's or boss's.
    void ApplyKindJump();
    const glm::vec3& MoveDirection() const { return moveDir; }
    void SetMoveDirection(const glm::vec3& d) { moveDir = d; }

    // [SECTION] The frame's steps, for subclasses.
    void GetUserInputs();
    void GetTouchDirectionFixed();
    void UpdateMotorFixedPlusRun();
    void UpdateMotorFixed();
    void UpdateMoveDirection() { GetTouchDirectionFixed(); }
    void UpdateMotor() { UpdateMotorFixedPlusRun(); }
    void CheckOldWalk();
    void CheckOldCrounch();
    void SetupMotorMotion(const MotorSettings& s);
    void AddSpeedMultyplierToMotor(float m);
    void LastUpdatePart();
    void CheckOldAir();
    bool IsJumpInputActive() const;
    bool IsCrouchInputActive() const;
    static float threashold(float x, float t) { return x < t && x > -t ? 0 : x; }

private:
    void FrameStep();
    [[noreturn]] static void Fail(std::string_view message);
    void OnPlayerSpawned();
    void OnPlayerKilled();
    bool IsLocalPlayersOwn() const;
    void ResetMovementState();
    PlayerLocal* Local();
    static int64_t NetworkNow();
    // The joystick's offset as a direction of length up to 1.
    glm::vec3 JoystickValue(float radius2) const;

    glm::vec3 moveDir{0};
    bool started_ = false;
    OwnSubscription spawned_;
    OwnSubscription killed_;
    OwnSubscription zombie_;
    OwnSubscription shake_;
    OwnSubscription specialShot_;
};
