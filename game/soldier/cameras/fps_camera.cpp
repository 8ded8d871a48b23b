/*
 * Drives the first-person view from Update, which does nothing until Start has found both cameras.
 * Each frame it settles the shake offset, polls the weapon for a zoom change, blends both fields
 * of view and steps the eye height. A zoom change runs through SetZoom to the look camera, the
 * overlay and a WeaponZoomTweener on the weapon's animation object, which then moves on its own
 * Update. Decaying shakes and tweened kicks share shakeRotation, and it reaches the camera's
 * transform only when SetFPSRotation is next called. Weapon data and the overlay are reached
 * through two function slots that other modules fill.
 */
#include "game/soldier/cameras/fps_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/tweens.h"
#include "game/battle/player_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/wiring.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/control/soldier_controller.h"

namespace {

// The slot is a local static, so it is built on first use and code that runs during static
// initialisation can fill it whatever the order of the source files.
std::function<std::optional<FirstPersonWeapon>()>& WeaponHook() {
    static std::function<std::optional<FirstPersonWeapon>()> slot;
    static const engine::StaticReset reset{"FPSCamera.WeaponSlot", [] { slot = nullptr; }};
    return slot;
}

std::function<void(bool, WeaponType)>& OverlayHook() {
    static std::function<void(bool, WeaponType)> slot;
    static const engine::StaticReset reset{"FPSCamera.ZoomOverlaySlot", [] { slot = nullptr; }};
    return slot;
}

// ProcessZoom asks for the weapon every frame, so these flags keep an empty slot from being
// reported again and again. The reset lets it be reported anew.
bool weaponReported = false;
bool overlayReported = false;
const engine::StaticReset kReportedReset{"FPSCamera.reported", [] {
                                             weaponReported = false;
                                             overlayReported = false;
                                         }};

// The array exists for the calls in its initialiser, which declare the slots at start-up. The
// lambdas look at the slot when they are called, so it may be filled later.
[[maybe_unused]] const bool kDeclared[] = {
    Wiring::DeclareSlot("FPSCamera::WeaponSlot", "weapons",
                        [] { return static_cast<bool>(WeaponHook()); }),
    Wiring::DeclareSlot("FPSCamera::ZoomOverlaySlot", "battle_ui",
                        [] { return static_cast<bool>(OverlayHook()); }),
};

// Turns the shorter way round. From 350 to 10 the raw difference of -340 becomes 20, so halfway
// gives 360, not 180. The result is not wrapped back into one turn.
float LerpAngle(float a, float b, float t) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return a + d * std::clamp(t, 0.0f, 1.0f);
}

const char* BoolText(bool v) {
    return v ? "True" : "False";
}

}  // namespace

// [SECTION] shake parameters

float CameraShakeParameters::Uniform(float min, float max) {
    // 2^24 is the limit up to which a float holds every integer exactly, so each step survives the
    // cast. The + 1 lets u reach 1 and so max itself.
    constexpr int32_t kSteps = 1 << 24;
    const float u = static_cast<float>(engine::Random::Range(0, kSteps + 1)) / kSteps;
    return min + (max - min) * u;
}

float CameraShakeParameters::Radius::GetRandomRadius() const {
    return Uniform(minRadius, maxRadius);
}

glm::vec3 CameraShakeParameters::Spot::GetRandomSpotPoint() const {
    return {Uniform(min.x, max.x), Uniform(min.y, max.y), Uniform(min.z, max.z)};
}

// Without Random the sign alternates: 0 is first taken as -1, so the first call gives 1, the next
// -1, then 1 again. The sign is therefore never 0 afterwards.
void CameraShakeParameters::UpdateSign() {
    if (sign == 0)
        sign = -1;
    if (Random)
        sign = engine::Random::Range(0, 2) == 0 ? 1 : -1;
    else
        sign = sign <= 0 ? 1 : -1;
}

// The sign is updated first because it scales both bounds. Radii 2 and 5 with sign -1 call
// Uniform(-2, -5), which still works since Uniform does not need min below max.
float CameraShakeParameters::GetRandomAngle() {
    UpdateSign();
    return Uniform(_radius.minRadius * static_cast<float>(sign),
                   _radius.maxRadius * static_cast<float>(sign));
}

glm::vec3 CameraShakeParameters::GetRandomVector() {
    switch (ParametersType) {
        case ShakeSettingType::Radius:
            return GetRandomRadialVector();
        case ShakeSettingType::AngleRadius:
            return GetRandomAnglularVector();
        case ShakeSettingType::Spot:
            return GetRandomSpotvector();
    }
    // Reached only with a value outside the enum, for example from bad data; the result is then no
    // shake.
    return glm::vec3(0);
}

