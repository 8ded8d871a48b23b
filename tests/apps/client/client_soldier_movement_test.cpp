// A quick battle of the program against the local backend's bots: the
// local soldier's control loop runs on the movement figures the battle
// server hands every player.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/log.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/soldier_controller.h"
#include "tests/support/battle_road.h"

namespace {

TEST(ClientSoldierMovementTest, TheLocalSoldierMovesOnTheServersFiguresAndItsFramesDoNotFail) {
    test::BattleRoad::Options options;
    options.players = 6;
    test::BattleRoad road(options);
    ASSERT_TRUE(road.Started()) << road.Error();
    ASSERT_TRUE(road.ToMenu()) << engine::Scenes::ActiveSceneName();
    engine::LogCapture log;
    ASSERT_TRUE(road.IntoBattle()) << engine::Scenes::ActiveSceneName();
    CombatPlayer* me = PlayerManager::Instance()->LocalPlayer();
    auto* controller = me->GetComponent<SoldierController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->soldierControlSettings.has_value());
    const MotorSettings* motor = controller->soldierControlSettings->Motor();
    ASSERT_NE(motor, nullptr);
    EXPECT_FLOAT_EQ(motor->Speed, 5.0f);
    EXPECT_FLOAT_EQ(motor->RunSpeed, 8.0f);
    EXPECT_FLOAT_EQ(motor->CrouchSpeed, 2.5f);
    EXPECT_FLOAT_EQ(motor->GroundAcceleration, 360.0f);

    // The control loop hands the figures to the motor on its next frames.
    CharacterMotor* body = controller->Motor();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(road.Until(
        [&] {
            const float v = body->movement.maxForwardSpeed;
            return v == 5.0f || v == 8.0f || v == 2.5f;
        },
        std::chrono::seconds(20)))
        << body->movement.maxForwardSpeed;
    EXPECT_FALSE(log.Contains("soldierControlSettings == null"));
    EXPECT_FALSE(log.Contains("the local player's control settings"));
}

}  // namespace
