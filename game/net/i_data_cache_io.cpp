/*
 * Keeps texts and checksums in memory and mirrors them through the primitives of the derived
 * storage. LoadCRCCache fills the checksums at the start, while texts are loaded one at a time by
 * Read. Write and RemoveCache change both maps and then rewrite the whole stored checksum map, so
 * that memory and storage stay in step.
 */
#include "game/net/i_data_cache_io.h"

#include "engine/core/log.h"
#include "engine/json/json_read.h"

namespace DataCache {

// The pointer refers into the map and is valid only until the map changes.
const std::string* IDataCacheIO::Find(const Map& map, CacheType type) {
    for (const auto& [t, value] : map) {
        if (t == type)
            return &value;
    }
    return nullptr;
}

// Replaces in place, so a kind appears at most once and keeps its position.
void IDataCacheIO::Set(Map& map, CacheType type, std::string value) {
    for (auto& [t, v] : map) {
        if (t == type) {
            v = std::move(value);
            return;
        }
    }
    map.emplace_back(type, std::move(value));
}

void IDataCacheIO::Erase(Map& map, CacheType type) {
    std::erase_if(map, [type](const auto& e) { return e.first == type; });
}

void IDataCacheIO::Clear() {
    _texts.clear();
    _crcs.clear();
}

std::string IDataCacheIO::GetCRC(CacheType type) const {
    const std::string* crc = Find(_crcs, type);
    return crc ? *crc : std::string("0");
}

void IDataCacheIO::LoadCRCCache() {
    const auto text = LoadCrcMap();
    if (!text || text->empty())
        return;
    // With exceptions turned off, broken text gives a discarded value, which is no object, and the
    // load ends with no checksums added.
    const auto map = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (!map.is_object())
        return;
    const engine::json::Context ctx("the stored catalogue checksums");
    for (const auto& [name, crc] : map.items()) {
        const auto type = CacheTypeFromName(name);
        if (!type)
            continue;
        // Checksums stand alone: a bad one only costs a full fetch of its kind.
        try {
            Set(_crcs, *type, engine::json::As<std::string>(crc, ctx.Member(name)));
        } catch (const engine::json::Error& e) {
            engine::Log::Warning("[DataCache] {}", e.what());
        }
    }
}

std::string IDataCacheIO::Read(CacheType type) {
    if (const std::string* text = Find(_texts, type))
        return *text;
    std::string stored = LoadEntry(type).value_or(std::string());
    // An empty result isn't remembered, so the next Read asks the storage again.
    if (!stored.empty())
        Set(_texts, type, stored);
    return stored;
}

bool IDataCacheIO::RemoveCache(CacheType type) {
    Erase(_texts, type);
    Erase(_crcs, type);
    const bool existed = DeleteEntry(type);
    // A checksum left behind would make the server's equal answer serve a
    // copy that is gone.
    UpdateCRCCache();
    return existed;
}

void IDataCacheIO::UpdateCRCCache() {
    // The ordered variant keeps insertion order; the plain JSON object type would sort the names.
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [type, crc] : _crcs)
        map[std::string(CacheTypeName(type))] = crc;
    StoreCrcMap(map.dump());
}

bool IDataCacheIO::Write(CacheType type, const std::string& text, const std::string& crc) {
    // The text is stored first. If that fails, memory and checksum map stay untouched, so the new
    // checksum is never recorded for a text that wasn't stored.
    if (!StoreEntry(type, text))
        return false;
    Set(_texts, type, text);
    Set(_crcs, type, crc);
    UpdateCRCCache();
    return true;
}

}  // namespace DataCache
