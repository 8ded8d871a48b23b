#pragma once
// What a bot sets out to do, chosen per mode from a small table: a mode's
// row says whether it is played in teams, how a bot picks its goal and,
// for modes with places to take or hold, which place a bot makes for. The
// places come from the map file (flag bases, control points, the escort
// path); the state of a flag or point belongs to the mode's rules, which a
// bot reads only from the events they send, so a row can grow with them.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace backend::bots {

enum class Goal : uint8_t {
    Roam,       // nobody known to fight: walk the map
    Seek,       // walk to the last known place of the nearest enemy
    Engage,     // an enemy in sight: shoot, strafe, keep the distance
    Retreat,    // hurt: break sight, make for a health kit
    Objective,  // make for the mode's place and stay about it
    Hold,       // stand fast, shooting whoever comes in sight
};

// The places of a map the modes fight over.
struct Objectives {
    struct Flag {
        int32_t team = 0;
        glm::vec3 position{0};
    };
    std::vector<Flag> flags;
    std::vector<glm::vec3> points;
    std::vector<glm::vec3> escortPath;
};

// What the choosers see of a bot.
struct Situation {
    int32_t actor = 0;
    int16_t team = 0;
    glm::vec3 position{0};
    int32_t health = 0;
    int32_t retreatHealth = 0;
    bool enemyInSight = false;
    bool enemyKnown = false;
    bool kitKnown = false;
    bool hasObjective = false;
};

struct ModeRow {
    uint8_t mode = 0;
    bool teams = false;
    Goal (*choose)(const Situation&) = nullptr;
    std::optional<glm::vec3> (*objective)(const Situation&, const Objectives&) = nullptr;
};

// The row of a mode flag; a mode without one is fought as deathmatch.
const ModeRow& RowOf(uint8_t mode);

}  // namespace backend::bots
