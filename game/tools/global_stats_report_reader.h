#pragma once
// The report reader of the standalone all-regions monitor: every answer of
// every watched master server comes here. It keeps the last 20 states of
// each battle server, numbers the servers from -1 down (the newest first),
// marks the lagged ones against fixed thresholds, gathers the game-logic
// servers' loads the battle servers report, and writes the table through
// its text logger. Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/realtime/value.h"
#include "game/matchmaking/master_server_monitor.h"
#include "game/tools/server_monitor_loggers.h"

namespace GlobalStats {

class BaseServerMonitor {
public:
    enum class ServerStateType : int32_t { Normal = 0, Lagged = 1, Restarting = 2 };
};

// The same record as the in-game master monitor's.
using ServerState = ::MasterServerMonitor::ServerState;

struct ServerReport {
    std::string serverIP;
    ServerState serverState;
    BaseServerMonitor::ServerStateType stateType = BaseServerMonitor::ServerStateType::Normal;
    std::string name;
};

namespace ServersMonitors {
using StateType = BaseServerMonitor::ServerStateType;
using IServerMonitorLogger = ::ServersMonitors::IServerMonitorLogger<ServerReport, StateType>;
using ServerMonitorLoggersManager =
    ::ServersMonitors::ServerMonitorLoggersManager<ServerReport, StateType>;
using ServerMonitorTextLogger = ::ServersMonitors::ServerMonitorTextLogger<ServerReport, StateType>;
using ServerMonitorObjectLogger =
    ::ServersMonitors::ServerMonitorObjectLogger<ServerReport, StateType>;
}  // namespace ServersMonitors

class MasterServerMonitor : public BaseServerMonitor {
public:
    static constexpr int32_t MAX_GS_CPU_USAGE = 95;
    static constexpr int32_t MAX_GS_MEMORY_USAGE = 500;
    static constexpr int32_t MAX_GS_LAG_USAGE = 80;
    static constexpr int32_t MAX_GS_REPORT_TIME = 10;
    static constexpr int32_t MAX_LS_CPU_USAGE = 95;
    static constexpr int32_t MAX_LS_MEMORY_USAGE = 2200;
    static constexpr size_t MAX_STATES = 20;

    MasterServerMonitor();

    ServersMonitors::ServerMonitorTextLogger& TextLogger() { return *_textLogger; }
    ServersMonitors::ServerMonitorObjectLogger& ObjectLogger() { return *_objectLogger; }
    // Made on first use over the text logger alone.
    ServersMonitors::ServerMonitorLoggersManager& LoggersManager();

    // Null for a table without the required figures (214, 199) or with a
    // value of another type, which is skipped with a warning.
    static std::optional<ServerState> ReadState(const engine::realtime::Table& state);
    // Master event 223: one state per listed server, in the table's order.
    void ReadBattleServerStates(const engine::realtime::Table& list);
    // Rows by number, ascending; the players and servers counted.
    std::map<int32_t, ServerReport> SortAndSetPositions(int32_t& players, int32_t& servers);
    std::string GetServerName(const std::string& host);
    // The whole table from the newest states.
    void ProcessReport();
    void ProcessLogicServersReport(
        const std::vector<std::pair<std::string, engine::realtime::Table>>& loads);
    // Master event 206: the master's own row, numbered 0, always Normal.
    void ProcessMasterState(const engine::realtime::Table& state);

    // Hosts in the order they were first listed, with their states.
    const std::vector<std::pair<std::string, std::deque<ServerState>>>& StateQueue() const {
        return _stateQueue;
    }

private:
    std::deque<ServerState>& QueueOf(const std::string& host);

    std::shared_ptr<ServersMonitors::ServerMonitorTextLogger> _textLogger;
    std::shared_ptr<ServersMonitors::ServerMonitorObjectLogger> _objectLogger;
    std::unique_ptr<ServersMonitors::ServerMonitorLoggersManager> _loggers;
    std::vector<std::pair<std::string, std::deque<ServerState>>> _stateQueue;
    std::map<std::string, std::string> _serverNames;
};

}  // namespace GlobalStats
