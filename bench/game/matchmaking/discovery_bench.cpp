// One discovery pass over twelve battle servers of the in-process local
// backend (loopback network, serviced in the benchmark's thread), from the
// query to the room a quick battle would try first, on the wall clock.
// Counter: `ms_to_room`, the mean wall time of one pass.

#include <benchmark/benchmark.h>

#include <any>
#include <chrono>
#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/realtime/transport.h"
#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/room_list_manager.h"
#include "game/net/auth.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/recording_client.h"
#include "tests/support/web_client_driver.h"

namespace {

// With no service thread the servers advance only when this benchmark drives them. The twelve
// battle servers have indices 0 to 11.
backend::LocalBackendOptions Servers() {
    backend::LocalBackendOptions options;
    options.serviceThread = false;
    options.gameLogicServers = 1;
    options.battleServers = 12;
    return options;
}

// Signs in, connects to the game-logic server and has a second client open a room, all before the
// loop. Each iteration then times one query up to its refresh event and the count of rooms found.
void DiscoveryPass(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Off);
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server(Servers());
    test::WebClientDriver web{runtime, server};
    if (!server.started) {
        state.SkipWithError("the local backend did not start");
        return;
    }
    // Both transports are pointed at the in-process network before anything connects.
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, server.network);
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, server.network);
    int valid = 0;
    // Subscribed before the check starts, so an early answer is not missed. The handler writes to
    // a local variable, hence its removal once the wait is over.
    auto token = Auth::OnValid() += [&](const std::any&) { valid = 1; };
    Auth::Check();
    // The result is not looked at here; the connection wait below is what stops the benchmark with
    // an error.
    web.Drive([&] { return valid != 0; });
    Auth::OnValid() -= token;
    BattleServersManager::RegisterWithHub();
    ConnectionManager::Instance()->Restart();
    if (!web.Drive([] { return ConnectionManager::GMNetworkManager()->Connected(); })) {
        state.SkipWithError("no game-logic connection");
        return;
    }
    // One room on the last server, so the pass ends in a chosen room.
    std::string address;
    // Index 11 is the last of the twelve. The transport is compared too, so that only a UDP
    // address is taken.
    for (const auto& e : server.local.Endpoints())
        if (e.role == backend::ServerRole::Battle && e.index == 11 &&
            e.transport == engine::realtime::TransportKind::Udp)
            address = e.address;
    // The session is opened with the same id and key that the owner client presents when it
    // connects.
    server.local.Web().Sessions().Open(90, "key-90");
    test::RecordingClient owner(server.clock, server.network, 90, "key-90");
    owner.Connect(address);
    // The owner is a separate client, so every wait that depends on it has to service it inside
    // the condition.
    web.Drive([&] {
        owner.Service();
        return owner.Connected();
    });
    owner.JoinLobby();
    web.Drive([&] {
        owner.Service();
        return owner.Count(252) > 0;
    });
    using engine::realtime::Table;
    owner.JoinRoom("Red Fox Den", Table{{uint8_t{3}, int16_t{5}},
                                        {uint8_t{4}, int16_t{30}},
                                        {uint8_t{5}, false},
                                        {uint8_t{6}, int16_t{0}},
                                        {uint8_t{7}, int16_t{99}},
                                        {uint8_t{13}, int16_t{1}},
                                        {uint8_t{8}, uint8_t{2}},
                                        {uint8_t{9}, "Harbour"},
                                        {uint8_t{10}, int16_t{8}},
                                        {uint8_t{1}, "Red Fox Den"}});
    // Any answer ends this wait, whether or not the room was made. Without a room the first pass
    // finds none and reports the error.
    web.Drive([&] {
        owner.Service();
        return !owner.answers.empty();
    });

    BattleServersManager* discovery = BattleServersManager::Instance();
    double total = 0;
    for (auto _ : state) {
        // Wall time is needed because the engine runs on a manual clock.
        const auto start = std::chrono::steady_clock::now();
        // Empty means that no refresh has ended yet, which keeps a pass without an answer apart
        // from one that answered false.
        std::optional<bool> result;
        // Subscribed before the query, so a refresh that finishes at once is still seen. The
        // result is fresh in each pass, so an earlier answer cannot end this one.
        auto sub = discovery->OnRefreshServers.Subscribe([&](bool ok) { result = ok; });
        discovery->QueryBattleServers(false);
        const bool ended = web.Drive([&] {
            owner.Service();
            return result.has_value();
        });
        size_t rooms = 0;
        for (const auto& [s, list] : RoomListManager::Instance()->Rooms())
            rooms += list.size();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The order matters: the result may be read only after the wait is known to have ended,
        // since it is empty otherwise.
        if (!ended || !*result || rooms == 0) {
            state.SkipWithError("the pass found no room");
            break;
        }
    }
    // The total is in seconds: 0.5 over 20 passes gives 25 ms. The test avoids dividing by zero.
    state.counters["ms_to_room"] =
        state.iterations() > 0 ? 1000.0 * total / static_cast<double>(state.iterations()) : 0.0;
    // The network belongs to the local fixture, so the transports let go of it before the fixture
    // is destroyed.
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
}

}  // namespace

// A fixed count keeps the library from repeating the costly set-up to find one, and real time
// includes any waiting that CPU time would leave out.
BENCHMARK(DiscoveryPass)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
