// One frame of the weapons of a full room: 16 soldiers, each holding a
// machine gun fired with the trigger held, a gatling gun launched and fired
// at its interval, and a shotgun reloaded and fired cartridge-wise, each
// stepped once per frame as the firing controller does (step, fire rule,
// fire, blocking test). The frame's clock advances 16 ms. Counter: `allocs`
// is heap allocations per frame, which must stay 0.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "backend/battle/weapon_rules.h"
#include "engine/core/log.h"
#include "game/weapons/model/combat_weapon.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr int kSoldiers = 16;

engine::realtime::Table Table(WeaponType type, int32_t intervalMs, int32_t magazine) {
    backend::battle::WeaponStats s;
    s.id = 1;
    s.systemName = "W_Bench";
    s.type = static_cast<uint8_t>(type);
    s.intervalMs = intervalMs;
    s.reloadMs = 1500;
    s.launchMs = 300;
    s.magazine = magazine;
    s.totalAmmo = magazine * 1000;
    s.spreadMin = 1;
    s.spreadMax = 5;
    return backend::battle::WeaponTable(s, 1);
}

void BM_WeaponFrame(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    std::vector<std::unique_ptr<CombatWeapon>> weapons;
    for (int i = 0; i < kSoldiers; ++i) {
        weapons.push_back(
            std::make_unique<CombatWeapon>(0, Table(WeaponType::MACHINE_GUN, 90, 30)));
        weapons.push_back(
            std::make_unique<CombatWeapon>(1, Table(WeaponType::GATLING_GUN, 40, 200)));
        weapons.push_back(std::make_unique<CombatWeapon>(2, Table(WeaponType::SHOT_GUN, 700, 6)));
    }
    int64_t now = 1'000'000'000;
    int64_t frames = 0;
    int64_t shots = 0;
    const int64_t before = test::AllocationCount();
    for (auto _ : state) {
        for (auto& w : weapons) {
            w->CalcMode(now);
            if (w->Type() == WeaponType::GATLING_GUN && w->WeaponMode() == WeaponMode::Ready)
                w->Launch(now);
            if (!w->IsWeaponBlocked(1'000'000, true, now) && w->Fire(now)) {
                w->ShootAmmo();
                ++shots;
                if (w->LoadedAmmo() == 0 && w->CanReload()) {
                    w->Reload(now);
                    w->UpdateAmmoCount(w->MaxLoadedAmmo(), w->AmmoReserve() - w->MaxLoadedAmmo());
                }
            }
        }
        now += 160'000;
        ++frames;
    }
    benchmark::DoNotOptimize(shots);
    state.counters["allocs"] =
        static_cast<double>(test::AllocationCount() - before) / static_cast<double>(frames);
    state.counters["shots"] = static_cast<double>(shots) / static_cast<double>(frames);
}
BENCHMARK(BM_WeaponFrame);

}  // namespace

BENCHMARK_MAIN();
