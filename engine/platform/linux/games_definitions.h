#pragma once
// The achievements and leaderboards the local games service offers, read
// from a JSON text asset of the install:
//
//   {"achievements": [{"id", "name", "description", "type": 0|1,
//                      "totalSteps", "state": 0|1|2, "icon"}],
//    "leaderboards": [{"id", "name", "description"}]}
//
// Missing members take their defaults (a standard, revealed achievement of
// no steps); an entry without an id, a duplicate id or a member of the
// wrong type makes the whole text unreadable, with the reason.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/games_service.h"

namespace engine::platform::detail {

struct GamesDefinitions {
    std::vector<PlatformAchievement> achievements;
    std::vector<PlatformLeaderboard> leaderboards;
};

std::optional<GamesDefinitions> ReadGamesDefinitions(std::string_view text, std::string* error);

}  // namespace engine::platform::detail
