#pragma once
// A player's movement record as the battle server supplies it, deep-copied
// by the control loop so that its own changes (the zombie's jump height)
// stay its own.

#include <optional>

#include "game/soldier/control/motor_settings.h"

namespace engine::realtime {
class Table;
}

class SoldierControlSettings {
public:
    std::optional<MotorSettings> motorSettings;

    SoldierControlSettings() = default;
    // The player's battle-parameter table (key 96 of the actor data); the
    // accelerations fall back to 360, 100 and 0.1. Throws
    // engine::realtime::ValueError on a mistyped value.
    explicit SoldierControlSettings(const engine::realtime::Table& battleParameters);
    SoldierControlSettings(float runSpeed, float speed, float crouchSpeed, float jumpHeight);

    SoldierControlSettings Clone() const { return *this; }

    // CrouchSpeed when crouching, Speed when walking, else RunSpeed.
    float GetSpeed(bool walk, bool crouch) const;
    const MotorSettings* Motor() const { return motorSettings ? &*motorSettings : nullptr; }
};
