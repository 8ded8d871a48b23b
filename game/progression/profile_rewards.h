#pragma once
// What progression's rewards change in the player's profile and chest
// slots: the level, the two balances and the reward chests.

#include <cstdint>

namespace ProfileRewards {

void SetLevel(int32_t level);
// Adds to the balances (negative takes); nothing changes for 0 and 0.
void AddCurrency(int64_t money, int64_t gems);
// Puts the catalogue's chest into the slot; false when the shop catalogue
// has no chest with that id.
bool AddChest(int32_t chestId, int32_t slot);
// The lowest chest slot no owned chest holds; -1 when all are taken.
int32_t FirstEmptyChestSlot();

}  // namespace ProfileRewards
