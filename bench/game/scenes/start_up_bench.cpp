// The main loading chain from its scene to "Menu" against the in-process
// local backend: every web answer, the IP check on the loopback network and
// every loader, timed on the wall clock. The first iteration signs up a new
// device; the later ones sign in with its stored credentials, as a second
// start does. Counter: `seconds_to_menu`, the mean wall time of one road.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/device/device.h"
#include "engine/realtime/transport.h"
#include "game/scenes/start_up_scenes.h"
#include "game/scenes/start_up_services.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_client_driver.h"

namespace {

void StartToMenu(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Off);
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};
    if (!server.started) {
        state.SkipWithError("the local backend did not start");
        return;
    }
    engine::Device::SetPlatform(engine::Platform::Android);
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, server.network);
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, server.network);
    game::scenes::RegisterStartUpScenes();
    game::scenes::InstallStartUpServices();
    engine::Scenes::Register("Menu", [] { engine::GameObject::Create("Menu"); });

    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine::Scenes::Load("FirstLoadingMain");
        const bool reached = web.Drive([] { return engine::Scenes::ActiveSceneName() == "Menu"; });
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!reached) {
            state.SkipWithError("the menu was not reached");
            break;
        }
    }
    state.counters["seconds_to_menu"] =
        state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0.0;
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
}

BENCHMARK(StartToMenu)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
