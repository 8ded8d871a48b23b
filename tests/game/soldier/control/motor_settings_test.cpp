// The movement record read from a player's battle parameters, in the current
// and the older format, and the stance speeds it gives.

#include "game/soldier/control/motor_settings.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/realtime/value.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/soldier_control_settings.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace rt = engine::realtime;

// Narrows a key to the byte type used for table keys; a number above 255 would wrap.
constexpr uint8_t K(int key) {
    return static_cast<uint8_t>(key);
}

// A full record in the current format. The values all differ, so a figure read from the wrong key
// shows up. The types matter as well: key 116 is an integer, the others are floats.
rt::Table Current() {
    return rt::Table{{K(3), 4.0f},     {K(95), 10.0f},  {K(2), 20.0f},
                     {K(92), 3.0f},    {K(1), 0.75f},   {K(116), int32_t{400}},
                     {K(119), 300.0f}, {K(120), 80.0f}, {K(121), 0.2f}};
}

class MotorSettingsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(MotorSettingsTest, TheCurrentFormatGivesEveryFigureAndItsAccelerations) {
    const rt::Table table = Current();
    // The last three arguments are the fallbacks for ground acceleration, ground deceleration and
    // the air factor; this table brings its own, so none of them may show.
    const MotorSettings s(&table, 360, 100, 0.1f);
    EXPECT_FLOAT_EQ(s.CrouchSpeed, 4);
    EXPECT_FLOAT_EQ(s.Speed, 10);
    EXPECT_FLOAT_EQ(s.RunSpeed, 20);
    EXPECT_FLOAT_EQ(s.Jump, 3);
    EXPECT_FLOAT_EQ(s.JumpHeight, 2);  // never read from the table
    EXPECT_FLOAT_EQ(s.StrafeCoefficient, 0.75f);
    EXPECT_EQ(s.Stunning, 400);
    EXPECT_FLOAT_EQ(s.GroundAcceleration, 300);
    EXPECT_FLOAT_EQ(s.GroundDecceration, 80);
    // The air figures are the ground ones times the factor under key 121: 300 * 0.2 = 60 and 80 *
    // 0.2 = 16.
    EXPECT_FLOAT_EQ(s.AirAcceleration, 60);
    EXPECT_FLOAT_EQ(s.AirDecceration, 16);
    // The older forms log an error, so an empty log shows that the table was taken as current.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(MotorSettingsTest, WithoutAccelerationsTheFallbacksServeAndTheOldSystemIsLogged) {
    rt::Table t = Current();
    // All three acceleration keys go together, while the speeds stay in the current format.
    t.Remove(rt::Key(K(119)));
    t.Remove(rt::Key(K(120)));
    t.Remove(rt::Key(K(121)));
    const MotorSettings s(&t, 360, 100, 0.1f);
    EXPECT_FLOAT_EQ(s.GroundAcceleration, 360);
    EXPECT_FLOAT_EQ(s.GroundDecceration, 100);
    // The fallback factor applies to the fallback figures: 360 * 0.1 = 36 and 100 * 0.1 = 10.
    EXPECT_FLOAT_EQ(s.AirAcceleration, 36);
    EXPECT_FLOAT_EQ(s.AirDecceration, 10);
    EXPECT_FLOAT_EQ(s.Speed, 10);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OLD ACCELERATION SYSTEM!!!"));
}

TEST_F(MotorSettingsTest, TheOlderFormatCountsSpeedInTenthsAndDerivesTheRest) {
    const rt::Table t{{K(95), int32_t{125}}, {K(92), int32_t{4}}};
    const MotorSettings s(&t, 360, 100, 0.1f);
    // 125 tenths give 12, not 12.5: the fraction is dropped.
    EXPECT_FLOAT_EQ(s.Speed, 12);
    // Half of the speed already cut to 12; the run speed below equals it undivided.
    EXPECT_FLOAT_EQ(s.CrouchSpeed, 6);
    EXPECT_FLOAT_EQ(s.RunSpeed, 12);
    EXPECT_FLOAT_EQ(s.Jump, 4);
    // Neither this nor the stun figure is in the table, so both are fixed values of the older
    // format.
    EXPECT_FLOAT_EQ(s.StrafeCoefficient, 1.5f);
    EXPECT_EQ(s.Stunning, 500);
    EXPECT_FLOAT_EQ(s.AirAcceleration, 36);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OLD WALK SYSTEM!!!"));
}

