// One step of the local soldier's control loop with its motor and look: a
// soldier of the battle roster, built by the program's assembly, runs on a
// flat map with the joystick pushed forward past the rim and a finger
// resting on the look half. Counter: `allocs` is heap allocations per step,
// which must stay 0. The second benchmark times the engine's capsule move
// alone, the part of the step the physics layer spends. The third times the
// first-person camera's frame: a zoom going in and out, a hit shake decaying
// and the eyes moving between stances.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/maps/map_data.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/map_colliders.h"
#include "engine/render/screen.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/soldier/soldier_services.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;

struct Hud final : SoldierHud {
    bool IsControllsBlocked() const override { return false; }
    bool IsShowMenu() const override { return false; }
    bool HasHUD() const override { return true; }
    glm::vec2 GetLeftJoystickScreenPos() const override { return {200, 200}; }
    float GetLeftJoystickScreenRadius() const override { return 100 * 100; }
    bool IsCrouchBtnPressed() const override { return false; }
    bool IsJumpBtnPressed() const override { return false; }
    void SetLeftJoystickInsideMarkerPos(float, float) override {}
};

// The engine's capsule move alone, as the motor asks it each step on flat
// ground: forward and pushed down by the step offset.
void ControllerMoves(benchmark::State& state, SoldierController* controller) {
    engine::CharacterController* cc = controller->controller.Get();
    engine::Transform* body = controller->transform();
    const glm::vec3 move{0, -1.5f, 20.0f / 60};
    for (auto _ : state) {
        cc->Move(move);
        if (body->position().z > 150)
            body->SetPosition({0, body->position().y, -150});
    }
}

void CameraSteps(benchmark::State& state, FPSCamera* camera) {
    std::optional<FirstPersonWeapon> weapon = FirstPersonWeapon{};
    weapon->hasWeapon = true;
    weapon->zoomType = CameraZoomType::None;
    weapon->opticsValue = 30;
    FPSCamera::WeaponSlot() = [&] { return weapon; };
    FPSCamera::ZoomOverlaySlot() = [](bool, WeaponType) {};
    int64_t steps = 0;
    const int64_t before = test::AllocationCount();
    for (auto _ : state) {
        // Every second of frames: zoom in, then out; a hit; a stance change.
        if (steps % 60 == 0) {
            weapon->zoomVisual = !weapon->zoomVisual;
            camera->Shake({-1, 0, 0});
            camera->SetCroach(!camera->Croach());
        }
        camera->Update();
        camera->SetFPSRotation({10, 0, 0});
        ++steps;
    }
    state.counters["allocs"] =
        static_cast<double>(test::AllocationCount() - before) / static_cast<double>(steps);
}

enum class Part { Step, MoveOnly, Camera };

void Run(benchmark::State& state, Part part) {
    engine::Log::SetEnabled(false);
    engine::Statics::ResetAll();
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::Screen::SetResolution(1280, 720, true);
    engine::maps::MapData map;
    engine::maps::MapObject ground;
    ground.name = "Ground";
    ground.position = {0, -0.5f, 0};
    ground.shape.kind = engine::maps::Shape::Kind::Box;
    ground.shape.size = {400, 1, 400};
    map.objects.push_back(ground);
    engine::BuildMapObjects(map);

    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    SoldierServices::Install();
    Hud hud;
    SoldierHooks::HudSlot() = [&]() -> SoldierHud* { return &hud; };
    auto* roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
    rt::Table settings = test::rooms::ByteSettings();
    roster->Init(rt::Table{{K(100), std::move(settings)}});
    const rt::Table parameters{{K(76), int32_t{7}}, {K(36), false},        {K(3), 4.0f},
                               {K(95), 10.0f},      {K(2), 20.0f},         {K(92), 3.0f},
                               {K(1), 0.5f},        {K(116), int32_t{300}}};
    roster->SetGameState(rt::Table{
        {K(97), int32_t{1}},
        {K(98),
         rt::Table{{K(242), std::string("me")}, {K(241), int32_t{501}}, {K(96), parameters}}},
        {K(77), false},
        {K(95), int64_t{1000}}});
    auto* controller = roster->LocalPlayer()->GetComponent<SoldierController>();
    controller->Setup(SoldierControlSettings(parameters));
    runtime.Step(1.0 / 60);
    roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, 1,
                          rt::Table{{K(237), rt::Table{{K(1), 0.0f},
                                                       {K(2), 0.1f},
                                                       {K(3), -150.0f},
                                                       {K(4), 0.0f},
                                                       {K(5), 0.0f},
                                                       {K(7), 0.0f}}},
                                    {K(239), int16_t{1}},
                                    {K(100), int32_t{100}},
                                    {K(99), int32_t{20}}});
    // Stick forward past the rim, a finger resting on the look half.
    engine::Input::InjectTouch(1, engine::TouchPhase::Began, {200, 200});
    engine::Input::InjectTouch(2, engine::TouchPhase::Began, {1000, 300});
    runtime.Step(1.0 / 60);
    engine::Input::InjectTouch(1, engine::TouchPhase::Moved, {200, 350});
    engine::Input::InjectTouch(2, engine::TouchPhase::Moved, {1000, 300});
    runtime.RunFrames(120);
    engine::Transform* body = controller->transform();

    if (part == Part::MoveOnly) {
        ControllerMoves(state, controller);
        engine::Statics::ResetAll();
        return;
    }
    if (part == Part::Camera) {
        CameraSteps(state, controller->FPSCamera->GetComponent<FPSCamera>());
        engine::Statics::ResetAll();
        return;
    }
    int64_t steps = 0;
    const int64_t before = test::AllocationCount();
    for (auto _ : state) {
        controller->Update();
        // Back to the start before the map's edge.
        if (body->position().z > 150)
            body->SetPosition({0, body->position().y, -150});
        ++steps;
    }
    state.counters["allocs"] =
        static_cast<double>(test::AllocationCount() - before) / static_cast<double>(steps);
    state.counters["speed"] = glm::length(controller->Motor()->movement.velocity);
    engine::Statics::ResetAll();
}
void BM_SoldierStep(benchmark::State& state) {
    Run(state, Part::Step);
}
BENCHMARK(BM_SoldierStep);

void BM_ControllerMoveAlone(benchmark::State& state) {
    Run(state, Part::MoveOnly);
}
BENCHMARK(BM_ControllerMoveAlone);

void BM_FirstPersonCameraStep(benchmark::State& state) {
    Run(state, Part::Camera);
}
BENCHMARK(BM_FirstPersonCameraStep);

}  // namespace

BENCHMARK_MAIN();
