/*
 * Holds the map catalogue and a filtered list of the maps the player may be offered. The JSON
 * overload of InitBaseList parses into records and hands them to the span overload, which rebuilds
 * the catalogue and drops the filtered list. GetAllowedMap rebuilds that list on demand, and
 * GetRandomAllowedMap narrows it further by mode and level. The tester right is read when the list
 * is built, not at each call.
 */
#include "game/matchmaking/map_list.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/random.h"
#include "engine/core/singleton.h"
#include "game/matchmaking/access_limiter.h"
#include "game/matchmaking/local_user_access.h"

namespace {

constexpr const char* kNoRecords = "[MapList] InitBaseList json is null or empty";

}  // namespace

MapList* MapList::Instance() {
    return engine::LazyInstance<MapList>([] { return new MapList(); });
}

// [SECTION] Filling.

void MapList::InitBaseList(std::span<const GameLogic::JSON::JSON_MapBase> records) {
    // Checked before anything is cleared, so an empty input leaves the old catalogue standing.
    if (records.empty())
        throw std::invalid_argument(kNoRecords);
    // The filtered list points to maps of the old catalogue and has to go together with it.
    _allowedMapList.reset();
    _mapList.clear();
    for (const auto& record : records)
        _mapList.push_back(std::make_shared<Map>(record));
}

void MapList::InitBaseList(const nlohmann::json& maps) {
    if (!maps.is_array() || maps.empty())
        throw std::invalid_argument(kNoRecords);
    std::vector<GameLogic::JSON::JSON_MapBase> records;
    records.reserve(maps.size());
    for (size_t i = 0; i < maps.size(); ++i) {
        try {
            records.push_back(GameLogic::JSON::JSON_MapBase::FromJson(maps[i]));
        } catch (const std::invalid_argument& e) {
            // A bad third record is reported as "maps[2]", followed by the record reader's own
            // message.
            throw std::invalid_argument("[MapList] InitBaseList maps[" + std::to_string(i) +
                                        "]: " + e.what());
        }
    }
    InitBaseList(records);
}

// [SECTION] Lookups.

std::shared_ptr<Map> MapList::operator[](int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= _mapList.size())
        return nullptr;
    return _mapList[static_cast<size_t>(index)];
}

std::shared_ptr<Map> MapList::GetMap(std::string_view systemName) const {
    for (const auto& map : _mapList) {
        if (map->SystemName == systemName)
            return map;
    }
    return nullptr;
}

bool MapList::ContainMap(int32_t index) const {
    // Index 0 passes even while the catalogue is empty, when operator[] gives null, so true is no
    // promise of a map.
    return index == 0 || (index > 0 && static_cast<size_t>(index) < _mapList.size());
}

const std::vector<std::shared_ptr<Map>>& MapList::GetAllowedMap() {
    // A null pointer, not an empty vector, means "not built yet", so a result without maps is kept
    // too. The returned reference is good only until the next InitBaseList.
    if (!_allowedMapList) {
        const bool tester = LocalUserAccess::IsTester();
        _allowedMapList = std::make_unique<std::vector<std::shared_ptr<Map>>>();
        for (const auto& map : _mapList) {
            if (map->Enabled() || tester)
                _allowedMapList->push_back(map);
        }
    }
    return *_allowedMapList;
}

std::shared_ptr<Map> MapList::GetRandomAllowedMap(MapMode::MODE mode) {
    const int16_t level = LocalUserAccess::Level();
    const bool admin = LocalUserAccess::IsAdmin();
    std::vector<std::shared_ptr<Map>> candidates;
    for (const auto& map : GetAllowedMap()) {
        // The last test does not depend on the map: if the mode is closed at this level, no
        // candidate remains and the result is null.
        if (!map->IsDefault() && map->HaveMode(mode) &&
            AccessLimiter::IsMapAccessible(*map, level, admin) &&
            AccessLimiter::IsGameModeAccessible(mode, level))
            candidates.push_back(map);
    }
    if (candidates.empty())
        return nullptr;
    // The empty case has returned above, so the range holds at least one index.
    return candidates[static_cast<size_t>(
        engine::Random::Range(0, static_cast<int32_t>(candidates.size())))];
}

std::string MapList::GetMapName(std::string_view systemName) const {
    if (const auto map = GetMap(systemName))
        return map->Name();
    // Asked only after the catalogue, so a listed map of that name would win. The term equals
    // Name() of the map from CreateDefault.
    if (systemName == Map::DEFAULT_NAME)
        return "Maps/map_Default_name";
    return {};
}

void MapList::UnloadResource() {
    for (const auto& map : _mapList)
        map->UnloadIco();
}
