/*
 * Fills a movement record from plain numbers or from a keyed table in one of two formats. One key
 * tells the formats apart, and the caller's accelerations step in where the table has none. The
 * air limits are not given directly: they come from the ground limits times one coefficient.
 */
#include "game/soldier/control/motor_settings.h"

#include "engine/core/log.h"
#include "engine/realtime/value.h"

namespace {

namespace rt = engine::realtime;

// Keys of the battle-parameter table.
constexpr uint8_t kStrafeCoefficient = 1;
constexpr uint8_t kRunSpeed = 2;
constexpr uint8_t kCrouchSpeed = 3;  // present only in the current format
constexpr uint8_t kJump = 92;
constexpr uint8_t kSpeed = 95;
constexpr uint8_t kStunning = 116;
constexpr uint8_t kAcceleration = 119;
constexpr uint8_t kDecceration = 120;
constexpr uint8_t kAirAccelerationCoefficient = 121;

}  // namespace

// The jump goes to Jump, while JumpHeight, StrafeCoefficient and Stunning keep their defaults of
// 2, 1 and -1. With 360, 100 and 0.1 the air limits become 36 and 10.
MotorSettings::MotorSettings(float runSpeed, float speed, float crouchSpeed, float jumpHeight,
                             float groundAcceleration, float groundDecceration,
                             float airAccelerationCoefficient)
    : GroundAcceleration(groundAcceleration),
      GroundDecceration(groundDecceration),
      AirAcceleration(groundAcceleration * airAccelerationCoefficient),
      AirDecceration(groundDecceration * airAccelerationCoefficient),
      Jump(jumpHeight),
      Speed(speed),
      CrouchSpeed(crouchSpeed),
      RunSpeed(runSpeed) {}

MotorSettings::MotorSettings(const rt::Table* table, float groundAcceleration,
                             float groundDecceration, float airAccelerationCoefficient) {
    // Without a table the member defaults stay, so the speeds read -1.
    if (!table)
        return;
    auto fallbackAccelerations = [&] {
        GroundAcceleration = groundAcceleration;
        GroundDecceration = groundDecceration;
        AirAcceleration = groundAcceleration * airAccelerationCoefficient;
        AirDecceration = groundDecceration * airAccelerationCoefficient;
    };
    // The crouch speed's presence alone selects the float format; otherwise the whole-number
    // format is read.
    if (table->Contains(rt::Key(kCrouchSpeed))) {
        Speed = table->Get<float>(kSpeed);
        CrouchSpeed = table->Get<float>(kCrouchSpeed);
        RunSpeed = table->Get<float>(kRunSpeed);
        Jump = table->Get<float>(kJump);
        StrafeCoefficient = table->Get<float>(kStrafeCoefficient);
        Stunning = table->Get<int32_t>(kStunning);
        // This key answers for all three: the other two are read without a check of their own.
        if (table->Contains(rt::Key(kAcceleration))) {
            GroundAcceleration = table->Get<float>(kAcceleration);
            GroundDecceration = table->Get<float>(kDecceration);
            const float c = table->Get<float>(kAirAccelerationCoefficient);
            AirAcceleration = c * GroundAcceleration;
            AirDecceration = c * GroundDecceration;
        } else {
            fallbackAccelerations();
            engine::Log::Error("OLD ACCELERATION SYSTEM!!!");
        }
        return;
    }
    // The older format: whole numbers, speed in tenths.
    Speed = static_cast<float>(table->Get<int32_t>(kSpeed) / 10);
    Jump = static_cast<float>(table->Get<int32_t>(kJump));
    StrafeCoefficient = 1.5f;
    Stunning = 500;
    // Half of a speed already cut to a whole number: a sent 57 gives Speed 5 and CrouchSpeed 2.5.
    CrouchSpeed = Speed * 0.5f;
    RunSpeed = Speed;
    fallbackAccelerations();
    engine::Log::Error("OLD WALK SYSTEM!!!");
}
