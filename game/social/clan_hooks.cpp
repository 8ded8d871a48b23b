/*
 * Keeps four replaceable callbacks in one shared record and answers the clan service's questions
 * through them. The slot getters return references for others to assign; the reading methods call
 * a filled slot and otherwise use a fallback.
 */
#include "game/social/clan_hooks.h"

#include "engine/core/statics.h"
#include "game/net/auth.h"

namespace {

struct Slots {
    std::function<int32_t()> userId;
    std::function<int16_t()> level;
    std::function<int32_t()> trophies;
    ClanHooks::CanBuy canBuy;
};

// Built on first use, so a slot can be filled during static initialisation whatever the order of
// the source files.
Slots& Current() {
    static Slots slots;
    return slots;
}

// Empties every slot, which brings the fallbacks back.
const engine::StaticReset kReset{"ClanHooks", [] {
                                     Current().userId = {};
                                     Current().level = {};
                                     Current().trophies = {};
                                     Current().canBuy = {};
                                 }};

}  // namespace

std::function<int32_t()>& ClanHooks::UserIDSlot() {
    return Current().userId;
}

std::function<int16_t()>& ClanHooks::LevelSlot() {
    return Current().level;
}

std::function<int32_t()>& ClanHooks::TrophiesSlot() {
    return Current().trophies;
}

ClanHooks::CanBuy& ClanHooks::CanBuyCheckSlot() {
    return Current().canBuy;
}

int32_t ClanHooks::UserID() {
    // An empty std::function tests false; calling it would throw, hence the check before each
    // call.
    return Current().userId ? Current().userId() : static_cast<int32_t>(Auth::UserID());
}

int16_t ClanHooks::Level() {
    return Current().level ? Current().level() : int16_t{0};
}

int32_t ClanHooks::Trophies() {
    return Current().trophies ? Current().trophies() : 0;
}

bool ClanHooks::CanBuyCheck(const std::optional<Configuration::JSON_ClanActionCost>& cost,
                            bool showPopup) {
    return Current().canBuy ? Current().canBuy(cost, showPopup) : true;
}
