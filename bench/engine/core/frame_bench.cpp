// One frame of 1,000 objects with three components each: one of them has an
// Update, and each object hosts one idle task (a next-frame loop). Reports
// the time per frame and the heap allocations per frame once warm.

#include <benchmark/benchmark.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/task.h"
#include "tests/support/allocation_counter.h"

namespace {

struct Mover : engine::Component {
    float speed = 1.0f;
    void Update() override {
        glm::vec3 p = transform()->localPosition();
        p.x += speed * engine::Time::deltaTime();
        transform()->SetLocalPosition(p);
    }
};
struct Data1 : engine::Component {
    int value = 0;
};
struct Data2 : engine::Component {
    float value = 0;
};

engine::Task Idle() {
    for (;;)
        co_await engine::NextFrame();
}

void BM_Frame(benchmark::State& state) {
    engine::Statics::ResetAll();
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    const int objects = static_cast<int>(state.range(0));
    for (int i = 0; i < objects; ++i) {
        engine::GameObject* o = engine::GameObject::Create("object");
        Mover* m = o->AddComponent<Mover>();
        o->AddComponent<Data1>();
        o->AddComponent<Data2>();
        m->StartTask(Idle());
    }
    // Warm up: Start, list growth, first resumes.
    runtime.RunFrames(10);

    const int64_t before = test::AllocationCount();
    for (auto _ : state)
        runtime.Step(1.0 / 60.0);
    const int64_t allocations = test::AllocationCount() - before;

    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    engine::Statics::ResetAll();
}

}  // namespace

BENCHMARK(BM_Frame)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
