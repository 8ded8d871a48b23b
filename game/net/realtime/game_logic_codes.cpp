/*
 * Expands the change-kind table into one switch case per entry, so a kind added to the table is
 * named here too.
 */
#include "game/net/realtime/game_logic_codes.h"

std::string GameLogicChangeTypeName(uint8_t kind) {
    switch (static_cast<GameLogicChangeType>(kind)) {
#define GAME_LOGIC_CHANGE_NAME(name, number) \
    case GameLogicChangeType::name:          \
        return #name;
        GAME_LOGIC_CHANGE_TYPES(GAME_LOGIC_CHANGE_NAME)
#undef GAME_LOGIC_CHANGE_NAME
    }
    return std::to_string(static_cast<int>(kind));
}
