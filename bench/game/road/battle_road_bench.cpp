// The client program in a battle against the local backend's bots, in this
// process: a quick battle of team deathmatch on a map of 16 players, reached
// through the program's own set-up and the home window's room connector.
//
// BattleFrame times the client's frames once the room is full and the local
// player lives (the time is the main thread's CPU time of the frame alone;
// the backend's servers run on their own thread). Counters:
//   allocs        heap allocations per frame once warm, made by the client's
//                 own (main) thread
//   alloc_frames  the share of frames in which that thread allocated at all
//   all_allocs    heap allocations per frame over the whole process (the
//                 backend's thread allocates meanwhile too)
//   all_alloc_frames  the share of frames in which anything allocated
//   max_frame_ms  the slowest frame's CPU time
//   up_Bps        bytes per game second the client sent to the battle server
//   up_all_Bps    the same over every realtime link (game-logic hub included)
//   rss_MB        the process's resident size in battle, backend included
//   backend_MB    what the backend alone had made resident before the client
//                 started; rss_MB - backend_MB is the client's share, roughly
//   heap_MB       the allocator's bytes in use (the whole process)
//
// WholeBattle plays a round of three minutes' game time on the fast clock
// (its argument: the speed) from the quick battle's start to the round's
// end, and reports the wall time it took (`wall_s`, also the iteration time).
//
// SHOOTER_BENCH_SHORT=1 in the environment: fewer frames and a one-minute
// round, for a quick check that the benchmarks run.
//
// SHOOTER_BENCH_ALLOC_STACKS=1: BattleFrame also records the call stack of
// every allocation the main thread makes in its timed frames and prints the
// most frequent stacks to standard error at the end (pipe through c++filt;
// frames inside a library show as library(+offset), for addr2line).

#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/allocation_counter.h"
#include "tests/support/battle_road.h"

