// One frame of remote transform playback for a full room: 15 remote players
// in the default mode, each with a buffer of 20 states, the frame's network
// time advancing 16 ms. The first half of the run interpolates, the second
// extrapolates past the newest state. Counter: `allocs` is heap allocations
// per frame, which must stay 0.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/battle/network_transform_interpolation.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr int kPlayers = 15;

void BM_PlaybackFrame(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    NetworkDev::SetRoomDefaults();
    std::array<engine::Transform*, kPlayers> objects{};
    std::array<NetworkTransformInterpolation, kPlayers> players;
    for (int p = 0; p < kPlayers; ++p) {
        objects[p] = engine::GameObject::Create("Remote")->transform();
        players[p].StartReceiving(*objects[p]);
        for (int64_t ms = 0; ms < 2000; ms += 100) {
            NetworkTransform t;
            t.position = {ms / 100.0f + p, 0, ms / 200.0f};
            t.speed = {5.0f, static_cast<float>((ms / 10 + p * 20) % 360), 0};
            t.timeStamp = ms;
            players[p].ReceiveTransform(t, ms * 10000);
        }
    }
    int64_t now = 1500;
    int64_t frames = 0;
    const int64_t before = test::AllocationCount();
    for (auto _ : state) {
        for (int p = 0; p < kPlayers; ++p)
            players[p].Playback(now, 0.016f, *objects[p]);
        now += 16;
        if (now > 2600)
            now = 1500;
        ++frames;
    }
    state.counters["allocs"] =
        static_cast<double>(test::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_PlaybackFrame);

}  // namespace

BENCHMARK_MAIN();
