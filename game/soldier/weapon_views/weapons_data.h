#pragma once
// The weapon presentation records: what a weapon shows and plays that the
// server's weapon table does not carry. A clip is the name of a sound
// resource and a template the name of a pooled object; the empty text is
// an unset one. Records are read from JSON data assets (the default asset
// with one record per weapon type, custom assets with one per system name)
// and shared read-only once loaded.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/foundation/weapon_type.h"

namespace WeaponsData {

enum class ZoomType : uint8_t {
    None = 0,
    Muzzle = 1,
    Optic = 2,
    SniperOptic = 3,
    SniperOpticNoShot = 4
};
enum class AnimationNameTypes : uint8_t { Bend = 0, Reload = 1 };

struct AudioClipWithDelay {
    float delay = 0;  // seconds from the start of the sequence
    std::string clip;
};

struct ManyStepsReload {
    std::vector<AudioClipWithDelay> steps;
};

struct ManyStepsShot {
    std::vector<AudioClipWithDelay> steps;
};

struct ThreeStepsReload {
    std::string startClip;
    float firstAmmoDelay = 0;
    float nextAmmoDelay = 0;
    std::string ammoClip;
    float endDelay = 0;
    std::string endClip;
};

struct SpinSounds {
    std::string startSpin, spin, endSpin;
    bool Complete() const { return !startSpin.empty() && !spin.empty() && !endSpin.empty(); }
};

struct AnimationNames {
    std::string BendAnimationName;
    std::string ReloadAnimationName;
    // Null for a kind other than Bend or Reload.
    const std::string* GetAnimationByType(AnimationNameTypes type) const;
};

struct ShotEffects {
    std::string shot, shotShaft, tracer;
};

struct WeaponSpreadSpot {
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;
};

struct WeaponSpreadRadius {
    float MinRadius = 0, MaxRadius = 0;
};

// The camera-shake preset of a weapon type; ShakeType 0 is the spot shake.
struct DefaultShotSpreadData {
    float ShakeReturn = 0;
    bool LimitReturn = false, Random = false, Additive = false;
    int32_t ShakeType = 0;
    WeaponSpreadSpot Spot;
    WeaponSpreadRadius Radius;
    bool IsActivated = false;
};

// A custom spread: the plain values replace the hip presets, the others
// the optics presets, each group as Min, MinMoving, Max, Increase.
struct NewWeaponShotSpreadData {
    float StandMinSpread = 0, StandMinMovementSpread = 0, StandMaxSpread = 0,
          StandIncreasSpread = 0;
    float CrouchMinSpread = 0, CrouchMinMovementSpread = 0, CrouchMaxSpread = 0,
          CrouchIncreasSpread = 0;
    float StandHeapMinSpread = 0, StandHeapMinMovementSpread = 0, StandHeapMaxSpread = 0,
          StandHeapIncreasSpread = 0;
    float CrouchHeapMinSpread = 0, CrouchHeapMinMovementSpread = 0, CrouchHeapMaxSpread = 0,
          CrouchHeapIncreasSpread = 0;
    bool UseThis = false;
};

class WeaponDataHelper {
public:
    static bool Have3StepsReload(WeaponType type);
    static bool HaveManyStepsReload(WeaponType type) { return !Have3StepsReload(type); }
    static bool HaveSpinSounds(WeaponType type);
};

// A per-type record; a custom record adds its system name and spread.
struct WeaponData {
    WeaponType wt = WeaponType::NONE;
    ZoomType zoomType = ZoomType::None;
    std::optional<ShotEffects> shotEffects;
    std::optional<ThreeStepsReload> threeStepsReload;
    std::optional<ManyStepsShot> manyStepsShot;
    std::optional<ManyStepsReload> manyStepsReload;
    std::optional<SpinSounds> spinSounds;
    std::optional<AnimationNames> animationNames;
    glm::vec3 ZoomPosition{0};
    glm::vec3 ZoomRotation{0};
    DefaultShotSpreadData defualtShotSpreadData;

    bool Have3StepsReload() const { return WeaponDataHelper::Have3StepsReload(wt); }
    bool HaveManyStepsReload() const { return WeaponDataHelper::HaveManyStepsReload(wt); }
    bool HaveSpinSounds() const { return WeaponDataHelper::HaveSpinSounds(wt); }
    // "SHOT_GUN".
    std::string GetName() const;
};

struct NewWeaponData : WeaponData {
    std::string systemName;
    NewWeaponShotSpreadData shotSpreadData;
    // "SG_Winchester1887 (SHOT_GUN)".
    std::string GetCustomName() const;
};

// The two asset kinds in their stored form (JSON text). Both readers throw
// std::runtime_error (engine::json::Error) for a malformed asset.
struct WeaponsDataAsset {
    static constexpr std::string_view kPath = "Weapons/DataAssets/WeaponsDataAsset";
    std::vector<WeaponData> DefaultWeaponsData;
    static WeaponsDataAsset FromJson(std::string_view text, std::string_view source);
};

struct NewWeaponsDataAsset {
    static constexpr std::string_view kFolder = "Weapons/DataAssets/Custom";
    NewWeaponData CustomDataForWeapon;
    static NewWeaponsDataAsset FromJson(std::string_view text, std::string_view source);
};

}  // namespace WeaponsData
