// The dropped-weapons trace the roster runs every frame: a battle's worth of
// weapons on the ground (16) with the local player standing at none, each
// iteration a trace past the interval, so that every box is tested. A
// second case stands at the last weapon registered, which stays traced.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/battle/droped_item_manager.h"

namespace {

constexpr int kWeapons = 16;

void Lay(DropedItemManager& drops) {
    for (int i = 0; i < kWeapons; ++i) {
        auto* w =
            engine::GameObject::Create("Drop" + std::to_string(i))->AddComponent<DropedWeapon>();
        w->SetParameters(0, 100000 + i, "MG_1", WeaponType::MACHINE_GUN,
                         engine::Bounds({i * 40.0f, 0, 0}, {26, 26, 26}));
        drops.AddDropedItem(w);
    }
}

void BM_DropTrace(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    DropedItemManager drops(1000);
    Lay(drops);
    int heard = 0;
    auto sub = drops.OnNearDropedItem.Subscribe([&](DropedWeapon*) { ++heard; });
    const glm::vec3 at =
        state.range(0) ? glm::vec3((kWeapons - 1) * 40.0f, 0, 0) : glm::vec3(0, 500, 0);
    int64_t now = 0;
    for (auto _ : state) {
        now += 1001;
        drops.TraceItems(now, at);
    }
    benchmark::DoNotOptimize(heard);
    drops.Clear();
}
BENCHMARK(BM_DropTrace)->Arg(0)->Arg(1);

}  // namespace
