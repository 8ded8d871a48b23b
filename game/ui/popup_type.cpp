/*
 * Popup names are generated from the list that declares the enum, so the two cannot drift apart.
 */
#include "game/ui/popup_type.h"

std::string PopupTypeName(PopupType type) {
    switch (type) {
#define POPUP_TYPE_CASE(name, number) \
    case PopupType::name:             \
        return #name;
        POPUP_TYPES(POPUP_TYPE_CASE)
#undef POPUP_TYPE_CASE
    }
    // Values outside the list land here: 20 gives "20".
    return std::to_string(static_cast<int32_t>(type));
}

std::string PopupPriorityName(PopupPriority priority) {
    switch (priority) {
        case PopupPriority::Normal: return "Normal";
        case PopupPriority::Critical: return "Critical";
    }
    return std::to_string(static_cast<int32_t>(priority));
}
