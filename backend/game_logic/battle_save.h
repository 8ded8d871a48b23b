#pragma once
// What a battle's save changes in an account beside its wallet: the
// statistics record the web API's statistics page answers from, and the
// grenades the battle used up.

#include <cstdint>

#include "backend/store/store.h"
#include "backend/web/web_route.h"
#include "engine/realtime/value.h"

namespace backend {

// Adds the save's statistics parts (weapons 10, totals 11, modes 12, maps 13)
// to a statistics record {"ud": {...}, "wd": [...], "md": [...], "mad": [...]}:
// counts add up, the highest domination and revenge ("mdo", "mre") keep the
// larger. A negative or non-numeric figure adds nothing.
void AddBattleStatistics(Json& record, const engine::realtime::Table& save);

// The record as the store keeps it; a name that is no UTF-8 is mended, not
// a reason to lose the save.
std::string StatisticsText(const Json& record);

// Takes the used grenades {16-bit id: 16-bit count} out of the account's
// inventory, never more than it holds; a grenade used up leaves it. The
// table of what was taken (grenades it does not own are left out).
engine::realtime::Table TakeUsedGrenades(Store& store, uint32_t userId,
                                         const engine::realtime::Table& used);

}  // namespace backend
