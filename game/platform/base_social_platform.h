#pragma once
// The platform's achievements and leaderboards behind one small interface,
// one implementation per phone platform: the games bridge on Android, the
// iOS games bridge on iOS. No operation reports a failure to its caller; a
// failed load is logged and still raises its loaded event (on Android), so
// a waiting subscriber always gets its callback.
//
//   auto* platform = SocialPlatformFactory::Get();
//   platform->OnAchievementsLoaded += onLoaded;   // unsubscribed in onLoaded
//   platform->LoadAchievements();

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.h"

namespace SocialPlatforms {

// The numbers are the games service's own.
enum class AchievementType : int32_t { TYPE_STANDARD = 0, TYPE_INCREMENTAL = 1 };
enum class AchievementState : int32_t { STATE_UNLOCKED = 0, STATE_REVEALED = 1, STATE_HIDDEN = 2 };

// A snapshot of one platform achievement.
struct AchievementTemplateWrapper {
    std::string ID;
    std::string Name;
    std::string Description;
    float CurrentSteps = 0;
    int32_t TotalSteps = 0;
    AchievementType Type = AchievementType::TYPE_STANDARD;
    AchievementState State = AchievementState::STATE_REVEALED;
    std::string Texture;  // the icon's resource path
};

// The ids of the three boards at the platform: settings of the build.
struct LeaderboardIds {
    std::string kills = "leaderboard_kills";
    std::string cups = "leaderboard_cups";
    std::string exp = "leaderboard_exp";
};

class BaseSocialPlatform {
public:
    virtual ~BaseSocialPlatform() = default;

    engine::Event<> OnAchievementsLoaded;
    engine::Event<> OnLeaderboardsLoaded;

    // [SECTION] Operations, in slot order.
    virtual std::string KillsLeaderboardID() const = 0;
    virtual std::string CupsLeaderboardID() const = 0;
    virtual std::string ExpLeaderboardID() const = 0;
    // Whether scores can be submitted now.
    virtual bool IsReady() const = 0;
    virtual void Init() = 0;
    virtual void LoadLeaderboards() = 0;
    virtual void LoadAchievements() = 0;
    virtual void ShowLeaderboardsUI() = 0;
    virtual void SubmitScore(std::string_view leaderboardID, int64_t score) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void UnlockAchievement(std::string_view achievementID) = 0;
    // Nothing when the platform has no such achievement.
    virtual std::optional<AchievementTemplateWrapper> GetAchievement(
        std::string_view socialID) const = 0;
    virtual void Dispose() = 0;

    void DispatchAchievementsLoadedEvent();
    void DispatchLeaderboardsLoaded();
};

class SocialPlatformFactory {
public:
    // The iOS variant on iOS devices, the Android one everywhere else.
    static BaseSocialPlatform* Get();
};

}  // namespace SocialPlatforms
