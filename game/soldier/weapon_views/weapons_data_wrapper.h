#pragma once
// The weapon presentation registry: the per-type records of the default
// asset and the per-system-name records of the custom assets, loaded once
// into hash tables. A custom record wins over the type's record by the
// rules of each lookup; a missing key answers none, None or zero. A failed
// creation is reported once and the registry then answers from empty
// tables for the rest of the process (it is never rebuilt per lookup).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "game/foundation/launch_modes.h"
#include "game/foundation/weapon_type.h"
#include "game/soldier/weapon_views/weapons_data.h"

class WeaponsDataWrapper {
public:
    // Created and filled from the resources on first use.
    static WeaponsDataWrapper& Instance();
    // Battle start reads Instance and calls Init so that loading happens
    // then rather than at the first shot.
    void Init() {}

    // Throws std::runtime_error ("KXM-1074 ..." or the duplicate key) when
    // the data cannot be filled.
    static std::unique_ptr<WeaponsDataWrapper> Build(
        const WeaponsData::WeaponsDataAsset* defaults,
        const std::vector<const WeaponsData::NewWeaponsDataAsset*>& customs);
    // From the stored texts; a malformed text fails like Build.
    static std::unique_ptr<WeaponsDataWrapper> FromTexts(
        std::optional<std::string_view> defaults, const std::vector<std::string_view>& customs);
    // Replaces the process-wide registry (the program's own data, tests).
    static void SetInstance(std::unique_ptr<WeaponsDataWrapper> registry);

    // A null or empty system name skips the custom step.
    using Name = std::optional<std::string_view>;
    const WeaponsData::ShotEffects* GetShotEffects(WeaponType wt, Name systemName) const;
    const WeaponsData::ThreeStepsReload* GetThreeStepsReloadSounds(WeaponType wt,
                                                                   Name systemName) const;
    const WeaponsData::ManyStepsReload* GetManyStepsReload(WeaponType wt, Name systemName) const;
    const WeaponsData::ManyStepsShot* GetManyStepsShot(WeaponType wt, Name systemName) const;
    // LAUNCH the spin-up, SPIN the loop, BLOW the spin-down; none otherwise.
    const std::string* GetSpinEffectSound(LaunchModes mode, WeaponType wt, Name systemName) const;
    const std::string* GetAnimationName(WeaponType wt, Name systemName,
                                        WeaponsData::AnimationNameTypes nameType) const;
    WeaponsData::ZoomType GetZoomType(WeaponType weaponType, Name systemName) const;
    glm::vec3 GetZoomPosition(Name systemName) const;
    glm::vec3 GetZoomRotation(Name systemName) const;
    const WeaponsData::NewWeaponShotSpreadData* GetWeaponSpread(Name systemName) const;

    // The custom asset of one system name; none for a name outside
    // [A-Za-z0-9_] (it would name a path) or without an asset.
    static std::optional<WeaponsData::NewWeaponsDataAsset> GetCustomWeaponByName(
        std::string_view name);

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class T>
    using ByName = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
    template <class T>
    using ByType = std::unordered_map<WeaponType, T>;

    void FillTypes(const std::vector<WeaponsData::WeaponData>& list);
    void FillCustoms(const std::vector<const WeaponsData::NewWeaponData*>& list);
    template <class T>
    static const T* Lookup(const ByName<T>& table, Name name);
    template <class T>
    static const T* Lookup(const ByType<T>& table, WeaponType type);

    // The records are copied in: the tables own what they answer with.
    ByType<WeaponsData::ShotEffects> _typeShotEffects;
    ByType<WeaponsData::ThreeStepsReload> _typeThreeStepsReload;
    ByType<WeaponsData::ManyStepsReload> _typeManyStepsReload;
    ByType<WeaponsData::ManyStepsShot> _typeManyStepsShot;
    ByType<WeaponsData::SpinSounds> _typeSpinSounds;
    ByType<WeaponsData::AnimationNames> _typeAnimationNames;
    ByType<WeaponsData::ZoomType> _typeZoom;
    ByName<WeaponsData::ShotEffects> _customShotEffects;
    ByName<WeaponsData::ThreeStepsReload> _customThreeStepsReload;
    ByName<WeaponsData::ManyStepsReload> _customManyStepsReload;
    ByName<WeaponsData::ManyStepsShot> _customManyStepsShot;
    ByName<WeaponsData::SpinSounds> _customSpinSounds;
    ByName<WeaponsData::AnimationNames> _customAnimationNames;
    ByName<glm::vec3> _customZoomPositions;
    ByName<glm::vec3> _customZoomRotations;
    ByName<WeaponsData::ZoomType> _customZoomTypes;
    ByName<WeaponsData::NewWeaponShotSpreadData> _customWeaponsSpreads;
};
