/*
 * Turns touches and keys into the soldier's movement, view and zoom. The controller's Update
 * drives a frame: it reads the input, sets direction and speeds on the motor, steps it, and then
 * lets the look component turn the body and pass the pitch to the first-person camera. That camera
 * has its own Update, which samples the recoil tween and blends the fields of view, and its zoom
 * factor flows back to scale the look speed. Movement and rotation have separate gates, and the
 * tutorial shot controller supplies the weapon and zoom state to all three components.
 */
#include "game/tutorial/tutorial_soldier.h"

// Index: [SECTION] controller · [SECTION] look · [SECTION] first-person camera

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/tweens.h"
#include "game/battle/player_remote.h"
#include "game/foundation/configuration.h"
#include "game/foundation/options_manager.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/input_manager.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/soldier/control/tr_input.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/tutorial/tutorial_player.h"
#include "game/tutorial/tutorial_shot_controller.h"
#include "game/weapons/aim_assist/shot_assistant.h"
#include "game/weapons/model/combat_weapon.h"

namespace {

// The mouse mode in which UpdateFunction reads drags and aim assist. In other modes it just
// applies the angles already held.
constexpr int32_t kMobileSmoothAccurate = 7;
constexpr float kWeaponZoomSpeed = 2.5f;

TutorialShotController* Shots() {
    return TutorialShotController::Instance();
}

// Falls back to a square view while the screen reports no height, which avoids a division by zero.
float Aspect() {
    const int32_t h = engine::Screen::height();
    return h > 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(h) : 1.0f;
}

// Covers a fraction of the remaining gap, so repeated calls close in on the target. The fraction
// is not clamped here; ProcessZoom passes one from 0 to 1.
float MoveTowards(float from, float to, float fraction) {
    return from + (to - from) * fraction;
}

}  // namespace

// [SECTION] controller

glm::vec3 TutorialSoldierController::JoystickDirection(const glm::vec3& d, float r2) {
    // Squared lengths are compared, so r2 has to be a squared radius. With r2 at 2500, a push of
    // (30, 0, 0) lies inside the ring and gives (0.6, 0, 0), while one of (0, 0, 80) gives a unit
    // vector if it is past the dead zone.
    const float length2 = glm::dot(d, d);
    if (length2 < r2)
        return d / std::sqrt(r2);
    if (length2 > kDeadZone2)
        return glm::normalize(d);
    // Reached when r2 is 0 and the stick is at rest, where normalizing would divide by zero.
    return glm::vec3(0);
}

bool TutorialSoldierController::PushedToRun(const glm::vec3& d, float r2) {
    // The square keeps the sign of z, so only a forward push can start a run. With r2 at 2500, z =
    // 60 gives 3600 and runs, z = -60 gives -3600 and does not, and neither does a sideways push
    // with z = 40.
    return r2 < d.z * d.z * (d.z >= 0 ? 1.0f : -1.0f);
}

void TutorialSoldierController::InitMotor() {
    // Fetches the motor itself, so it can be called before OnStart has filled the reference.
    _motor = GetComponent<CharacterMotor>();
    if (CharacterMotor* motor = _motor.Get())
        motor->TakeController();
}

void TutorialSoldierController::Awake() {
    MoveControllState = true;
    RotationControllState = true;
}

void TutorialSoldierController::OnStart() {
    FPSCameraFPS = gameObject()->GetComponentInChildren<TutorialFPSCamera>(true);
    InputManager* input = GetComponent<InputManager>();
    // Adds the tracker when the object has none, so the touch code has one to read from here on.
    inputManager = input ? input : gameObject()->AddComponent<InputManager>();
    soldierTransform = transform();
    controller = GetComponent<engine::CharacterController>();
    _motor = GetComponent<CharacterMotor>();
    player = GetComponent<TutorialCombatPlayer>();
    walk = aim = reloading = false;
}

// Runs on both enabling and disabling. The oldwalk and oldinAir values are left alone, so the next
// Update can still notice a change and pass it on.
void TutorialSoldierController::ResetMovement() {
    if (engine::GameObject* radar = radarObject.Get())
        radar->SetActive(true);
    moveDir = glm::vec3(0);
    walk = aim = reloading = inAir = false;
}

void TutorialSoldierController::OnEnable() {
    ResetMovement();
}

void TutorialSoldierController::OnDisable() {
    ResetMovement();
}

