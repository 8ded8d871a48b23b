/*
 * Turns a message kind's number into its name by a table lookup.
 */
#include "game/ui/notification_info_helper.h"

#include <array>
#include <string_view>

namespace {
constexpr std::array<std::string_view, 10> kNames{
    "ERROR",    "WARNING",  "NOTIFICATION", "CONGRATULATION", "CONNECTION_LOST",
    "SET_NAME", "BUY_ITEM", "DAILY_BONUS",  "ENTER_PASSWORD", "GAMELOGIC_ERROR",
};
}  // namespace

std::string NotificationInfoHelper::GetLocalizationTerm(int32_t code) {
    if (code < 1 || code > static_cast<int32_t>(kNames.size()))
        return {};
    // Kinds count from 1, the table from 0: code 7 reads entry 6, "BUY_ITEM".
    return std::string(kNames[static_cast<size_t>(code - 1)]);
}
