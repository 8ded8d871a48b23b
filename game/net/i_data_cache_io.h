#pragma once
// The storage behind the catalogue cache: per catalogue kind the last
// answer text and the checksum the server sent with it, held in memory and
// in a stored form of the kind's choice.

#include <string>
#include <utility>
#include <vector>

#include "game/net/cache_type.h"

namespace DataCache {

class IDataCacheIO {
public:
    virtual ~IDataCacheIO() = default;

    // Empties both in-memory maps.
    virtual void Clear();
    // The kind's checksum in memory, "0" when it has none.
    virtual std::string GetCRC(CacheType type) const;
    // Reads the stored checksum map; members that name no kind are skipped.
    virtual void LoadCRCCache() = 0;
    // The in-memory text, else the stored one (kept in memory when not
    // empty); empty when nothing is stored.
    virtual std::string Read(CacheType type) = 0;
    // Drops the kind from memory and its stored entry; whether one existed.
    virtual bool RemoveCache(CacheType type) = 0;
    // Rewrites the stored checksum map from memory.
    virtual void UpdateCRCCache() = 0;
    // Stores the text, keeps it and the checksum in memory, rewrites the map.
    virtual bool Write(CacheType type, const std::string& text, const std::string& crc) = 0;
    // Deletes every stored entry of this kind of storage.
    virtual void DeleteStored() = 0;

protected:
    using Map = std::vector<std::pair<CacheType, std::string>>;  // in insertion order
    static const std::string* Find(const Map& map, CacheType type);
    static void Set(Map& map, CacheType type, std::string value);
    static void Erase(Map& map, CacheType type);
    // {"Shop":"crc",...} without spaces, in the map's order.
    std::string CrcMapText() const;
    // Fills the checksum map from its stored text.
    void ReadCrcMapText(const std::string& text);

    Map _texts;
    Map _crcs;
};

}  // namespace DataCache
