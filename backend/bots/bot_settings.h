#pragma once
// How many bots a room gets and how well they play, from the backend's seed
// data ("bots.json" beside the catalogues):
//   {"fill": [{"m": <mode flag>, "players": n}, ...],
//    "skills": [{"upToLevel": l, "reactionMs": ms, "aimErrorDeg": deg,
//                "spread": share of the weapon's spread, "decisionMs": ms,
//                "retreatHealth": hp}, ...],      // by rising level
//    "names": ["...", ...]}
// A room is filled up to its mode's player count, lowered to the largest of
// the map's allowed counts (the base list's "p") that fits and to the room's
// own capacity; its skill is the first whose level bound holds the room
// creator's level.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::bots {

struct BotSkill {
    int32_t upToLevel = 1000;
    int32_t reactionMs = 500;  // from first sight to the first shot
    float aimErrorDeg = 2.0f;  // spread of the aim about the target's chest
    float spread = 0.8f;       // share of the weapon's own spread that applies
    int32_t decisionMs = 600;  // between choices of goal and target
    int32_t retreatHealth = 30;
};

struct BotSettings {
    std::map<uint8_t, int32_t> fill;  // mode flag -> players
    std::vector<BotSkill> skills;
    std::vector<std::string> names;

    // The players a room of a mode on a map should hold, bots included.
    int32_t FillOf(uint8_t mode, const std::string& map, int32_t capacity) const;
    const BotSkill& SkillFor(int32_t level) const;
    // The allowed player counts of each map (the base list's "p").
    std::map<std::string, std::vector<int32_t>> allowed;
};

// Limits of the reader (the seed file is outside input).
inline constexpr size_t kMaxBotNames = 256;
inline constexpr size_t kMaxSkills = 16;

// Null with the member at fault when the text is not well-formed settings.
std::optional<BotSettings> ReadBotSettings(std::string_view text, std::string* error = nullptr);
// The "p" lists of the base list's maps ("4,6,8"); a malformed list is skipped.
std::map<std::string, std::vector<int32_t>> AllowedCounts(std::string_view baseList);

}  // namespace backend::bots
