#pragma once
// The local soldier's first-person camera. It owns the main camera that
// draws the world and the weapon camera that draws the first-person weapon;
// each frame it moves the eye height toward the stance's, blends the field
// of view and the weapon's pose into and out of the weapon's zoom, shows the
// optic overlay, and adds the shake of hits and shots to the look's pitch.

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/foundation/weapon_type.h"

namespace engine {
class Camera;
namespace ui {
class TweenRotation;
}
}  // namespace engine

class SoldierCamera;
class SoldierController;

// How a weapon zooms; numbered as in the weapon presentation data.
enum class CameraZoomType : uint8_t {
    None = 0,
    Muzzle = 1,
    Optic = 2,
    SniperOptic = 3,
    SniperOpticNoShot = 4
};

// The local firing controller's current weapon as the camera reads it.
struct FirstPersonWeapon {
    bool zoomVisual = false;  // the firing controller's zoom flag
    bool hasWeapon = false;
    WeaponType type = WeaponType::NONE;
    CameraZoomType zoomType = CameraZoomType::None;
    float opticsValue = 0;  // field of view when fully zoomed
    bool hasView = false;
    // The object of the weapon view's clip animation; null without one.
    engine::GameObject* animation = nullptr;
    bool hasRegistry = false;  // the presentation registry exists
    glm::vec3 zoomPosition{0};
    glm::vec3 zoomRotation{0};
};

// A weapon's own shots: how they kick the camera.
class CameraShakeParameters {
public:
    enum class ShakeSettingType : int32_t { Radius = 0, AngleRadius = 1, Spot = 2 };
    struct Radius {
        float minRadius = 0;
        float maxRadius = 0;
        float GetRandomRadius() const;
    };
    struct Spot {
        glm::vec3 min{0};
        glm::vec3 max{0};
        glm::vec3 GetRandomSpotPoint() const;
    };

    Radius _radius;
    Spot _spot;
    ShakeSettingType ParametersType = ShakeSettingType::Radius;
    float ShakeReturn = 0;     // seconds of the tweened shake
    bool LimitReturn = false;  // a shake within ShakeReturn of the last is ignored
    bool Random = false;       // random sign of angles instead of alternating
    bool Additive = false;     // the tween starts from the current shake
    int32_t sign = 0;

    void SetRadiusVector(float minRadius, float maxRadius) { _radius = {minRadius, maxRadius}; }
    void SetSpotVector(const glm::vec3& min, const glm::vec3& max) { _spot = {min, max}; }
    glm::vec3 GetRandomVector();
    glm::vec3 GetRandomRadialVector() const;
    glm::vec3 GetRandomAnglularVector();
    glm::vec3 GetRandomSpotvector() const { return _spot.GetRandomSpotPoint(); }
    float GetRandomAngle();
    void UpdateSign();

    // Uniform in [min, max].
    static float Uniform(float min, float max);
};

// Moves the first-person weapon model between its rest pose and its zoom
// pose.
class WeaponZoomTweener : public engine::Component {
public:
    glm::vec3 basePosition{0};
    glm::vec3 baseRotation{0};
    glm::vec3 targetPosition{0};
    glm::vec3 targetRotation{0};
    bool isInit = false;

    void Start() override;
    void OnEnable() override;
    void Update() override;
    void Setup(bool value, const glm::vec3& position, const glm::vec3& rotation, float speed);
    float TimeFactor() const { return _timeFactor; }

private:
    bool _isForward = false;
    float _tweenSpeed = 0;
    float _timeFactor = 0;
};

// A stand-alone tweened shake of the object it sits on, played by the
// rotation tween among its children.
class FPSCameraShaker : public engine::Component {
public:
    float lastShake = 0;
    glm::vec3 shakeRotation{0};
    bool tweenShake = false;

    void Awake() override;
    void Update() override;
    void Shake(const glm::vec3& rotation, const CameraShakeParameters& parameters);

private:
    engine::Ref<engine::ui::TweenRotation> _tweenRotation;
};

class FPSCamera : public engine::Component {
public:
    static constexpr float SniperZoomFactor = 0.2f;
    static constexpr float MuzzleZoomFactor = 0.7f;

    engine::Event<glm::vec3, glm::vec3> OnRotateFPSCamera;  // old, new; before each change
    float CroachHeight = 4.7f;
    float CroachWalkHeight = 5.2f;
    float NormalHeight = 6.5f;
    float targetHeight = 6.5f;
    float Rapidity = 12;
    bool moving = false;
    float error = 0.05f;
    float zoomFactor = 1;
    float _zoomViewSpeed = 6;
    float _zoomWeaponAngleSpeed = 6;
    float targetFieldOfView = 42;
    float shakeThreshold = 0.01f;
    float shakeAccMultiplier = 0.1f;
    float lastShake = 0;
    float _timeFactor = 0;
    bool isZooming = false;
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Camera> weaponCamera;
    engine::Ref<SoldierCamera> soldierCamera;
    engine::Ref<SoldierController> soldierController;
    glm::vec3 shakeRotation{0};
    bool shaking = false;
    bool tweenShake = false;

    // The local firing controller's current weapon; none without a firing
    // controller. Filled by the weapons.
    static std::function<std::optional<FirstPersonWeapon>()>& WeaponSlot();
    // The HUD's optic overlay (shown, for the weapon type). Filled by the
    // battle UI.
    static std::function<void(bool, WeaponType)>& ZoomOverlaySlot();

    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;
    void Update() override;

    bool Croach() const { return croach; }
    void SetCroach(bool value);
    bool Walk() const { return walk; }
    void SetWalk(bool value);
    void refreshState();
    const glm::vec3& FPSRotation() const { return fpsRotation; }
    void SetFPSRotation(const glm::vec3& value);
    float ZoomFactor() const { return zoomFactor; }

    // A decaying shake from this offset.
    void Shake(const glm::vec3& rotation);
    void Shake(const glm::vec3& rotation, bool additionalShake);
    // The tweened kick of an own shot.
    void Shake(const glm::vec3& rotation, const CameraShakeParameters& parameters);
    void Resurrect();
    void Init();

    void SetZoom(bool value, const std::optional<FirstPersonWeapon>& weapon);
    void SetZoomFactor(CameraZoomType z);
    void SetWeaponZoomVisibility(bool value, CameraZoomType z);
    void SetZoomOverlay(CameraZoomType z, WeaponType current);
    void SetWeaponZoomTweener(bool value);
    void SetFieldOfView(bool value, float opticsValue);

private:
    void ProcessShake();
    void ProcessZoom();
    void ApproachHeight();
    engine::ui::TweenRotation* Tween();
    static std::optional<FirstPersonWeapon> CurrentWeapon();
    static void Overlay(bool shown, WeaponType type);

    bool croach = false;
    bool walk = false;
    glm::vec3 fpsRotation{0};
    engine::Ref<engine::ui::TweenRotation> tween_;
    bool tweenLooked_ = false;
};
