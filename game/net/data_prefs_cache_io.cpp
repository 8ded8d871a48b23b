/*
 * Keeps the catalogue texts and the checksum map as strings in the settings store, one key per
 * kind plus one for the map. Memory copies and the order of updates are the base class's concern.
 */
#include "game/net/data_prefs_cache_io.h"

#include "engine/settings/settings.h"

namespace DataCache {

using engine::Settings;

std::string DataPrefsCacheIO::KeyOf(CacheType type) {
    return std::string(PREFS_KEY) + "_" + std::string(CacheTypeName(type));
}

std::optional<std::string> DataPrefsCacheIO::LoadEntry(CacheType type) {
    const std::string key = KeyOf(type);
    // Testing the key first tells a missing entry from one stored as an empty string.
    if (!Settings::HasKey(key))
        return std::nullopt;
    return Settings::GetString(key);
}

bool DataPrefsCacheIO::StoreEntry(CacheType type, const std::string& text) {
    Settings::SetString(KeyOf(type), text);
    // No failure is detected here, so with this storage Write always goes on to record the
    // checksum.
    return true;
}

bool DataPrefsCacheIO::DeleteEntry(CacheType type) {
    const std::string key = KeyOf(type);
    // This must be asked before the delete, which removes the evidence.
    const bool existed = Settings::HasKey(key);
    Settings::DeleteKey(key);
    return existed;
}

std::optional<std::string> DataPrefsCacheIO::LoadCrcMap() {
    if (!Settings::HasKey(CRC_PREFS_KEY))
        return std::nullopt;
    return Settings::GetString(CRC_PREFS_KEY);
}

void DataPrefsCacheIO::StoreCrcMap(const std::string& text) {
    Settings::SetString(CRC_PREFS_KEY, text);
}

void DataPrefsCacheIO::DeleteCache() {
    // A new kind has to be added here, or its entry would survive a full clear.
    for (CacheType type :
         {CacheType::Shop, CacheType::Assemblage, CacheType::Bank, CacheType::Base})
        Settings::DeleteKey(KeyOf(type));
    Settings::DeleteKey(CRC_PREFS_KEY);
}

}  // namespace DataCache
