/*
 * Keeps the player's ad counts and period end as process-wide values. One table ties each count to
 * its key in the profile answer, its name in the log and its variable, so reading, logging,
 * clearing and the lookup by place all work from the same rows. The profile answer overwrites the
 * values, and RefreshTimer clears them when a period has run out.
 */
#include "game/platform/ads_setting.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "game/foundation/configuration.h"
#include "game/foundation/unix_time.h"

namespace Torva::ADS {
namespace {

void ResetAll();
// Registers ResetAll, which puts back the values the definitions below start with.
engine::StaticReset reset{"Torva.ADS.ADSSetting", [] { ResetAll(); }};

// The values in the order of the answer's keys and of the log lines.
struct Value {
    const char* key;
    const char* name;
    // Points at the ADSSetting member itself, so a write through the row changes the shared value.
    int32_t* value;
};

// The order matters: two totals come first, then places 1 to 7, and PlaceCount finds its row by
// position. A row put in before "t7" would shift the places after it.
const Value kCounts[] = {
    {"u", "CountVideo", &ADSSetting::CountVideo},
    {"g", "CountGoogle", &ADSSetting::CountGoogle},
    {"t1", "CountPlaceVideoChest", &ADSSetting::CountPlaceVideoChest},
    {"t2", "CountPlaceVideoSupplyChest", &ADSSetting::CountPlaceVideoSupplyChest},
    {"t3", "CountPlaceChangeCountract", &ADSSetting::CountPlaceChangeCountract},
    {"t4", "CountPlaceLeaveBattle", &ADSSetting::CountPlaceLeaveBattle},
    {"t5", "CountPlaceFreeGold", &ADSSetting::CountPlaceFreeGold},
    {"t6", "CountPlaceOpenChestTime", &ADSSetting::CountPlaceOpenChestTime},
    {"t7", "CountPlaceDailyBonus", &ADSSetting::CountPlaceDailyBonus},
};

void ResetAll() {
    ADSSetting::AdsTimeout = 0;
    for (const Value& v : kCounts)
        *v.value = 0;
    ADSSetting::GameId() = "1000001";
}

// A text of decimal digits in the range of T.
template <class T>
bool ReadDigits(const nlohmann::json& ads, const char* key, T& out) {
    auto it = ads.find(key);
    if (it == ads.end())
        return false;
    if (!it->is_string()) {
        engine::Log::Warning("[ADSSetting] \"{}\" is not a text of digits", key);
        return false;
    }
    const std::string& text = it->get_ref<const std::string&>();
    // Parsed into a local, so a refused text leaves the caller's value untouched.
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus for signed types, hence the check for negatives. "12a" is
    // refused because parsing stops at the a, and "3000000000" is out of range for a 32-bit count
    // but fits the 64-bit period end.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) {
        engine::Log::Warning("[ADSSetting] \"{}\" is not a text of digits", key);
        return false;
    }
    out = value;
    return true;
}

}  // namespace

int64_t ADSSetting::AdsTimeout = 0;
int32_t ADSSetting::CountVideo = 0;
int32_t ADSSetting::CountGoogle = 0;
int32_t ADSSetting::CountPlaceVideoChest = 0;
int32_t ADSSetting::CountPlaceVideoSupplyChest = 0;
int32_t ADSSetting::CountPlaceChangeCountract = 0;
int32_t ADSSetting::CountPlaceLeaveBattle = 0;
int32_t ADSSetting::CountPlaceFreeGold = 0;
int32_t ADSSetting::CountPlaceOpenChestTime = 0;
int32_t ADSSetting::CountPlaceDailyBonus = 0;

std::string& ADSSetting::GameId() {
    // A function-local static is built on first use, so code running during static initialization
    // can ask for it too.
    static std::string id = "1000001";
    return id;
}

void ADSSetting::UpdatePlayerSettingV2(const nlohmann::json& ads) {
    if (!ads.is_object()) {
        engine::Log::Warning("[ADSSetting] the ads settings are not an object");
        return;
    }
    // Read apart from the table, whose rows point at 32-bit values. The results are ignored on
    // purpose of independence: one bad member does not stop the others from being taken.
    ReadDigits(ads, "t", AdsTimeout);
    for (const Value& v : kCounts)
        ReadDigits(ads, v.key, *v.value);
    std::string text = "[ADSSetting] AdsTimeout=" + std::to_string(AdsTimeout);
    for (const Value& v : kCounts)
        text += std::string(" ") + v.name + "=" + std::to_string(*v.value);
    engine::Log::Error(text);
    // The replace handler keeps dump from throwing on text that is not valid UTF-8.
    engine::Log::Error("[ADSSetting] ads: {}",
                       ads.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void ADSSetting::RefreshTimer() {
    const int64_t now = UnixTime::CurrentTime();
    if (AdsTimeout >= now)
        return;
    // The refresh setting is in minutes and is widened before the multiplication. At time 1000
    // with a setting of 30 the new period ends at 1000 + 1800 = 2800, and the next one can start
    // from 2801.
    AdsTimeout = now + int64_t{Configuration::AdsTimeoutRefresh()} * 60;
    for (const Value& v : kCounts)
        *v.value = 0;
}

int32_t ADSSetting::PlaceCount(int32_t place) {
    if (place < 1 || place > 7)
        return 0;
    // Skips the two totals: place 1 is row 2 ("t1") and place 7 is row 8 ("t7"), the last one.
    return *kCounts[place + 1].value;
}

}  // namespace Torva::ADS
