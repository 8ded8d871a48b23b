#pragma once
// What a battle room needs of its map: the spawn points per team and mode,
// and a line-of-sight test through the map's geometry.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace backend::battle {

struct SpawnSpot {
    int32_t team = 0;  // 0 deathmatch, 1 red, 2 blue
    uint8_t modes = 127;
    glm::vec3 position{0};
    float yaw = 0;  // degrees
};

// A health, armour or ammunition kit's place.
struct KitSpot {
    uint8_t itemType = 0;  // ammunition 99, armour 100, health 101
    uint8_t modes = 127;
    glm::vec3 position{0};
};

struct BattleMap {
    std::string systemName;
    std::vector<SpawnSpot> spawns;
    std::vector<KitSpot> kits;
    // True when nothing of the map blocks the segment.
    std::function<bool(const glm::vec3& from, const glm::vec3& to)> clearSight;
};

// The map of a system name, or null when the server has none.
using MapProvider = std::function<std::shared_ptr<const BattleMap>(const std::string& systemName)>;

}  // namespace backend::battle