void TutorialSoldierController::TutorialReset() {
    horizontalAxis = 0;
    verticalAxis = 0;
    // Called before the controller starts: the tracker is already there.
    if (!inputManager)
        inputManager = GetComponent<InputManager>();
    if (InputManager* input = inputManager.Get())
        input->ClearTouches();
    else
        engine::Log::Error("input manager is not ready");
}

void TutorialSoldierController::ReadKeys() {
    crouch = engine::Input::GetKey(TRInput::Crouch);
    // Here moveDir is still last frame's direction, as the joystick is read after the keys. A push
    // from rest therefore counts as walking for one more frame.
    walk = engine::Input::GetKey(engine::KeyCode::LeftShift) || moveDir == glm::vec3(0) || crouch;
    TutorialShotController* shots = Shots();
    CombatWeapon* w = shots ? shots->CurrentWeapon() : nullptr;
    if (!w || walk)
        return;
    // The tutorial's weapons burn nobody: only a zoomed sniper slows.
    walk = w->Type() == WeaponType::SNIPER_RIFLE && shots->Zoom();
}

void TutorialSoldierController::GetTouchDirectionFixed() {
    InputManager* input = inputManager.Get();
    const TouchInstance* stick = nullptr;
    if (input) {
        const int32_t half = engine::Screen::width() / 2;
        // Sides are decided by where a touch started, so a thumb that slides past the middle keeps
        // steering. On a screen 1000 wide, a start at 499 belongs to the stick and one at 501 to
        // the view; 500 belongs to neither.
        for (const TouchInstance& t : input->Touches())
            if (t.startPosition.x < static_cast<float>(half)) {
                stick = &t;
                break;
            }
    }
    SoldierHud* hud = SoldierHooks::Hud();
    // A finger that has just landed or lifted gives no direction, so the soldier stops in the
    // frame of release.
    if (!stick || !hud ||
        (stick->touch.phase != engine::TouchPhase::Moved &&
         stick->touch.phase != engine::TouchPhase::Stationary)) {
        moveDir = glm::vec3(0);
        return;
    }
    const glm::vec2 c = hud->GetLeftJoystickScreenPos();
    // The offset is in screen units from the ring's centre, with screen up mapped to forward.
    moveDir = glm::vec3(stick->touch.position.x - c.x, 0, stick->touch.position.y - c.y);
}

// Crouching blocks the button but not emulateJump. With the tutorial HUD, whose button reads
// false, jumps come from emulateJump alone.
bool TutorialSoldierController::JumpInput() const {
    SoldierHud* hud = SoldierHooks::Hud();
    if (hud && hud->HasHUD() && hud->IsJumpBtnPressed() && !crouch)
        return true;
    return emulateJump;
}

void TutorialSoldierController::UpdateMotorFixedPlusRun() {
    CharacterMotor* motor = Motor();
    SoldierHud* hud = SoldierHooks::Hud();
    if (!motor)
        return;
    // The HUD's value is used as a squared length by both helpers below.
    const float r2 = hud ? hud->GetLeftJoystickScreenRadius() : 0;
    const glm::vec3 d = JoystickDirection(moveDir, r2);
    // The push is relative to the soldier, so it is turned into a world direction by the body's
    // present yaw.
    motor->inputMoveDirection = transform()->TransformDirection(d);
    motor->inputJump = JumpInput();
    TutorialShotController* shots = Shots();
    // Firing cancels the run even with the stick pushed fully forward.
    const bool running = PushedToRun(moveDir, r2) && !(shots && shots->IsShooting());
    // While running, the marker is drawn further forward: a unit push straight ahead puts it at
    // 1.5.
    if (hud)
        hud->SetLeftJoystickInsideMarkerPos(d.x, running ? 1.5f * d.z : d.z);
    IsRunning = running;
    // The first argument asks for the walking pace. Without settings the motor keeps the speed it
    // has.
    if (soldierControlSettings)
        motor->movement.maxForwardSpeed =
            soldierControlSettings->GetSpeed(!running, walk || crouch);
}

void TutorialSoldierController::SetupMotorMotion() {
    CharacterMotor* motor = Motor();
    if (!motor)
        return;
    const MotorSettings& s = DefaultMotorSettings();
    // Applied before the sideways speed is set, so the value computed below is the one that
    // stands.
    ApplyMotorMotion(*motor, s);
    // Sideways always at the walking pace.
    if (soldierControlSettings)
        motor->movement.maxSidewaysSpeed =
            s.StrafeCoefficient * soldierControlSettings->GetSpeed(true, crouch || walk);
}

