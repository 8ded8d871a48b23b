/*
 * Turns the tables of master servers into state records and renders them as report lines.
 * ReadBattleServerStates appends a record to the host's queue; ProcessReport then numbers and
 * judges the newest record of each host, gathers the loads found in those records and passes it
 * all, step by step, to the logger manager. ProcessMasterState takes a shorter path: it logs one
 * row straight from its table and leaves the queues alone. The queues carry over between reports,
 * so states have to be read before the report that is to show them.
 */
#include "game/tools/global_stats_report_reader.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace GlobalStats {

namespace rt = engine::realtime;

namespace {

// Master parameter codes of the state and load tables.
constexpr uint8_t kServerPeerCount = 214;
constexpr uint8_t kServerLag = 199;
constexpr uint8_t kServerPing = 202;
constexpr uint8_t kServerDisconnectConnect = 198;
constexpr uint8_t kServerMemory = 200;
constexpr uint8_t kServerCPU = 201;
// This entry holds a nested table, keyed by game-logic server, whose values carry the two codes
// below.
constexpr uint8_t kGLServerLoad = 196;
constexpr uint8_t kGLCPULoad = 195;
constexpr uint8_t kGLRAMLoad = 194;

// The value at `key` when the table holds one of type T; `fallback` when it
// holds none; nothing when it holds another type.
template <class T>
std::optional<T> Optional(const rt::Table& table, uint8_t key, T fallback) {
    const rt::Value* value = table.Find(key);
    if (!value)
        return fallback;
    if (const T* typed = value->If<T>())
        return *typed;
    // A wrong type is kept apart from a missing key: it makes ReadState reject the whole state,
    // whereas a missing ping counts as 0.
    return std::nullopt;
}

float RealTimeNow() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

}  // namespace

MasterServerMonitor::MasterServerMonitor()
    : _textLogger(std::make_shared<ServersMonitors::ServerMonitorTextLogger>()),
      _objectLogger(std::make_shared<ServersMonitors::ServerMonitorObjectLogger>()) {}

ServersMonitors::ServerMonitorLoggersManager& MasterServerMonitor::LoggersManager() {
    if (!_loggers)
        _loggers = std::make_unique<ServersMonitors::ServerMonitorLoggersManager>(
            std::vector<std::shared_ptr<ServersMonitors::IServerMonitorLogger>>{_textLogger});
    return *_loggers;
}

std::optional<ServerState> MasterServerMonitor::ReadState(const rt::Table& state) {
    const int32_t* peers = state.GetIf<int32_t>(kServerPeerCount);
    const int16_t* lag = state.GetIf<int16_t>(kServerLag);
    const auto ping = Optional<int16_t>(state, kServerPing, 0);
    const auto disconnect = Optional<int16_t>(state, kServerDisconnectConnect, 0);
    const auto memory = Optional<int16_t>(state, kServerMemory, 0);
    const auto cpu = Optional<uint8_t>(state, kServerCPU, 0);
    const rt::Value* loads = state.Find(kGLServerLoad);
    const rt::Table* loadTable = loads ? loads->If<rt::Table>() : nullptr;
    // Only peer count and lag are required, but a load entry that is present has to be a table.
    if (!peers || !lag || !ping || !disconnect || !memory || !cpu || (loads && !loadTable)) {
        engine::Log::Warning("[GlobalStats] a server state without its figures is skipped");
        return std::nullopt;
    }
    ServerState read;
    read.peerCount = *peers;
    read.lag = *lag;
    read.ping = *ping;
    // Stamped with the local clock on reading, so the age tested in SortAndSetPositions does not
    // depend on the sender's clock.
    read.reportTime = RealTimeNow();
    read.disconnectConnect = *disconnect;
    read.memory = *memory;
    read.cpuUsage = *cpu;
    if (loadTable)
        read.glServerLoads = *loadTable;
    return read;
}

// Finds the host's queue or appends an empty one. The reference points into a vector that may
// reallocate, so use it before another host is added.
std::deque<ServerState>& MasterServerMonitor::QueueOf(const std::string& host) {
    for (auto& [known, queue] : _stateQueue)
        if (known == host)
            return queue;
    return _stateQueue.emplace_back(host, std::deque<ServerState>{}).second;
}

void MasterServerMonitor::ReadBattleServerStates(const rt::Table& list) {
    for (const rt::TableEntry& entry : list) {
        // A missing server ends the list; those read before keep their states.
        const rt::Table* table = entry.value.If<rt::Table>();
        // This test precedes the key test, so a null value ends the list even under a non-string
        // key, while a table under such a key is merely skipped.
        if (entry.value.IsNull() || !table)
            break;
        if (entry.key.Type() != rt::KeyType::String)
            continue;
        if (auto state = ReadState(*table))
            QueueOf(entry.key.AsString()).push_back(std::move(*state));
    }
}

