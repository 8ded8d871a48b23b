// One frame of N objects with three components each: one of them has an
// Update, and each object hosts one idle task (a next-frame loop). Reports
// the time per frame and the heap allocations per frame once warm (an error
// when there are any). The 10,000-object case also reports its figure
// against the 1,000-object one measured in the same run ("x_1000", against
// the median of that case's repetitions). Both count the thread's CPU
// time, as us_per_frame does, so a loaded machine taking the CPU away does
// not skew the ratio.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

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

constexpr int kReference = 1000;
// Per-frame nanoseconds of each repetition of the reference case.
std::vector<double>& ReferenceFrames() {
    static std::vector<double> frames;
    return frames;
}

double ThreadCpuNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
    const double begin = ThreadCpuNanos();
    for (auto _ : state)
        runtime.Step(1.0 / 60.0);
    const double end = ThreadCpuNanos();
    const int64_t allocations = test::AllocationCount() - before;

    const double iterations = static_cast<double>(state.iterations());
    const double frameNanos = (end - begin) / iterations;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / iterations);
    state.counters["us_per_frame"] =
        benchmark::Counter(iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    if (objects == kReference) {
        ReferenceFrames().push_back(frameNanos);
    } else if (!ReferenceFrames().empty()) {
        state.counters["x_1000"] = benchmark::Counter(frameNanos / Median(ReferenceFrames()));
    }
    engine::Statics::ResetAll();
    if (allocations != 0)
        state.SkipWithError("the frame allocates once warm");
}

}  // namespace

// The reference case is registered first so it runs first.
BENCHMARK(BM_Frame)->Arg(kReference)->Arg(10 * kReference)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
