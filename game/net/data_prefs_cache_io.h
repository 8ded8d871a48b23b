#pragma once
// The catalogue cache in the device's key-value store: each kind's answer
// text under "DataPrefsCacheIO_<Kind>", the checksums as one compact JSON
// object under "DataPrefsCacheIO_CRC". The storage the client uses.

#include <string_view>

#include "game/net/i_data_cache_io.h"

namespace DataCache {

class DataPrefsCacheIO final : public IDataCacheIO {
public:
    static constexpr std::string_view PREFS_KEY = "DataPrefsCacheIO";
    static constexpr std::string_view CRC_PREFS_KEY = "DataPrefsCacheIO_CRC";

    void LoadCRCCache() override;
    std::string Read(CacheType type) override;
    bool RemoveCache(CacheType type) override;
    void UpdateCRCCache() override;
    bool Write(CacheType type, const std::string& text, const std::string& crc) override;
    void DeleteStored() override { DeleteCache(); }

    // Deletes the four catalogue entries and the checksum map.
    static void DeleteCache();
    // "DataPrefsCacheIO_<Kind>".
    static std::string KeyOf(CacheType type);
};

}  // namespace DataCache
