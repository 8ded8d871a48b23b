#pragma once
// The iOS variant of the platform's achievements and leaderboards
// (base_social_platform.h), over the iOS games bridge. Its board ids are
// the Android ones behind the app's identifier and a point. It logs only
// failures.

#include <cstdint>

#include "engine/core/event.h"
#include "game/platform/base_social_platform.h"

namespace engine::platform {
struct GameCenterResult;
struct LeaderboardInfo;
}  // namespace engine::platform

namespace SocialPlatforms {

class GameCenterSocialPlatform final : public BaseSocialPlatform {
public:
    static GameCenterSocialPlatform* Instance();

    std::string KillsLeaderboardID() const override;
    std::string CupsLeaderboardID() const override;
    std::string ExpLeaderboardID() const override;
    bool IsReady() const override;
    void Init() override {}
    // Raises OnLeaderboardsLoaded at once, and again once the three boards
    // have answered.
    void LoadLeaderboards() override;
    void LoadAchievements() override;
    void ShowLeaderboardsUI() override;
    void SubmitScore(std::string_view leaderboardID, int64_t score) override;
    void ShowAchievementsUI() override;
    // Reports the achievement complete, with the platform's banner.
    void UnlockAchievement(std::string_view achievementID) override;
    std::optional<AchievementTemplateWrapper> GetAchievement(
        std::string_view socialID) const override;
    void Dispose() override;

private:
    GameCenterSocialPlatform() = default;
    void OnLeaderboardInfo(const engine::platform::LeaderboardInfo& info);

    int32_t _loadedLeaderboardsCount = 0;
    engine::Subscription _leaderboardInfo;
    engine::Subscription _scoreSubmitted;
    engine::Subscription _achievementsLoaded;
};

}  // namespace SocialPlatforms
