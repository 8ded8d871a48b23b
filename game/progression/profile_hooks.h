#pragma once
// What progression changes in the player's profile, through slots the
// profile fills when it is built. An empty slot changes nothing; the server
// has credited the rewards already, so the profile may as well refresh.
//
//   ProfileHooks::Instance()->AddCurrency = [](int64_t money, int64_t gems) { ... };

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ProfileHooks {
public:
    static ProfileHooks* Instance();

    std::function<void(int32_t level)> SetLevel;
    std::function<void(int64_t money, int64_t gems)> AddCurrency;
    // False when the catalogue has no chest with that id.
    std::function<bool(int32_t chestId, int32_t slot)> AddChest;
    // The lowest chest slot no owned chest holds, -1 when all are taken.
    std::function<int32_t()> FirstEmptyChestSlot;

    // [SECTION] what the achievements and statistics read of the profile
    // The hard currency balance; none until the profile fills the slot.
    std::function<int64_t()> Gems;
    // Replaces the chests offered for purchase by these catalogue ids.
    std::function<void(const std::vector<int32_t>&)> SetChestsToBuy;
    // The signed-in player's id, name, level and experience with the
    // level's bounds.
    struct LocalUserInfo {
        int32_t userId = 0;
        std::string name;
        int16_t level = 0;
        int32_t exp = 0;
        int32_t minExp = 0;
        int32_t maxExp = 0;
    };
    std::function<LocalUserInfo()> LocalUser;

    std::optional<int64_t> GemsBalance() const {
        return Gems ? std::optional<int64_t>(Gems()) : std::nullopt;
    }

    void Level(int32_t level) const {
        if (SetLevel)
            SetLevel(level);
    }
    // Without an inventory a slot counts as free: the server refuses a
    // reward it has no slot for.
    int32_t FirstEmptySlotForChest() const {
        return FirstEmptyChestSlot ? FirstEmptyChestSlot() : 0;
    }
    void Currency(int64_t money, int64_t gems) const {
        if (AddCurrency && (money != 0 || gems != 0))
            AddCurrency(money, gems);
    }
};