void TutorialSoldierController::Update() {
    // Looked up again on later frames for as long as the component is missing.
    if (!playerLocal)
        playerLocal = GetComponent<PlayerLocal>();
    CharacterMotor* motor = Motor();
    SoldierHud* hud = SoldierHooks::Hud();
    const bool blocked = (hud && hud->IsControllsBlocked()) || (hud && hud->IsShowMenu());
    if (blocked) {
        moveDir = glm::vec3(0);
        fire = false;
        if (motor)
            motor->canControl = false;
        // Drops the tracked touches, so a finger held from before does not steer the soldier once
        // control returns.
        if (InputManager* input = inputManager.Get())
            input->ClearTouches();
    } else {
        // A closed gate leaves walk and crouch at their last values, as the keys are not read.
        if (MoveControllState)
            ReadKeys();
        if (motor)
            motor->canControl = true;
        if (MoveControllState) {
            GetTouchDirectionFixed();
        } else {
            moveDir = glm::vec3(0);
            // Takes back the control granted just above, which holds for an open HUD but not for a
            // closed movement gate.
            if (motor)
                motor->canControl = false;
        }
    }
    // Also runs while blocked, because the zeroed direction has to reach the motor to stop the
    // soldier.
    UpdateMotorFixedPlusRun();
    if (PlayerLocal* local = playerLocal.Get()) {
        // PlayerLocal is told about changes alone, which is why the old values are updated after
        // these comparisons.
        if (walk != oldwalk)
            local->SetWalk(walk);
        if (crouch != oldcrouch)
            local->SetCrouch(crouch);
    }
    oldwalk = walk;
    oldcrouch = crouch;
    SetupMotorMotion();
    TutorialShotController* shots = Shots();
    if (motor && shots && shots->HasCurrentWeapon()) {
        const float m = shots->GetSpeedMultiplier();
        // Comes after the two calls that rewrite the forward and sideways speeds from the
        // settings, as they would undo it. A forward speed of 20 with a multiplier of 0.8 becomes
        // 16.
        if (m != 1) {
            motor->movement.maxForwardSpeed *= m;
            motor->movement.maxBackwardsSpeed *= m;
            motor->movement.maxSidewaysSpeed *= m;
        }
    }
    if (motor) {
        // Read before the motor's step, so it tells how the previous step ended.
        inAir = !motor->grounded;
        if (inAir != oldinAir)
            if (PlayerLocal* local = playerLocal.Get())
                local->SetInAir(inAir);
        oldinAir = inAir;
        // Stepped once direction, jump and speeds are all in place, so this frame's input takes
        // effect at once.
        motor->UpdateFunction();
    }
    // A closed gate stops the look update altogether, so angles and body stay where they are. The
    // new yaw affects movement from the next frame, as the motor has already been stepped.
    if (RotationControllState)
        if (TutorialSoldierCamera* look = soldierCamera.Get())
            look->UpdateFunction();
}

// [SECTION] look

TutorialSoldierCamera::TutorialSoldierCamera(const TutorialSoldierCamera& other)
    : engine::Component(other),
      x(other.x),
      y(other.y),
      yMinLimit(other.yMinLimit),
      yMaxLimit(other.yMaxLimit),
      axisSmoothAmount(other.axisSmoothAmount),
      zoomFactor(other.zoomFactor) {}

void TutorialSoldierCamera::Start() {
    // The filter leaves fallen targets out of the aim assist.
    autoAimConfiguration = std::make_unique<AutoAimConfiguration<TargetView>>(
        5.0f, 45.0f, 1.0f, 0.0f, 10.0f, 15.0f, 30.0f,
        [](const TargetView& t) { return !t.isDropped; });
    SoldierCameraExtension* extension = GetComponent<SoldierCameraExtension>();
    _soldierCameraExtension =
        extension ? extension : gameObject()->AddComponent<SoldierCameraExtension>();
    if (!camTransform)
        camTransform = transform();
    if (!soldierController)
        soldierController = GetComponent<TutorialSoldierController>();
    const glm::vec3 angles = camTransform->eulerAngles();
    // The axes cross over: x holds the yaw, which is the angle about y, and y holds the pitch.
    // Starting from the present orientation keeps the first update from snapping the view.
    x = angles.y;
    y = angles.x;
}

TutorialFPSCamera* TutorialSoldierCamera::FPSCameraComp() {
    if (!fpsCameraComp)
        if (engine::Transform* t = FPSCamera.Get())
            fpsCameraComp = t->gameObject()->GetComponent<TutorialFPSCamera>();
    return fpsCameraComp.Get();
}

