#include "game/net/i_data_cache_io.h"

#include <nlohmann/json.hpp>

namespace DataCache {

const std::string* IDataCacheIO::Find(const Map& map, CacheType type) {
    for (const auto& [t, value] : map) {
        if (t == type)
            return &value;
    }
    return nullptr;
}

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

std::string IDataCacheIO::CrcMapText() const {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [type, crc] : _crcs)
        map[std::string(CacheTypeName(type))] = crc;
    return map.dump();
}

void IDataCacheIO::ReadCrcMapText(const std::string& text) {
    if (text.empty())
        return;
    const auto map = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!map.is_object())
        return;
    for (const auto& [name, crc] : map.items()) {
        const auto type = CacheTypeFromName(name);
        if (type && crc.is_string())
            Set(_crcs, *type, crc.get<std::string>());
    }
}

}  // namespace DataCache
