// The battle UI's per-frame work in a battle scene: the UI root with its HUD
// shown over a roster whose local player plays. The first benchmark times
// the reads the soldier's control loop makes through its HUD slot on every
// fixed step (are the controls blocked, the joystick's centre and radius,
// crouch and jump), which must not allocate; the second one engine frame of
// the scene, the battle-state machine's and the HUD's updates included.
// Counter: `allocs` is heap allocations per step.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/battle_ui_services.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/foundation/battle_scene_loader.h"
#include "game/foundation/pool_wrapper.h"
#include "game/soldier/control/soldier_hooks.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;

struct Scene {
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    Scene() {
        engine::Statics::ResetAll();
        engine::Log::SetEnabled(false);
        engine::Screen::SetResolution(1920, 1080, true);
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        BattleUiServices::Install();
        BattleSceneLoader::initBattleUi(
            engine::Resources::LoadPrefab(BattleSceneLoader::BATTLE_UI_ROOT));
        auto* roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        engine::GameObject::Create("BattleClock")->AddComponent<TimeManager>();
        runtime.RunFrames(1);
        rt::Table settings = test::rooms::ByteSettings();
        settings.Set(K(8), uint8_t{1});
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        rt::Table me{{K(242), "me"},
                     {K(241), int32_t{501}},
                     {K(96), rt::Table{{K(76), int32_t{7}}, {K(36), false}}}};
        roster->SetGameState(rt::Table{
            {K(97), int32_t{1}}, {K(98), std::move(me)}, {K(77), false}, {K(95), int64_t{1000}}});
        GameHUD::Instance()->SetPlayerState(GameHUD::GameState::DeadReady);
        const rt::Table at{{K(1), 0.0f}, {K(2), 0.0f}, {K(3), 0.0f},
                           {K(4), 0.0f}, {K(5), 0.0f}, {K(7), 0.0f}};
        roster->OnBattleEvent(
            ZarvoEventCode::SpawnRequest, 1,
            rt::Table{
                {K(237), at}, {K(239), int16_t{0}}, {K(100), int32_t{100}}, {K(99), int32_t{20}}});
        GameUI::GameUIManager* root = GameUI::GameUIManager::Instance();
        root->StopPrefirstSequence();
        root->HUD()->Init();
        root->HUD()->ShowHUD();
        runtime.RunFrames(2);
    }
};

void SoldierReads(benchmark::State& state) {
    Scene scene;
    SoldierHud* hud = SoldierHooks::Hud();
    if (!hud) {
        state.SkipWithError("no HUD");
        return;
    }
    int64_t steps = 0;
    const int64_t before = test::AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(hud->IsControllsBlocked());
        benchmark::DoNotOptimize(hud->GetLeftJoystickScreenPos());
        benchmark::DoNotOptimize(hud->GetLeftJoystickScreenRadius());
        benchmark::DoNotOptimize(hud->IsCrouchBtnPressed());
        benchmark::DoNotOptimize(hud->IsJumpBtnPressed());
        ++steps;
    }
    state.counters["allocs"] =
        static_cast<double>(test::AllocationCount() - before) / static_cast<double>(steps);
}
BENCHMARK(SoldierReads);

void BattleFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.runtime.Step(1.0 / 60.0);
}
BENCHMARK(BattleFrame);

}  // namespace

BENCHMARK_MAIN();
