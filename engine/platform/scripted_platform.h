#pragma once
// The scripted provider: every port answers as a test tells it, and records
// what was asked of it. An answer comes on the next frame by default; a
// port's answer mode can also hold it (until ReleaseHeld), never give it, or
// give it twice, the ways real platforms misbehave.
//
//   auto platform = engine::platform::ScriptedPlatform::Install();
//   platform.games->authenticateSucceeds = false;
//   platform.ads->showAnswer = engine::platform::ScriptedAnswer::Never;

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/services.h"

namespace engine::platform {

enum class ScriptedAnswer : uint8_t {
    Later,  // on the next frame
    Never,
    Twice,  // on the next frame, and again on the frame after
    Held,   // kept until ReleaseHeld
};

// Answers kept back by ScriptedAnswer::Held.
class HeldAnswers {
public:
    // Queues every held answer for the next frame; returns how many.
    size_t ReleaseHeld();
    size_t HeldCount() const { return held_.size(); }

protected:
    void Answer(ScriptedAnswer mode, std::function<void()> answer);

private:
    std::vector<std::function<void()>> held_;
};

class ScriptedGamesService final : public GamesService, public HeldAnswers {
public:
    // [SECTION] Script.
    bool authenticated = false;
    bool authenticateSucceeds = true;
    ScriptedAnswer authenticateAnswer = ScriptedAnswer::Later;
    std::optional<GamesUser> user = GamesUser{"g-player-1", "Tester"};
    std::string serverAuthCode = "auth-code-1";
    std::string anotherServerAuthCode = "auth-code-2";
    ScriptedAnswer anotherCodeAnswer = ScriptedAnswer::Later;

    // [SECTION] Record.
    std::vector<GamesServiceConfig> configurations;
    int32_t activations = 0;
    int32_t authenticateCalls = 0;
    int32_t serverAuthCodeCalls = 0;
    std::vector<bool> anotherCodeCalls;  // the reauthenticate flag of each
    int32_t signOuts = 0;
    int32_t defaultAccountClears = 0;
    // What was asked, in order: "signOut", "clearDefaultAccount".
    std::vector<std::string> accountCalls;
    std::vector<int32_t> gravities;

    void Configure(const GamesServiceConfig& config) override;
    void Activate() override;
    bool IsActivePlatform() const override { return activations > 0; }
    bool IsAuthenticated() const override { return authenticated; }
    void Authenticate(std::function<void(bool)> done) override;
    std::optional<GamesUser> LocalUser() const override { return user; }
    std::string GetServerAuthCode() override;
    void GetAnotherServerAuthCode(bool reauthenticate,
                                  std::function<void(std::string)> done) override;
    void SignOut() override;
    void ClearDefaultAccount() override;
    void SetGravityForPopups(int32_t gravity) override { gravities.push_back(gravity); }
};

class ScriptedGamesBridge final : public GamesBridge, public HeldAnswers {
public:
    GamesConnectionState connection = GamesConnectionState::Connected;
    int32_t servicesStatus = kGamesServicesAvailable;
    std::map<std::string, PlatformAchievement, std::less<>> achievements;
    std::vector<PlatformLeaderboard> leaderboards;
    BridgeResult loadResult{true, 0, "OK"};
    ScriptedAnswer loadAnswer = ScriptedAnswer::Later;

    int32_t achievementLoads = 0;
    int32_t leaderboardLoads = 0;
    std::vector<std::string> unlocked;
    std::vector<std::pair<std::string, int64_t>> submitted;
    int32_t achievementViews = 0;
    int32_t leaderboardViews = 0;

    GamesConnectionState ConnectionState() const override { return connection; }
    int32_t ServicesStatus() const override { return servicesStatus; }
    void LoadAchievements() override;
    std::optional<PlatformAchievement> GetAchievement(std::string_view id) const override;
    // Records the id and shows the achievement unlocked from then on.
    void UnlockAchievement(std::string_view id) override;
    void ShowAchievementsView() override { ++achievementViews; }
    void LoadLeaderboards() override;
    void SubmitScore(std::string_view leaderboardId, int64_t score) override;
    void ShowLeaderboardsView() override { ++leaderboardViews; }
};

class ScriptedGameCenter final : public GameCenter, public HeldAnswers {
public:
    bool initialized = false;
    bool authenticated = false;
    std::string playerId = "G:1001";
    std::string playerAlias = "Tester";
    GameCenterResult authenticationResult{true, std::nullopt};
    ScriptedAnswer authenticationAnswer = ScriptedAnswer::Later;
    IdentitySignature signature;
    ScriptedAnswer signatureAnswer = ScriptedAnswer::Later;
    bool achievementsInfoLoaded = false;
    std::map<std::string, GameCenterAchievement, std::less<>> achievements;
    GameCenterResult achievementsResult{true, std::nullopt};
    // Answers of leaderboard information by id; an id without one succeeds.
    std::map<std::string, LeaderboardInfo, std::less<>> leaderboardInfo;
    GameCenterResult scoreResult{true, std::nullopt};
    ScriptedAnswer answer = ScriptedAnswer::Later;  // loads and score reports

