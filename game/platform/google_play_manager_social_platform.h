#pragma once
// The Android variant of the platform's achievements and leaderboards
// (base_social_platform.h), over the games bridge. It is ready for scores
// only while the bridge's games connection is connected and its services
// are available, whatever the sign-in achieved.

#include "engine/core/event.h"
#include "game/platform/base_social_platform.h"

namespace engine::platform {
struct AchievementsLoadResult;
struct LeaderboardsLoadResult;
}  // namespace engine::platform

namespace SocialPlatforms {

class GooglePlayManagerSocialPlatform final : public BaseSocialPlatform {
public:
    // Made on first use, kept for the run.
    static GooglePlayManagerSocialPlatform* Instance();
    static const LeaderboardIds& Ids();
    static void SetIds(LeaderboardIds ids);

    std::string KillsLeaderboardID() const override { return Ids().kills; }
    std::string CupsLeaderboardID() const override { return Ids().cups; }
    std::string ExpLeaderboardID() const override { return Ids().exp; }
    bool IsReady() const override;
    void Init() override {}
    void LoadLeaderboards() override;
    void LoadAchievements() override;
    void ShowLeaderboardsUI() override;
    void SubmitScore(std::string_view leaderboardID, int64_t score) override;
    void ShowAchievementsUI() override;
    void UnlockAchievement(std::string_view achievementID) override;
    std::optional<AchievementTemplateWrapper> GetAchievement(
        std::string_view socialID) const override;
    void Dispose() override;

private:
    GooglePlayManagerSocialPlatform() = default;
    void OnAchievementsResult(const engine::platform::AchievementsLoadResult& result);
    void OnLeaderboardsResult(const engine::platform::LeaderboardsLoadResult& result);

    engine::Subscription _achievementsLoaded;
    engine::Subscription _leaderboardsLoaded;
};

}  // namespace SocialPlatforms
