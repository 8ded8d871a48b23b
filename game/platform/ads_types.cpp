/*
 * Maps a rewarded-video place to its name, its placement text and its configured ceiling through
 * one constant table, and turns show outcomes and counters into text. The three place lookups
 * share Find, so a place missing from the table gets the lookup's own fallback: "None", nothing or
 * 0. Nothing here keeps state between calls.
 */
#include "game/platform/ads_types.h"

#include "game/foundation/composite_format.h"
#include "game/foundation/configuration.h"

namespace Torva::ADS {
namespace {

struct Place {
    ADSType type;
    std::string_view name;
    std::string_view placement;
    int32_t (*ceiling)();
};

// A row holds a pointer to the ceiling getter rather than a number, so the table can be constexpr
// while PlaceCeiling asks the configuration afresh at each call.
constexpr Place kTable[] = {
    {ADSType::VideoChest, "VideoChest", "videoChest", &Configuration::AdsPlaceVideoChest},
    {ADSType::VideoSupplyChest, "VideoSupplyChest", "videosupplychest",
     &Configuration::AdsPlaceVideoSupplyChest},
    {ADSType::ChangeContract, "ChangeContract", "changecontract",
     &Configuration::AdsPlaceChangeContract},
    {ADSType::LeaveBattle, "LeaveBattle", "leaveBattle", &Configuration::AdsPlaceLeaveBattle},
    {ADSType::FreeGold, "FreeGold", "freeGold", &Configuration::AdsPlaceFreeGold},
    {ADSType::OpenChestTime, "OpenChestTime", "openChestTime",
     &Configuration::AdsPlaceOpenChestTime},
    {ADSType::DailyBonus, "DailyBonus", "dailyBonus", &Configuration::AdsPlaceDailyBonus},
};

const Place* Find(ADSType type) {
    for (const Place& p : kTable)
        if (p.type == type)
            return &p;
    return nullptr;
}

}  // namespace

std::string_view ADSTypeName(ADSType type) {
    const Place* p = Find(type);
    return p ? p->name : std::string_view("None");
}

std::optional<std::string_view> PlacementId(ADSType type) {
    const Place* p = Find(type);
    return p ? std::optional(p->placement) : std::nullopt;
}

int32_t PlaceCeiling(ADSType type) {
    const Place* p = Find(type);
    // A ceiling of 0 refuses from the start, since ADSLimit::Can then tests 0 < 0.
    return p ? p->ceiling() : 0;
}

std::string_view ShowResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            return "Failed";
        case ShowResult::Skipped:
            return "Skipped";
        case ShowResult::Finished:
            return "Finished";
    }
    // Reached only by a number outside the enumeration, such as a cast 7.
    return "Failed";
}

std::string ADSLimit::ToString() const {
    return game::FormatComposite("CurrentCount:{0} MaxCount:{1}", CurrentCount, MaxCount);
}

}  // namespace Torva::ADS
