/*
 * Maps analytics results and value kinds to string literals, so the returned views never dangle.
 */
#include "engine/platform/analytics.h"

namespace engine::platform {

std::string_view AnalyticsResultName(AnalyticsResult result) {
    switch (result) {
        case AnalyticsResult::Ok:
            return "Ok";
        case AnalyticsResult::NotInitialized:
            return "NotInitialized";
        case AnalyticsResult::InvalidData:
            return "InvalidData";
        case AnalyticsResult::WriteFailed:
            return "WriteFailed";
    }
    // Reached when a number cast to the enum matches no case.
    return "Unknown";
}

std::string_view AnalyticsValueKind(const AnalyticsValue& value) {
    // Must keep the order of AnalyticsValue's alternatives, since index() picks the entry: a
    // uint16_t has index 2 and gives "uint16".
    static constexpr std::string_view kKinds[] = {"int16",  "int32", "uint16",
                                                  "uint32", "text",  "enum"};
    return kKinds[value.index()];
}

}  // namespace engine::platform
