#pragma once
// The ad counts the backend keeps per player, as the profile brought them:
// the end of the current ad period and the videos already shown in it, in
// total and per place. A source's counters start from these when it is
// made; afterwards it counts by itself.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Torva::ADS {

class ADSSetting {
public:
    // The end of the current period, unix seconds of the server-corrected
    // clock. 64-bit: a 32-bit end would wrap in 2038.
    static int64_t AdsTimeout;
    static int32_t CountVideo;
    static int32_t CountGoogle;  // read and reset, used by no source
    static int32_t CountPlaceVideoChest;
    static int32_t CountPlaceVideoSupplyChest;
    static int32_t CountPlaceChangeCountract;
    static int32_t CountPlaceLeaveBattle;
    static int32_t CountPlaceFreeGold;
    static int32_t CountPlaceOpenChestTime;
    static int32_t CountPlaceDailyBonus;

    // The product's identifier at the ad network: a setting of the build.
    static std::string& GameId();

    // Takes the "ads" object of the profile answer: "t" the period end, "u"
    // the videos, "g" the second network's, "t1" to "t7" the places; each a
    // text of decimal digits. An absent or unreadable member leaves its
    // value as it was.
    static void UpdatePlayerSettingV2(const nlohmann::json& ads);
    // Starts a new period when the current one has ended.
    static void RefreshTimer();
    // The count of a place (1-7); 0 for any other.
    static int32_t PlaceCount(int32_t place);
};

}  // namespace Torva::ADS
