#pragma once
// What progression changes in the player's profile, through slots the
// profile fills when it is built. An empty slot changes nothing; the server
// has credited the rewards already, so the profile may as well refresh.
//
//   ProfileHooks::Instance()->AddCurrency = [](int64_t money, int64_t gems) { ... };

#include <cstdint>
#include <functional>

class ProfileHooks {
public:
    static ProfileHooks* Instance();

    std::function<void(int32_t level)> SetLevel;
    std::function<void(int64_t money, int64_t gems)> AddCurrency;
    // False when the catalogue has no chest with that id.
    std::function<bool(int32_t chestId, int32_t slot)> AddChest;
    // The lowest chest slot no owned chest holds, -1 when all are taken.
    std::function<int32_t()> FirstEmptyChestSlot;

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
