#pragma once
// The menu's expiring-item badges: the timed items with less than an hour
// left, per item kind, minus those the player was already shown. Which ones
// were shown is stored on the device under "BoostersNotificationsPrefsKey"
// by the items' identities (name term, id and end time), so the same item
// with the same end time is announced once; a longer term is a new identity.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "game/profile/duration.h"
#include "game/profile/kx_item.h"

class BoostersNotificationsController {
public:
    static constexpr std::string_view PREFS_KEY = "BoostersNotificationsPrefsKey";

    // Reads the stored identities (an unreadable store reads as empty, and
    // its kinds are dropped one by one when they do not parse).
    static void Load();
    static void Save();
    static void ClearExpiringItemsCache();
    // The identities of the items with 1 to 3599 seconds left that were not
    // shown yet become the kind's expiring list.
    template <class T>
    static void CollectExpiringItems(KXItemType type, const std::vector<std::shared_ptr<T>>& items);
    static bool IsItemExpired(const Duration* dur, int64_t preStartTime);
    static bool ContainsInViewed(KXItemType type, int32_t hashCode);
    // NONE: the total over every kind.
    static int32_t GetCount(KXItemType itemType);
    // The kind's expiring list becomes its viewed list; the viewed map is saved.
    static void Reset(KXItemType itemType);

private:
    static void RecordExpiring(KXItemType type, std::vector<int32_t> hashes);
    static std::map<KXItemType, std::vector<int32_t>>& Viewed();
};

template <class T>
void BoostersNotificationsController::CollectExpiringItems(
    KXItemType type, const std::vector<std::shared_ptr<T>>& items) {
    std::vector<int32_t> hashes;
    for (const auto& item : items) {
        if (!item || !IsItemExpired(item->GetDuration().get(), 3600))
            continue;
        const int32_t hash = item->GetHashCode();
        if (!ContainsInViewed(type, hash))
            hashes.push_back(hash);
    }
    RecordExpiring(type, std::move(hashes));
}
