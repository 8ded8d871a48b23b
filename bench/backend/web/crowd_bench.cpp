// 256 clients start at once against the local backend's web server, each
// sending small GETs on its kept-alive connection without pause. Reports the
// median and the worst wait for a client's first answer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "backend/web/region_route.h"
#include "backend/web/web_server.h"
#include "engine/core/log.h"
#include "tests/support/web_crowd.h"

namespace {

void BM_FirstAnswerOfACrowd(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    const int clients = static_cast<int>(state.range(0));
    double median = 0, worst = 0;
    for (auto _ : state) {
        backend::WebServer server;
        backend::RegisterRegionRoute(server, "EU");
        if (!server.Start())
            std::abort();
        test::WebCrowd crowd(server.Port(), clients, "/ajax.php?page=account&act=region");
        if (!crowd.WaitForAll(std::chrono::seconds(120))) {
            state.SkipWithError("not every client was answered within 120 s");
            break;
        }
        crowd.Stop();
        const auto waits = crowd.FirstAnswerSeconds();
        median = waits[waits.size() / 2];
        worst = waits.back();
        server.Stop();
    }
    state.counters["median_first_ms"] = median * 1000;
    state.counters["worst_first_ms"] = worst * 1000;
}
BENCHMARK(BM_FirstAnswerOfACrowd)->Arg(256)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
