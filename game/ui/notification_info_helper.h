#pragma once
// The kinds of information message and their title terms: the information
// popup's title is "NotificationInfoTitles/" followed by the kind's name.

#include <cstdint>
#include <string>

namespace Notification {

enum class Type : int32_t {
    ERROR = 1,
    WARNING = 2,
    NOTIFICATION = 3,
    CONGRATULATION = 4,
    CONNECTION_LOST = 5,
    SET_NAME = 6,
    BUY_ITEM = 7,
    DAILY_BONUS = 8,
    ENTER_PASSWORD = 9,
    GAMELOGIC_ERROR = 10,
};

}  // namespace Notification

class NotificationInfoHelper {
public:
    // The member's name of the kind with that value; empty for none.
    static std::string GetLocalizationTerm(int32_t code);
};
