#pragma once
// The phone platform's games service as the game sees it. Two ports, as on a
// phone, where sign-in goes through the games-service client and the
// achievements and leaderboards through a separate native bridge:
//
//   GamesService  sign-in of the local user, the player id and display
//                 name, the one-time server auth code, sign-out;
//   GamesBridge   games connection state, achievements and leaderboards.
//
// Answers come on a later frame, never inside the call that asks, unless a
// provider documents otherwise. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine::platform {

struct GamesServiceConfig {
    bool requestServerAuthCode = false;
    bool forceRefresh = false;
    bool requestIdToken = false;
    // The client's own debug lines; only development builds turn it on.
    bool debugLogging = false;
};

struct GamesUser {
    std::string id;
    std::string displayName;
};

class GamesService {
public:
    virtual ~GamesService() = default;

    virtual void Configure(const GamesServiceConfig& config) = 0;
    // Makes this client the platform's active social service.
    virtual void Activate() = 0;
    virtual bool IsActivePlatform() const = 0;

    virtual bool IsAuthenticated() const = 0;
    // Signs the local user in; `done` gets the success flag later.
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    // The signed-in local user; nothing while none is.
    virtual std::optional<GamesUser> LocalUser() const = 0;

    // The one-time code a game server exchanges to prove the player; empty
    // when the service has none.
    virtual std::string GetServerAuthCode() = 0;
    // A fresh code, re-authenticating the user when asked; `done` gets it
    // (possibly empty) later.
    virtual void GetAnotherServerAuthCode(bool reauthenticate,
                                          std::function<void(std::string)> done) = 0;

    virtual void SignOut() = 0;
    // The account service forgets the account it signs in with by default,
    // so the next sign-in lets the player choose again.
    virtual void ClearDefaultAccount() = 0;
    // Where the service's own pop-ups appear (Android gravity values).
    virtual void SetGravityForPopups(int32_t gravity) = 0;
};

// [SECTION] Achievements and leaderboards bridge.

enum class GamesConnectionState : int32_t { Disconnected = 0, Connecting = 1, Connected = 2 };

// The bridge's services status: 0 is available.
inline constexpr int32_t kGamesServicesAvailable = 0;

struct BridgeResult {
    bool success = false;
    int32_t responseCode = 0;
    std::string message;
};

struct PlatformAchievement {
    std::string id;
    std::string name;
    std::string description;
    float currentSteps = 0;
    int32_t totalSteps = 0;
    int32_t type = 0;   // 0 standard, 1 incremental
    int32_t state = 1;  // 0 unlocked, 1 revealed, 2 hidden
    std::string icon;   // the icon's resource path; empty when none
};

struct PlatformLeaderboard {
    std::string id;
    std::string name;
    std::string description;
};

struct AchievementsLoadResult {
    BridgeResult result;
    std::vector<PlatformAchievement> achievements;
};

struct LeaderboardsLoadResult {
    BridgeResult result;
    std::vector<PlatformLeaderboard> leaderboards;
};

class GamesBridge {
public:
    virtual ~GamesBridge() = default;

    // Raised with the answer of every load, whoever asked.
    Event<const AchievementsLoadResult&> AchievementsLoaded;
    Event<const LeaderboardsLoadResult&> LeaderboardsLoaded;

    virtual GamesConnectionState ConnectionState() const = 0;
    virtual int32_t ServicesStatus() const = 0;

    virtual void LoadAchievements() = 0;
    // The achievement as the bridge last knows it; nothing for an unknown id.
    virtual std::optional<PlatformAchievement> GetAchievement(std::string_view id) const = 0;
    virtual void UnlockAchievement(std::string_view id) = 0;
    virtual void ShowAchievementsView() = 0;

    virtual void LoadLeaderboards() = 0;
    virtual void SubmitScore(std::string_view leaderboardId, int64_t score) = 0;
    virtual void ShowLeaderboardsView() = 0;
};

}  // namespace engine::platform
