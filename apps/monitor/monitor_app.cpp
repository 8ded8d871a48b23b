/*
 * Turns command-line options into a running monitor that prints server lines and panel counters
 * until a signal or a time limit. RunMonitor starts the embedded backends first, because their
 * keys, addresses and staff credentials feed everything after: the pins, the region list and the
 * walk that InstallMonitor begins. From then on the console gets table lines through events and
 * reads the panel once per loop turn. Teardown follows the loop and ends by resetting the engine's
 * statics.
 */
#include "apps/monitor/monitor_app.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "engine/http/config.h"
#include "engine/imgui/gui.h"
#include "engine/realtime/peer.h"
#include "engine/realtime/transport.h"
#include "engine/realtime_net/realtime_transport.h"
#include "engine/render/screen.h"
#include "engine/transport/key_pin.h"
#include "game/net/accept_all_certificates_signed_with_a_specific_key_public_key.h"
#include "game/net/web_urls.h"

namespace monitor {
namespace {

// The handler only sets this flag, since little else is allowed in a signal handler; the run loop
// reads it on each turn.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// Serves both as the list of names the parser accepts and as the lookup in RunMonitor, so a level
// added here works in both places.
const std::map<std::string, engine::LogLevel> kLogLevels = {{"debug", engine::LogLevel::Debug},
                                                            {"info", engine::LogLevel::Info},
                                                            {"warning", engine::LogLevel::Warning},
                                                            {"error", engine::LogLevel::Error},
                                                            {"off", engine::LogLevel::Off}};

}  // namespace

std::optional<MonitorOptions> ParseOptions(int argc, char** argv, int& exitCode) {
    MonitorOptions opt;
    CLI::App app{"The staff's monitor of every region's battle and game-logic servers"};
    app.add_option("--regions", opt.regions,
                   "Regions of the embedded backends, one local backend each (none: only "
                   "--remote)")
        ->delimiter(',');
    std::vector<std::string> remote;
    app.add_option("--remote", remote,
                   "A region at another web API, CODE=https://host:port/ajax.php? (repeatable); "
                   "it must present the embedded backends' key");
    app.add_option("--seconds", opt.seconds, "Stop after this many seconds (default: at Ctrl-C)");
    app.add_option("--log-level", opt.logLevel, "debug, info, warning, error or off")
        ->check(CLI::IsMember(kLogLevels));
    try {
        app.parse(argc, argv);
        for (const std::string& r : remote) {
            // Splits at the first '=' only, so a URL may hold more of them: "AS=u?a=b" gives "AS"
            // and "u?a=b". An empty code is refused.
            const size_t eq = r.find('=');
            if (eq == std::string::npos || eq == 0)
                throw CLI::ValidationError("--remote", "must be CODE=URL");
            opt.remoteRegions.emplace_back(r.substr(0, eq), r.substr(eq + 1));
        }
        // Written as a negated >= so that NaN is refused too; a plain < 0 test would let it
        // through.
        if (opt.seconds && !(*opt.seconds >= 0))
            throw CLI::ValidationError("--seconds", "must be a number of seconds, 0 or more");
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports a request for help as a ParseError, so --help ends here as well; exit
        // prints the message and gives the matching code, 0 for help.
        exitCode = app.exit(e);
        return std::nullopt;
    }
    return opt;
}

// [SECTION] region backends

backend::LocalBackendOptions RegionBackendOptions() {
    backend::LocalBackendOptions options;
    options.gameLogicServers = 1;
    options.battleServers = 2;
    options.bots = false;
    return options;
}

RegionBackends::~RegionBackends() {
    Stop();
}

bool RegionBackends::Start(const std::vector<std::string>& regions,
                           const backend::LocalBackendOptions& base, std::string* error) {
    for (const std::string& region : regions) {
        backend::LocalBackendOptions options = base;
        // With EU, AS and NA, EU starts on the base options alone, then AS and NA copy its web
        // certificate, web key and realtime identity. The first backend must therefore be running
        // before the next one's options are made.
        if (!backends_.empty()) {
            auto [cert, key] = backends_.front()->WebIdentityPem();
            options.web.certPem = std::move(cert);
            options.web.keyPem = std::move(key);
            options.realtimeIdentity = backends_.front()->RealtimeIdentity();
        }
        auto local = std::make_unique<backend::LocalBackend>();
        std::string why;
        if (!local->Start(options, &why)) {
            // Regions started before the failing one keep running until Stop or the destructor
            // ends them.
            if (error)
                *error = "region " + region + ": " + why;
            return false;
        }
        local->Api().SetDefaultRegion(region);
        // Both vectors grow together and only after a successful start, so index i names the same
        // region in each; RegionUrls and StaffCredentials depend on that.
        backends_.push_back(std::move(local));
        regions_.push_back(region);
    }
    return true;
}

void RegionBackends::Stop() {
    for (auto& local : backends_)
        local->Stop();
    // Emptying the lists makes a second Stop harmless, as when the destructor runs after
    // RunMonitor has already stopped the backends.
    backends_.clear();
    regions_.clear();
}

void RegionBackends::Service() {
    for (auto& local : backends_)
        local->Service();
}

std::vector<std::pair<std::string, std::string>> RegionBackends::RegionUrls() const {
    std::vector<std::pair<std::string, std::string>> urls;
    for (size_t i = 0; i < backends_.size(); ++i)
        urls.emplace_back(regions_[i], backends_[i]->BaseUrl());
    return urls;
}

std::map<std::string, GlobalStats::StaffCredential> RegionBackends::StaffCredentials() {
    std::map<std::string, GlobalStats::StaffCredential> credentials;
    for (size_t i = 0; i < backends_.size(); ++i) {
        auto& accounts = backends_[i]->Api().Account();
        for (uint32_t staff : accounts.StaffIds()) {
            // The first staff account that can be issued credentials stands for its region and the
            // rest are passed over. A region where none can has no entry in the map.
            if (auto issued = accounts.IssueCredentials(staff)) {
                credentials[regions_[i]] = {issued->account.reguid, issued->regtoken};
                break;
            }
        }
    }
    return credentials;
}

std::string RegionBackends::PinnedKeyHex() const {
    // The backends share the first one's key, so its pin covers them; with no backends the result
    // is an empty string.
    return backends_.empty() ? std::string() : backends_.front()->PinnedKeyHex();
}

std::string RegionBackends::RealtimePinnedKeyHex() const {
    return backends_.empty() ? std::string() : backends_.front()->RealtimePinnedKeyHex();
}

// [SECTION] console

void MonitorConsole::Attach(GlobalStats::GlobalStatsMonitor& monitor) {
    using State = GlobalStats::BaseServerMonitor::ServerStateType;
    // The callbacks hold this, so the console must stay alive and in place for as long as they are
    // subscribed.
    subscriptions_ += monitor.OnClearEvent.Subscribe([this] { Print("--"); });
    subscriptions_ += monitor.OnNewLogEvent.Subscribe(
        [this](const std::string& line, const std::string&, State state) {
            Print(state == State::Lagged ? line + "  <- lagged" : line);
        });
}

void MonitorConsole::ShowPanel() {
    std::string panel;
    for (const engine::GuiItem& item : engine::Gui::Drawn())
        if (item.kind == engine::GuiItem::Kind::Label)
            panel += (panel.empty() ? "" : "  ") + item.text;
    // Labels "a" and "b" form one line with two spaces between them. An empty panel leaves
    // lastPanel_ alone, so the same counters coming back after a blank frame aren't printed again.
    if (panel.empty() || panel == lastPanel_)
        return;
    lastPanel_ = panel;
    Print("panel: " + panel);
}

void MonitorConsole::Print(const std::string& line) {
    lines_.push_back(line);
    // With a null stream the lines are still collected for Lines(), just not written. The flush
    // makes each line appear at once even when the output is a pipe or a file.
    if (out_) {
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
    }
}

// [SECTION] set-up and run

GlobalStats::GlobalStatsMonitor* InstallMonitor(
    std::vector<std::pair<std::string, std::string>> regionUrls,
    const std::map<std::string, GlobalStats::StaffCredential>& credentials) {
    auto* monitor = GlobalStats::GlobalStatsMonitor::Instance();
    // The addresses are set before StartWalk, which is given only the credentials and no URLs.
    monitor->SetRegionUrls(std::move(regionUrls));
    monitor->StartWalk(credentials, 0, "");
    return monitor;
}

int RunMonitor(const MonitorOptions& opt, std::FILE* out) {
    const auto level = kLogLevels.find(opt.logLevel);
    engine::Log::SetConsoleLevel(level != kLogLevels.end() ? level->second
                                                           : engine::LogLevel::Warning);
    engine::Runtime runtime;
    // The panel lays out on a screen of this size.
    engine::Screen::SetResolution(1280, 720, false);

    RegionBackends backends;
    std::string error;
    if (!backends.Start(opt.regions, RegionBackendOptions(), &error)) {
        std::fprintf(out, "monitor: the embedded backends did not start: %s\n", error.c_str());
        return 2;
    }
    // The pins are installed before InstallMonitor starts the walk below. The web pin goes to two
    // holders, while the realtime transports get a separate one.
    engine::http::SetPinnedKey(backends.PinnedKeyHex());
    AcceptAllCertificatesSignedWithASpecificKeyPublicKey::SetPUBLIC_KEY(backends.PinnedKeyHex());
    engine::transport::RealtimeTransportSettings realtime;
    realtime.client.pinnedKeyHex = backends.RealtimePinnedKeyHex();
    engine::transport::InstallRealtimeTransports(realtime);

    auto urls = backends.RegionUrls();
    for (const auto& remote : opt.remoteRegions)
        urls.push_back(remote);
    if (urls.empty()) {
        std::fprintf(out, "monitor: no region to watch\n");
        return 2;
    }
    for (const auto& [region, url] : urls)
        std::fprintf(out, "region %s at %s\n", region.c_str(), url.c_str());
    MonitorConsole console(out);
    console.Attach(*InstallMonitor(urls, backends.StaffCredentials()));

    // Cleared before the handlers go in: a previous run in this process may have left it set, and
    // clearing it later could lose an early signal.
    g_stop = 0;
    auto oldInt = std::signal(SIGINT, OnSignal);
    auto oldTerm = std::signal(SIGTERM, OnSignal);
    // Returning false ends the loop. The limit is compared with the time since the engine's
    // start-up, not since this call, and --seconds 0 still shows the panel once before stopping.
    runtime.RunRealTime([&] {
        console.ShowPanel();
        return !g_stop && (!opt.seconds || engine::Time::realtimeSinceStartup() < *opt.seconds);
    });
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    // Scenes are unloaded while the backends still run; the transports are removed only after the
    // backends stop, and the statics are reset last.
    engine::Scenes::UnloadAll();
    backends.Stop();
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
    engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
    engine::Statics::ResetAll();
    return 0;
}

}  // namespace monitor
