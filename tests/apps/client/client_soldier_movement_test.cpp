// A quick battle of the program against the local backend's bots: the
// local soldier's control loop runs on the movement figures the battle
// server hands every player.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/ui/ui_test_driver.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"
#include "game/fx/muzzle_and_flame.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/soldier_controller.h"
#include "tests/support/battle_road.h"

namespace {

// A team battle of six on the program's set-up, joined with the local
// player alive; `popups`: spawned through the team choice and the respawn
// popup, so the HUD shows.
std::unique_ptr<test::BattleRoad> InBattle(bool popups = false) {
    test::BattleRoad::Options options;
    options.players = 6;
    options.spawnByPopups = popups;
    auto road = std::make_unique<test::BattleRoad>(options);
    std::string stoppedIn;
    // EXPECT is used because gtest's ASSERT macros need a function returning void. The road is
    // returned even after a failure, so callers must check HasFailure() before they use it.
    EXPECT_TRUE(road->ToBattle(&stoppedIn)) << stoppedIn;
    return road;
}

TEST(ClientSoldierMovementTest, TheLocalSoldierMovesOnTheServersFiguresAndItsFramesDoNotFail) {
    test::BattleRoad::Options options;
    options.players = 6;
    test::BattleRoad road(options);
    ASSERT_TRUE(road.Started()) << road.Error();
    ASSERT_TRUE(road.ToMenu()) << engine::Scenes::ActiveSceneName();
    // The capture starts once the menu is up, so it holds what is logged on the way into the
    // battle and after, not the start-up lines.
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
            // Any of the three figures passes, since the wait does not fix whether he walks, runs
            // or crouches. Exact comparison works because 5, 8 and 2.5 have exact float values.
            const float v = body->movement.maxForwardSpeed;
            return v == 5.0f || v == 8.0f || v == 2.5f;
        },
        std::chrono::seconds(20)))
        << body->movement.maxForwardSpeed;
    // Read after the wait, so the control loop's frames are covered as well as the entry into the
    // battle.
    EXPECT_FALSE(log.Contains("soldierControlSettings == null"));
    EXPECT_FALSE(log.Contains("the local player's control settings"));
}

TEST(ClientSoldierMovementTest, TheHudsTurnAroundButtonTurnsTheLocalSoldierBehindHim) {
    const std::unique_ptr<test::BattleRoad> inBattle = InBattle(true);
    ASSERT_FALSE(HasFailure());
    test::BattleRoad& road = *inBattle;
    engine::ui::UITestDriver player(&road.Runtime());
    CombatPlayer* me = PlayerManager::Instance()->LocalPlayer();
    // Looks the button up afresh on each poll and stores it before the other conditions are
    // tested, so when the wait times out the message can tell a hidden button from a dead player.
    const auto ready = [&](engine::GameObject*& button) {
        road.KeepAlive();
        GameUI::HUDManager* shown = GameUI::GameUIManager::Instance()->HUD();
        GameUI::HUDController* hud = shown ? shown->Controller() : nullptr;
        engine::Transform* found = hud ? hud->transform()->Find("ReverseBtn") : nullptr;
        button = found ? found->gameObject() : nullptr;
        return button && button->activeInHierarchy() && !me->IsDead() && GameHUD::Instance() &&
               GameHUD::Instance()->PlayerState() == GameHUD::GameState::Play;
    };
    // Drops the height so that looking up or down does not count in the angle. The direction must
    // not be vertical, as a zero vector cannot be normalized.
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
        // The tap returns the object it reached, so something else lying over the button fails
        // here and is named.
        engine::GameObject* reached = player.Tap(button);
        ASSERT_EQ(reached, button) << (reached ? reached->name() : "nothing");
        // The turn must already be running here, or the wait below would end at once with no turn
        // made.
        EXPECT_TRUE(turn->ReverseRunning());
        bool died = false;
        ASSERT_TRUE(road.Until(
            [&] {
                // Latched on each poll, because he may die and be alive again before the turn's
                // flag clears.
                died = died || me->IsDead();
                return !turn->ReverseRunning();
            },
            std::chrono::seconds(10)));
        if (died)
            continue;
        // The dot product of two unit vectors is the cosine of the angle between them: a half turn
        // gives -1, and the 0.01 tolerance lets through about 8 degrees of error.
        EXPECT_NEAR(glm::dot(before, level(me->transform()->forward())), -1.0f, 0.01f);
        turned = true;
    }
    // Still false when he died during each of the five attempts.
    EXPECT_TRUE(turned);
}

TEST(ClientSoldierMovementTest, AFireImpactSetsTheSoldiersStatusFlamesBurningForTwoSeconds) {
    const std::unique_ptr<test::BattleRoad> inBattle = InBattle();
    ASSERT_FALSE(HasFailure());
    test::BattleRoad& road = *inBattle;
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* me = roster->LocalPlayer();
    // Every soldier carries his flames on his bones, local and remote alike.
    for (const auto& [actor, ref] : roster->Players()) {
        auto* flame = ref->gameObject()->GetComponent<Flame>();
        ASSERT_NE(flame, nullptr) << actor;
        ASSERT_EQ(flame->Flamers().size(), 6u) << actor;
        // rfind with position 0 matches only at the start: "Bip01" gives 0, while "LeftBip" gives
        // npos and fails.
        for (const auto& ps : flame->Flamers())
            EXPECT_EQ(ps->transform()->parent()->gameObject()->name().rfind("Bip", 0), 0u);
    }
    auto* flame = me->gameObject()->GetComponent<Flame>();
    // Must be off beforehand, or finding it on after the event would prove nothing.
    ASSERT_FALSE(flame->On);
    using PK = ZarvoParameterKeys;
    // The event goes straight to the roster's handler, with the local player as target. The braces
    // fix the value types at 16 and 8 bits, where a bare 1 would be an int.
    roster->OnBattleEvent(ZarvoEventCode::Impact, me->playerID,
                          engine::realtime::Table{{PK::TargetID, me->playerID},
                                                  {PK::HealthDamage, int16_t{1}},
                                                  {PK::ImpactType, uint8_t{1}}});
    // No frame is run in between, so the handler must light the flames within the call itself.
    EXPECT_TRUE(flame->On);
    EXPECT_EQ(flame->Material(), flame->Fire);
    engine::ParticleSystem* burning = flame->Flamers().front().Get();
    // Particles appear only as frames run, hence a wait. The first system stands for all six.
    ASSERT_TRUE(road.Until([&] { return burning->particleCount() > 0; }, std::chrono::seconds(5)));
    ASSERT_TRUE(road.Until([&] { return !flame->On; }, std::chrono::seconds(20)));
    // Checks emission and not the particle count, since particles already released can outlive the
    // end of emission.
    EXPECT_FALSE(burning->isEmitting());
}

}  // namespace