// Adds to both counters without resetting them, so the caller passes zeros. Hosts take -1, -2, -3
// in first-listed order, and the ascending map yields -3 first, which puts the latest host to
// appear at the top. A host that drops out of the answers keeps its row and still counts.
std::map<int32_t, ServerReport> MasterServerMonitor::SortAndSetPositions(int32_t& players,
                                                                         int32_t& servers) {
    std::map<int32_t, ServerReport> rows;
    int32_t spare = -1;
    const float now = RealTimeNow();
    for (auto& [host, queue] : _stateQueue) {
        if (queue.empty())
            continue;
        const ServerState newest = queue.back();
        if (queue.size() > MAX_STATES)
            queue.pop_front();
        int32_t number = spare--;
        while (rows.count(number))
            ++number;
        // CPU is inclusive and the others are strict: CPU 95 is lagged, memory 500 or lag 80 is
        // not. A host silent for more than 10 s becomes lagged by age alone.
        const bool lagged = newest.cpuUsage >= MAX_GS_CPU_USAGE ||
                            newest.memory > MAX_GS_MEMORY_USAGE || newest.lag > MAX_GS_LAG_USAGE ||
                            now - newest.reportTime > MAX_GS_REPORT_TIME;
        if (lagged)
            engine::Log::Error("Server {} is lagged", host);
        rows[number] =
            ServerReport{host, newest, lagged ? ServerStateType::Lagged : ServerStateType::Normal,
                         GetServerName(host)};
        players += newest.peerCount;
        ++servers;
    }
    return rows;
}

std::string MasterServerMonitor::GetServerName(const std::string& host) {
    // The reader has no names of its own for the servers.
    return _serverNames.try_emplace(host, std::string()).first->second;
}

void MasterServerMonitor::ProcessReport() {
    auto& loggers = LoggersManager();
    loggers.ClearLog();
    loggers.StartGSUpdate();
    int32_t players = 0, servers = 0;
    const auto rows = SortAndSetPositions(players, servers);
    std::vector<std::pair<std::string, rt::Table>> loads;
    for (const auto& [number, report] : rows) {
        int32_t glCount = 0;
        if (const auto& gl = report.serverState.glServerLoads) {
            glCount = static_cast<int32_t>(gl->Size());
            for (const rt::TableEntry& entry : *gl) {
                const rt::Table* load = entry.value.If<rt::Table>();
                if (entry.key.Type() != rt::KeyType::String || !load)
                    continue;
                // A later row's load of the same server replaces the earlier.
                auto it = std::find_if(loads.begin(), loads.end(), [&](const auto& l) {
                    return l.first == entry.key.AsString();
                });
                // If hosts A (-1) and B (-2) both report server X, B's row comes first and A's
                // load then overwrites it, while X keeps its place in the list.
                if (it != loads.end())
                    it->second = *load;
                else
                    loads.emplace_back(entry.key.AsString(), *load);
            }
        }
        loggers.LogGSStateUpdate(number, report, glCount);
    }
    loggers.LogGSTotalInfo(servers, players);
    ProcessLogicServersReport(loads);
}

void MasterServerMonitor::ProcessLogicServersReport(
    const std::vector<std::pair<std::string, rt::Table>>& loads) {
    auto& loggers = LoggersManager();
    loggers.StartLSUpdate();
    for (const auto& [ip, load] : loads) {
        const float* cpu = load.GetIf<float>(kGLCPULoad);
        const int16_t* memory = load.GetIf<int16_t>(kGLRAMLoad);
        if (!cpu || !memory) {
            engine::Log::Warning("[GlobalStats] the load of {} without its figures is skipped", ip);
            continue;
        }
        // The CPU is compared uncut: 94.9 stays Normal and is printed as 94. Memory becomes lagged
        // from 2201.
        const bool lagged = *memory > MAX_LS_MEMORY_USAGE || *cpu >= MAX_LS_CPU_USAGE;
        loggers.LogLSServerUpdate(ip, *cpu, static_cast<float>(*memory),
                                  lagged ? ServerStateType::Lagged : ServerStateType::Normal, {});
    }
}

// Clears nothing and writes no heading, so the row joins the current output. Number 0 cannot
// collide with the battle servers, which start at -1.
void MasterServerMonitor::ProcessMasterState(const rt::Table& state) {
    auto read = ReadState(state);
    if (!read)
        return;
    LoggersManager().LogGSStateUpdate(
        0, ServerReport{"Master", *read, ServerStateType::Normal, "Master"}, 0);
}

}  // namespace GlobalStats
