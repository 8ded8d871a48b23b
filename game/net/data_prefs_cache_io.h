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

    void DeleteStored() override { DeleteCache(); }
    // Deletes the four catalogue entries and the checksum map.
    static void DeleteCache();
    // "DataPrefsCacheIO_<Kind>".
    static std::string KeyOf(CacheType type);

protected:
    std::optional<std::string> LoadEntry(CacheType type) override;
    bool StoreEntry(CacheType type, const std::string& text) override;
    bool DeleteEntry(CacheType type) override;
    std::optional<std::string> LoadCrcMap() override;
    void StoreCrcMap(const std::string& text) override;
};

}  // namespace DataCache
