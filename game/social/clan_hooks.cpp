#include "game/social/clan_hooks.h"

#include "engine/core/statics.h"
#include "game/net/auth.h"

namespace {

struct Slots {
    std::function<int32_t()> userId;
    std::function<int16_t()> level;
    std::function<int32_t()> trophies;
    std::function<std::optional<int32_t>(int32_t)> blueprintCount;
    std::function<void(int32_t, int32_t)> setBlueprintCount;
    ClanHooks::CanBuy canBuy;
    engine::Event<int32_t> blueprintCountChanged;
};

Slots& Current() {
    static Slots slots;
    return slots;
}

const engine::StaticReset kReset{"ClanHooks", [] {
                                     Current().blueprintCountChanged.Clear();
                                     Current().userId = {};
                                     Current().level = {};
                                     Current().trophies = {};
                                     Current().blueprintCount = {};
                                     Current().setBlueprintCount = {};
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

std::function<std::optional<int32_t>(int32_t)>& ClanHooks::BlueprintCountSlot() {
    return Current().blueprintCount;
}

std::function<void(int32_t, int32_t)>& ClanHooks::SetBlueprintCountSlot() {
    return Current().setBlueprintCount;
}

ClanHooks::CanBuy& ClanHooks::CanBuyCheckSlot() {
    return Current().canBuy;
}

engine::Event<int32_t>& ClanHooks::OnBlueprintCountChanged() {
    return Current().blueprintCountChanged;
}

int32_t ClanHooks::UserID() {
    return Current().userId ? Current().userId() : static_cast<int32_t>(Auth::UserID());
}

int16_t ClanHooks::Level() {
    return Current().level ? Current().level() : int16_t{0};
}

int32_t ClanHooks::Trophies() {
    return Current().trophies ? Current().trophies() : 0;
}

std::optional<int32_t> ClanHooks::BlueprintCount(int32_t blueprintId) {
    return Current().blueprintCount ? Current().blueprintCount(blueprintId) : std::nullopt;
}

void ClanHooks::SetBlueprintCount(int32_t blueprintId, int32_t count) {
    if (Current().setBlueprintCount && BlueprintCount(blueprintId))
        Current().setBlueprintCount(blueprintId, count);
}

bool ClanHooks::CanBuyCheck(const std::optional<Configuration::JSON_ClanActionCost>& cost,
                            bool showPopup) {
    return Current().canBuy ? Current().canBuy(cost, showPopup) : true;
}
