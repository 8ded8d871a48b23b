/*
 * Plays scripted moves as tasks that advance frame by frame on the soldier. A public method starts
 * a move unless its task handle is set, and the move empties that handle as its last step, so the
 * handle is both guard and running state. The rotation steps turn a transform and, through a
 * callback, store the same angle in SoldierCamera, so that the look carries on from there. The
 * strike instead starts several timed tasks side by side that raise the block flags and the speed
 * multiplier. OnDisable drives running moves to their end with _forcing set, while EndStrike stops
 * the tasks and lowers the flags itself.
 */
#include "game/soldier/cameras/soldier_camera_extension.h"

#include <cfloat>
#include <cmath>

#include <glm/common.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/configuration.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/soldier/appearance/player_customisator.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/control/soldier_controller.h"

namespace {

std::function<void(bool)>& TriggerHook() {
    static std::function<void(bool)> slot;
    static const engine::StaticReset reset{"SoldierCameraExtension.TriggerSlot",
                                           [] { slot = nullptr; }};
    return slot;
}

// Keeps the empty slot from being reported in each frame of ShotContinous; the reset allows a new
// report.
bool triggerReported = false;
const engine::StaticReset kReportedReset{"SoldierCameraExtension.reported",
                                         [] { triggerReported = false; }};

[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("SoldierCameraExtension::TriggerSlot", "weapons",
                        [] { return static_cast<bool>(TriggerHook()); });

// Far outside the joystick ring: the control loop reads a full push.
constexpr float kForcedPush = 10000;
constexpr float kStrikeEndDelay = 0.5f;

}  // namespace

std::function<void(bool)>& SoldierCameraExtension::TriggerSlot() {
    return TriggerHook();
}

void SoldierCameraExtension::Trigger(bool shooting) {
    if (TriggerHook()) {
        TriggerHook()(shooting);
    } else if (!triggerReported) {
        triggerReported = true;
        Wiring::ReportEmpty("SoldierCameraExtension::TriggerSlot", "the firing trigger");
    }
}

// Looked up on each call instead of being held, so a move that resumes after a wait gets the
// component as it is then, or null.
SoldierController* SoldierCameraExtension::Controller() const {
    return gameObject()->GetComponent<SoldierController>();
}

SoldierCamera* SoldierCameraExtension::Look() const {
    return gameObject()->GetComponent<SoldierCamera>();
}

engine::Transform* SoldierCameraExtension::FpsCameraTransform() const {
    SoldierCamera* look = Look();
    return look ? look->FPSCamera.Get() : nullptr;
}

// [SECTION] building blocks

void SoldierCameraExtension::SetRotation(engine::Transform* tr, const glm::vec3& r,
                                         RotationCallback cb) {
    // The transform is turned before the callback runs, and the callback receives the same angles,
    // so the two agree. A null callback turns the transform alone.
    tr->SetLocalEulerAngles(r);
    if (cb)
        (this->*cb)(r);
}

void SoldierCameraExtension::UpdateSoldierCameraXValue(const glm::vec3& r) {
    // Without this write-back the next RotateSoldier would put the old yaw over the scripted turn.
    if (SoldierCamera* look = Look())
        look->x = r.y;
}

void SoldierCameraExtension::UpdateSoldierCameraYValue(const glm::vec3& r) {
    // The look's y is the pitch, which is the x component of the Euler angles.
    if (SoldierCamera* look = Look())
        look->y = r.x;
}

float SoldierCameraExtension::GetXRotationAngle(const engine::Transform& tr) {
    const float e = tr.localEulerAngles().x;
    // A reading of 350 becomes -10, while 70 and exactly 90 stay. The signed value makes the tilt
    // from -10 to 70 a step of 80 instead of -280.
    return e - 90 > FLT_MIN ? e - 360 : e;
}

// Turns tr by addRot from its present angles. The speed is a share of the turn per second, so the
// time is 1 / speed whatever the angle: speed 4 takes a quarter of a second. The angles are
// blended as plain numbers, so the sign of addRot decides the direction.
engine::Task SoldierCameraExtension::Rotate(engine::Transform* tr, glm::vec3 addRot, float speed,
                                            RotationCallback cb, std::function<void()> done) {
    const glm::vec3 c = tr->localEulerAngles();
    const glm::vec3 t = c + addRot;
    float progress = 0;
    // With speed 4 and frames of 0.1 s, progress runs 0, 0.4, 0.8 and leaves the loop at 1.2. When
    // _forcing is set the remaining frames are skipped.
    while (progress <= 1 && !_forcing) {
        SetRotation(tr, glm::mix(c, t, progress), cb);
        progress += engine::Time::deltaTime() * speed;
        co_await engine::NextFrame();
    }
    // Frames seldom hit progress 1 exactly, and a forced run stops early; this lands on the target
    // in both cases.
    SetRotation(tr, t, cb);
    if (done)
        done();
}

engine::Task SoldierCameraExtension::FixRotation(engine::Transform* tr, glm::vec3 targetRot,
                                                 float time, RotationCallback cb,
                                                 std::function<void()> done) {
    float progress = 0;
    while (true) {
        // Written before the exit test, so the rotation is applied at least once, even with a time
        // of zero or a forced run.
        SetRotation(tr, targetRot, cb);
        if (progress > time || _forcing)
            break;
        progress += engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    if (done)
        done();
}

engine::Task SoldierCameraExtension::LookAtFoots(engine::Transform* tr, float rotationAngle,
                                                 float curAngle) {
    // The difference is added to the present pitch: from -10 to a tilt of 70 it is 80.
    return Rotate(tr, {rotationAngle - curAngle, 0, 0}, _tiltSpeed,
                  &SoldierCameraExtension::UpdateSoldierCameraYValue, nullptr);
}

engine::Task SoldierCameraExtension::LookAtTarget(engine::Transform* tr, float rotationAngle,
                                                  float curAngle) {
    // The opposite of the step in LookAtFoots, -80 in the same example. Being relative, it takes
    // back the tilt instead of restoring a stored pitch, so it needs the same two angles that
    // LookAtFoots was given.
    return Rotate(tr, {curAngle - rotationAngle, 0, 0}, _liftingSpeed,
                  &SoldierCameraExtension::UpdateSoldierCameraYValue, nullptr);
}

engine::Task SoldierCameraExtension::FixCameraRotation(engine::Transform* tr, float curAngle,
                                                       float time) {
    return FixRotation(tr, {curAngle, 0, 0}, time,
                       &SoldierCameraExtension::UpdateSoldierCameraYValue, nullptr);
}

engine::Task SoldierCameraExtension::FixSoldierRotation(float time) {
    // The flag comes down in the line after the wait. Whoever stops this task in between has to
    // lower it, as EndStrike does; the same goes for the other timed flags below.
    blockRotation = true;
    co_await engine::Seconds(time);
    blockRotation = false;
}

engine::Task SoldierCameraExtension::FixSoldierStunning(float time) {
    blockStunning = true;
    co_await engine::Seconds(time);
    blockStunning = false;
}

engine::Task SoldierCameraExtension::FixSoldierMovement(float time, glm::vec3 moveDir) {
    blockMovement = true;
    if (SoldierController* controller = Controller()) {
        // Set once for the whole time, because the control loop reads no movement input while
        // blockMovement is up. The strike's {0, 0, 2} becomes a push of 20000 along z.
        controller->SetMoveDirection(moveDir * kForcedPush);
        // The input step that would clear the slow-walk flag of a soldier
        // that stood still is skipped while movement is blocked.
        controller->walk = false;
    }
    co_await engine::Seconds(time);
    blockMovement = false;
}

engine::Task SoldierCameraExtension::SoldierSpeedMultiplier(float multiplier, float time) {
    speedMultiplierOn = true;
    speedMultiplier = multiplier;
    co_await engine::Seconds(time);
    // Lowering the flag is enough: GetSpeedMultiplier then leaves its caller's value alone,
    // whatever speedMultiplier still holds.
    speedMultiplierOn = false;
}

engine::Task SoldierCameraExtension::ShotContinous(float time) {
    blockShooting = true;
    float progress = 0;
    while (progress <= time && !_forcing) {
        // The trigger is pulled anew in each frame, and the release after the loop is reached on a
        // forced run too.
        Trigger(true);
        progress += engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    blockShooting = false;
    Trigger(false);
}

engine::Task SoldierCameraExtension::Shot() {
    Trigger(true);
    // The trigger stays down for one frame, so that a firing step can see it before the release.
    co_await engine::NextFrame();
    Trigger(false);
}

engine::Task SoldierCameraExtension::Jump() {
    SoldierController* controller = Controller();
    if (controller)
        controller->emulateJump = true;
    co_await engine::Seconds(_jumpDuration);
    // Fetched again, since the controller may have gone during the wait.
    if ((controller = Controller()))
        controller->emulateJump = false;
}

// [SECTION] the moves

void SoldierCameraExtension::Reverse() {
    if (!_reverseCoroutine)
        _reverseCoroutine = StartTask(ReverseTask());
}

void SoldierCameraExtension::MakeRocketJump() {
    if (!_rocketJumpCoroutine)
        _rocketJumpCoroutine = StartTask(RocketJumpTask());
}

void SoldierCameraExtension::MakeShotgunJump() {
    if (!_shotgunJumpCoroutine)
        _shotgunJumpCoroutine = StartTask(ShotgunJumpTask());
}

void SoldierCameraExtension::MakeZombieStrike() {
    if (!_zombieStirkeCoroutine)
        _zombieStirkeCoroutine = StartTask(ZombieStrikeTask());
}

void SoldierCameraExtension::OnShot() {
    StartTask(OnShot(kStrikeEndDelay));
}

// Half a turn of the body relative to where it faces, with the yaw handed to the look at each
// step.
engine::Task SoldierCameraExtension::ReverseTask() {
    co_await Rotate(transform(), {0, -180, 0}, _reverseSpeed,
                    &SoldierCameraExtension::UpdateSoldierCameraXValue, nullptr);
    // Until the handle is emptied, Reverse() refuses to start another turn.
    _reverseCoroutine = {};
}

// Fires at the feet first and jumps afterwards. With the default values the steps add up to 0.25 +
// 0.21 + 0.25 + 0.3 + 0.25 = 1.26 s, plus the frame of the shot and frame rounding.
engine::Task SoldierCameraExtension::RocketJumpTask() {
    if (engine::Transform* cam = FpsCameraTransform()) {
        // Measured before the tilt and passed to both tilts, so that the second removes exactly
        // what the first added.
        const float a = GetXRotationAngle(*cam);
        co_await LookAtFoots(cam, _rocketTiltAngle, a);
        co_await Shot();
        co_await engine::Seconds(_rocketJumpDelay);
        co_await Jump();
        co_await engine::Seconds(_liftingDelay);
        co_await LookAtTarget(cam, _rocketTiltAngle, a);
    }
    _rocketJumpCoroutine = {};
}

engine::Task SoldierCameraExtension::ShotgunJumpTask() {
    if (engine::Transform* cam = FpsCameraTransform()) {
        const float a = GetXRotationAngle(*cam);
        co_await LookAtFoots(cam, _shotgunTiltAngle, a);
        // Jump() returns after holding the jump for _jumpDuration, so here the shot falls a
        // quarter of a second after the jump began, the reverse of the rocket jump's order.
        co_await Jump();
        co_await Shot();
        co_await engine::Seconds(_liftingDelay);
        co_await LookAtTarget(cam, _shotgunTiltAngle, a);
    }
    _shotgunJumpCoroutine = {};
}

engine::Task SoldierCameraExtension::ZombieStrikeTask() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* p = roster ? roster->LocalPlayer() : nullptr;
    SoldierController* controller = Controller();
    const std::shared_ptr<const ZombieModeConfig>& config = Configuration::ZombieModeConfig();
    // All three are checked before anything changes, so a strike that cannot run leaves the
    // cameras, the outfit and the flags as they were.
    if (!p || !controller || !config) {
        engine::Log::Error("[SoldierCameraExtension] zombie strike without {0}",
                           !p            ? "a local player"
                           : !controller ? "a controller"
                                         : "zombie settings");
        _zombieStirkeCoroutine = {};
        co_return;
    }
    engine::GameObject* tps = controller->TPSCamera.Get();
    engine::GameObject* fps = controller->FPSCamera.Get();
    if (tps) {
        tps->transform()->SetLocalPosition({0, 0, -10});
        tps->transform()->SetLocalEulerAngles(glm::vec3(0));
    }
    MyRoomSetting* room = roster->RoomSettings();
    // Without room settings the match counts as not being zombie mode.
    p->InitWear(true, !(room && room->GameMode() == MapMode::MODE::ZOMBIE));
    roster->CameraSwitch(fps, tps);
    // Held as a reference because it is used again after the wait, and tested again there.
    const engine::Ref<PlayerCustomisator> cloth = p->GetComponent<PlayerCustomisator>();
    if (cloth)
        cloth->ShowZombieParts(p->ZombieType());
    const float t = config->RageTime();
    // Started side by side instead of awaited, all with the same t, so that they run during the
    // wait below and end at about the same time as it.
    StartTask(FixSoldierRotation(t));
    StartTask(FixSoldierMovement(t, {0, 0, 2}));
    StartTask(FixSoldierStunning(t));
    StartTask(SoldierSpeedMultiplier(config->RageSpeedMultiplier(), t));
    StartTask(ShotContinous(t));
    co_await engine::Seconds(t);
    if (cloth)
        cloth->HideCloth();
    // The battle may have been replaced during the wait; the old roster is used only while it is
    // still the current one.
    if (roster == PlayerManager::Instance())
        roster->CameraSwitch(controller->TPSCamera.Get(), controller->FPSCamera.Get());
    _zombieStirkeCoroutine = {};
}

engine::Task SoldierCameraExtension::OnShot(float time) {
    co_await engine::Seconds(time);
    // The strike may have run out during the delay, and then there is nothing to end. A second hit
    // does not postpone the end, since the first delay to expire ends the strike.
    if (_zombieStirkeCoroutine)
        EndStrike();
}

void SoldierCameraExtension::EndStrike() {
    // This stops the strike's timed tasks before they reach their closing lines, so everything
    // those lines would do for the flags and the trigger is done by hand below.
    StopAllTasks();
    if (KXPlayerManager* roster = PlayerManager::Instance()) {
        if (SoldierController* controller = Controller())
            roster->CameraSwitch(controller->TPSCamera.Get(), controller->FPSCamera.Get());
    }
    speedMultiplierOn = false;
    blockRotation = false;
    blockMovement = false;
    blockStunning = false;
    blockShooting = false;
    Trigger(false);
    _zombieStirkeCoroutine = {};
}

void SoldierCameraExtension::ForceDoneCoroutineIfNeed(engine::Task& task) {
    if (!task)
        return;
    // The task's done step clears the reference it runs through.
    engine::Task running = task;
    // Makes the loops in Rotate, FixRotation and ShotContinous leave at their next test. It must
    // be lowered afterwards, or later moves would jump straight to their final angles.
    _forcing = true;
    running.RunToEnd();
    _forcing = false;
}

// Moves are finished instead of dropped, so a jump's tilt back and the release of its trigger
// still happen, and the emptied handles let the moves start again after the component is enabled.
void SoldierCameraExtension::OnDisable() {
    ForceDoneCoroutineIfNeed(_reverseCoroutine);
    ForceDoneCoroutineIfNeed(_shotgunJumpCoroutine);
    ForceDoneCoroutineIfNeed(_rocketJumpCoroutine);
    ForceDoneCoroutineIfNeed(_zombieStirkeCoroutine);
}
