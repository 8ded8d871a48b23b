/*
 * Turns finger drags into a yaw and a pitch and applies them to the soldier's body and
 * first-person camera. UpdateFunction drives a frame: GetInputTouch adds one sample to the window
 * in axisPositions, the window's average is mixed with the aim assist's correction into x and y,
 * and RotateSoldier writes those out. The scripted moves are handed to the SoldierCameraExtension
 * on the same object, which writes x and y back while it turns things and can hold off
 * RotateSoldier through blockRotation. Start has to run before those moves do anything, because it
 * finds or adds the extension.
 */
#include "game/soldier/cameras/soldier_camera.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"
#include "game/battle/player_manager.h"
#include "game/foundation/configuration.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/wiring.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/input_manager.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/control/soldier_hooks.h"

namespace {

constexpr int32_t kMobileSmoothAccurate = 7;
// Pixels of drag to degrees, before sensitivity and zoom.
constexpr float kTouchScale = 0.006f;

std::function<glm::vec2(const SoldierCamera&, bool)>& AimAssistHook() {
    // A function-local static exists from its first use, so the slot can be filled or tested
    // during static initialisation whatever order the source files are initialised in.
    static std::function<glm::vec2(const SoldierCamera&, bool)> slot;
    static const engine::StaticReset reset{"SoldierCamera.AimAssistSlot", [] { slot = nullptr; }};
    return slot;
}

[[maybe_unused]] const bool kDeclared = Wiring::DeclareSlot(
    "SoldierCamera::AimAssistSlot", "weapons", [] { return static_cast<bool>(AimAssistHook()); });

float Sign(float v) {
    return v >= 0 ? 1.0f : -1.0f;
}

}  // namespace

std::function<glm::vec2(const SoldierCamera&, bool)>& SoldierCamera::AimAssistSlot() {
    return AimAssistHook();
}

SoldierCamera::SoldierCamera() {
    axisPositions.reserve(8);
}

// The touch state, the sample window and the two cached components start fresh in the copy. The
// copied references still point at the source's objects until OnCloned maps them.
SoldierCamera::SoldierCamera(const SoldierCamera& other)
    : engine::Component(other),
      yMinLimit(other.yMinLimit),
      yMaxLimit(other.yMaxLimit),
      x(other.x),
      y(other.y),
      camTransform(other.camTransform),
      soldierController(other.soldierController),
      axisSmoothAmount(other.axisSmoothAmount),
      FPSCamera(other.FPSCamera),
      zoomFactor(other.zoomFactor) {
    axisPositions.reserve(8);
}

void SoldierCamera::Start() {
    SoldierCameraExtension* extension = gameObject()->GetComponent<SoldierCameraExtension>();
    if (!extension)
        extension = gameObject()->AddComponent<SoldierCameraExtension>();
    _soldierCameraExtension = extension;
    if (engine::Transform* cam = camTransform.Get()) {
        const glm::vec3 angles = cam->eulerAngles();
        // Yaw is the rotation about the y axis and pitch the one about x, hence the swap.
        x = angles.y;
        y = angles.x;
    }
}

void SoldierCamera::OnCloned(const engine::CloneMap& map) {
    auto mapTransform = [&](engine::Transform* t) -> engine::Transform* {
        return t ? map.Map(t->gameObject())->transform() : nullptr;
    };
    // Transforms are mapped through their game objects. The cached components are dropped below so
    // that Start and FPSCameraComp look up the clone's own.
    camTransform = mapTransform(camTransform.Get());
    FPSCamera = mapTransform(FPSCamera.Get());
    soldierController = map.Map(soldierController.Get());
    _soldierCameraExtension = nullptr;
    fpsCameraComp = nullptr;
}

::FPSCamera* SoldierCamera::FPSCameraComp() {
    // A failed lookup is not remembered, so it is repeated on the next call until the component is
    // there.
    if (!fpsCameraComp) {
        if (engine::Transform* t = FPSCamera.Get())
            fpsCameraComp = t->gameObject()->GetComponent<::FPSCamera>();
    }
    return fpsCameraComp.Get();
}

void SoldierCamera::Reverse() {
    if (SoldierCameraExtension* e = GetSoldierCameraExtension())
        e->Reverse();
}

void SoldierCamera::MakeSpecialShot() {
    if (SoldierCameraExtension* e = GetSoldierCameraExtension())
        e->MakeZombieStrike();
}

void SoldierCamera::MakeShotgunJump() {
    if (SoldierCameraExtension* e = GetSoldierCameraExtension())
        e->MakeShotgunJump();
}

void SoldierCamera::MakeRocketJump() {
    if (SoldierCameraExtension* e = GetSoldierCameraExtension())
        e->MakeRocketJump();
}

SoldierCameraExtension* SoldierCamera::GetSoldierCameraExtension() const {
    return _soldierCameraExtension.Get();
}

InputManager* SoldierCamera::GetInputManager() const {
    BaseSoldierController* controller = soldierController.Get();
    return controller ? controller->GetInputManager() : nullptr;
}

// Stores the angles without clamping or turning anything: the view follows at the next
// RotateSoldier. Samples still in the window keep adding to the new angles.
void SoldierCamera::ResetRotation(float horizontal, float vertical) {
    x = horizontal;
    y = vertical;
}

void SoldierCamera::UpdateFunction() {
    // Blocked controls skip the drawing out of x and y as well as the input, so both keep their
    // values until the HUD releases them.
    if (SoldierHud* hud = SoldierHooks::Hud(); hud && hud->IsControllsBlocked())
        return;
    // In other mouse modes no drag is read, yet RotateSoldier still applies angles set from
    // elsewhere, such as by ResetRotation.
    if (static_cast<int32_t>(Configuration::MouseMode()) == kMobileSmoothAccurate)
        GetInputMobileSmoothAccurate();
    RotateSoldier();
}