// Picks a distance and a direction, then converts them to x and y: radius 2 at a quarter turn
// gives about (0, 2, 0). The z angle stays 0, unlike the angular kind, which sets z alone.
glm::vec3 CameraShakeParameters::GetRandomRadialVector() const {
    const float r = _radius.GetRandomRadius();
    const float a = Uniform(0, 2 * std::numbers::pi_v<float>);
    return {r * std::cos(a), r * std::sin(a), 0};
}

glm::vec3 CameraShakeParameters::GetRandomAnglularVector() {
    return {0, 0, GetRandomAngle()};
}

// [SECTION] weapon zoom pose

void WeaponZoomTweener::Start() {
    // Only the base fields are written here, so a target given by an earlier Setup is kept.
    basePosition = transform()->localPosition();
    baseRotation = transform()->localEulerAngles();
    engine::Log::Info("Tweener Base Position: ({0:.1f}, {1:.1f}, {2:.1f})", basePosition.x,
                      basePosition.y, basePosition.z);
    isInit = true;
}

void WeaponZoomTweener::OnEnable() {
    // Before Start has recorded the rest pose the base values are zeros, and applying them would
    // throw the model to its parent's origin.
    if (!isInit)
        return;
    // _timeFactor is not reset, so the target is made equal to the base: blending between equal
    // poses keeps the model at rest until the next Setup.
    targetPosition = basePosition;
    targetRotation = baseRotation;
    transform()->SetLocalPosition(basePosition);
    transform()->SetLocalEulerAngles(baseRotation);
    engine::Log::Info("Tweener Reset Base Position: ({0:.1f}, {1:.1f}, {2:.1f})", basePosition.x,
                      basePosition.y, basePosition.z);
}

void WeaponZoomTweener::Update() {
    const float dt = engine::Time::deltaTime() * _tweenSpeed;
    // The factor runs from 0 at rest to 1 at the zoom pose. At speed 6 the full way takes a sixth
    // of a second, and the clamp holds the pose at either end.
    _timeFactor = std::clamp(_timeFactor + (_isForward ? dt : -dt), 0.0f, 1.0f);
    transform()->SetLocalPosition(glm::mix(basePosition, targetPosition, _timeFactor));
    transform()->SetLocalEulerAngles({LerpAngle(baseRotation.x, targetRotation.x, _timeFactor),
                                      LerpAngle(baseRotation.y, targetRotation.y, _timeFactor),
                                      LerpAngle(baseRotation.z, targetRotation.z, _timeFactor)});
}

// Leaves _timeFactor alone, so a reversal halfway continues from the current pose: at 0.4, zooming
// out runs from 0.4 down to 0 with no jump.
void WeaponZoomTweener::Setup(bool value, const glm::vec3& position, const glm::vec3& rotation,
                              float speed) {
    _tweenSpeed = speed;
    targetPosition = position;
    targetRotation = rotation;
    _isForward = value;
}

// [SECTION] first-person camera

std::function<std::optional<FirstPersonWeapon>()>& FPSCamera::WeaponSlot() {
    return WeaponHook();
}

std::function<void(bool, WeaponType)>& FPSCamera::ZoomOverlaySlot() {
    return OverlayHook();
}

// An empty result has two causes: the slot is not filled, which is reported once, or the filled
// slot has no weapon to give, which is passed on silently.
std::optional<FirstPersonWeapon> FPSCamera::CurrentWeapon() {
    if (!WeaponHook()) {
        if (!weaponReported) {
            weaponReported = true;
            Wiring::ReportEmpty("FPSCamera::WeaponSlot", "the firing controller's weapon");
        }
        return std::nullopt;
    }
    return WeaponHook()();
}

void FPSCamera::Overlay(bool shown, WeaponType type) {
    if (OverlayHook()) {
        OverlayHook()(shown, type);
    } else if (!overlayReported) {
        overlayReported = true;
        Wiring::ReportEmpty("FPSCamera::ZoomOverlaySlot", "the zoom overlay");
    }
}

void FPSCamera::Start() {
    // The cameras are recognised by their object names, so renaming either object in the scene
    // leaves its reference null and stops Update.
    for (engine::Camera* camera : gameObject()->GetComponentsInChildren<engine::Camera>(true)) {
        const std::string& name = camera->gameObject()->name();
        if (name == "MainCamera") {
            mainCamera = camera;
            // Init writes to mainCamera, so the reference must be set first.
            Init();
        } else if (name == "WeaponCamera") {
            weaponCamera = camera;
            camera->gameObject()->SetActive(true);
        }
    }
    if (engine::Transform* parent = transform()->parent()) {
        soldierCamera = parent->gameObject()->GetComponent<SoldierCamera>();
        soldierController = parent->gameObject()->GetComponent<SoldierController>();
    }
}

