#pragma once
// The places a rewarded video is shown for; the number travels in the
// chest and reward calls ("&ads=").

#include <cstdint>

namespace Torva::ADS {

enum class ADSType : int32_t {
    None = 0,
    VideoChest = 1,
    VideoSupplyChest = 2,
    ChangeContract = 3,
    LeaveBattle = 4,
    FreeGold = 5,
    OpenChestTime = 6,
    DailyBonus = 7,
};

}  // namespace Torva::ADS