TEST_F(MotorSettingsTest, AValueOfAnotherTypeThanItsFormatsIsRefused) {
    struct Case {
        const char* what;
        rt::Table table;
    };
    // Each table differs from a valid one in a single entry, so only that entry can cause the
    // throw.
    rt::Table doubleSpeed = Current();
    // 10.0 without the f is a double, and it is refused although its value would fit a float
    // exactly.
    doubleSpeed.Set(K(95), 10.0);
    rt::Table floatStun = Current();
    floatStun.Set(K(116), 400.0f);
    rt::Table floatOldSpeed{{K(95), 12.5f}, {K(92), int32_t{4}}};
    rt::Table missingRun = Current();
    missingRun.Remove(rt::Key(K(2)));
    for (const Case& c :
         {Case{"double speed", doubleSpeed}, Case{"float stun", floatStun},
          Case{"older format with a float", floatOldSpeed}, Case{"no run speed", missingRun}})
        EXPECT_THROW(MotorSettings(&c.table, 360, 100, 0.1f), rt::ValueError) << c.what;
}

TEST_F(MotorSettingsTest, AMissingTableAndTheNumberFormsGiveTheirValues) {
    // No table is not an error: the speed reads -1, while the accelerations still come from the
    // fallbacks.
    const MotorSettings none(nullptr, 360, 100, 0.1f);
    EXPECT_FLOAT_EQ(none.Speed, -1);
    EXPECT_FLOAT_EQ(none.GroundAcceleration, 360);
    EXPECT_FLOAT_EQ(none.AirAcceleration, 36);
    // The first four numbers are run, normal and crouch speed, then jump.
    const MotorSettings numbers(25, 21, 15, 1, 360, 100, 0.1f);
    EXPECT_FLOAT_EQ(numbers.RunSpeed, 25);
    EXPECT_FLOAT_EQ(numbers.Speed, 21);
    EXPECT_FLOAT_EQ(numbers.CrouchSpeed, 15);
    EXPECT_FLOAT_EQ(numbers.Jump, 1);
    EXPECT_FLOAT_EQ(numbers.JumpHeight, 2);
    EXPECT_FLOAT_EQ(numbers.AirDecceration, 10);
    // This form takes no stun figure, which therefore stays at -1.
    EXPECT_EQ(numbers.Stunning, -1);
}

TEST_F(MotorSettingsTest, TheControlSettingsPickTheStanceSpeedAndCloneDeeply) {
    const SoldierControlSettings settings(Current());
    struct Case {
        bool walk, crouch;
        float speed;
    };
    // Crouching outranks walking, so both together give 4; with neither the soldier runs at 20.
    for (const Case c :
         {Case{false, false, 20}, Case{true, false, 10}, Case{true, true, 4}, Case{false, true, 4}})
        EXPECT_FLOAT_EQ(settings.GetSpeed(c.walk, c.crouch), c.speed) << c.walk << c.crouch;
    SoldierControlSettings copy = settings.Clone();
    // Changed only in the copy; a shared record would show 9 in the original too.
    copy.motorSettings->JumpHeight = 9;
    EXPECT_FLOAT_EQ(settings.motorSettings->JumpHeight, 2);
    // Settings made without a table hold no record, so code must check before reading it.
    EXPECT_FALSE(SoldierControlSettings().motorSettings.has_value());
}

TEST_F(MotorSettingsTest, TheMovementRecordWritesItsLimitsAndSpeeds) {
    CharacterMotorMovement m;
    m.maxGroundAcceleration = 360;
    m.maxGroundDecceration = 100;
    m.maxAirAcceleration = 36;
    m.maxAirDecceration = 10;
    m.maxForwardSpeed = 20;
    // A fraction among whole numbers shows that 10.5 is written in full and 20 without a decimal
    // point.
    m.maxSidewaysSpeed = 10.5f;
    m.maxBackwardsSpeed = 20;
    // Compared character by character, including the uneven spaces around the line breaks.
    EXPECT_EQ(m.ToString(),
              "maxGroundAcceleration:360 \n maxGroundDecceration:100 \n maxAirAcceleration:36 \n "
              "maxAirDecceration:10 \nmaxForwardSpeed:20 \n maxSidewaysSpeed:10.5 \n "
              "maxBackwardsSpeed:20 \n");
}

}  // namespace
