#include "game/net/data_prefs_cache_io.h"

#include "engine/settings/settings.h"

namespace DataCache {

std::string DataPrefsCacheIO::KeyOf(CacheType type) {
    return std::string(PREFS_KEY) + "_" + std::string(CacheTypeName(type));
}

void DataPrefsCacheIO::LoadCRCCache() {
    if (engine::Settings::HasKey(CRC_PREFS_KEY))
        ReadCrcMapText(engine::Settings::GetString(CRC_PREFS_KEY));
}

std::string DataPrefsCacheIO::Read(CacheType type) {
    if (const std::string* text = Find(_texts, type))
        return *text;
    std::string stored = engine::Settings::GetString(KeyOf(type));
    if (!stored.empty())
        Set(_texts, type, stored);
    return stored;
}

bool DataPrefsCacheIO::RemoveCache(CacheType type) {
    Erase(_texts, type);
    Erase(_crcs, type);
    const std::string key = KeyOf(type);
    const bool existed = engine::Settings::HasKey(key);
    engine::Settings::DeleteKey(key);
    UpdateCRCCache();
    return existed;
}

void DataPrefsCacheIO::UpdateCRCCache() {
    engine::Settings::SetString(CRC_PREFS_KEY, CrcMapText());
}

bool DataPrefsCacheIO::Write(CacheType type, const std::string& text, const std::string& crc) {
    engine::Settings::SetString(KeyOf(type), text);
    Set(_texts, type, text);
    Set(_crcs, type, crc);
    UpdateCRCCache();
    return true;
}

void DataPrefsCacheIO::DeleteCache() {
    for (CacheType type : {CacheType::Shop, CacheType::Assemblage, CacheType::Bank, CacheType::Base})
        engine::Settings::DeleteKey(KeyOf(type));
    engine::Settings::DeleteKey(CRC_PREFS_KEY);
}

}  // namespace DataCache