// Points the copy at its own cameras and soldier instead of the source's. The cached tween is
// dropped, so Tween() searches again among the copy's children.
void FPSCamera::OnCloned(const engine::CloneMap& map) {
    mainCamera = map.Map(mainCamera.Get());
    weaponCamera = map.Map(weaponCamera.Get());
    soldierCamera = map.Map(soldierCamera.Get());
    soldierController = map.Map(soldierController.Get());
    tween_ = nullptr;
    tweenLooked_ = false;
}

void FPSCamera::Init() {
    if (engine::Camera* camera = mainCamera.Get())
        camera->fieldOfView = BaseSoldierController::NORMAL_ZOOM_MODE * zoomFactor;
}

void FPSCamera::SetCroach(bool value) {
    if (value == croach)
        return;
    croach = value;
    refreshState();
}

void FPSCamera::SetWalk(bool value) {
    if (value == walk)
        return;
    walk = value;
    refreshState();
}

void FPSCamera::refreshState() {
    // Walking matters only while crouched: 5.2 instead of 4.7 by default, and 6.5 standing either
    // way.
    targetHeight = croach ? (walk ? CroachWalkHeight : CroachHeight) : NormalHeight;
    moving = true;
}

void FPSCamera::SetFPSRotation(const glm::vec3& value) {
    // Listeners run before the store, so FPSRotation() still returns the old value to them.
    OnRotateFPSCamera(fpsRotation, value);
    fpsRotation = value;
    // The shake is added only here and never stored in fpsRotation, so it cannot build up in the
    // look direction.
    transform()->SetLocalEulerAngles(fpsRotation + shakeRotation);
}

void FPSCamera::Shake(const glm::vec3& rotation) {
    shakeRotation = rotation;
    shaking = true;
}

void FPSCamera::Shake(const glm::vec3& rotation, bool additionalShake) {
    // An additional shake stacks on what is left of the last one; otherwise the old offset is
    // replaced.
    shakeRotation = additionalShake ? shakeRotation + rotation : rotation;
    shaking = true;
}

engine::ui::TweenRotation* FPSCamera::Tween() {
    // The flag remembers a failed search too, so an object without a tween is not searched on
    // every call.
    if (!tweenLooked_) {
        tweenLooked_ = true;
        tween_ = gameObject()->GetComponentInChildren<engine::ui::TweenRotation>(true);
    }
    return tween_.Get();
}

namespace {

// Starts the kick toward `rotation`; false when the limit holds it back.
bool StartKick(engine::ui::TweenRotation* tween, float& lastShake, const glm::vec3& rotation,
               const CameraShakeParameters& parameters) {
    // lastShake belongs to the caller, so each component keeps its own time limit. With
    // LimitReturn, a ShakeReturn of 0.2 and a last kick at 10.0, a shot at 10.1 is refused and the
    // running kick goes on untouched.
    const float now = static_cast<float>(engine::Time::time());
    if (parameters.LimitReturn && now < lastShake + parameters.ShakeReturn)
        return false;
    if (!tween)
        return false;
    lastShake = now;
    tween->SetEnabled(true);
    tween->duration = parameters.ShakeReturn;
    // An additive kick starts from the angles the tween shows now, read before the tween is
    // rewound, so quick shots follow on without snapping back to zero.
    tween->from = parameters.Additive ? tween->transform()->localEulerAngles() : glm::vec3(0);
    tween->to = rotation;
    tween->ResetToBeginning();
    tween->PlayForward();
    return true;
}

}  // namespace

void FPSCamera::Shake(const glm::vec3& rotation, const CameraShakeParameters& parameters) {
    if (StartKick(Tween(), lastShake, rotation, parameters))
        tweenShake = true;
}

void FPSCameraShaker::Awake() {
    _tweenRotation = gameObject()->GetComponentInChildren<engine::ui::TweenRotation>(true);
}

void FPSCameraShaker::Shake(const glm::vec3& rotation, const CameraShakeParameters& parameters) {
    if (StartKick(_tweenRotation.Get(), lastShake, rotation, parameters))
        tweenShake = true;
}