void TutorialSoldierCamera::Reverse() {
    // Start attaches this extension, so before then this call and the two jumps below do nothing.
    if (SoldierCameraExtension* e = _soldierCameraExtension.Get())
        e->Reverse();
}

void TutorialSoldierCamera::MakeShotgunJump() {
    if (SoldierCameraExtension* e = _soldierCameraExtension.Get())
        e->MakeShotgunJump();
}

void TutorialSoldierCamera::MakeRocketJump() {
    if (SoldierCameraExtension* e = _soldierCameraExtension.Get())
        e->MakeRocketJump();
}

glm::vec2 TutorialSoldierCamera::AssistCorrection() {
    glm::vec2 correction(0);
    TutorialPlayerManager* roster = TutorialPlayerManager::Instance();
    engine::Camera* camera = roster ? roster->localCamera.Get() : nullptr;
    TutorialShotController* shots = Shots();
    // No correction is given before Start has built the configuration or while the local camera or
    // shot controller is absent.
    if (!OptionsManager::EnableAutoaim() || !camera || !autoAimConfiguration || !shots)
        return correction;
    const bool sniperZoom = shots->Zoom() && shots->CurrentWeaponType() == WeaponType::SNIPER_RIFLE;
    // Written on each pass that gets this far, so the zoom setting also clears once the sniper
    // rifle is lowered or swapped.
    autoAimConfiguration->SetZoom(sniperZoom);
    std::vector<const TargetView*> dummies;
    // Entries may be empty references, which must not reach the assistant as null pointers.
    for (const engine::Ref<TargetView>& t : TutorialTargets::targets())
        if (t)
            dummies.push_back(t.Get());
    const AssistCamera view = AssistCamera::Of(*camera->transform(), camera->fieldOfView, Aspect());
    ShotAssistant::FindAutoCorrectionPartViewportProject(
        correction, autoAimConfiguration.get(), dummies, view, shots->CurrentWeaponType(),
        static_cast<float>(engine::Time::deltaTime()));
    return correction;
}

glm::vec2 TutorialSoldierCamera::TouchInput() {
    TutorialSoldierController* c = soldierController.Get();
    InputManager* input = c ? c->GetInputManager() : nullptr;
    if (input)
        input->UpdateTouches();
    // Makes room before the new sample is added, so the list ends with at most axisSmoothAmount
    // entries: with a limit of 5, the oldest of 5 goes and the new one makes 5 again. The limit
    // must be at least 1, since 0 would keep the condition true for an empty list.
    while (axisPositions.size() >= static_cast<size_t>(axisSmoothAmount))
        axisPositions.erase(axisPositions.begin());
    glm::vec2 delta(0);
    if (input) {
        const float half = static_cast<float>(engine::Screen::width() / 2);
        for (const TouchInstance& t : input->Touches()) {
            // A finger at rest leaves the change at zero. That zero is still stored as a sample,
            // so the smoothed motion fades out over the next frames.
            if (t.touch.phase != engine::TouchPhase::Moved || !(t.startPosition.x > half))
                continue;
            if (t.startPosition != touchStartPosition) {
                // A new drag: its first frame never jumps the view.
                touchStartPosition = t.startPosition;
                // Keeps the start and not the current position, so the first movement is delayed,
                // not lost. A drag from 800 seen at 810 and then at 825 gives 0 and then 25.
                touchLastPosition = t.startPosition;
            } else {
                delta = t.touch.position - touchLastPosition;
                touchLastPosition = t.touch.position;
            }
            break;
        }
    }
    // The zoom factor comes from TutorialFPSCamera::SetZoom, so the look speed follows the zoom.
    const float k = OptionsManager::MouseSensityX() * zoomFactor *
                    static_cast<float>(engine::Time::deltaTime());
    // Vertical motion counts half as much as horizontal and is reversed. With k at 0.1, a drag of
    // (50, 50) gives (1, -0.5).
    axisPosition = glm::vec2(delta.x * k / 5, delta.y * k / -10);
    axisPositions.push_back(axisPosition);
    return axisPosition;
}

