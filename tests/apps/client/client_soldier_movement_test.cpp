// A quick battle of the program against the local backend's bots: the
// local soldier's control loop runs on the movement figures the battle
// server hands every player.

#include <gtest/gtest.h>

#include <chrono>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_test_driver.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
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

TEST(ClientSoldierMovementTest, TheHudsTurnAroundButtonTurnsTheLocalSoldierBehindHim) {
    test::BattleRoad::Options options;
    options.players = 6;
    options.spawnByPopups = true;
    test::BattleRoad road(options);
    ASSERT_TRUE(road.Started()) << road.Error();
    ASSERT_TRUE(road.ToMenu()) << engine::Scenes::ActiveSceneName();
    ASSERT_TRUE(road.IntoBattle()) << engine::Scenes::ActiveSceneName();
    engine::ui::UITestDriver player(&road.Runtime());
    CombatPlayer* me = PlayerManager::Instance()->LocalPlayer();
    const auto ready = [&](engine::GameObject*& button) {
        road.KeepAlive();
        GameUI::HUDManager* shown = GameUI::GameUIManager::Instance()->HUD();
        GameUI::HUDController* hud = shown ? shown->Controller() : nullptr;
        engine::Transform* found = hud ? hud->transform()->Find("ReverseBtn") : nullptr;
        button = found ? found->gameObject() : nullptr;
        return button && button->activeInHierarchy() && !me->IsDead() && GameHUD::Instance() &&
               GameHUD::Instance()->PlayerState() == GameHUD::GameState::Play;
    };
    const auto level = [](glm::vec3 v) { return glm::normalize(glm::vec3(v.x, 0, v.z)); };
    // A bot may kill him mid-turn, and a respawn faces him anew: then again.
    bool turned = false;
    for (int attempt = 0; attempt < 5 && !turned; ++attempt) {
        engine::GameObject* button = nullptr;
        ASSERT_TRUE(road.Until([&] { return ready(button); }, std::chrono::seconds(30)))
            << "button shown " << (button && button->activeInHierarchy()) << ", dead "
            << me->IsDead();
        auto* turn = me->gameObject()->GetComponentInChildren<SoldierCameraExtension>();
        ASSERT_NE(turn, nullptr);
        // Nothing else turns him meanwhile: no finger is on the screen.
        const glm::vec3 before = level(me->transform()->forward());
        engine::GameObject* reached = player.Tap(button);
        ASSERT_EQ(reached, button) << (reached ? reached->name() : "nothing");
        EXPECT_TRUE(turn->ReverseRunning());
        bool died = false;
        ASSERT_TRUE(road.Until(
            [&] {
                died = died || me->IsDead();
                return !turn->ReverseRunning();
            },
            std::chrono::seconds(10)));
        if (died)
            continue;
        EXPECT_NEAR(glm::dot(before, level(me->transform()->forward())), -1.0f, 0.01f);
        turned = true;
    }
    EXPECT_TRUE(turned);
}

}  // namespace
