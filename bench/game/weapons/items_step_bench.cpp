// One fixed step of a full room's networked items: 16 soldiers, each with a
// rocket and a grenade in flight, a bomb lying, a touch mine and a tesla
// turret standing. The local player's five are his own (they scan the
// roster every 100 ms of network time), the rest are copies that only fly.
// Network time advances 20 ms per step; nobody comes near, so nothing ends.
// Counter: `allocs` is heap allocations per step, which must stay 0.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/fx_services.h"
#include "game/weapons/items/item_launcher.h"
#include "game/weapons/items/networked_item.h"
#include "game/weapons/weapons_services.h"
#include "tests/support/allocation_counter.h"

namespace {

namespace rt = engine::realtime;

constexpr int kSoldiers = 16;
// Every item outlives the steps measured: 20,000 steps of 20 ms.
constexpr int64_t kSteps = 20000;
// The measured steps cover 20,000 * 20 = 400,000 ms, and the extra 100,000 ms keeps the end of
// life, 500,000 ms after launch, beyond the last step. Raising the step length in the loop without
// raising it here eats into that margin.
constexpr int64_t kLife = kSteps * 20 + 100000;

// Narrows the literal so that table keys are bytes; the per-actor tables below are keyed by
// `int32_t` ids instead.
uint8_t K(int k) {
    return static_cast<uint8_t>(k);
}

// The id yields both the name and the number under key 241, so actor 1 becomes "P1" with 501 and
// no two soldiers share either.
rt::Table Actor(int32_t id) {
    rt::Table info{{K(76), int32_t{7}}, {K(36), false}};
    return rt::Table{{K(242), "P" + std::to_string(id)}, {K(241), 500 + id}, {K(96), info}};
}

// Only the first coordinate varies, which is what spreads the soldiers out.
rt::Table Row(float x) {
    rt::Table at{{K(1), x}, {K(2), 0.0f}, {K(3), 0.0f}, {K(4), 0.0f}, {K(5), 0.0f}, {K(7), 0.0f}};
    return rt::Table{{K(239), int16_t{0}},
                     {K(101), true},
                     {K(237), at},
                     {K(100), int32_t{100}},
                     {K(99), int32_t{50}}};
}

// The path runs 500 units along +z from `from`. With `points` at 1 only the start is added and the
// loop body never runs, so the division by `points - 1` is never reached with zero. With 10, the
// fractions go 1/9, 2/9 up to 9/9, and the last point is the target itself.
Shot Flight(WeaponType type, const glm::vec3& from, int64_t launch, int points) {
    const glm::vec3 to = from + glm::vec3(0, 0, 500);
    Shot s(to, {0, 0, 1}, static_cast<uint8_t>(type));
    s.Launch(from, {0, 0, 1}, launch, launch + kLife);
    s.addPoint(from);
    for (int i = 1; i < points; ++i)
        s.addPoint(from + (to - from) * (static_cast<float>(i) / static_cast<float>(points - 1)));
    return s;
}

void BM_ItemsStep(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    engine::Statics::ResetAll();
    // Declared before the runtime, which holds its address, so that it is destroyed after it.
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    WeaponsServices::Install();
    KXPlayerManager::HudSlot() = [](HudCall) {};
    FxServices::CreateEffectManager();
    auto* roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
    rt::Table settings{{K(3), int16_t{7}}, {K(4), int16_t{40}},  {K(5), false},
                       {K(6), int16_t{2}}, {K(7), int16_t{20}},  {K(8), uint8_t{1}},
                       {K(9), "Desert"},   {K(10), int16_t{16}}, {K(1), "Bench Room"}};
    roster->Init(rt::Table{{K(100), settings}});
    rt::Table others, rows;
    // Starts at 2 because actor 1 is passed separately under key 98; ids 2 to 16 give the 15
    // others, standing at x = 2000 to 16000.
    for (int32_t id = 2; id <= kSoldiers; ++id) {
        others.Set(id, Actor(id));
        rows.Set(id, Row(static_cast<float>(id) * 1000));
    }
    roster->SetGameState(rt::Table{{K(97), int32_t{1}},
                                   {K(98), Actor(1)},
                                   {K(99), others},
                                   {K(88), rt::Table{{K(88), rows}}},
                                   {K(77), false},
                                   {K(95), int64_t{1000}}});
    std::vector<NetworkedItem*> items;
    int64_t now = NetworkedItem::NetworkNow() + 1'000'000;
    // Every owner's launches use this same stamp plus 0 to 4, so all of them lie before the first
    // step at `now + 20`.
    int64_t stamp = now;
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* owner = ref.Get();
        const bool mine = owner == roster->LocalPlayer();
        const glm::vec3 at(static_cast<float>(actor) * 100, 50, 0);
        const Shot shots[] = {Flight(WeaponType::ROCKET_LAUNCHER, at, stamp, 1),
                              Flight(WeaponType::GRENADE_LAUNCHER, at, stamp + 1, 10),
                              Flight(WeaponType::BOMB_LAUNCHER, at, stamp + 2, 10),
                              Flight(WeaponType::MINE_TOUCH, at, stamp + 3, 1),
                              Flight(WeaponType::TURRET_TESLA, at, stamp + 4, 1)};
        for (const Shot& s : shots)
            if (auto* item =
                    dynamic_cast<NetworkedItem*>(ItemLauncher::Launch(s, *owner, mine, false)))
                items.push_back(item);
    }
    // A launch whose result is not a `NetworkedItem` adds nothing to the list, so anything but 16
    // * 5 = 80 items stops the run rather than timing a smaller load.
    if (items.size() != static_cast<size_t>(kSoldiers) * 5) {
        state.SkipWithError(("made " + std::to_string(items.size()) + " items of " +
                             std::to_string(roster->Players().size()) + " soldiers")
                                .c_str());
        return;
    }
    // The first step shows every item.
    now += 20;
    for (NetworkedItem* item : items)
        item->Step(now);
    // Moves time on so the first measured step does not repeat the one just taken.
    now += 20;
    int64_t steps = 0;
    // Read after the setup and the first step, so their allocations stay out of the counter.
    const int64_t before = test::AllocationCount();
    for (auto _ : state) {
        for (NetworkedItem* item : items)
            item->Step(now);
        now += 20;
        ++steps;
    }
    state.counters["allocs"] =
        static_cast<double>(test::AllocationCount() - before) / static_cast<double>(steps);
    state.counters["items"] = static_cast<double>(items.size());
}
// The count is fixed because a number chosen by the library could run past `kLife`, and items
// would then expire during the measurement.
BENCHMARK(BM_ItemsStep)->Iterations(kSteps);

}  // namespace

BENCHMARK_MAIN();
