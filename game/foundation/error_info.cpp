/*
 * Turns error codes into their declared names, with Name falling back to the number as text.
 */
#include "game/foundation/error_info.h"

std::optional<std::string_view> ErrorInfoHelper::GetLocalizationTerm(ErrorInfo::CODE code) {
    switch (code) {
// Makes one case per list entry, so 50 returns "SERVER_MAINTENANCE"; two entries with the same
// number would not compile.
#define ERROR_INFO_NAME(name, number) \
    case ErrorInfo::CODE::name:       \
        return #name;
        ERROR_INFO_CODES(ERROR_INFO_NAME)
#undef ERROR_INFO_NAME
    }
    return std::nullopt;
}

std::optional<std::string_view> ErrorInfoHelper::GetLocalizationTerm(int32_t code) {
    // Every int32 is a valid value of the enumeration's underlying type.
    return GetLocalizationTerm(static_cast<ErrorInfo::CODE>(code));
}

std::string ErrorInfoHelper::Name(ErrorInfo::CODE code) {
    if (auto name = GetLocalizationTerm(code))
        return std::string(*name);
    return std::to_string(static_cast<int32_t>(code));
}