void FPSCameraShaker::Update() {
    engine::ui::TweenRotation* tween = _tweenRotation.Get();
    if (!tweenShake || !tween)
        return;
    // Once the duration has passed the tween is switched off, but its angles are still copied
    // below one last time, so the object ends on the tween's final value.
    if (static_cast<float>(engine::Time::time()) > lastShake + tween->duration) {
        tween->SetEnabled(false);
        tweenShake = false;
    }
    shakeRotation = tween->transform()->localEulerAngles();
    transform()->SetLocalEulerAngles(shakeRotation);
}

// The shaking flag may stay set; with a zero offset the next ProcessShake clears it.
void FPSCamera::Resurrect() {
    if (engine::ui::TweenRotation* tween = Tween())
        tween->SetEnabled(false);
    tweenShake = false;
    shakeRotation = glm::vec3(0);
}

void FPSCamera::Update() {
    // ProcessZoom uses both cameras without checking them, so this test must come first.
    if (!mainCamera || !weaponCamera)
        return;
    if (shaking || tweenShake)
        ProcessShake();
    ProcessZoom();
    if (moving)
        ApproachHeight();
}

void FPSCamera::ProcessShake() {
    if (tweenShake) {
        engine::ui::TweenRotation* tween = Tween();
        if (!tween) {
            // The tween has gone, so the kick is dropped; otherwise Update would keep coming back
            // for it.
            tweenShake = false;
        } else {
            if (static_cast<float>(engine::Time::time()) > lastShake + tween->duration) {
                tween->SetEnabled(false);
                tweenShake = false;
            }
            shakeRotation = tween->transform()->localEulerAngles();
        }
    }
    if (shaking) {
        const float length = glm::length(shakeRotation);
        // The step is a share of the remaining length, so the shake fades ever more slowly. With
        // the default multiplier and a frame of 0.02 s it is a tenth: length 2 loses 0.2 and
        // leaves 1.8.
        const float step = length * shakeAccMultiplier * engine::Time::deltaTime() * 50;
        const glm::vec3 s =
            length > 0 ? shakeRotation - shakeRotation / length * step : glm::vec3(0);
        const float left = glm::length(s);
        // The threshold cuts off the endless tail. The comparison with step catches long frames,
        // where the step takes half the offset or more and could carry it past zero to the other
        // side.
        if (left <= step || left < shakeThreshold) {
            shakeRotation = glm::vec3(0);
            shaking = false;
        } else {
            shakeRotation = s;
        }
    }
}

void FPSCamera::ProcessZoom() {
    const std::optional<FirstPersonWeapon> weapon = CurrentWeapon();
    const bool zoomVisual = weapon && weapon->zoomVisual;
    // Acts only when the weapon's flag and the camera's state differ. For a dead or absent local
    // player SetZoom gets false, so the camera does not zoom in while the flag stays set.
    if (isZooming != zoomVisual) {
        KXPlayerManager* roster = PlayerManager::Instance();
        CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
        SetZoom(zoomVisual && local && !local->IsDead(), weapon);
    }
    const float dt = engine::Time::deltaTime() * _zoomViewSpeed;
    // The factor moves gradually in both directions, so a zoom broken off midway returns from
    // where it was.
    _timeFactor = std::clamp(_timeFactor + (isZooming ? dt : -dt), 0.0f, 1.0f);
    constexpr float kWeapon = BaseSoldierController::WEAPON_ZOOM_MODE;
    weaponCamera->fieldOfView = std::lerp(kWeapon, zoomFactor * kWeapon, _timeFactor);
    mainCamera->fieldOfView =
        std::lerp(BaseSoldierController::NORMAL_ZOOM_MODE, targetFieldOfView, _timeFactor);
}

void FPSCamera::ApproachHeight() {
    glm::vec3 p = transform()->localPosition();
    float c = (targetHeight - p.y) * Rapidity * engine::Time::deltaTime();
    // The step shrinks with the distance, so it is held to at least error, or the approach would
    // slow to a crawl near the end.
    if (std::fabs(c) < error)
        c = c < 0 ? -error : error;
    // When the step would land within error of the target, movement ends without taking it, so the
    // eye rests near targetHeight, not exactly on it. At 4.79 with target 4.7 the step is -0.05,
    // and the eye stays at 4.79.
    if (std::fabs(p.y + c - targetHeight) <= error) {
        moving = false;
        return;
    }
    p.y += c;
    transform()->SetLocalPosition(p);
}

