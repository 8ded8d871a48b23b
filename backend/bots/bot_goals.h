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
    Fetch,      // nobody in sight: take a kit or a weapon lying near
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

// The mode's state as the bot heard it from the room's events.
struct ModeView {
    struct Flag {
        int32_t team = 0;
        int32_t state = 0;  // 0 home, 1 carried, 2 lying
        int32_t bearer = -1;
        glm::vec3 position{0};  // where it is; a carried one is with its bearer
    };
    std::vector<Flag> flags;
    struct Point {
        glm::vec3 position{0};
        float radius = 12;
        int32_t state = 0;  // 0 neutral, 1 being captured, 2 held
        int16_t team = -1;  // the capturer's or the holder's
    };
    std::vector<Point> points;
    float escortProgress = 0;  // share of the closed path
    bool escortKnown = false;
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
    bool objectiveFirst = false;  // the place matters more than a fight in sight
    float enemyDistance = 1e9f;   // the nearest enemy in sight
};

// Where a mode sends a bot, and whether it must get there before fighting.
struct Aim {
    glm::vec3 position{0};
    bool first = false;
};

struct ModeRow {
    uint8_t mode = 0;
    bool teams = false;
    Goal (*choose)(const Situation&) = nullptr;
    std::optional<Aim> (*objective)(const Situation&, const Objectives&, const ModeView&) = nullptr;
};

// The row of a mode flag; a mode without one is fought as deathmatch.
const ModeRow& RowOf(uint8_t mode);

// Where the escort machine stands after `progress` of the closed path.
glm::vec3 MachineAt(const std::vector<glm::vec3>& path, float progress);

}  // namespace backend::bots
