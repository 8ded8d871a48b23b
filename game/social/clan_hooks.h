#pragma once
// What the clan service reads of the player's profile and the shop: the
// player's level and trophies, and the shop's affordability check of a clan
// price. The profile and the shop fill these slots when they start; until
// then the level and trophies read 0 and every price counts as affordable
// (the web API checks the money itself). Blueprints are the shop
// catalogue's.
//
// The player's identity is the profile's user id, which is the signed-in
// user id of the web sign-in until the profile fills its slot.

#include <cstdint>
#include <functional>
#include <optional>

#include "game/foundation/configuration.h"

class ClanHooks {
public:
    // [SECTION] Slots the profile, the inventory and the shop fill.
    static std::function<int32_t()>& UserIDSlot();
    static std::function<int16_t()>& LevelSlot();
    static std::function<int32_t()>& TrophiesSlot();
    // Whether the player can pay the price; the shop shows its
    // not-enough-currency popup when asked to and the answer is no.
    using CanBuy =
        std::function<bool(const std::optional<Configuration::JSON_ClanActionCost>&, bool)>;
    static CanBuy& CanBuyCheckSlot();

    // [SECTION] What the clan service reads.
    static int32_t UserID();
    static int16_t Level();
    static int32_t Trophies();
    static bool CanBuyCheck(const std::optional<Configuration::JSON_ClanActionCost>& cost,
                            bool showPopup);
};
