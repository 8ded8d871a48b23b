#pragma once
// Between the master session and whoever wants the master's battle-server
// list: discovery asks through ListUpdate and takes lists through
// OnServerList; staff reporting keeps a short history per battle server and
// turns it into ordered rows with warnings. Three refused list requests in
// one run switch the master list off (discovery then refreshes by itself).
// A persistent component, made on first use. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/realtime/value.h"

class MasterServerMonitor : public engine::Component {
public:
    static constexpr int64_t MONITOR_PERIOD = 50000000;  // 5 s in 100 ns ticks
    static constexpr int32_t MAX_GS_CPU_USAGE = 95;
    static constexpr int32_t MAX_GS_MEMORY_USAGE = 500;
    static constexpr int32_t MAX_GS_LAG_USAGE = 80;
    static constexpr int32_t MAX_GS_REPORT_TIME = 10;
    static constexpr int32_t MAX_LS_CPU_USAGE = 95;
    static constexpr int32_t MAX_LS_MEMORY_USAGE = 2200;
    static constexpr size_t MAX_HISTORY = 20;

    enum class ServerStateType : uint8_t { Normal = 0, Lagged = 1, Restarting = 2 };

    struct ServerState {
        int32_t peerCount = 0;
        uint8_t cpuUsage = 0;
        int16_t memory = 0;
        int16_t lag = 0;
        int16_t disconnectConnect = 0;
        float reportTime = 0;  // seconds since start when read
        int16_t ping = 0;
        std::optional<engine::realtime::Table> glServerLoads;
    };
    struct ServerReport {
        int32_t key = 0;
        std::string serverIP;
        ServerState serverState;
        ServerStateType stateType = ServerStateType::Normal;
        std::string name;
    };
    struct GameLogicReport {
        std::string name;
        float cpu = 0;
        int16_t ram = 0;
        ServerStateType stateType = ServerStateType::Normal;
    };

    static MasterServerMonitor* Instance();

    // Discovery's list request.
    void ListUpdate();
    // Master events 223 (the list) and 206 (the master's own state).
    void OnReport(const engine::realtime::Table& list);
    void OnReportState(const engine::realtime::Table& state);
    // Every fixed step while reporting: both requests every 5 s.
    void AskRefreshing();
    void ResetData();
    // One argument toggles reporting; "-d" [server] sets or clears the
    // detail server; "-l" alone toggles the master list.
    void ProcessCommand(const std::vector<std::string>& args);

    bool Report() const { return _report; }
    void SetReport(bool on);
    int32_t FailConnectServer() const { return _failConnectServer; }
    int64_t LastServerListTime() const { return _lastServerListTime; }
    const std::string& DetailServer() const { return _detailServer; }
    const std::map<std::string, std::deque<ServerState>>& StateQueue() const { return _stateQueue; }
    // The rows of the last staff report, in key order, and the master's row.
    const std::vector<ServerReport>& LastReports() const { return _lastReports; }
    const std::vector<GameLogicReport>& LastGameLogicReports() const { return _lastGameLogic; }
    const std::optional<ServerReport>& MasterReport() const { return _masterReport; }
    // The warning sound rang in the last report.
    bool WarningPlayed() const { return _warningPlayed; }

    // Receives every master list; discovery subscribes while it waits.
    std::function<void(const engine::realtime::Table&)> OnServerList;

    void FixedUpdate() override;

    static std::optional<ServerState> ReadState(const engine::realtime::Table& state);

private:
    void ProcessReport();
    std::string GetServerName(const std::string& host);
    static std::optional<int32_t> GetServerNumber(const std::string& host);

    bool _report = false;
    int32_t _failConnectServer = 0;
    int64_t _lastMonitorTime = 0;
    int64_t _lastServerListTime = 0;
    std::string _detailServer;
    std::map<std::string, std::deque<ServerState>> _stateQueue;
    std::map<std::string, std::string> _serverNames;
    std::vector<ServerReport> _lastReports;
    std::vector<GameLogicReport> _lastGameLogic;
    std::optional<ServerReport> _masterReport;
    bool _warningPlayed = false;
};
