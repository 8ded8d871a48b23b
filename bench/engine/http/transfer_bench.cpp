// Small GETs to the local backend over HTTPS with a pinned key, the
// connections kept and reused: one at a time, and 16 in flight at once.
// Reports requests per second and the median latency of one request.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <vector>

#include "backend/web/region_route.h"
#include "backend/web/web_server.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/http/config.h"
#include "engine/http/transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Backend {
    backend::WebServer server;
    std::string url;

    Backend() {
        engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
        backend::RegisterRegionRoute(server);
        if (!server.Start())
            std::abort();
        engine::http::SetPinnedKey(server.PinnedKeyHex());
        url = server.BaseUrl() + "page=account&act=region&country=";
    }
};

Backend& GetBackend() {
    static Backend backend;
    return backend;
}

void RunUntilIdle() {
    while (engine::http::RunningCount() > 0) {
        engine::FrameHooks::Run(engine::FramePhase::PollIO);
        engine::http::WaitForActivity(5);
    }
}

double Median(std::vector<double>& v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Sends `batch` GETs at once and waits for all; appends each one's latency
// (send to completion, in microseconds). Aborts the run on any failure.
void RunBatch(int batch, std::vector<double>& latencies, benchmark::State* state) {
    const std::string& url = GetBackend().url;
    std::vector<engine::http::TransferPtr> transfers;
    transfers.reserve(static_cast<size_t>(batch));
    const Clock::time_point sent = Clock::now();
    for (int i = 0; i < batch; ++i) {
        auto t = engine::http::Transfer::Get(url);
        t->completed += [&latencies, sent](engine::AsyncOperation&) {
            latencies.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        };
        t->Send();
        transfers.push_back(std::move(t));
    }
    RunUntilIdle();
    for (const auto& t : transfers) {
        if (t->Failed() && state)
            state->SkipWithError(t->error().c_str());
    }
}

void Run(benchmark::State& state, int inFlight) {
    std::vector<double> latencies;
    RunBatch(inFlight, latencies, nullptr);  // opens the connections
    latencies.clear();
    GetBackend().server.Requests().Clear();
    latencies.reserve(1 << 16);
    for (auto _ : state)
        RunBatch(inFlight, latencies, &state);
    state.counters["requests_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * inFlight, benchmark::Counter::kIsRate);
    state.counters["median_latency_us"] = Median(latencies);
    // Client ports the server saw (of its most recent requests): equal to
    // `inFlight` when every connection was reused.
    std::set<int> ports;
    for (const auto& e : GetBackend().server.Requests().Entries())
        ports.insert(e.peerPort);
    state.counters["connections"] = static_cast<double>(ports.size());
}

void BM_HttpsGetSequential(benchmark::State& state) {
    Run(state, 1);
}
void BM_HttpsGet16InFlight(benchmark::State& state) {
    Run(state, 16);
}

BENCHMARK(BM_HttpsGetSequential)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpsGet16InFlight)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