void SoldierCamera::GetInputMobileSmoothAccurate() {
    glm::vec2 sample(0);
    glm::vec2 correction(0);
    // The window starts as frames without a drag, so a drag in the first
    // frames is averaged over the whole window like any other.
    if (axisPositions.empty())
        axisPositions.assign(static_cast<size_t>(std::max(axisSmoothAmount - 1, 0)), glm::vec2(0));
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster || !roster->LocalPlayer())
        return;
    if (OptionsManager::EnableAutoaim()) {
        // The assist is asked before this frame's touch is read, so AxisPositions() shows it the
        // samples of earlier frames. With no assist the correction stays zero, which Mix passes
        // through as the plain input.
        if (AimAssistHook()) {
            SoldierFiring* firing = SoldierHooks::Firing();
            const bool sniperZoom = firing && firing->Zoom() && firing->HasCurrentWeapon() &&
                                    firing->CurrentWeaponType() == WeaponType::SNIPER_RIFLE;
            correction = AimAssistHook()(*this, sniperZoom);
        } else {
            SoldierHooks::ReportEmptyOnce(SoldierHooks::EmptySlot::AimAssist,
                                          "SoldierCamera::AimAssistSlot", "the aim assist");
        }
    }
    GetInputTouch(sample);
    if (axisPositions.empty())
        return;
    glm::vec2 sum(0);
    for (const glm::vec2& p : axisPositions)
        sum += p;
    // With a window of four, a single sample of 8 degrees among zeros gives 2 degrees in this
    // frame and in the next three: the drag is spread out, not reduced.
    const glm::vec2 a = sum / static_cast<float>(axisPositions.size());
    x = x + Mix(a.x, correction.x);
    // The pitch is held within its limits after mixing, so the assist cannot push it past them
    // either. The yaw runs on freely.
    y = ClampAngle(y + Mix(a.y, correction.y), yMinLimit, yMaxLimit);
}

void SoldierCamera::GetInputTouch(glm::vec2& sample) {
    InputManager* input = GetInputManager();
    if (input)
        input->UpdateTouches();
    // Leaves one place less than axisSmoothAmount, so that the push at the end fills the window
    // exactly, even after axisSmoothAmount was lowered.
    while (!axisPositions.empty() && static_cast<int32_t>(axisPositions.size()) >= axisSmoothAmount)
        axisPositions.erase(axisPositions.begin());
    if (input) {
        const int32_t half = engine::Screen::width() / 2;
        for (const TouchInstance& t : input->Touches()) {
            // The side is judged by where the finger went down, so a drag that slides over to the
            // left half keeps turning the view.
            if (t.touch.phase != engine::TouchPhase::Moved ||
                !(t.startPosition.x > static_cast<float>(half)))
                continue;
            glm::vec2 delta(0);
            // The start position serves as the finger's identity: a different one means another
            // finger or a new touch, and its first frame yields a zero delta.
            if (t.startPosition != touchStartPosition) {
                // Taken up from where it is now: a finger that travelled
                // while another one looked must not turn the view by all of
                // that travel when it is followed again.
                touchStartPosition = t.startPosition;
                touchLastPosition = t.touch.position;
            } else {
                delta = t.touch.position - touchLastPosition;
                touchLastPosition = t.touch.position;
            }
            // Vertical drags count half and change sign, since positive pitch looks down. At
            // sensitivity 1 and zoom 1 a delta of (100, 40) gives 0.6 degrees of yaw and -0.12 of
            // pitch.
            sample = glm::vec2(delta.x, -0.5f * delta.y) *
                     (OptionsManager::MouseSensityX() * zoomFactor * kTouchScale);
            break;
        }
    }
    axisPosition = sample;
    // Pushed even without a drag or an input manager: the zeros are what lets an earlier drag run
    // out of the average.
    axisPositions.push_back(sample);
}

void SoldierCamera::RotateSoldier() {
    // x and y go on collecting input while rotation is blocked, and take effect in the first frame
    // after the block is lifted.
    SoldierCameraExtension* extension = _soldierCameraExtension.Get();
    if (extension && extension->blockRotation)
        return;
    if (BaseSoldierController* controller = soldierController.Get()) {
        controller->targetYRotation = x;
        controller->targetXRotation = y;
    }
    engine::Transform* t = transform();
    const glm::vec3 local = t->localEulerAngles();
    // The body takes the yaw alone and keeps its other two angles; the pitch goes to the
    // first-person camera below.
    t->SetLocalEulerAngles({local.x, x, local.z});
    if (::FPSCamera* camera = FPSCameraComp())
        camera->SetFPSRotation({y, 0, 0});
}

float SoldierCamera::Mix(float x, float a) {
    // Input 3 against a correction of -1 gives 2, while -3 with -1 stays -3, so an assist pulling
    // the same way does not speed up the player's own turn. Input -2 with a correction of 0 lands
    // here and stays -2.
    if (Sign(x) != Sign(a))
        return x + a;
    if (x < 0 && a < 0)
        return std::min(x, a);
    return std::max(x, a);
}

// Undoes at most one full turn before clamping: with limits of -90 and 90, 370 becomes 10, while
// 300 is not wrapped and ends at 90.
float SoldierCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360)
        angle += 360;
    if (angle > 360)
        angle -= 360;
    return std::clamp(angle, min, max);
}
