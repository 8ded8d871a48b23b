/*
 * Names window kinds from the shared list, so a kind added there needs no change here.
 */
#include "game/ui/window_type.h"

namespace GameUI {

std::string WindowTypeName(WindowType type) {
    switch (type) {
#define GAMEUI_WINDOW_CASE(name, number) \
    case WindowType::name:               \
        return #name;
        GAMEUI_WINDOW_TYPES(GAMEUI_WINDOW_CASE)
#undef GAMEUI_WINDOW_CASE
    }
    // A number without a member, such as 8, comes out as "8".
    return std::to_string(static_cast<int32_t>(type));
}

}  // namespace GameUI
