#include "game/progression/progression_services.h"

#include "engine/core/singleton.h"
#include "game/foundation/restart_steps.h"
#include "game/net/profile_changes.h"
#include "game/platform/platform_hooks.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/league_manager.h"
#include "game/progression/local_user_progression.h"
#include "game/progression/statistic_manager.h"

void ProgressionServices::Install() {
    LocalUserProgression::Install();
    // What the platform's achievements and leaderboards read.
    PlatformHooks::CompletedAchievementsSlot() = [] {
        return AchievementManager::Instance()->CompletedIDs();
    };
    PlatformHooks::CurrentUserKillsSlot() = []() -> std::optional<int64_t> {
        const auto* current = StatisticManager::Instance()->CurrentUser();
        if (!current)
            return std::nullopt;
        return current->Kill();
    };
    RestartSteps::Set(RestartStep::Leagues, [] {
        if (auto* manager = engine::LazyInstanceIfExists<LeagueManager>())
            manager->Clean();
    });
    RestartSteps::SetDescriber(RestartObject::LeagueManager, [] {
        return std::string(engine::LazyInstanceIfExists<LeagueManager>() ? "LeagueManager"
                                                                         : "null");
    });
    // A battle's rating joins the player's league figures once the leagues
    // have loaded; before that the next load brings it from the server.
    // The leaderboards submit the kills of each statistics change.
    static engine::Subscription statistics;
    statistics = StatisticManager::OnChange().Subscribe(
        [](UserRatingAdvanced*) { PlatformHooks::StatisticsChanged()(); });
    static engine::Subscription ratings;
    ratings = ProfileChanges::OnRatingAdded().Subscribe([](const engine::realtime::Table& t) {
        if (auto* manager = engine::LazyInstanceIfExists<LeagueManager>())
            manager->AddLocalData(t);
    });
}