    int32_t initCalls = 0;
    int32_t signatureRequests = 0;
    std::vector<std::pair<std::string, std::string>> messages;  // title, text
    int32_t achievementLoads = 0;
    std::vector<std::pair<std::string, float>> reported;
    std::vector<std::string> infoRequests;
    std::vector<std::pair<std::string, int64_t>> scores;
    int32_t achievementViews = 0;
    int32_t leaderboardViews = 0;

    bool IsInitialized() const override { return initialized; }
    void Init() override;
    bool IsPlayerAuthenticated() const override { return authenticated; }
    std::string PlayerId() const override { return playerId; }
    std::string PlayerAlias() const override { return playerAlias; }
    void RetrieveIdentitySignature() override;
    void ShowMessage(std::string_view title, std::string_view text) override;
    bool IsAchievementsInfoLoaded() const override { return achievementsInfoLoaded; }
    void LoadAchievements() override;
    std::optional<GameCenterAchievement> GetAchievement(std::string_view id) const override;
    void ReportAchievement(std::string_view id, float percent, bool showBanner) override;
    void ShowAchievementsView() override { ++achievementViews; }
    void LoadLeaderboardInfo(std::string_view id) override;
    void ReportScore(std::string_view id, int64_t score, int64_t context) override;
    void ShowLeaderboardsView() override { ++leaderboardViews; }
};

class ScriptedAds final : public RewardedAds, public HeldAnswers {
public:
    bool initialized = false;
    std::set<std::string, std::less<>> ready;  // placements with a video
    AdShowResult showResult = AdShowResult::Finished;
    ScriptedAnswer showAnswer = ScriptedAnswer::Later;

    std::vector<std::string> initializations;  // game ids
    std::vector<std::string> shows;            // placements

    bool IsInitialized() const override { return initialized; }
    void Initialize(std::string_view gameId) override;
    bool IsReady(std::string_view placement) const override;
    void Show(std::string_view placement, std::function<void(AdShowResult)> done) override;
};

class ScriptedAnalytics final : public Analytics {
public:
    struct Recorded {
        std::string name;
        AnalyticsParameters parameters;
    };
    AnalyticsResult result = AnalyticsResult::Ok;

    std::vector<std::string> userIds;
    std::vector<Recorded> events;

    void SetUserId(std::string_view userId) override { userIds.emplace_back(userId); }
    AnalyticsResult CustomEvent(std::string_view name,
                                const AnalyticsParameters& parameters) override;
};

class ScriptedNotifications final : public Notifications {
public:
    std::map<int32_t, LocalNotification> pending;
    std::vector<LocalNotification> notified;  // every Notify, in order
    std::vector<int32_t> cancelled;
    int32_t cancelAllCalls = 0;

    void Notify(const LocalNotification& notification) override;
    bool Cancel(int32_t id) override;
    int32_t CancelAll() override;
};

class ScriptedHostingPage final : public HostingPage {
public:
    bool available = false;
    std::vector<std::pair<std::string, std::string>> calls;  // function, argument

    bool Available() const override { return available; }
    void Call(std::string_view function, std::string_view argument) override;
    // The page sends a message; it arrives on the next frame.
    void Send(std::string receiver, std::string value);
};

struct ScriptedPlatform {
    std::shared_ptr<ScriptedGamesService> games;
    std::shared_ptr<ScriptedGamesBridge> bridge;
    std::shared_ptr<ScriptedGameCenter> gameCenter;
    std::shared_ptr<ScriptedAds> ads;
    std::shared_ptr<ScriptedAnalytics> analytics;
    std::shared_ptr<ScriptedNotifications> notifications;
    std::shared_ptr<ScriptedHostingPage> page;

    // Makes a fresh scripted provider and installs it.
    static ScriptedPlatform Install();
};

}  // namespace engine::platform