namespace {

bool Switch(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

bool Short() {
    return Switch("SHOOTER_BENCH_SHORT");
}

// The call stacks of a thread's allocations, kept in storage made up front
// so that recording one allocates nothing.
class AllocationStacks {
public:
    static constexpr int kDepth = 28;
    using Stack = std::array<void*, kDepth>;

    AllocationStacks() {
        samples_.resize(50'000);
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder before recording starts
    }
    void Start() { test::WatchThreadAllocations(&AllocationStacks::Record, this); }
    void Stop() { test::WatchThreadAllocations(nullptr); }

    // The most frequent stacks, most frequent first.
    void Print(int64_t frames, int top = 25) const {
        std::map<Stack, int64_t> counts;
        for (size_t i = 0; i < used_ && i < samples_.size(); ++i)
            ++counts[samples_[i]];
        std::vector<std::pair<int64_t, Stack>> order;
        for (const auto& [stack, n] : counts)
            order.emplace_back(n, stack);
        std::sort(order.begin(), order.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fprintf(stderr, "%zu allocations in %lld frames, %zu stacks\n", used_,
                     static_cast<long long>(frames), order.size());
        for (int i = 0; i < top && i < static_cast<int>(order.size()); ++i) {
            const Stack& stack = order[i].second;
            int depth = 0;
            while (depth < kDepth && stack[depth])
                ++depth;
            std::fprintf(stderr, "---- %lld times\n", static_cast<long long>(order[i].first));
            // The first frames are the watcher's and the allocation function's.
            backtrace_symbols_fd(stack.data(), depth, STDERR_FILENO);
        }
    }

private:
    static void Record(std::size_t, void* context) {
        auto* self = static_cast<AllocationStacks*>(context);
        if (self->used_ < self->samples_.size()) {
            Stack& stack = self->samples_[self->used_];
            stack.fill(nullptr);
            backtrace(stack.data(), kDepth);
        }
        ++self->used_;
    }

    std::vector<Stack> samples_;
    size_t used_ = 0;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool Reach(benchmark::State& state, test::BattleRoad& road) {
    if (!road.Started()) {
        state.SkipWithError(("the backend did not start: " + road.Error()).c_str());
        return false;
    }
    if (!road.ToMenu()) {
        state.SkipWithError(
            ("the menu was not reached; scene " + engine::Scenes::ActiveSceneName()).c_str());
        return false;
    }
    return true;
}

void BattleFrame(benchmark::State& state) {
    test::BattleRoad::Options options;
    options.minutes = Short() ? 1 : 3;
    test::BattleRoad road(options);
    if (!Reach(state, road))
        return;
    if (!road.IntoBattle()) {
        KXPlayerManager* roster = PlayerManager::Instance();
        state.SkipWithError(("no full battle with the local player alive; scene " +
                             engine::Scenes::ActiveSceneName() + ", players " +
                             std::to_string(roster ? roster->Players().size() : 0))
                                .c_str());
        return;
    }
    // Warm: pools, caches and the players' first frames.
    for (int i = 0; i < 120; ++i) {
        road.Frame();
        road.KeepAlive();
    }

    const int64_t sentBattle = road.SentToBattle();
    const int64_t sentAll = road.Traffic().SentTo();
    const int64_t gameStart = road.Clock().MonotonicNanos();
    int64_t allocations = 0;
    int64_t allocatingFrames = 0;
    int64_t allAllocations = 0;
    int64_t allAllocatingFrames = 0;
    int64_t frames = 0;
    double slowest = 0;
    std::unique_ptr<AllocationStacks> stacks;
    if (Switch("SHOOTER_BENCH_ALLOC_STACKS"))
        stacks = std::make_unique<AllocationStacks>();
    for (auto _ : state) {
        const int64_t begin = road.Clock().MonotonicNanos();
        const int64_t allBefore = test::AllocationCount();
        const int64_t allocsBefore = test::ThreadAllocationCount();
        if (stacks)
            stacks->Start();
        const double cpuBefore = ThreadCpuSeconds();
        road.FrameOnly();
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        if (stacks)
            stacks->Stop();
        const int64_t allocs = test::ThreadAllocationCount() - allocsBefore;
        const int64_t all = test::AllocationCount() - allBefore;
        state.SetIterationTime(cpu);
        slowest = std::max(slowest, cpu);
        allocations += allocs;
        allocatingFrames += allocs > 0 ? 1 : 0;
        allAllocations += all;
        allAllocatingFrames += all > 0 ? 1 : 0;
        ++frames;
        road.Pace(begin);
        road.KeepAlive();
    }
    const double gameSeconds =
        static_cast<double>(road.Clock().MonotonicNanos() - gameStart) * 1e-9;
    const auto perFrame = [&](double v) { return frames ? v / static_cast<double>(frames) : 0.0; };
    state.counters["allocs"] = perFrame(static_cast<double>(allocations));
    state.counters["alloc_frames"] = perFrame(static_cast<double>(allocatingFrames));
    state.counters["all_allocs"] = perFrame(static_cast<double>(allAllocations));
    state.counters["all_alloc_frames"] = perFrame(static_cast<double>(allAllocatingFrames));
    if (stacks)
        stacks->Print(frames);
    state.counters["max_frame_ms"] = slowest * 1e3;
    state.counters["up_Bps"] = static_cast<double>(road.SentToBattle() - sentBattle) / gameSeconds;
    state.counters["up_all_Bps"] =
        static_cast<double>(road.Traffic().SentTo() - sentAll) / gameSeconds;
    state.counters["rss_MB"] = static_cast<double>(test::ProcessStatusKb("VmRSS:")) / 1024.0;
    state.counters["backend_MB"] =
        static_cast<double>(road.RssWithBackendKb() - road.RssBeforeBackendKb()) / 1024.0;
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_MB"] =
        static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    KXPlayerManager* roster = PlayerManager::Instance();
    state.counters["players"] = roster ? static_cast<double>(roster->Players().size()) : 0.0;
}
BENCHMARK(BattleFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(Short() ? 60 : 600);

void WholeBattle(benchmark::State& state) {
    test::BattleRoad::Options options;
    options.speed = static_cast<double>(state.range(0));
    options.minutes = Short() ? 1 : 3;
    // The seed data's short rounds would end it after one minute.
    options.roundMinutes = options.minutes;
    for (auto _ : state) {
        test::BattleRoad road(options);
        if (!Reach(state, road))
            return;
        const auto begin = std::chrono::steady_clock::now();
        const int64_t gameBegin = road.Clock().MonotonicNanos();
        if (!road.IntoBattle()) {
            state.SkipWithError("no full battle with the local player alive");
            return;
        }
        int64_t frames = 0;
        const bool over = road.Until(
            [&] {
                road.KeepAlive();
                ++frames;
                return road.RoundsOver() > 0;
            },
            std::chrono::minutes(5));
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!over) {
            state.SkipWithError("the round did not end");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["wall_s"] = wall;
        state.counters["game_s"] =
            static_cast<double>(road.Clock().MonotonicNanos() - gameBegin) * 1e-9;
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["hwm_MB"] = static_cast<double>(test::ProcessStatusKb("VmHWM:")) / 1024.0;
    }
}
BENCHMARK(WholeBattle)->Arg(10)->Arg(20)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