void FPSCamera::SetZoom(bool value, const std::optional<FirstPersonWeapon>& weapon) {
    if (!weapon || !weapon->hasWeapon)
        return;
    const CameraZoomType z = weapon->zoomType;
    if (value) {
        SetZoomFactor(z);
        targetFieldOfView = weapon->opticsValue;
    } else {
        // targetFieldOfView is kept on the way out, because ProcessZoom still blends the main
        // camera back from it.
        zoomFactor = 1;
        if (SoldierCamera* look = soldierCamera.Get())
            look->zoomFactor = 1;
    }
    SetWeaponZoomVisibility(value, z);
    // Must be set before SetZoomOverlay, which reads isZooming to choose between showing and
    // hiding.
    isZooming = value;
    SetZoomOverlay(z, weapon->type);
}

void FPSCamera::SetFieldOfView(bool value, float opticsValue) {
    if (value)
        targetFieldOfView = opticsValue;
}

void FPSCamera::SetZoomFactor(CameraZoomType z) {
    float f = 1;
    switch (z) {
        case CameraZoomType::Muzzle:
        case CameraZoomType::Optic:
            f = MuzzleZoomFactor;
            break;
        case CameraZoomType::SniperOptic:
        case CameraZoomType::SniperOpticNoShot:
            f = SniperZoomFactor;
            break;
        case CameraZoomType::None:
            break;
    }
    // The same factor goes to the look camera, so the two must be changed together, as SetZoom
    // also does when it puts them back to 1.
    zoomFactor = f;
    if (SoldierCamera* look = soldierCamera.Get())
        look->zoomFactor = f;
}

void FPSCamera::SetWeaponZoomVisibility(bool value, CameraZoomType z) {
    engine::Camera* camera = weaponCamera.Get();
    if (!camera)
        return;
    engine::GameObject* object = camera->gameObject();
    // These kinds hide the first-person weapon while zoomed by switching off its camera's object;
    // Muzzle keeps it in view. Zooming out shows it for every kind.
    const bool optic = z == CameraZoomType::Optic || z == CameraZoomType::SniperOptic ||
                       z == CameraZoomType::SniperOpticNoShot;
    const bool shown = optic ? !value : true;
    if (object->activeSelf() != shown)
        object->SetActive(shown);
}

void FPSCamera::SetZoomOverlay(CameraZoomType z, WeaponType current) {
    switch (z) {
        case CameraZoomType::SniperOptic:
        case CameraZoomType::SniperOpticNoShot:
            SetWeaponZoomTweener(isZooming);
            Overlay(isZooming, current);
            break;
        case CameraZoomType::Muzzle:
            SetWeaponZoomTweener(isZooming);
            break;
        case CameraZoomType::Optic:
            SetWeaponZoomTweener(isZooming);
            // The overlay is asked for under MACHINE_GUN whatever weapon is held, while the sniper
            // kinds pass the real type.
            Overlay(isZooming, WeaponType::MACHINE_GUN);
            break;
        case CameraZoomType::None:
            break;
    }
    // Hides the overlay on every zoom out, including for Muzzle and None, whose cases above do not
    // touch it.
    if (!isZooming)
        Overlay(false, current);
}

void FPSCamera::SetWeaponZoomTweener(bool value) {
    // The weapon is read afresh from the slot, not taken from SetZoom, so each part is checked
    // again before use.
    const std::optional<FirstPersonWeapon> weapon = CurrentWeapon();
    const auto report = [&](const char* what) {
        ExceptionAnalytic::Instance()->AddException(
            std::string("[KXM-1021 FPSCamera.SetWeaponZoomTweener(") + BoolText(value) + ")] " +
            what);
    };
    if (!weapon) {
        report("ShotController.Instance is null");
        return;
    }
    if (!weapon->hasWeapon) {
        engine::Log::Error("Setup WeaponZoomTweener: weapon is null");
        return;
    }
    if (!weapon->hasView) {
        report("weapon.WeaponView is null");
        return;
    }
    engine::GameObject* animation = weapon->animation;
    if (!animation) {
        engine::Log::Error("Setup WeaponZoomTweener: animation is null");
        return;
    }
    // The tweener is added the first time a weapon's animation object needs it and reused
    // afterwards.
    WeaponZoomTweener* tweener = animation->GetComponent<WeaponZoomTweener>();
    if (!tweener)
        tweener = animation->AddComponent<WeaponZoomTweener>();
    if (!weapon->hasRegistry) {
        report("WeaponsDataWrapper.Instance is null");
        return;
    }
    // The zoom pose is passed in both directions; value alone decides whether the model moves
    // toward it or back to rest.
    tweener->Setup(value, weapon->zoomPosition, weapon->zoomRotation, _zoomWeaponAngleSpeed);
}
