#pragma once
// The map catalogue, filled once per start from the "maps" records of the
// base lists, in their order. Lookups are linear and the first match wins.
// Maps are shared, so a room keeps its map when the catalogue is filled
// again. Main thread only; the instance is made under a lock.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/matchmaking/map.h"

class MapList {
public:
    static MapList* Instance();

    // [SECTION] Filling.
    // Fails with std::invalid_argument "[MapList] InitBaseList json is null
    // or empty" for no records. Otherwise forgets the allowed maps and
    // replaces the catalogue.
    void InitBaseList(std::span<const GameLogic::JSON::JSON_MapBase> records);
    // The "maps" array of the base lists. Every record is read before the
    // catalogue changes: a record that cannot be read fails the call
    // (std::invalid_argument naming its position and member) and keeps the
    // catalogue as it was.
    void InitBaseList(const nlohmann::json& maps);

    // [SECTION] Lookups.
    // Null outside the catalogue.
    std::shared_ptr<Map> operator[](int32_t index) const;
    // The first map with exactly that system name, or null.
    std::shared_ptr<Map> operator[](std::string_view systemName) const {
        return GetMap(systemName);
    }
    std::shared_ptr<Map> GetMap(std::string_view systemName) const;
    // True for an index inside the catalogue, and for 0 in any case.
    bool ContainMap(int32_t index) const;
    const std::vector<std::shared_ptr<Map>>& GetMaps() const { return _mapList; }
    // The enabled maps, and the disabled ones too for a tester; made on the
    // first call after InitBaseList and kept until the next one.
    const std::vector<std::shared_ptr<Map>>& GetAllowedMap();
    // A uniformly drawn allowed map that is no placeholder, supports every
    // flag of the mode and is open, with the mode, at the player's level;
    // null when none is.
    std::shared_ptr<Map> GetRandomAllowedMap(MapMode::MODE mode);
    // The map's name term; "Maps/map_Default_name" for the unlisted
    // "Default"; else empty.
    std::string GetMapName(std::string_view systemName) const;

    // Releases every map's icon.
    void UnloadResource();

private:
    MapList() = default;

    std::vector<std::shared_ptr<Map>> _mapList;
    std::unique_ptr<std::vector<std::shared_ptr<Map>>> _allowedMapList;
};
