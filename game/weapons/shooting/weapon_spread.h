#pragma once
// A weapon's spread: four presets (standing, standing with optics,
// crouching, crouching with optics) of starting spread, starting spread
// while moving, maximum and increase per shot, in degrees; and the turning
// of the screen's centre ray by a random part of the spread angle.

#include <cstdint>
#include <memory>
#include <random>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/physics.h"
#include "engine/realtime/value.h"

namespace WeaponsData {
struct NewWeaponShotSpreadData;
}

struct WeaponSpreadPreset {
    float Min = 0, MinMoving = 0, Max = 0, Increase = 0;
    bool operator==(const WeaponSpreadPreset&) const = default;
};

class WeaponSpread {
public:
    WeaponSpread() = default;
    // Throws engine::realtime::ValueError unless all sixteen one-byte keys
    // hold 32-bit floats.
    explicit WeaponSpread(const engine::realtime::Table& weaponTable);
    explicit WeaponSpread(const WeaponsData::NewWeaponShotSpreadData& custom);

    void FromHashtable(const engine::realtime::Table& table);
    // By text keys ("hsmin", "ocinc", ...): numbers or numeric text, an
    // absent value reads 0.
    void FromData(const engine::realtime::Table& named);
    void WriteToHashtable(engine::realtime::Table& table) const;
    std::shared_ptr<WeaponSpread> Clone() const { return std::make_shared<WeaponSpread>(*this); }

    const WeaponSpreadPreset& Stand() const { return stand; }
    const WeaponSpreadPreset& StandOptics() const { return standOptics; }
    const WeaponSpreadPreset& Crouch() const { return crouch; }
    const WeaponSpreadPreset& CrouchOptics() const { return crouchOptics; }
    const WeaponSpreadPreset& GetSpreadPreset(bool isCrouch, bool isOptics) const;
    float GetMaxSpread() const;
    void SetMaxSpread(float value);

    // The shared defaults; a weapon that falls back holds these very objects.
    static const std::shared_ptr<WeaponSpread>& DefaultWeaponSpread();
    static const std::shared_ptr<WeaponSpread>& DefaultSniperSpread();

    WeaponSpreadPreset stand, standOptics, crouch, crouchOptics;
};

enum class SpreadDistribution : uint8_t { Simple = 0, Angular = 1 };

// The shooting camera as the spread needs it: where it looks from and its
// perspective.
struct ShotCamera {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;  // vertical, degrees
    float aspect = 16.0f / 9.0f;
    // The ray through a viewport point ((0, 0) bottom left, (1, 1) top right).
    engine::Ray ViewportPointToRay(glm::vec2 point) const;
};

class WeaponSpreadCalculator {
public:
    // Radians.
    static float CalculateSpreadAngleByPreset(bool isMoving, bool isCrouch, bool isZoom,
                                              int32_t shotCount, const WeaponSpread& spread);
    static float CalculateSpreadAngle(float minAngle, float maxAngle, float increaseAngle,
                                      float shotCount);
    static engine::Ray CalculateRay(float angle, const ShotCamera& camera,
                                    SpreadDistribution distribution);
    static engine::Ray CalculateRayAngular(float angle, const ShotCamera& camera);
    static engine::Ray CalculateRaySimple(float angle, const ShotCamera& camera);

    // One generator of uniform numbers in [0, 1) for every shot, seeded from
    // the clock on first use; Seed makes the draws repeatable.
    static float Random01();
    static void Seed(uint64_t seed);
};