void TutorialSoldierCamera::UpdateFunction() {
    if (SoldierHud* hud = SoldierHooks::Hud(); hud && hud->IsControllsBlocked())
        return;
    if (static_cast<int32_t>(Configuration::MouseMode()) == kMobileSmoothAccurate) {
        TutorialPlayerManager* roster = TutorialPlayerManager::Instance();
        if (roster && roster->LocalPlayer) {
            const glm::vec2 a = AssistCorrection();
            // The return value is not needed, as the sample has been added to axisPositions, which
            // is averaged below.
            TouchInput();
            glm::vec2 s(0);
            for (const glm::vec2& p : axisPositions)
                s += p;
            // The list cannot be empty here, because TouchInput has just added a sample. Samples
            // of 1, 2 and 3 turn the view by 2.
            s /= static_cast<float>(axisPositions.size());
            x += Mix(s.x, a.x);
            // Pitch is held between its limits, while yaw may run on past a full turn.
            y = ClampAngle(y + Mix(s.y, a.y), yMinLimit, yMaxLimit);
        }
    }
    // Applied in other mouse modes too, so angles set from outside, as Spawn does, still reach the
    // body and camera.
    RotateSoldier();
}

void TutorialSoldierCamera::RotateSoldier() {
    if (TutorialSoldierController* c = soldierController.Get()) {
        c->targetYRotation = x;
        c->targetXRotation = y;
    }
    const glm::vec3 e = transform()->localEulerAngles();
    // The body takes the yaw and keeps its other two angles; the pitch goes to the camera. With x
    // = 90 and y = -10, the soldier turns to 90 and the camera alone tilts by -10.
    transform()->SetLocalEulerAngles({e.x, x, e.z});
    if (TutorialFPSCamera* fps = FPSCameraComp())
        fps->SetFPSRotation({y, 0, 0});
    OnSoldierLook(x, y);
}

// [SECTION] first-person camera

void TutorialFPSCamera::Start() {
    engine::Transform* parent = transform()->parent();
    engine::GameObject* holder = parent ? parent->gameObject() : nullptr;
    // The cameras and components are found through the direct parent; without one they stay empty
    // and Update does nothing.
    if (!holder)
        return;
    soldierController = holder->GetComponent<TutorialSoldierController>();
    soldierCamera = holder->GetComponent<TutorialSoldierCamera>();
    if (TutorialSoldierController* c = soldierController.Get()) {
        if (engine::GameObject* eyes = c->FPSCamera.Get())
            if (engine::Transform* main = eyes->transform()->Find("MainCamera"))
                mainCamera = main->gameObject()->GetComponent<engine::Camera>();
        weaponCamera = c->WeaponCamera;
    }
}

engine::ui::TweenRotation* TutorialFPSCamera::Tween() {
    if (!_tweenShaker)
        _tweenShaker = gameObject()->GetComponentInChildren<engine::ui::TweenRotation>(true);
    return _tweenShaker.Get();
}

void TutorialFPSCamera::SetFPSRotation(const glm::vec3& rotation) {
    const glm::vec3 old = fpsRotation;
    // Raised before the change, so listeners get both the old and the new rotation while the
    // transform still shows the old one.
    OnRotateFPSCamera(old, rotation);
    fpsRotation = rotation;
    // Recoil is added to the transform alone and does not build up in fpsRotation. A pitch of -10
    // with a shake of -2 shows as -12.
    transform()->SetLocalEulerAngles(fpsRotation + shakeRotation);
}

void TutorialFPSCamera::Shake(const glm::vec3& vector,
                              const TutorialCameraShakeParameters& parameters) {
    engine::ui::TweenRotation* tween = Tween();
    if (!tween)
        return;
    lastShake = static_cast<float>(engine::Time::time());
    // Update switches the tween off when a shake ends, so it has to be switched on again.
    tween->SetEnabled(true);
    tween->duration = parameters.ShakeReturn;
    // An additive shake starts from the angle the last one has reached, so quick shots run
    // together; otherwise it starts level.
    tween->from = parameters.Additive ? tween->transform()->localEulerAngles() : glm::vec3(0);
    tween->to = vector;
    // Rewound first, so a shot fired during a running shake starts its own from the beginning.
    tween->ResetToBeginning();
    tween->PlayForward();
    tweenShake = true;
}

void TutorialFPSCamera::Update() {
    if (!mainCamera || !weaponCamera)
        return;
    if (tweenShake) {
        if (engine::ui::TweenRotation* tween = Tween()) {
            // SetFPSRotation adds this angle at its next call, which is how the recoil reaches the
            // view.
            shakeRotation = tween->transform()->localEulerAngles();
            if (static_cast<float>(engine::Time::time()) > lastShake + tween->duration) {
                tween->SetEnabled(false);
                tweenShake = false;
            }
        }
    }
    ProcessZoom();
}

