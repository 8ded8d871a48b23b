/*
 * Carries each step of a server report from one caller to several outputs. The manager's methods
 * mirror the interface and go through For, which calls the loggers one after another; the object
 * logger then raises events, and the text logger builds lines and sends them out through PushLog.
 * Nothing here stores figures or checks the order of steps, so the caller has to issue them as the
 * table should read: clear, heading, rows, total.
 */
#pragma once
// The loggers of a server monitor: the interface every logger implements,
// the manager that hands each step of a report to its loggers in order, the
// object logger (one typed event per step) and the text logger (one line of
// a fixed-width table per step). The in-game monitors and the standalone
// all-regions monitor each have their own report and state types; the
// loggers are the same for both.
//
// `Report` has `serverIP`, `serverState` (`peerCount`, `cpuUsage`,
// `memory`, `ping`, `lag`), `stateType` and `name`; `StateType` has a
// `Normal` member. Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "game/tools/game_logic_report_data.h"
#include "game/tools/monitor_text.h"

namespace ServersMonitors {

// The kinds of state-change events of the object logger.
enum class UpdatedInfoType : int32_t {
    // The object logger below raises GSState, TotalGSData, LSState, LSAdditional and
    // LSAdditionalTotal, and none of the others.
    None = 0,
    Clear = 1,
    GSState = 2,
    TotalGSData = 3,
    LSState = 4,
    ServerList = 5,
    TotalServerList = 6,
    LSAdditional = 7,
    LSAdditionalTotal = 8,
};

// The nine steps of a report, in slot order.
template <class Report, class StateType>
class IServerMonitorLogger {
public:
    virtual ~IServerMonitorLogger() = default;
    virtual void LogClear() = 0;
    virtual void StartGSUpdate() = 0;
    virtual void LogGSStateUpdate(int32_t num, Report report, int32_t glCount) = 0;
    virtual void LogGSTotalInfo(int32_t serversCount, int32_t playersCount) = 0;
    virtual void StartLSUpdate() = 0;
    virtual void LogLSStateUpdate(const std::string& ip, float cpuLoad, float ramLoad,
                                  StateType stateType) = 0;
    virtual void StartLSAdditionalUpdate() = 0;
    virtual void LogLSAdditionalStateUpdate(const GameLogicReportList& reportDataList) = 0;
    virtual void LogLSAdditionalStateTotalInfo(int32_t totalServersCount, int32_t peersCount,
                                               int32_t playersCount, int32_t clientPeerCount) = 0;
};

template <class Report, class StateType>
class ServerMonitorLoggersManager {
public:
    using Logger = IServerMonitorLogger<Report, StateType>;

    explicit ServerMonitorLoggersManager(std::vector<std::shared_ptr<Logger>> loggers)
        : _loggers(std::move(loggers)) {}

    // Runs the handler for each logger before returning, which is why the lambdas below may
    // capture their arguments by reference. Null entries are skipped. An exception from one logger
    // keeps the later ones from being called.
    void For(const std::function<void(Logger&)>& handler) const {
        for (const auto& logger : _loggers)
            if (logger)
                handler(*logger);
    }

