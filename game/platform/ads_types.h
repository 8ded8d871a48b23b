#pragma once
// The rewarded-video places' placements and ceilings, the outcome of a
// show, and one counter with its ceiling.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/foundation/ads_type.h"

namespace Torva::ADS {

inline constexpr ADSType kPlaces[] = {
    ADSType::VideoChest, ADSType::VideoSupplyChest, ADSType::ChangeContract, ADSType::LeaveBattle,
    ADSType::FreeGold,   ADSType::OpenChestTime,    ADSType::DailyBonus};

std::string_view ADSTypeName(ADSType type);
// The placement configured at the ad network (case matters); nothing for None.
std::optional<std::string_view> PlacementId(ADSType type);
// The place's ceiling per period, from the configuration.
int32_t PlaceCeiling(ADSType type);

enum class ShowResult : int32_t { Failed = 0, Skipped = 1, Finished = 2 };
std::string_view ShowResultName(ShowResult result);

struct ADSLimit {
    int32_t CurrentCount = 0;
    int32_t MaxCount = 0;

    bool Can() const { return CurrentCount < MaxCount; }
    void Use() { ++CurrentCount; }
    void Clear() { CurrentCount = 0; }
    // "CurrentCount:{0} MaxCount:{1}"
    std::string ToString() const;
};

}  // namespace Torva::ADS
