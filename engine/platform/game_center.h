#pragma once
// The iOS games service's bridge (the native mobile-services plugin): sign-in
// of the local player with its identity signature, achievements and
// leaderboards, and the native message box. Results arrive as events on a
// later frame; the bridge may also raise results nobody asked for. Main
// thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine::platform {

struct GameCenterError {
    int32_t code = 0;
    std::string message;
};

struct GameCenterResult {
    bool success = false;
    std::optional<GameCenterError> error;  // nothing when the result carries none
};

struct IdentitySignature {
    GameCenterResult result;
    std::string publicKeyUrl;
    std::vector<uint8_t> signature;
    std::vector<uint8_t> salt;
    int64_t timestamp = 0;
};

struct GameCenterAchievement {
    std::string id;
    std::string title;
    std::string description;
    float progress = 0;  // percent
    std::string icon;
};

struct LeaderboardInfo {
    GameCenterResult result;
    std::string id;
    std::string title;
    std::string description;
};

class GameCenter {
public:
    virtual ~GameCenter() = default;

    Event<const GameCenterResult&> AuthenticationFinished;
    Event<const IdentitySignature&> SignatureRetrieved;
    Event<const GameCenterResult&> AchievementsLoaded;
    Event<const LeaderboardInfo&> LeaderboardInfoLoaded;
    Event<const GameCenterResult&> ScoreSubmitted;

    // [SECTION] Local player.
    virtual bool IsInitialized() const = 0;
    // Initialises the bridge, which signs the local player in.
    virtual void Init() = 0;
    virtual bool IsPlayerAuthenticated() const = 0;
    virtual std::string PlayerId() const = 0;
    virtual std::string PlayerAlias() const = 0;
    virtual void RetrieveIdentitySignature() = 0;
    virtual void ShowMessage(std::string_view title, std::string_view text) = 0;

    // [SECTION] Achievements.
    virtual bool IsAchievementsInfoLoaded() const = 0;
    virtual void LoadAchievements() = 0;
    virtual std::optional<GameCenterAchievement> GetAchievement(std::string_view id) const = 0;
    virtual void ReportAchievement(std::string_view id, float percent, bool showBanner) = 0;
    virtual void ShowAchievementsView() = 0;

    // [SECTION] Leaderboards.
    virtual void LoadLeaderboardInfo(std::string_view id) = 0;
    virtual void ReportScore(std::string_view id, int64_t score, int64_t context) = 0;
    virtual void ShowLeaderboardsView() = 0;
};

}  // namespace engine::platform
