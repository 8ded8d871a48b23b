/*
 * Pairs a movement record with the fallback accelerations that both filling constructors pass on,
 * and picks the speed for a stance from it.
 */
#include "game/soldier/control/soldier_control_settings.h"

#include "engine/realtime/value.h"

namespace {
constexpr float kGroundAcceleration = 360;
constexpr float kGroundDecceration = 100;
constexpr float kAirCoefficient = 0.1f;
}  // namespace

SoldierControlSettings::SoldierControlSettings(const engine::realtime::Table& battleParameters)
    : motorSettings(MotorSettings(&battleParameters, kGroundAcceleration, kGroundDecceration,
                                  kAirCoefficient)) {}

SoldierControlSettings::SoldierControlSettings(float runSpeed, float speed, float crouchSpeed,
                                               float jumpHeight)
    : motorSettings(MotorSettings(runSpeed, speed, crouchSpeed, jumpHeight, kGroundAcceleration,
                                  kGroundDecceration, kAirCoefficient)) {}

float SoldierControlSettings::GetSpeed(bool walk, bool crouch) const {
    // A default-constructed object holds no record, and its speed is 0.
    if (!motorSettings)
        return 0;
    // Crouch is tested first, so it wins over walk: GetSpeed(true, true) gives CrouchSpeed.
    if (crouch)
        return motorSettings->CrouchSpeed;
    return walk ? motorSettings->Speed : motorSettings->RunSpeed;
}
