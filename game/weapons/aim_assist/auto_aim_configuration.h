#pragma once
// The aim assist's tuning: the acceptance cone, the correction speeds and
// the candidate filter, over the kind of target container T (the battle's
// players, the tutorial's dummies). The battle server sends the numbers
// with the game state; a look control without them uses the defaults.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/realtime/value.h"
#include "game/foundation/weapon_type.h"

// The game state's settings table, keys one byte each.
enum class ZarvoShotAssistKeys : uint8_t {
    MaxAngle = 1,
    MinAngle = 2,
    MinPower = 3,
    MaxPower = 4,
    MinDistance = 5,
    LowAngle = 6,
    ZoomPower = 7,
};

struct ShotAssistSetting {
    float LowAngle = 0;
    float MinAngle = 0;
    float MaxAngle = 0;
    float MinPower = 0;
    float MaxPower = 0;
    float MinDistance = 0;
    float ZoomPower = 0;

    // Every key must be there as a finite 32-bit float; otherwise
    // std::invalid_argument and no setting at all.
    static ShotAssistSetting FromHashtable(const engine::realtime::Table& gameParameters);
};

// Linear interpolation with t clamped to 0..1.
inline float AssistLerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

template <class T>
class AutoAimConfiguration {
public:
    using Predicate = std::function<bool(const T&)>;
    static constexpr float exponentialKoef = 1.2f;

    AutoAimConfiguration(float minAngle, float maxAngle, float lowAngle, float minSpeed,
                         float maxSpeed, float zoomSpeed, float minCorrectionDistance,
                         Predicate exceptionPredicate,
                         std::vector<WeaponType> weaponsWithoutAutoAim = {})
        : weaponsWithoutAutoAim(std::move(weaponsWithoutAutoAim)),
          minAngle(minAngle),
          maxAngle(maxAngle),
          lowAngle(lowAngle),
          clampedAngle(minAngle),
          clampedSpeed(minSpeed),
          minSpeed(minSpeed),
          maxSpeed(maxSpeed),
          zoomSpeed(zoomSpeed),
          minCorrectionDistance(minCorrectionDistance),
          exceptionPredicate(std::move(exceptionPredicate)) {}

    std::vector<WeaponType> weaponsWithoutAutoAim;
    float minAngle;
    float maxAngle;
    float lowAngle;
    float clampedAngle;
    float clampedSpeed;
    float minSpeed;
    float maxSpeed;
    float zoomSpeed;
    bool zoom = false;
    float minCorrectionDistance;
    Predicate exceptionPredicate;

    void SetZoom(bool value) { zoom = value; }
    float MaxSpeed() const { return zoom ? zoomSpeed : maxSpeed; }

    bool Admits(const T& container) const {
        return !exceptionPredicate || exceptionPredicate(container);
    }
    bool Excludes(WeaponType type) const {
        return std::find(weaponsWithoutAutoAim.begin(), weaponsWithoutAutoAim.end(), type) !=
               weaponsWithoutAutoAim.end();
    }

    // Full speed inside the low angle, falling linearly to minSpeed at the
    // edge of the cone.
    float CorrectSpeedByAngle(float angle) {
        if (angle < lowAngle) {
            clampedSpeed = MaxSpeed();
        } else {
            const float span = clampedAngle - lowAngle;
            // A cone no wider than the low angle holds no such angle; keep
            // the slowest speed rather than divide by zero.
            clampedSpeed = span > 0
                               ? AssistLerp(minSpeed, MaxSpeed(), 1 - (angle - lowAngle) / span)
                               : minSpeed;
        }
        return clampedSpeed;
    }
    void CorrectSpeedByDistance(float distance) {
        if (distance <= minCorrectionDistance && minCorrectionDistance > 0)
            clampedSpeed = AssistLerp(minSpeed, MaxSpeed(), 1 - distance / minCorrectionDistance);
    }
    void CorrectAngleByDistance(float distance) {
        if (minCorrectionDistance <= 0) {
            clampedAngle = maxAngle;
            return;
        }
        const float d = std::clamp(distance, 0.0f, minCorrectionDistance);
        clampedAngle = AssistLerp(minAngle, maxAngle, 1 - d / minCorrectionDistance);
    }
    void OverralCorrection(float distance, float angle) {
        CorrectAngleByDistance(distance);
        CorrectSpeedByAngle(angle);
    }
};
