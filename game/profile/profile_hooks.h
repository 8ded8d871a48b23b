#pragma once
// What the item model reads of the player's profile and inventory: the
// player's level (locked items and packs) and the server time of the last
// inventory answer, which end times of catalogue records count from, and
// the ammunition ability's value. The profile, the inventory and the
// ability catalogue fill these slots when they start; until then the level
// and the server time read 0 and there is no ammunition ability.

#include <cstdint>
#include <functional>
#include <optional>

class ProfileHooks {
public:
    static std::function<int32_t()>& LocalUserLevelSlot();
    static std::function<uint32_t()>& InventoryServerTimeSlot();
    // The first value of the ammunition ability (id 7) when it is enabled
    // and bought; nothing otherwise.
    static std::function<std::optional<int32_t>()>& AmmoAbilityValueSlot();

    static int32_t LocalUserLevel();
    static uint32_t InventoryServerTime();
    static std::optional<int32_t> AmmoAbilityValue();
};
