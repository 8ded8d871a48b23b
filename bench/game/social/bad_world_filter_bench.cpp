// The bad-word filter on a battle chat line: every pattern of the shipped
// full list runs over the whole line, so the cost is the list's length times
// the line's.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/log.h"
#include "game/social/bad_world_filter.h"

namespace {

void BM_CheckChatLine(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    std::string line;
    while (line.size() < static_cast<size_t>(state.range(0)))
        line += "gg wp, nice shot! привет, как дела? ";
    line.resize(static_cast<size_t>(state.range(0)));
    BadWorldFilter::Check("warm up");  // builds the patterns once
    for (auto _ : state)
        benchmark::DoNotOptimize(BadWorldFilter::Check(line));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckChatLine)->Arg(40)->Arg(500);

}  // namespace

BENCHMARK_MAIN();
