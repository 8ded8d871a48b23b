// One frame of 16 soldier bodies as a battle animates them: each moves in
// its own pattern (running, strafing, backing, standing, turning), so its
// animator works out the key state, cross-fades the locomotion clip, holds
// the bend pose and switches stance now and then, with its ragdoll's
// kinematic bodies following the skeleton. Reports the time per frame and
// the heap allocations per frame once warm (goal: none).

#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "game/battle/player_remote.h"
#include "game/soldier/animation/actor_animator.h"
#include "game/soldier/animation/soldier_body.h"
#include "tests/support/allocation_counter.h"

namespace {

double ThreadCpuNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr float kFrame = 1.0f / 60;

void Drive(std::vector<engine::GameObject*>& soldiers, int64_t frame) {
    const glm::vec3 moves[] = {{0, 0, 20}, {-8, 0, 0}, {0, 0, -5}, {0, 0, 0}};
    for (size_t i = 0; i < soldiers.size(); ++i) {
        const int64_t phase = frame + static_cast<int64_t>(i) * 7;
        engine::Transform* t = soldiers[i]->transform();
        t->SetPosition(t->position() + t->rotation() * moves[(phase / 40) % 4] * kFrame);
        if ((phase / 40) % 4 == 3)
            t->SetEulerAngles(t->eulerAngles() + glm::vec3(0, 2, 0));
        soldiers[i]->GetComponent<PlayerRemote>()->SetCrouchStatus((phase / 120) % 2 == 1);
    }
}

void BM_SixteenSoldierBodies(benchmark::State& state) {
    engine::Statics::ResetAll();
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    SoldierBody::Install();
    std::vector<engine::GameObject*> soldiers;
    for (int i = 0; i < 16; ++i) {
        engine::GameObject* root = engine::GameObject::Create("Soldier");
        root->transform()->SetPosition({static_cast<float>(i) * 10, 0, 0});
        root->AddComponent<PlayerRemote>();
        if (!SoldierBody::AssembleBody(*root, false)) {
            state.SkipWithError("the body model did not build");
            return;
        }
        auto* animator = root->GetComponent<ActorAnimator>();
        animator->IsAIDebug = true;
        animator->ChangeWeaponAnimation("Rifle", "Bat");
        soldiers.push_back(root);
    }
    int64_t frame = 0;
    // Warm up: starts, first fades, every stance's set once.
    for (; frame < 400; ++frame) {
        Drive(soldiers, frame);
        runtime.Step(kFrame);
    }
    const int64_t before = test::AllocationCount();
    const double begin = ThreadCpuNanos();
    int64_t frames = 0;
    for (auto _ : state) {
        Drive(soldiers, frame++);
        runtime.Step(kFrame);
        ++frames;
    }
    const double cpu = ThreadCpuNanos() - begin;
    state.counters["us_per_frame"] = cpu / 1e3 / static_cast<double>(frames);
    state.counters["allocs_per_frame"] =
        static_cast<double>(test::AllocationCount() - before) / static_cast<double>(frames);
}

BENCHMARK(BM_SixteenSoldierBodies)->Unit(benchmark::kMicrosecond);

}  // namespace
