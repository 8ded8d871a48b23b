/*
 * Asks the master for its server list and state, and turns the answers into per-host histories and
 * report rows. Requests leave through ListUpdate or, while reporting is on, through FixedUpdate
 * and AskRefreshing; both paths share _lastMonitorTime. An answer enters at OnReport, which hands
 * the raw list to OnServerList, parses it with ReadState into _stateQueue and then lets
 * ProcessReport rebuild the rows. The EnableMasterRL setting gates ListUpdate and decides whether
 * old states are trimmed after each list.
 */
#include "game/matchmaking/master_server_monitor.h"

#include <set>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/net/server_config_manager.h"

namespace {

using engine::realtime::Table;
using Torva::Network::Config::ServerConfigManager;
using Torva::Network::Config::ServerConf::ServerNetworkType;

constexpr uint8_t Key(ZarvoMasterParameterCode code) {
    return static_cast<uint8_t>(code);
}

int64_t Now() {
    return engine::Time::localNowTicks();
}

// A listed server of a kind whose "host:udp port" or host is the text.
const Torva::Network::Config::BaseServersConfig::ServerPtr FindServer(ServerNetworkType type,
                                                                      const std::string& host) {
    // Null when the kind has no list at all; otherwise the first match in list order wins.
    const auto* servers = ServerConfigManager::Instance()->GetServers(type);
    if (!servers)
        return nullptr;
    for (const auto& s : *servers)
        if (host == s->Host() + ":" + std::to_string(s->UdpPort) || s->IsEqualsHost(host))
            return s;
    return nullptr;
}

}  // namespace

MasterServerMonitor* MasterServerMonitor::Instance() {
    return engine::LazyPersistentComponent<MasterServerMonitor>("MasterServerMonitor");
}

// [SECTION] Requests

void MasterServerMonitor::ListUpdate() {
    if (!Configuration::EnableMasterRL())
        return;
    // A refusal also covers a master session that is not ready yet. The third one makes the count
    // 3, which is above 2, and turns the setting off. A request that goes out does not lower the
    // count; ResetData does.
    if (!MasterServerNetworkController::SendServerListRequest()) {
        ++_failConnectServer;
        if (_failConnectServer > 2) {
            engine::Log::Warning(
                "[MasterServerMonitor] master list switched off after {0} "
                "refused requests",
                _failConnectServer);
            Configuration::SetEnableMasterRL(false);
        }
    }
    // Stamped after a refusal too, so AskRefreshing also waits a full period from here.
    _lastMonitorTime = Now();
}

void MasterServerMonitor::AskRefreshing() {
    if (Now() - _lastMonitorTime <= MONITOR_PERIOD)
        return;
    // The results are not counted towards _failConnectServer. The stamp below moves either way, so
    // a refused pair is tried again after the period and not on the next fixed step.
    MasterServerNetworkController::SendServerListRequest();
    MasterServerNetworkController::SendServerStateRequest();
    _lastMonitorTime = Now();
}

void MasterServerMonitor::FixedUpdate() {
    if (_report)
        AskRefreshing();
}

void MasterServerMonitor::ResetData() {
    _failConnectServer = 0;
    // Four of the five seconds count as already passed, so the first request goes out a little
    // over one second after the reset.
    _lastMonitorTime = Now() - 4 * engine::kTicksPerSecond;
    _stateQueue.clear();
}

void MasterServerMonitor::SetReport(bool on) {
    // Setting the same value again must not wipe the history collected so far.
    if (on != _report) {
        _report = on;
        ResetData();
    }
}

