// The local backend as a standalone server: the web API over HTTPS and the
// realtime servers, until interrupted.

#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "backend/local/local_backend.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/resources/resources.h"

namespace {
// The only state the handler shares with main: volatile sig_atomic_t is a type a signal handler
// may portably write, so the handler does nothing beyond setting it.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    backend::LocalBackendOptions options;
    // Set before parsing and bound to no option, so the command line can't turn it off.
    options.checkMoves = true;
    std::string data;
    std::string keyFile;
    bool debug = false;
    CLI::App app{"Local backend: web API and realtime servers"};
    app.add_option("--host", options.web.host, "Address to listen on");
    app.add_option("--web-port", options.web.port, "Port of the web API (0: a free one)");
    app.add_option("--cert", options.web.certPemPath, "Certificate PEM file (with --key)");
    app.add_option("--key", options.web.keyPemPath, "Private key PEM file (with --cert)");
    app.add_option("--data", data, "Data folder (default: the checkout's data/)");
    app.add_option(
        "--write-pinned-key", keyFile,
        "Write the keys in pinned form to this file: the web API's, then the realtime servers'");
    std::string store;
    app.add_option(
        "--store", store,
        "State file of accounts' chests and balances (default: local_backend/state.sqlite in the "
        "user's data directory)");
    app.add_flag("--debug", debug, "Log every request");
    // The leading "!" makes this a negative flag: giving --no-bots stores false in options.bots,
    // and leaving it out keeps the struct's default.
    app.add_flag("!--no-bots", options.bots,
                 "Leave battle rooms to the players who join them (no bot players)");
    // The macro returns from main on a parse error or --help, so nothing below has run by then.
    CLI11_PARSE(app, argc, argv);
    // Compares emptiness, not the paths: both given or both absent passes, while --cert alone
    // gives false != true and exits with 2.
    if (options.web.certPemPath.empty() != options.web.keyPemPath.empty()) {
        std::fprintf(stderr, "backend: --cert and --key go together\n");
        return 2;
    }
    if (!data.empty())
        engine::Resources::SetDataFolder(data);
    engine::Log::SetConsoleLevel(debug ? engine::LogLevel::Debug : engine::LogLevel::Info);
    // Copied only after parsing, so that --host reaches the realtime servers too.
    options.realtimeHost = options.web.host;
    // --store replaces the whole path, file name included, not just the folder.
    options.storeFile =
        store.empty() ? engine::Device::PersistentDataPath() / "local_backend" / "state.sqlite"
                      : std::filesystem::path(store);

    backend::LocalBackend local;
    std::string error;
    if (!local.Start(options, &error)) {
        std::fprintf(stderr, "backend: %s\n", error.c_str());
        return 1;
    }
    std::printf("web API: %s\npinned key: %s\nrealtime pinned key: %s\n", local.BaseUrl().c_str(),
                local.PinnedKeyHex().c_str(), local.RealtimePinnedKeyHex().c_str());
    for (const auto& e : local.Endpoints())
        std::printf("%s server (%s): %s\n", backend::ServerRoleName(e.role),
                    e.transport == engine::realtime::TransportKind::Udp ? "udp" : "tcp",
                    e.address.c_str());
    if (local.Endpoints().empty())
        std::printf("realtime servers: none (no network transport installed)\n");
    if (!keyFile.empty()) {
        std::FILE* f = std::fopen(keyFile.c_str(), "w");
        if (!f) {
            std::fprintf(stderr, "backend: cannot write %s\n", keyFile.c_str());
            return 1;
        }
        // The web API's key, then the realtime servers' key.
        std::fprintf(f, "%s\n", local.PinnedKeyHex().c_str());
        // The second line is left out when there is no realtime key, so a reader must accept one
        // line or two.
        if (!local.RealtimePinnedKeyHex().empty())
            std::fprintf(f, "%s\n", local.RealtimePinnedKeyHex().c_str());
        std::fclose(f);
    }
    // Stdout to a pipe or file is usually block-buffered; without the flush, a process waiting for
    // these lines might not see them while the server runs.
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The flag is polled, so a signal is noticed within about 50 ms and Stop runs on the main
    // thread, not inside the handler.
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    local.Stop();
    return 0;
}
