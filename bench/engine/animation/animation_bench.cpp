// One frame of 16 soldiers as a battle animates them: each body cross-fades
// its locomotion clip (layer 0) and holds the bend pose on the spine
// (layer 1) with an additive reload blending in and out; each first-person
// rig's animator runs and flips between running and idle; each weapon
// model loops its idle and cross-fades a shot. Reports the time per frame
// (goal: 100 us or less) and the heap allocations per frame once warm
// (goal: none).

#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/animation_assets.h"
#include "engine/animation/animator.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "tests/support/allocation_counter.h"

namespace {

double ThreadCpuNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct Soldier {
    engine::Animation* body;
    engine::Animator* arms;
    engine::Animation* weapon;
};

void Drive(std::vector<Soldier>& soldiers, int64_t frame) {
    const char* moves[] = {"Run2", "StrafeRunLeft2", "Idle", "RunBackwards"};
    for (size_t i = 0; i < soldiers.size(); ++i) {
        Soldier& s = soldiers[i];
        const int64_t phase = frame + static_cast<int64_t>(i) * 7;
        s.body->CrossFade(moves[(phase / 40) % 4], 0.3f);
        engine::AnimationState* bend = (*s.body)["Rifle_Bend"];
        bend->SetTime(0.5f + 0.4f * static_cast<float>((phase % 50) - 25) / 25.0f);
        s.body->CrossFade("Rifle_Bend", 0.2f);
        if (phase % 90 == 0)
            s.body->Blend("Rifle_Reload", 1.0f, 0.3f);
        if (phase % 90 == 45)
            s.body->Blend("Rifle_Reload", 0.0f, 0.3f);
        s.arms->SetBool("IsRunning", (phase / 60) % 2 == 0);
        s.arms->SetFloat("DeltaZ", static_cast<float>(phase % 10) * 0.1f);
        if (phase % 30 == 0)
            s.weapon->CrossFade("Shot", 0.05f);
        else if (phase % 30 == 20)
            s.weapon->CrossFade("Idle", 0.1f);
    }
}

void BM_SixteenSoldiers(benchmark::State& state) {
    engine::Statics::ResetAll();
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    std::vector<Soldier> soldiers;
    for (int i = 0; i < 16; ++i) {
        engine::GameObject* body = engine::AnimationAssets::BuildModel("Animation/Models/Soldier");
        engine::GameObject* arms =
            engine::AnimationAssets::BuildModel("Animation/Models/FirstPersonArms");
        engine::GameObject* weapon = engine::AnimationAssets::BuildModel("Animation/Models/Weapon");
        if (!body || !arms || !weapon) {
            state.SkipWithError("the models did not build");
            return;
        }
        Soldier s{body->GetComponent<engine::Animation>(), arms->GetComponent<engine::Animator>(),
                  weapon->GetComponent<engine::Animation>()};
        engine::Transform* spine =
            body->transform()->Find("Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1");
        for (const char* name : {"Rifle_Bend", "Rifle_Reload"}) {
            engine::AnimationState* st = (*s.body)[name];
            st->AddMixingTransform(spine, true);
            st->SetLayer(1);
            st->SetSpeed(name[6] == 'B' ? 0.0f : 1.0f);
        }
        (*s.body)["Rifle_Reload"]->SetBlendMode(engine::AnimationBlendMode::Additive);
        (*s.weapon)["Idle"]->SetWrapMode(engine::WrapMode::Loop);
        s.weapon->Play("Idle");
        soldiers.push_back(s);
    }
    int64_t frame = 0;
    // Warm up: starts, first fades, list growth.
    for (; frame < 200; ++frame) {
        Drive(soldiers, frame);
        runtime.Step(1.0 / 60);
    }
    const int64_t before = test::AllocationCount();
    const double begin = ThreadCpuNanos();
    int64_t frames = 0;
    for (auto _ : state) {
        Drive(soldiers, frame++);
        runtime.Step(1.0 / 60);
        ++frames;
    }
    const double cpu = ThreadCpuNanos() - begin;
    state.counters["us_per_frame"] = cpu / 1e3 / static_cast<double>(frames);
    state.counters["allocs_per_frame"] =
        static_cast<double>(test::AllocationCount() - before) / static_cast<double>(frames);
}

BENCHMARK(BM_SixteenSoldiers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
