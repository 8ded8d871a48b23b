// One battle server holding 8 rooms of 16 players each, every player
// sending its transform at the room's send interval (100 ms of battle
// time). One iteration is one server tick of that interval: the host reads
// the 128 transforms, the rooms check them and relay each to the other 15
// players, and the round clocks run. The players' own work is not counted.
// Goal: at most 1 ms of CPU per tick for all 8 rooms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "engine/realtime/loopback.h"
#include "tests/support/recording_client.h"

namespace {

using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;

constexpr int kRooms = 8;
constexpr int kPerRoom = 16;

// Brings the backend to a steady state before timing: it starts the server, connects the players,
// fills the rooms one by one and drops the events this caused. Clients and server share one manual
// clock and a loopback network.
struct Arena {
    Arena() {
        backend::LocalBackendOptions options;
        options.udp = net;
        options.tcp = net;
        // Without a service thread the backend's work runs inside the Service calls made here, so
        // the benchmark can time it.
        options.serviceThread = false;
        options.clock = &clock;
        options.battleServers = 1;
        options.bots = false;  // the figure is for player traffic alone
        std::string error;
        if (!local.Start(options, &error))
            throw std::runtime_error(error);
        std::string address;
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.transport == TransportKind::Udp)
                address = e.address;
        for (int i = 0; i < kRooms * kPerRoom; ++i) {
            const int32_t user = 1000 + i;
            // The session is opened under the same user and key the client is given, before that
            // client connects.
            local.Web().Sessions().Open(user, "key-" + std::to_string(user));
            players.push_back(std::make_unique<test::RecordingClient>(
                clock, net, user, "key-" + std::to_string(user)));
            players.back()->Connect(address);
        }
        Until([&] {
            for (auto& p : players)
                if (!p->Connected())
                    return false;
            return true;
        });
        for (int r = 0; r < kRooms; ++r) {
            const std::string name = "Bench Room " + std::to_string(r);
            for (int i = 0; i < kPerRoom; ++i) {
                auto& p = *players[static_cast<size_t>(r * kPerRoom + i)];
                Table props{{uint8_t{1}, name}};
                // Only a room's first player sends the full property table; the other 15 send just
                // the name.
                if (i == 0)
                    props = Table{{uint8_t{3}, int16_t{60}}, {uint8_t{4}, int16_t{1000}},
                                  {uint8_t{5}, false},       {uint8_t{6}, int16_t{0}},
                                  {uint8_t{7}, int16_t{0}},  {uint8_t{8}, uint8_t{2}},
                                  {uint8_t{9}, "Harbour"},   {uint8_t{10}, int16_t{kPerRoom}},
                                  {uint8_t{1}, name}};
                p.JoinRoom(name, props);
                // Pumping until an answer is there keeps the joins in order, the full table ahead
                // of the rest.
                Until([&] { return !p.answers.empty(); });
                p.Raise(84, std::nullopt);
                // The value alternates between 1 and 2, so each room gets eight players of each.
                p.Raise(100,
                        Value(Table{{uint8_t{239}, int16_t{static_cast<int16_t>(1 + i % 2)}}}));
            }
        }
        Until([&] {
            for (auto& p : players)
                if (p->Count(100) == 0)
                    return false;
            return true;
        });
        for (auto& p : players)
            p->events.clear();
    }
    template <class F>
    void Until(F done) {
        // The condition is tested before each pump, and the cap ends the wait after 100000 pumps,
        // 100 seconds of the manual clock.
        for (int i = 0; i < 100000 && !done(); ++i)
            Pump();
    }
    void Pump() {
        for (auto& p : players)
            p->Service();
        local.Service();
        clock.AdvanceNanos(1000000);
    }

    // Declaration order matters: the network is built from the clock, and the backend and players,
    // destroyed first, use both.
    engine::ManualClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> net =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;
    std::vector<std::unique_ptr<test::RecordingClient>> players;
};

void BM_BattleServerTick(benchmark::State& state) {
    Arena arena;
    float x = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Moving x each time keeps a transform from repeating the one before.
        x += 0.1f;
        for (auto& p : arena.players) {
            p->Raise(99,
                     Value(Table{{uint8_t{1}, x},
                                 {uint8_t{2}, 0.5f},
                                 {uint8_t{3}, 20.0f},
                                 {uint8_t{4}, 0.5f},
                                 {uint8_t{5}, 90.0f}}),
                     false);
            // The clients are serviced while timing is paused, so their sending stays out of the
            // figure.
            p->Service();
        }
        // The clock jumps a full 100 ms send interval at once, so the single Service call below
        // covers one tick.
        arena.clock.AdvanceNanos(100000000);
        state.ResumeTiming();
        arena.local.Service();
        state.PauseTiming();
        for (auto& p : arena.players) {
            p->Service();
            // Clearing here stops the recorded events from piling up over the iterations.
            p->events.clear();
        }
        state.ResumeTiming();
    }
    state.counters["players"] = kRooms * kPerRoom;
}
// Process CPU time also counts work done on threads other than the benchmark's own.
BENCHMARK(BM_BattleServerTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
