// The hit computation of one shotgun shot as the local firing controller
// runs it: 8 pellets, each a spread ray from the first-person camera and a
// 0.2 sphere cast classified by name and filtered by team, merged into the
// first pellet's record. The scene is the Harbour map's colliders with a
// full room of 16 soldiers (15 others with their hit colliders, half of
// them in the cone of the shot). Goal: 30 us per shot.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/maps/map_data.h"
#include "engine/physics/map_colliders.h"
#include "tests/game/weapons/shooting_scene.h"

namespace {

void BM_ShotgunShot(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    test::ShootingScene::Room room;
    room.mode = MapMode::MODE::TEAM_DEATHMATCH;
    room.weapons = {test::Stats(7, WeaponType::SHOT_GUN, "SG_Pump", 10, 40, 6, 8)};
    test::ShootingScene scene(room);
    std::ifstream file(SHOOTER_DATA_DIR "/maps/Harbour/map.json");
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    if (auto map = engine::maps::ReadMap(text.str(), "Harbour", &error))
        engine::BuildMapObjects(*map);
    else
        state.SkipWithError(error.c_str());
    // A lane between the containers; enemies ahead, team mates behind.
    scene.SpawnMe({-40, 0, 20}, 1, 90);
    for (int32_t i = 0; i < 15; ++i) {
        const float x = i % 2 == 0 ? -30.0f + i : -60.0f - i;
        scene.AddSoldier(2 + i, static_cast<int16_t>(i % 2 == 0 ? 2 : 1),
                         {x, 0, 18.0f + static_cast<float>(i % 5)});
    }
    ShotController* firing = scene.Firing();
    scene.Frames([&] { return firing->CurrentWeapon() != nullptr; });
    const std::optional<WeaponShotData> data = firing->OnWeaponShotInitialization();
    if (!data) {
        state.SkipWithError("no aim data");
        return;
    }
    int64_t hits = 0;
    for (auto _ : state) {
        firing->SetIsShooting(false);
        std::optional<Shot> shot = firing->ShotgunWeaponCalculateShot(*data, 8);
        if (shot && shot->GetTargets())
            hits += static_cast<int64_t>(shot->GetTargets()->size());
        benchmark::DoNotOptimize(shot);
    }
    state.counters["targets"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShotgunShot)->Unit(benchmark::kMicrosecond);

}  // namespace
