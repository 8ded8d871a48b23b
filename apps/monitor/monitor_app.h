#pragma once
// The staff's all-regions monitor as a program: it starts one local backend
// per region (sharing one web key and one realtime key, so one pin covers
// them) unless pointed at backends of its own, signs in to every region
// with the staff account, watches every master server and prints the
// server table and the panel's counters on the terminal.

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/local/local_backend.h"
#include "game/tools/global_stats_monitor.h"

namespace monitor {

struct MonitorOptions {
    // The regions of the embedded backends, one backend each.
    std::vector<std::string> regions{"EU", "AS", "NA"};
    // Regions at other web APIs: code and base URL ("https://host/ajax.php?").
    std::vector<std::pair<std::string, std::string>> remoteRegions;
    std::optional<double> seconds;  // stop after this long; else at Ctrl-C
    std::string logLevel = "warning";
};

std::optional<MonitorOptions> ParseOptions(int argc, char** argv, int& exitCode);

// What each embedded backend runs: one game-logic and two battle servers,
// no bots.
backend::LocalBackendOptions RegionBackendOptions();

// The embedded backends, one per region.
class RegionBackends {
public:
    RegionBackends() = default;
    ~RegionBackends();
    RegionBackends(const RegionBackends&) = delete;
    RegionBackends& operator=(const RegionBackends&) = delete;

    // The first backend makes the keys; the others present the same ones.
    bool Start(const std::vector<std::string>& regions, const backend::LocalBackendOptions& base,
               std::string* error);
    void Stop();
    // Services every backend once (those started without a service thread).
    void Service();

    // Region code and web API base, in start order.
    std::vector<std::pair<std::string, std::string>> RegionUrls() const;
    // Fresh device credentials of each region's staff account.
    std::map<std::string, GlobalStats::StaffCredential> StaffCredentials();
    std::string PinnedKeyHex() const;
    std::string RealtimePinnedKeyHex() const;
    size_t Count() const { return backends_.size(); }
    backend::LocalBackend& At(size_t index) { return *backends_.at(index); }

private:
    std::vector<std::string> regions_;
    std::vector<std::unique_ptr<backend::LocalBackend>> backends_;
};

// The terminal: every table line (a lagged server marked) and the panel's
// counters whenever they change.
class MonitorConsole {
public:
    explicit MonitorConsole(std::FILE* out) : out_(out) {}
    void Attach(GlobalStats::GlobalStatsMonitor& monitor);
    // Prints the panel's labels of the last GUI frame when they changed.
    void ShowPanel();
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    void Print(const std::string& line);

    std::FILE* out_;
    engine::Subscriptions subscriptions_;
    std::string lastPanel_;
    std::vector<std::string> lines_;
};

// The monitor's set-up: region addresses and the walk with the staff's
// credentials. RunMonitor calls it; so do the program's tests.
GlobalStats::GlobalStatsMonitor* InstallMonitor(
    std::vector<std::pair<std::string, std::string>> regionUrls,
    const std::map<std::string, GlobalStats::StaffCredential>& credentials);

// 0 when it ran to its stop, 2 for a set-up error.
int RunMonitor(const MonitorOptions& options, std::FILE* out);

}  // namespace monitor
