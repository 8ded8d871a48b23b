/*
 * Keeps two lists of item hashes per kind in one shared state: those already shown, mirrored in
 * the settings, and those the latest collection found expiring, held in memory only. A collection
 * checks each item with IsItemExpired and ContainsInViewed and hands the rest to RecordExpiring.
 * GetCount reads the expiring lists, and Reset turns one of them into the viewed list and saves.
 * The viewed map is loaded on first use through Viewed().
 */
#include "game/profile/boosters_notifications_controller.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/settings/settings.h"

namespace {

struct State {
    std::map<KXItemType, std::vector<int32_t>> viewed;
    std::map<KXItemType, std::vector<int32_t>> expiring;
    bool loaded = false;
};

State& TheState() {
    static State state;
    // Resetting also puts `loaded` back to false, so the next Viewed() reads the settings again.
    static engine::StaticReset reset{"BoostersNotificationsController", [] { state = {}; }};
    return state;
}

}  // namespace

std::map<KXItemType, std::vector<int32_t>>& BoostersNotificationsController::Viewed() {
    State& s = TheState();
    if (!s.loaded) {
        s.loaded = true;
        Load();
    }
    return s.viewed;
}

void BoostersNotificationsController::Load() {
    State& s = TheState();
    s.loaded = true;
    s.viewed.clear();
    if (!engine::Settings::HasKey(PREFS_KEY))
        return;
    // With exceptions off, bad text gives a discarded value, which is no object and ends in the
    // error branch below.
    const nlohmann::json stored =
        nlohmann::json::parse(engine::Settings::GetString(PREFS_KEY), nullptr, false);
    if (!stored.is_object()) {
        engine::Log::Error("[BoostersNotificationsController] the stored markers are unreadable");
        return;
    }
    for (const auto& [name, value] : stored.items()) {
        const auto kind = KXItemTypeFromName(name);
        // Each kind's list is itself JSON text inside a string, as in "[12,-7]"; a value of
        // another type becomes null and is skipped below.
        const nlohmann::json list =
            value.is_string() ? nlohmann::json::parse(value.get<std::string>(), nullptr, false)
                              : nlohmann::json();
        if (!kind || !list.is_array()) {
            engine::Log::Error("[BoostersNotificationsController] skipped stored markers of " +
                               name);
            continue;
        }
        std::vector<int32_t> hashes;
        for (const auto& h : list)
            if (h.is_number_integer())
                hashes.push_back(static_cast<int32_t>(h.get<int64_t>()));
        s.viewed[*kind] = std::move(hashes);
    }
}

void BoostersNotificationsController::Save() {
    nlohmann::ordered_json stored = nlohmann::ordered_json::object();
    // Going through Viewed() loads the stored map first, so a Save before any read does not
    // overwrite it with an empty one.
    for (const auto& [kind, hashes] : Viewed())
        stored[std::string(KXItemTypeName(kind))] = nlohmann::json(hashes).dump();
    engine::Settings::SetString(PREFS_KEY, stored.dump());
}

void BoostersNotificationsController::ClearExpiringItemsCache() {
    TheState().expiring.clear();
}

bool BoostersNotificationsController::IsItemExpired(const Duration* dur, int64_t preStartTime) {
    if (!dur)
        return false;
    // True for a term that still runs but is short: with 3600, 3599 counts, while 3600 and 0 do
    // not.
    return dur->TotalSec() > 0 && dur->TotalSec() < preStartTime;
}

bool BoostersNotificationsController::ContainsInViewed(KXItemType type, int32_t hashCode) {
    auto& viewed = Viewed();
    auto it = viewed.find(type);
    return it != viewed.end() &&
           std::find(it->second.begin(), it->second.end(), hashCode) != it->second.end();
}

void BoostersNotificationsController::RecordExpiring(KXItemType type, std::vector<int32_t> hashes) {
    // Replaces the kind's list, so collecting twice does not count an item twice.
    TheState().expiring[type] = std::move(hashes);
}

int32_t BoostersNotificationsController::GetCount(KXItemType itemType) {
    const auto& expiring = TheState().expiring;
    if (itemType == KXItemType::NONE) {
        int32_t total = 0;
        for (const auto& [kind, list] : expiring)
            total += static_cast<int32_t>(list.size());
        return total;
    }
    auto it = expiring.find(itemType);
    return it == expiring.end() ? 0 : static_cast<int32_t>(it->second.size());
}

void BoostersNotificationsController::Reset(KXItemType itemType) {
    auto& expiring = TheState().expiring;
    auto it = expiring.find(itemType);
    // An empty or absent list leaves the viewed one as it was. Viewed() may load here, but that
    // touches only the viewed map, so `it` stays valid.
    if (it != expiring.end() && !it->second.empty()) {
        Viewed()[itemType] = std::move(it->second);
        expiring.erase(it);
    }
    Save();
}
