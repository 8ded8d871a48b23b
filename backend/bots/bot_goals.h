#pragma once
// What a bot sets out to do, chosen per mode from a small table: a mode's
// row names whether it is played in teams and how a bot picks its goal.
// Deathmatch and team deathmatch fight (seek, engage, retreat when hurt);
// a mode whose rules bring objectives (flags, points, infection, escort)
// gets its own chooser in its row, and until then its bots fight.

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

namespace backend::bots {

enum class Goal : uint8_t {
    Roam,     // nobody known to fight: walk the map
    Seek,     // walk to the last known place of the nearest enemy
    Engage,   // an enemy in sight: shoot, strafe, keep the distance
    Retreat,  // hurt: break sight, make for a health kit
};

// What the chooser sees of a bot's state.
struct Situation {
    int32_t health = 0;
    int32_t retreatHealth = 0;
    bool enemyInSight = false;
    bool enemyKnown = false;
    bool kitKnown = false;
};

struct ModeRow {
    uint8_t mode = 0;
    bool teams = false;
    Goal (*choose)(const Situation&) = nullptr;
};

// The row of a mode flag; a mode without one is fought as deathmatch.
const ModeRow& RowOf(uint8_t mode);
Goal Fight(const Situation& s);

}  // namespace backend::bots
