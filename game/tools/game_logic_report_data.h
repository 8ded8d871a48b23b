#pragma once
// One game-logic server's figures in a game-logic statistics report: made
// by the monitor that read the report, then only read; loggers and their
// subscribers share the list that holds it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GameLogicReportData {
    int32_t serverNumber = 0;
    std::string serverIP;
    int32_t serverPeerCount = 0;
    int32_t onlineClientData = 0;
    int32_t offlineClientData = 0;
    int32_t sentOperations = 0;
    int32_t queuedOperations = 0;
    int64_t maxOperationTime = 0;
    int64_t minOperationTime = 0;
    int64_t averageOperationTime = 0;
};

using GameLogicReportList = std::shared_ptr<const std::vector<GameLogicReportData>>;
