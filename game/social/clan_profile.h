#pragma once
// What the clan service reads of the player's profile: the user id, the
// level and the trophies, and whether the balances pay a clan price.

#include <cstdint>
#include <optional>

#include "game/foundation/configuration.h"

class ClanProfile {
public:
    static int32_t UserID();
    static int16_t Level();
    static int32_t Trophies();
    // Whether the balances pay the price (no price is free); when they do
    // not and `showPopup`, the not-enough-currency popup of clans shows.
    static bool CanBuyCheck(const std::optional<Configuration::JSON_ClanActionCost>& cost,
                            bool showPopup);
};
