#pragma once
// A local soldier in a battle, built the way the program builds it: the
// battle roster joins a room and spawns the local player from the
// character template the soldier's install assembles, on a small map of
// boxes. The battle UI is a panel of states the test sets; touches and keys
// go in through the engine's input.

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/maps/map_data.h"
#include "engine/physics/map_colliders.h"
#include "engine/render/screen.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/foundation/pool_wrapper.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/input_manager.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/soldier/soldier_services.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace test {

namespace rt = engine::realtime;

// The HUD's controls as the soldier reads them.
struct TestHud final : SoldierHud {
    bool blocked = false;
    bool menu = false;
    bool crouchButton = false;
    bool jumpButton = false;
    glm::vec2 centre{200, 200};
    float ringRadius = 100;
    glm::vec2 marker{0};

    bool IsControllsBlocked() const override { return blocked; }
    bool IsShowMenu() const override { return menu; }
    bool HasHUD() const override { return true; }
    glm::vec2 GetLeftJoystickScreenPos() const override { return centre; }
    float GetLeftJoystickScreenRadius() const override { return ringRadius * ringRadius; }
    bool IsCrouchBtnPressed() const override { return crouchButton; }
    bool IsJumpBtnPressed() const override { return jumpButton; }
    void SetLeftJoystickInsideMarkerPos(float x, float y) override { marker = {x, y}; }
};

// The movement figures of the battle parameters, current format.
struct Movement {
    float run = 20;
    float speed = 10;
    float crouch = 4;
    float jump = 3;
    float strafe = 0.5f;
    int32_t stunning = 300;
    float slowDown = 360;  // "Acceleration"
    float speedUp = 100;   // "Decceration"
    float air = 0.1f;
};

inline rt::Table BattleParameters(const Movement& m) {
    using rooms::K;
    return rt::Table{{K(76), int32_t{7}}, {K(36), false},       {K(3), m.crouch},
                     {K(95), m.speed},    {K(2), m.run},        {K(92), m.jump},
                     {K(1), m.strafe},    {K(116), m.stunning}, {K(119), m.slowDown},
                     {K(120), m.speedUp}, {K(121), m.air}};
}

class SoldierScene {
public:
    static constexpr int32_t kMe = 1;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    static constexpr double kFrame = 1.0 / 60.0;

    // animated: the soldiers get the program's animation models (the body,
    // its ragdoll and the first-person arms) and their footstep sounds.
    explicit SoldierScene(const Movement& movement = {}, bool animated = false) {
        engine::Screen::SetResolution(kWidth, kHeight, true);
        data.Write("Sounds/OldBattleEventSounds/_assets.json",
                   R"({"audio": {"FallDown": {"length": 0.5}}})");
        if (animated) {
            std::filesystem::copy(std::filesystem::path(SHOOTER_DATA_DIR) / "Animation",
                                  data.path() / "Animation",
                                  std::filesystem::copy_options::recursive);
            data.Write("Sounds/_assets.json",
                       R"({"audio": {"MOVE_Run": {"length": 0.4}, "MOVE_Walk": {"length": 0.5}}})");
        }
        BuildMap();
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        SoldierServices::Install();
        SoldierHooks::HudSlot() = [this]() -> SoldierHud* { return hudShown ? &hud : nullptr; };
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        Join(movement);
    }

    // [SECTION] the soldier
    CombatPlayer* Player() const { return roster->LocalPlayer(); }
    SoldierController* Controller() const { return Player()->GetComponent<SoldierController>(); }
    CharacterMotor* Motor() const { return Player()->GetComponent<CharacterMotor>(); }
    SoldierCamera* Look() const { return Player()->GetComponent<SoldierCamera>(); }
    PlayerLocal* Local() const { return Player()->GetComponent<PlayerLocal>(); }
    engine::Transform* Body() const { return Player()->transform(); }
    glm::vec3 At() const { return Body()->position(); }
    float HorizontalSpeed() const {
        const glm::vec3 v = Motor()->movement.velocity;
        return std::sqrt(v.x * v.x + v.z * v.z);
    }

    // Puts the soldier at rest at a point (in the air when above ground).
    void Teleport(const glm::vec3& at) {
        Body()->SetPosition(at);
        Motor()->movement.velocity = glm::vec3(0);
    }

    // Spawns the local player at a point facing `yaw` and lets it settle on
    // the ground.
    void SpawnAt(const glm::vec3& at, float yaw = 0) {
        using rooms::K;
        rt::Table where{{K(1), at.x}, {K(2), at.y}, {K(3), at.z},
                        {K(4), 0.0f}, {K(5), yaw},  {K(7), yaw}};
        roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, kMe,
                              rt::Table{{K(237), std::move(where)},
                                        {K(239), int16_t{1}},
                                        {K(100), int32_t{100}},
                                        {K(99), int32_t{20}}});
    }

    // [SECTION] the joystick: a finger down at the centre, then at an offset
    // from it (screen pixels, y up), held there.
    void StickDown() {
        engine::Input::InjectTouch(kStickFinger, engine::TouchPhase::Began, hud.centre);
        runtime.Step(kFrame);
        stickDown = true;
    }
    void Stick(glm::vec2 offset) {
        if (!stickDown)
            StickDown();
        engine::Input::InjectTouch(kStickFinger, engine::TouchPhase::Moved, hud.centre + offset);
        runtime.Step(kFrame);
    }
    void StickUp() {
        engine::Input::InjectTouch(kStickFinger, engine::TouchPhase::Ended, hud.centre);
        runtime.Step(kFrame);
        stickDown = false;
    }

    // Steps until the soldier's horizontal speed is within 1% of `speed`.
    bool ReachesSpeed(float speed, double limit = 5) {
        return runtime.RunUntil(
            [&] { return std::fabs(HorizontalSpeed() - speed) <= 0.01f * speed + 1e-4f; }, limit,
            kFrame);
    }

    static constexpr int32_t kStickFinger = 3;

    FreshEngine fresh;
    DataFolder data;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    TestHud hud;
    bool hudShown = true;
    KXPlayerManager* roster = nullptr;
    bool stickDown = false;

private:
    void BuildMap() {
        engine::maps::MapData map;
        map.name = "Yard";
        engine::maps::MapObject ground;
        ground.name = "Ground";
        ground.position = {0, -0.5f, 0};
        ground.shape.kind = engine::maps::Shape::Kind::Box;
        ground.shape.size = {400, 1, 400};
        map.objects.push_back(ground);
        engine::BuildMapObjects(map);
    }

    void Join(const Movement& movement) {
        using rooms::K;
        rt::Table settings = rooms::ByteSettings();
        settings.Set(K(8), uint8_t{2});
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        const rt::Table parameters = BattleParameters(movement);
        rt::Table me{{K(242), std::string("me")}, {K(241), int32_t{501}}, {K(96), parameters}};
        roster->SetGameState(rt::Table{
            {K(97), kMe}, {K(98), std::move(me)}, {K(77), false}, {K(95), int64_t{1000}}});
        // The program's set-up hands the controller the player's settings
        // when the roster makes the local player.
        if (!Controller()->soldierControlSettings)
            throw std::runtime_error("the local player's control settings were not handed over");
        // The soldier starts before the server's spawn comes.
        runtime.Step(kFrame);
    }
};

}  // namespace test