void TutorialFPSCamera::ProcessZoom() {
    TutorialShotController* shots = Shots();
    // SetZoom runs on a change alone. With no weapon in hand it returns before updating isZooming,
    // so the change is tried again on the next frame.
    if (shots && shots->ZoomVisual() != isZooming)
        SetZoom(shots->ZoomVisual(), shots->CurrentWeapon());
    const float step = static_cast<float>(engine::Time::deltaTime()) * _zoomViewSpeed;
    // The factor grows while zooming and shrinks otherwise, and each frame covers that share of
    // the remaining gap. With a step of 0.1, a view of 60 heading for 9 goes to 54.9 and then, at
    // 0.2, to 45.72.
    _timeFactor = std::clamp(_timeFactor + (isZooming ? step : -step), 0.0f, 1.0f);
    if (engine::Camera* w = weaponCamera.Get())
        w->fieldOfView = MoveTowards(w->fieldOfView, zoomFactor * kWeaponFieldOfView, _timeFactor);
    if (engine::Camera* m = mainCamera.Get())
        m->fieldOfView = MoveTowards(m->fieldOfView, targetFieldOfView, _timeFactor);
}

void TutorialFPSCamera::SetZoom(bool on, CombatWeapon* weapon) {
    if (!weapon)
        return;
    using Zoom = WeaponsData::ZoomType;
    const Zoom type =
        WeaponsDataWrapper::Instance().GetZoomType(weapon->Type(), weapon->SystemName());
    const bool sniper = type == Zoom::SniperOptic || type == Zoom::SniperOpticNoShot;
    // Stays 1 when zooming out or for other zoom types, which restores the normal weapon view and
    // look speed.
    float factor = 1;
    if (on && (type == Zoom::Muzzle || type == Zoom::Optic))
        factor = FPSCamera::MuzzleZoomFactor;
    else if (on && sniper)
        factor = FPSCamera::SniperZoomFactor;
    zoomFactor = factor;
    if (TutorialSoldierCamera* look = soldierCamera.Get())
        look->zoomFactor = factor;
    targetFieldOfView = on ? weapon->GetOpticsValue() : BaseSoldierController::NORMAL_ZOOM_MODE;
    if (engine::Camera* w = weaponCamera.Get()) {
        const bool optic = type == Zoom::Optic || sniper;
        // The weapon camera is switched off while looking through a scope and back on afterwards.
        // Other zoom types keep the weapon in sight.
        w->gameObject()->SetActive(optic ? !on : true);
    }
    // Set before the branches below, which pass it on to the tweener and the overlay.
    isZooming = on;
    auto& overlay = FPSCamera::ZoomOverlaySlot();
    if (sniper) {
        SetupZoomTweener(isZooming, weapon);
        if (overlay)
            overlay(isZooming, weapon->Type());
    } else if (type == Zoom::Muzzle) {
        SetupZoomTweener(isZooming, weapon);
    } else if (type == Zoom::Optic) {
        SetupZoomTweener(isZooming, weapon);
        if (overlay)
            overlay(isZooming, WeaponType::MACHINE_GUN);
    }
    // Closes the overlay whatever the zoom type, so it does not stay up if the weapon was swapped
    // for one without a scope while zoomed.
    if (!isZooming && overlay)
        overlay(false, weapon->Type());
}

void TutorialFPSCamera::SetupZoomTweener(bool on, CombatWeapon* weapon) {
    engine::GameObject* view = weapon ? weapon->WeaponView() : nullptr;
    if (!weapon) {
        engine::Log::Error("Setup WeaponZoomTweener: weapon is null");
        return;
    }
    // A weapon whose view does not exist has nothing to move; the fields of view still blend, as
    // they do not depend on it.
    if (!view) {
        engine::Log::Error("Setup WeaponZoomTweener: animation is null");
        return;
    }
    WeaponZoomTweener* tweener = view->GetComponent<WeaponZoomTweener>();
    // Added to a view on its first zoom and reused afterwards, so tweeners do not pile up on one
    // object.
    if (!tweener)
        tweener = view->AddComponent<WeaponZoomTweener>();
    const WeaponsDataWrapper& registry = WeaponsDataWrapper::Instance();
    tweener->Setup(on, registry.GetZoomPosition(weapon->SystemName()),
                   registry.GetZoomRotation(weapon->SystemName()), kWeaponZoomSpeed);
}
