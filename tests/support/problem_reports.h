#pragma once
// The problem reports the game's reporter handed over so far: it throws each
// one out of its LateUpdate, and the runtime logs it as an uncaught error.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace test {

inline constexpr std::string_view kReportHandOver =
    "Uncaught exception in ExceptionAnalytic.LateUpdate on \"ExceptionAnalytic\": ";

inline std::vector<std::string> HandedOverReports(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error && line.text.starts_with(kReportHandOver))
            out.push_back(line.text.substr(kReportHandOver.size()));
    return out;
}

}  // namespace test
