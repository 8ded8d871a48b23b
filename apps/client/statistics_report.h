#pragma once
// Prints the signed-in player's statistics as the profile holds them (the
// record loaded at start-up, grown by each battle's save) and the grenades
// the inventory holds, each time they change.

#include <string>

#include "engine/core/frame_hooks.h"

namespace client {

class ClientConsole;

class StatisticsReport {
public:
    explicit StatisticsReport(ClientConsole& console);
    ~StatisticsReport();
    StatisticsReport(const StatisticsReport&) = delete;
    StatisticsReport& operator=(const StatisticsReport&) = delete;

    // "kills 3, deaths 1, wins 1, losses 0, minutes 2, grenades 1:3 2:2";
    // empty before the record is loaded.
    static std::string Text();

private:
    void Poll();

    ClientConsole& console_;
    engine::FrameHookId hook_ = 0;
    std::string last_;
};

}  // namespace client