    void ClearLog() const {
        For([](Logger& l) { l.LogClear(); });
    }
    void StartGSUpdate() const {
        For([](Logger& l) { l.StartGSUpdate(); });
    }
    void LogGSStateUpdate(int32_t num, const Report& report, int32_t glCount) const {
        // The interface takes the report by value, so each logger gets a fresh copy and one that
        // moves from it does not empty it for the next.
        For([&](Logger& l) { l.LogGSStateUpdate(num, report, glCount); });
    }
    void LogGSTotalInfo(int32_t serversCount, int32_t playersCount) const {
        For([&](Logger& l) { l.LogGSTotalInfo(serversCount, playersCount); });
    }
    void StartLSUpdate() const {
        For([](Logger& l) { l.StartLSUpdate(); });
    }
    // The stack-trace text goes no further than here.
    void LogLSServerUpdate(const std::string& ip, float cpuLoad, float ramLoad, StateType stateType,
                           const std::string& /*stackTrace*/) const {
        For([&](Logger& l) { l.LogLSStateUpdate(ip, cpuLoad, ramLoad, stateType); });
    }
    void StartLSAdditionalUpdate() const {
        For([](Logger& l) { l.StartLSAdditionalUpdate(); });
    }
    void LogLSAdditionalStateUpdate(const GameLogicReportList& reportDataList) const {
        For([&](Logger& l) { l.LogLSAdditionalStateUpdate(reportDataList); });
    }
    void LogLSAdditionalStateTotalInfo(int32_t totalServersCount, int32_t peersCount,
                                       int32_t playersCount, int32_t clientPeerCount) const {
        For([&](Logger& l) {
            l.LogLSAdditionalStateTotalInfo(totalServersCount, peersCount, playersCount,
                                            clientPeerCount);
        });
    }

private:
    std::vector<std::shared_ptr<Logger>> _loggers;
};

// One event per step that carries figures; the args' layout follows the type.
template <class Report, class StateType>
class ServerMonitorObjectLogger : public IServerMonitorLogger<Report, StateType> {
public:
    using Args = std::vector<std::any>;
    // Listeners have to any_cast each argument to its exact stored type, in the order of the
    // DispatchEvent call: GSState holds int32_t, Report, int32_t. The vector is a temporary of
    // that call, so copy whatever is needed later.
    engine::Event<UpdatedInfoType, const Args&> StateChangesEvent;

    // Without listeners nothing is raised, though the caller has already built the arguments.
    void DispatchEvent(UpdatedInfoType type, const Args& args) {
        if (!StateChangesEvent.Empty())
            StateChangesEvent.Invoke(type, args);
    }

    // Steps without figures raise nothing, so a listener gets no signal from this logger that a
    // new report begins.
    void LogClear() override {}
    void StartGSUpdate() override {}
    void LogGSStateUpdate(int32_t num, Report report, int32_t glCount) override {
        // Report has to stay copyable despite the move: std::any demands it, and the vector copies
        // its elements out of the initializer list.
        DispatchEvent(UpdatedInfoType::GSState, {num, std::move(report), glCount});
    }
    void LogGSTotalInfo(int32_t serversCount, int32_t playersCount) override {
        DispatchEvent(UpdatedInfoType::TotalGSData, {serversCount, playersCount});
    }
    void StartLSUpdate() override {}
    void LogLSStateUpdate(const std::string& ip, float cpuLoad, float ramLoad,
                          StateType stateType) override {
        DispatchEvent(UpdatedInfoType::LSState, {ip, cpuLoad, ramLoad, stateType});
    }
    void StartLSAdditionalUpdate() override {}
    void LogLSAdditionalStateUpdate(const GameLogicReportList& reportDataList) override {
        // One event carries the whole list, where the text logger writes a line per entry. A null
        // list is sent as well, so listeners have to check for it.
        DispatchEvent(UpdatedInfoType::LSAdditional, {reportDataList});
    }
    void LogLSAdditionalStateTotalInfo(int32_t totalServersCount, int32_t peersCount,
                                       int32_t playersCount, int32_t clientPeerCount) override {
        DispatchEvent(UpdatedInfoType::LSAdditionalTotal,
                      {totalServersCount, peersCount, playersCount, clientPeerCount});
    }
};

// The lines of the text table. Header and data columns differ in width on
// purpose: the table is read as the servers' staff have always read it.
template <class Report, class StateType>
class ServerMonitorTextLogger : public IServerMonitorLogger<Report, StateType> {
public:
    // (message, stack trace, state type)
    engine::Event<const std::string&, const std::string&, StateType> NewLogEvent;
    // The logger keeps no lines, so whoever shows them has to drop its own when this is raised.
    engine::Event<> ClearEvent;

    // Every line leaves through here. The parameter order differs from the event's: the state type
    // comes second here and last in NewLogEvent.
    void PushLog(const std::string& message, StateType stateType, const std::string& stackTrace) {
        if (!NewLogEvent.Empty())
            NewLogEvent.Invoke(message, stackTrace, stateType);
    }