void MasterServerMonitor::ProcessCommand(const std::vector<std::string>& args) {
    // Any single word other than "-d" and "-l" toggles reporting; an empty argument list does
    // nothing.
    if (args.size() == 1) {
        if (args[0] == "-d")
            _detailServer.clear();
        else if (args[0] == "-l")
            Configuration::SetEnableMasterRL(!Configuration::EnableMasterRL());
        else
            SetReport(!_report);
        return;
    }
    if (args.size() >= 2 && args[0] == "-d") {
        // A dot marks the text as a host, which is taken without a lookup. Anything else must be a
        // number, matched against the battle servers' ids; an unknown id leaves the detail server
        // unchanged.
        if (args[1].find('.') != std::string::npos) {
            _detailServer = args[1];
            return;
        }
        try {
            // Throws when the text has no leading number or the number does not fit; the catch
            // below turns both into a warning.
            const int32_t id = std::stoi(args[1]);
            if (const auto* servers =
                    ServerConfigManager::Instance()->GetServers(ServerNetworkType::Battle))
                for (const auto& s : *servers)
                    if (s->ID == id)
                        _detailServer = s->Host();
        } catch (const std::exception&) {
            engine::Log::Warning("[MasterServerMonitor] -d needs a host or a server id");
        }
    }
}

// [SECTION] Reading

std::optional<MasterServerMonitor::ServerState> MasterServerMonitor::ReadState(const Table& t) {
    const int32_t* peers = t.GetIf<int32_t>(Key(ZarvoMasterParameterCode::ServerPeerCount));
    const int16_t* lag = t.GetIf<int16_t>(Key(ZarvoMasterParameterCode::ServerLag));
    if (!peers || !lag)
        return std::nullopt;
    ServerState s;
    s.peerCount = *peers;
    s.lag = *lag;
    if (const int16_t* ping = t.GetIf<int16_t>(Key(ZarvoMasterParameterCode::ServerPing)))
        s.ping = *ping;
    // Local time of reading, not a time sent by the server; ProcessReport measures the age of a
    // state against the same clock.
    s.reportTime = static_cast<float>(engine::Time::unscaledTime());
    // Memory and CPU are read only along with this figure. Without it they stay 0 and cannot mark
    // the server as lagged.
    if (const int16_t* dc =
            t.GetIf<int16_t>(Key(ZarvoMasterParameterCode::ServerDisconnectConnect))) {
        s.disconnectConnect = *dc;
        if (const int16_t* mem = t.GetIf<int16_t>(Key(ZarvoMasterParameterCode::ServerMemory)))
            s.memory = *mem;
        if (const uint8_t* cpu = t.GetIf<uint8_t>(Key(ZarvoMasterParameterCode::ServerCPU)))
            s.cpuUsage = *cpu;
    }
    if (const Table* gl = t.GetIf<Table>(Key(ZarvoMasterParameterCode::GLServerLoad)))
        s.glServerLoads = *gl;
    return s;
}

void MasterServerMonitor::OnReport(const Table& list) {
    // Called before _lastServerListTime is updated, so a subscriber that reads it still sees the
    // time of the previous list.
    if (OnServerList)
        OnServerList(list);
    for (const auto& entry : list) {
        const Table* state = entry.value.If<Table>();
        if (!state)
            break;
        if (entry.key.Type() != engine::realtime::KeyType::String)
            continue;
        // A state without its required figures is skipped, not stored as zeros.
        if (auto read = ReadState(*state))
            _stateQueue[entry.key.AsString()].push_back(std::move(*read));
    }
    if (_report)
        ProcessReport();
    if (Configuration::EnableMasterRL()) {
        _lastServerListTime = Now();
        // One old state goes per host and list. A host with one state that gets a second is back
        // to one; the last state is never removed, even when the host is absent from the new list.
        for (auto& [host, queue] : _stateQueue)
            if (queue.size() > 1)
                queue.pop_front();
    }
}

void MasterServerMonitor::OnReportState(const Table& state) {
    auto read = ReadState(state);
    if (!read)
        return;
    _masterReport = ServerReport{0, "Master", *read, ServerStateType::Normal, "Master"};
}

// [SECTION] Staff report

std::optional<int32_t> MasterServerMonitor::GetServerNumber(const std::string& host) {
    if (auto s = FindServer(ServerNetworkType::Battle, host))
        return s->ID;
    return std::nullopt;
}

