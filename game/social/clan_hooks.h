#pragma once
// What the clan service reads and changes of the player's profile, inventory
// and shop: the player's level and trophies, the owned count of a blueprint
// and its setter, and the shop's affordability check of a clan price. The
// profile, the inventory and the shop fill these slots when they start;
// until then the level and trophies read 0, no blueprint is known and every
// price counts as affordable (the web API checks the money itself).
//
// The player's identity is the profile's user id, which is the signed-in
// user id of the web sign-in until the profile fills its slot.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/event.h"
#include "game/foundation/configuration.h"

class ClanHooks {
public:
    // [SECTION] Slots the profile, the inventory and the shop fill.
    static std::function<int32_t()>& UserIDSlot();
    static std::function<int16_t()>& LevelSlot();
    static std::function<int32_t()>& TrophiesSlot();
    // The player's count of the catalogue blueprint with that id; nothing
    // when the catalogue has no such blueprint.
    static std::function<std::optional<int32_t>(int32_t)>& BlueprintCountSlot();
    static std::function<void(int32_t, int32_t)>& SetBlueprintCountSlot();
    // Whether the player can pay the price; the shop shows its
    // not-enough-currency popup when asked to and the answer is no.
    using CanBuy =
        std::function<bool(const std::optional<Configuration::JSON_ClanActionCost>&, bool)>;
    static CanBuy& CanBuyCheckSlot();
    // Raised with a blueprint's id whenever the player's count of it changes
    // (the inventory raises it).
    static engine::Event<int32_t>& OnBlueprintCountChanged();

    // [SECTION] What the clan service reads.
    static int32_t UserID();
    static int16_t Level();
    static int32_t Trophies();
    static std::optional<int32_t> BlueprintCount(int32_t blueprintId);
    // Nothing when the catalogue lacks the blueprint.
    static void SetBlueprintCount(int32_t blueprintId, int32_t count);
    static bool CanBuyCheck(const std::optional<Configuration::JSON_ClanActionCost>& cost,
                            bool showPopup);
};
