#pragma once
// The storage behind the catalogue cache: per catalogue kind the last
// answer text and the checksum the server sent with it, held in memory and
// in a stored form that each kind of storage chooses (its five primitives).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/net/cache_type.h"

namespace DataCache {

class IDataCacheIO {
public:
    virtual ~IDataCacheIO() = default;

    // Empties both in-memory maps.
    void Clear();
    // The kind's checksum in memory, "0" when it has none.
    std::string GetCRC(CacheType type) const;
    // Reads the stored checksum map; members that name no kind are skipped.
    void LoadCRCCache();
    // The in-memory text, else the stored one (kept in memory when not
    // empty); empty when nothing is stored.
    std::string Read(CacheType type);
    // Drops the kind from memory, its stored entry and its stored checksum;
    // whether a stored entry existed.
    bool RemoveCache(CacheType type);
    // Rewrites the stored checksum map from memory: {"Shop":"crc",...}
    // without spaces, in the map's order.
    void UpdateCRCCache();
    // Stores the text, keeps it and the checksum in memory, rewrites the map.
    // False when the text could not be stored.
    bool Write(CacheType type, const std::string& text, const std::string& crc);
    // Deletes every stored entry of this kind of storage.
    virtual void DeleteStored() = 0;

protected:
    virtual std::optional<std::string> LoadEntry(CacheType type) = 0;
    virtual bool StoreEntry(CacheType type, const std::string& text) = 0;
    virtual bool DeleteEntry(CacheType type) = 0;  // whether one existed
    virtual std::optional<std::string> LoadCrcMap() = 0;
    virtual void StoreCrcMap(const std::string& text) = 0;

private:
    using Map = std::vector<std::pair<CacheType, std::string>>;  // in insertion order
    static const std::string* Find(const Map& map, CacheType type);
    static void Set(Map& map, CacheType type, std::string value);
    static void Erase(Map& map, CacheType type);

    Map _texts;
    Map _crcs;
};

}  // namespace DataCache
