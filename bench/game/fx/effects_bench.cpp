// A battle's effects per frame: 16 soldiers each firing a hitscan shot
// (spark, bullet hole, muzzle flash, tracer) every frame and the local
// player's hits showing damage numbers, with the frame that moves and
// returns them. Reports the time per frame
// (goal: 50 us or less) and the heap allocations per frame once the pools
// are warm (goal: none). Also the pool's take-and-return and the decal
// placement on their own.

#include <benchmark/benchmark.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "tests/game/fx/effects_battle.h"
#include "tests/support/allocation_counter.h"

namespace {

// Argument 0: plain timed templates; 1: the program's own.
void BM_BattleEffectsFrame(benchmark::State& state) {
    engine::Statics::ResetAll();
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    test::EffectsBattle battle(runtime, state.range(0) == 0
                                            ? test::EffectsBattle::Templates::Own
                                            : test::EffectsBattle::Templates::Program);
    for (int i = 0; i < 240; ++i)
        battle.Frame();
    const int64_t before = test::AllocationCount();
    for (auto _ : state)
        battle.Frame();
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(test::AllocationCount() - before) /
                           static_cast<double>(state.iterations()));
    engine::Statics::ResetAll();
}
BENCHMARK(BM_BattleEffectsFrame)->Arg(0)->Arg(1);

void BM_PoolTakeAndReturn(benchmark::State& state) {
    engine::Statics::ResetAll();
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    test::EffectsBattle battle(runtime);
    WeaponsEffectsPool::Pool& pool = battle.manager->Pool();
    pool.GetFromPool("MachineGunSpark", false)->ReturnToPool();
    const int64_t before = test::AllocationCount();
    for (auto _ : state) {
        WeaponsEffectsPool::BasePoolObject* o = pool.GetFromPool("MachineGunSpark", true);
        o->ResetAndReturnToPool();
    }
    state.counters["allocs/op"] =
        benchmark::Counter(static_cast<double>(test::AllocationCount() - before) /
                           static_cast<double>(state.iterations()));
    engine::Statics::ResetAll();
}
BENCHMARK(BM_PoolTakeAndReturn);

void BM_DecalPlacement(benchmark::State& state) {
    engine::Statics::ResetAll();
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    test::EffectsBattle battle(runtime);
    DecalManager* decals = battle.manager->decalManager();
    for (int i = 0; i < 20; ++i)
        decals->CreateDecal({0, 1, 5}, {0, 0, -1}, nullptr);
    const int64_t before = test::AllocationCount();
    float x = 0;
    for (auto _ : state) {
        decals->CreateDecal({x, 1, 5}, {0, 0, -1}, nullptr);
        x = x > 10 ? 0 : x + 0.5f;
    }
    state.counters["allocs/op"] =
        benchmark::Counter(static_cast<double>(test::AllocationCount() - before) /
                           static_cast<double>(state.iterations()));
    engine::Statics::ResetAll();
}
BENCHMARK(BM_DecalPlacement);

}  // namespace

BENCHMARK_MAIN();
