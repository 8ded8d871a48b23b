// Bytes a second that one moving player's transforms take at the default
// send interval: 60 frames a second of network time, a transform whenever
// more than NetworkDev::TPS ms passed since the last, the average ping
// riding on one every 2 s, each encoded as the RaiseEvent operation the
// battle listener sends. Counter: `bytes_per_s` (goal: at most 3 KB/s; the
// transport's framing comes on top).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "game/battle/network_transform.h"
#include "game/matchmaking/network_dev.h"

namespace {

namespace rt = engine::realtime;

constexpr uint8_t kRaiseEvent = 253;
constexpr uint8_t kDataKey = 245;
constexpr uint8_t kCodeKey = 244;
constexpr uint8_t kMove = 99;
constexpr uint8_t kPing = 81;
constexpr int64_t kPingPeriodMs = 2000;

void BM_MovingPlayerTrafficSecond(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    NetworkDev::SetRoomDefaults();
    rt::Table table;
    rt::Table wrap;
    std::vector<uint8_t> out;
    NetworkTransform t;
    int64_t now = 0;
    int64_t lastSend = 0;
    int64_t lastPing = 0;
    int64_t bytes = 0;
    int64_t seconds = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            now += 1000 / 60;
            if (lastSend != 0 && now - lastSend <= NetworkDev::TPS)
                continue;
            lastSend = now;
            t.position += glm::vec3(0.3f, 0.0f, 0.1f);
            t.speed = {5.0f, static_cast<float>(now % 360), 0.0f};
            t.timeStamp = 1'700'000'000'000 + now;
            table.Clear();
            t.WriteTo(table, false);
            if (now - lastPing > kPingPeriodMs) {
                table.Set(kPing, int16_t{48});
                lastPing = now;
            }
            wrap.Clear();
            wrap.Set(kDataKey, table);
            wrap.Set(kCodeKey, kMove);
            out.clear();
            rt::EncodeOperationRequest(kRaiseEvent, wrap, out);
            bytes += static_cast<int64_t>(out.size());
        }
        ++seconds;
    }
    state.counters["bytes_per_s"] = static_cast<double>(bytes) / static_cast<double>(seconds);
}
BENCHMARK(BM_MovingPlayerTrafficSecond);

}  // namespace
