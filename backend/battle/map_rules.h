#pragma once
// A battle map's rules from its data file: the spawn points and a line of
// sight through the map's solid shapes (boxes, spheres, upright capsules,
// triangle meshes on the layers a sight test sees). The battle servers run
// on their own thread with several maps at once, so they test segments
// against the map data itself rather than against the game's one physics
// world, which belongs to the scene on the main thread.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "backend/battle/battle_map.h"
#include "engine/maps/map_data.h"

namespace backend::battle {

std::shared_ptr<const BattleMap> MapRulesOf(const engine::maps::MapData& data);

// Why a soldier's feet cannot be at a place of the map: outside its bounds
// (with a margin), or nothing of the map below him; null where they can.
const char* PlaceFault(const BattleMap& map, const glm::vec3& feet);
inline constexpr float kBoundsMargin = 10.0f;
inline constexpr float kBelowFloor = 2.0f;

// The maps of a folder ("<folder>/<system name>/map.json"), read once each;
// null for a name that is not a safe map name or has no readable file.
class MapFolder {
public:
    explicit MapFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::shared_ptr<const BattleMap> Get(const std::string& systemName);
    MapProvider Provider();

private:
    std::filesystem::path folder_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const BattleMap>> maps_;
};

}  // namespace backend::battle