    void LogClear() override {
        if (!ClearEvent.Empty())
            ClearEvent.Invoke();
    }
    void StartGSUpdate() override {
        // Heading and rows share their first 35 characters (3 + 10 + 1 + 20 + 1), so Count lines
        // up. After that the heading gives each figure 8 characters and the rows 10, which puts
        // CPU at offset 44 in the heading and 46 in the rows.
        PushLog("No." + Column("S", 10) + " " + Column("IP Adderss", 20) + " " +
                    Column("Count", 8) + " " + Column("CPU", 8) + " " + Column("Memory", 8) + " " +
                    Column("Ping", 8) + " " + Column("Lag", 8) + " " + Column("Name", 15) + " " +
                    Column("GLCount", 8),
                StateType::Normal, {});
    }
    void LogGSStateUpdate(int32_t num, Report report, int32_t glCount) override {
        const auto& s = report.serverState;
        // The prefix is outside the padded width: number -1 gives No.-1 and eight spaces, then the
        // separator. Integer fields widen to the int64_t overload, so even a byte-sized one prints
        // as digits. An address longer than 20 characters pushes the rest of its row to the right.
        PushLog("No." + Column(num, 10) + " " + Column(report.serverIP, 20) + " " +
                    Column(s.peerCount, 10) + " " + Column(s.cpuUsage, 10) + " " +
                    Column(s.memory, 10) + " " + Column(s.ping, 10) + " " + Column(s.lag, 10) +
                    " " + Column(report.name, 15) + " " + Column(glCount, 40),
                report.stateType, {});
    }
    void LogGSTotalInfo(int32_t serversCount, int32_t playersCount) override {
        // Both figures are the caller's; nothing is summed from the rows logged before.
        PushLog("Total Servers: " + std::to_string(serversCount) +
                    " Player: " + std::to_string(playersCount),
                StateType::Normal, {});
    }
    void StartLSUpdate() override {
        PushLog("No." + Column("S", 10) + " " + Column("IP Adderss", 20) + " " +
                    Column("Count", 8) + " " + Column("CPU", 8) + " " + Column("Memory", 8),
                StateType::Normal, {});
    }
    void LogLSStateUpdate(const std::string& ip, float cpuLoad, float ramLoad,
                          StateType stateType) override {
        // This step brings neither a row number nor a peer count, hence the question marks. CPU is
        // cut toward zero while memory keeps its general form, so 94.9 and 1500.5 print as 94 and
        // 1500.5.
        PushLog("No." + Column("?", 10) + " " + Column(ip, 20) + " " + Column("??", 10) + " " +
                    Column(TruncatedFloat(cpuLoad), 10) + " " + Column(GeneralFloat(ramLoad), 10),
                stateType, {});
    }
    void StartLSAdditionalUpdate() override {
        static constexpr const char* kHeads[] = {"No.",  "IP Address", "Count", "Online", "Offline",
                                                 "Sent", "Queued",     "MaxT",  "MinT",   "AveT"};
        std::string line;
        // Here the No. heading is itself padded to 10, while the rows put it before a padded
        // number, so the address starts at offset 11 in the heading and 14 in the rows.
        for (size_t i = 0; i < std::size(kHeads); ++i)
            line += (i ? " " : "") + Column(kHeads[i], i == 1 ? 20 : 10);
        PushLog(line, StateType::Normal, {});
    }
    void LogLSAdditionalStateUpdate(const GameLogicReportList& reportDataList) override {
        if (!reportDataList)
            return;
        // No threshold is applied to these figures, so each row goes out as Normal. Two spaces
        // instead of one set off each of the last three columns.
        for (const GameLogicReportData& d : *reportDataList)
            PushLog("No." + Column(d.serverNumber, 10) + " " + Column(d.serverIP, 20) + " " +
                        Column(d.serverPeerCount, 10) + " " + Column(d.onlineClientData, 10) + " " +
                        Column(d.offlineClientData, 10) + " " + Column(d.sentOperations, 10) + " " +
                        Column(d.queuedOperations, 10) + "  " + Column(d.maxOperationTime, 10) +
                        "  " + Column(d.minOperationTime, 10) + "  " +
                        Column(d.averageOperationTime, 10),
                    StateType::Normal, {});
    }
    void LogLSAdditionalStateTotalInfo(int32_t totalServersCount, int32_t peersCount,
                                       int32_t playersCount, int32_t clientPeerCount) override {
        PushLog("Total Servers: " + std::to_string(totalServersCount) + " Peers:" +
                    std::to_string(peersCount) + " Players: " + std::to_string(playersCount) +
                    " GameLogicClients: " + std::to_string(clientPeerCount),
                StateType::Normal, {});
    }
};

}  // namespace ServersMonitors
