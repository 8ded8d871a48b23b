// Handing out a pooled copy and putting it back happens for every shot's
// effects: it must not cost a fresh copy once the pool holds spares.

#include <benchmark/benchmark.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/pool_wrapper.h"

namespace {

void BM_PoolRoundTrip(benchmark::State& state) {
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    engine::Resources::RegisterPrefab("WeaponEffects/muzzle", [] {
        engine::GameObject* root = engine::GameObject::Create("muzzle");
        for (int i = 0; i < 4; ++i)
            engine::ui::UITools::AddChild(root, "part");
        return root;
    });
    PoolWrapper* pool = PoolWrapper::Instance();
    pool->Init();
    pool->PreloadToPool(GroupKey::WeaponEffects, "muzzle", static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        engine::GameObject* go = pool->GetObjectInstance(GroupKey::WeaponEffects, "muzzle");
        pool->AddObjectToPool(GroupKey::WeaponEffects, go);
        benchmark::DoNotOptimize(go);
    }
}
BENCHMARK(BM_PoolRoundTrip)->Arg(1)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
