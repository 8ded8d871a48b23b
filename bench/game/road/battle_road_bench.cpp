// The client program in a battle against the local backend's bots, in this
// process: a quick battle of team deathmatch on a map of 16 players, reached
// through the program's own set-up and the home window's room connector.
//
// BattleFrame times the client's frames once the room is full and the local
// player lives (the time is the main thread's CPU time of the frame alone;
// the backend's servers run on their own thread). Counters:
//   allocs        heap allocations per frame once warm (the whole process:
//                 the backend's thread allocates too, so this is an upper bound)
//   alloc_frames  the share of frames that allocated at all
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

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/allocation_counter.h"
#include "tests/support/battle_road.h"

namespace {

bool Short() {
    const char* v = std::getenv("SHOOTER_BENCH_SHORT");
    return v && *v && std::string(v) != "0";
}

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
    int64_t frames = 0;
    double slowest = 0;
    for (auto _ : state) {
        const int64_t begin = road.Clock().MonotonicNanos();
        const int64_t allocsBefore = test::AllocationCount();
        const double cpuBefore = ThreadCpuSeconds();
        road.FrameOnly();
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        const int64_t allocs = test::AllocationCount() - allocsBefore;
        state.SetIterationTime(cpu);
        slowest = std::max(slowest, cpu);
        allocations += allocs;
        allocatingFrames += allocs > 0 ? 1 : 0;
        ++frames;
        road.Pace(begin);
        road.KeepAlive();
    }
    const double gameSeconds =
        static_cast<double>(road.Clock().MonotonicNanos() - gameStart) * 1e-9;
    const auto perFrame = [&](double v) { return frames ? v / static_cast<double>(frames) : 0.0; };
    state.counters["allocs"] = perFrame(static_cast<double>(allocations));
    state.counters["alloc_frames"] = perFrame(static_cast<double>(allocatingFrames));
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
