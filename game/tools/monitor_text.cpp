/*
 * Formats single values for the staff tables; the integer Column goes through the text one, so
 * both pad alike.
 */
#include "game/tools/monitor_text.h"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace ServersMonitors {

std::string Column(std::string_view text, size_t width) {
    return fmt::format("{:<{}}", text, width);
}

std::string Column(int64_t value, size_t width) {
    return Column(std::to_string(value), width);
}

std::string GeneralFloat(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[48];
    // 1234567 prints whole, while 12345678 becomes 1.234568E+07.
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
    return buffer;
}

std::string TruncatedFloat(float value) {
    // Converting NaN or an infinity to an integer is undefined, so both are caught first.
    if (!std::isfinite(value))
        return "0";
    return std::to_string(static_cast<int64_t>(std::trunc(value)));
}

}  // namespace ServersMonitors