std::string MasterServerMonitor::GetServerName(const std::string& host) {
    // Unknown hosts are cached as well, with an empty name, so the server lists are searched once
    // per host.
    if (auto it = _serverNames.find(host); it != _serverNames.end())
        return it->second;
    std::string name;
    // The loop does not stop at a match: a host listed under several kinds gets the name from the
    // last of them.
    for (ServerNetworkType type :
         {ServerNetworkType::Battle, ServerNetworkType::GameLogic, ServerNetworkType::Master})
        if (auto s = FindServer(type, host))
            name = s->Name();
    _serverNames[host] = name;
    return name;
}

// Works in two passes: the first picks the newest state of each host and gives it a key, the
// second judges the rows in key order.
void MasterServerMonitor::ProcessReport() {
    std::map<int32_t, ServerReport> rows;
    int32_t nextMissing = -1;
    int32_t players = 0;
    for (auto& [host, queue] : _stateQueue) {
        if (queue.empty())
            continue;
        // A copy, because it is moved into the row below while the history must keep its own.
        ServerState newest = queue.back();
        if (queue.size() > MAX_HISTORY)
            queue.pop_front();
        int32_t key = 0;
        if (auto number = GetServerNumber(host))
            key = *number;
        else
            key = nextMissing--;
        // A taken key moves up to the next free one: hosts numbered 7, 7 and 8 end up as 7, 8 and
        // 9.
        while (rows.count(key))
            ++key;
        players += newest.peerCount;
        rows[key] = ServerReport{key, host, std::move(newest), ServerStateType::Normal, ""};
    }
    _warningPlayed = false;
    _lastReports.clear();
    Table merged;
    const float now = static_cast<float>(engine::Time::unscaledTime());
    for (auto& [key, row] : rows) {
        const ServerState& s = row.serverState;
        // The CPU limit includes its bound and the others do not: 95 is lagged, while memory 500,
        // lag 80 and an age of 10 seconds still pass.
        const bool lagged = s.cpuUsage > MAX_GS_CPU_USAGE - 1 || s.memory > MAX_GS_MEMORY_USAGE ||
                            s.lag > MAX_GS_LAG_USAGE || now - s.reportTime > MAX_GS_REPORT_TIME;
        row.stateType = lagged ? ServerStateType::Lagged : ServerStateType::Normal;
        // One warning per report, for the first lagged row in key order.
        if (lagged && !_warningPlayed) {
            _warningPlayed = true;
            engine::Log::Warning("[MasterServerMonitor] server {0} lagged", row.serverIP);
        }
        row.name = GetServerName(row.serverIP);
        if (s.glServerLoads)
            for (const auto& entry : *s.glServerLoads)
                merged.Set(entry.key, entry.value);
        _lastReports.push_back(row);
    }
    engine::Log::Info("[MasterServerMonitor] {0} servers, {1} players", rows.size(), players);
    _lastGameLogic.clear();
    for (const auto& entry : merged) {
        const Table* load = entry.value.If<Table>();
        if (!load || entry.key.Type() != engine::realtime::KeyType::String)
            continue;
        GameLogicReport gl{entry.key.AsString()};
        if (const float* cpu = load->GetIf<float>(Key(ZarvoMasterParameterCode::GLCPULoad)))
            gl.cpu = *cpu;
        if (const int16_t* ram = load->GetIf<int16_t>(Key(ZarvoMasterParameterCode::GLRAMLoad)))
            gl.ram = *ram;
        // Here too only CPU includes its bound: a load of 95 is lagged, 2200 of memory is not. A
        // figure missing from the table stays 0 and passes.
        gl.stateType = gl.ram > MAX_LS_MEMORY_USAGE || gl.cpu >= MAX_LS_CPU_USAGE
                           ? ServerStateType::Lagged
                           : ServerStateType::Normal;
        _lastGameLogic.push_back(std::move(gl));
    }
}
