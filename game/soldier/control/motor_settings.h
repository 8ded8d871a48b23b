#pragma once
// The movement record the battle server sends for each player: speeds per
// stance, jump height, strafe share, stun time and the four acceleration
// limits. The two ground limits work the other way round from their names:
// "Decceration" bounds speeding up, "Acceleration" bounds slowing down.

#include <cstdint>

namespace engine::realtime {
class Table;
}

class MotorSettings {
public:
    float GroundAcceleration = 360;
    float GroundDecceration = 100;
    float AirAcceleration = 36;
    float AirDecceration = 10;
    float JumpHeight = 2;  // copied to the motor every frame
    float StrafeCoefficient = 1;
    float Jump = -1;  // the server's jump height
    float Speed = -1;
    float CrouchSpeed = -1;  // crouching, walking slowly or stunned
    float RunSpeed = -1;
    int32_t Stunning = -1;  // ms

    MotorSettings() = default;
    MotorSettings(float runSpeed, float speed, float crouchSpeed, float jumpHeight,
                  float groundAcceleration, float groundDecceration,
                  float airAccelerationCoefficient);
    // The player's battle-parameter table; the three numbers serve when it
    // carries no accelerations. A value of another type than the format's
    // throws engine::realtime::ValueError.
    MotorSettings(const engine::realtime::Table* table, float groundAcceleration,
                  float groundDecceration, float airAccelerationCoefficient);

    MotorSettings Clone() const { return *this; }
};
