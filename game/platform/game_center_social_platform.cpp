/*
 * Passes achievement and leaderboard requests to the Game Center bridge and turns its answers into
 * log lines, events and the shared achievement wrapper. A load or a score submit subscribes to the
 * bridge's answer event before it makes the request, and drops the subscription when the answer is
 * in. Leaderboard info is asked for board by board, so a counter gathers the answers before the
 * second load event is raised. The board ids come from the slot kept by
 * GooglePlayManagerSocialPlatform, which must be filled before an id is used here.
 */
#include "game/platform/game_center_social_platform.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "engine/platform/services.h"
#include "game/platform/google_play_manager_social_platform.h"

namespace SocialPlatforms {
namespace {

engine::platform::GameCenter& Bridge() {
    return engine::platform::Services::GameCenterBridge();
}

// A result may carry no error object; the log line then shows "null" instead of reading through
// it.
std::string ErrorCode(const engine::platform::GameCenterResult& r) {
    return r.error ? std::to_string(r.error->code) : std::string("null");
}

std::string ErrorMessage(const engine::platform::GameCenterResult& r) {
    return r.error ? r.error->message : std::string("null");
}

// With the identifier "a.b" and the id "kills" this gives "a.b.kills"; an id not yet set would
// leave just "a.b.".
std::string Prefixed(const std::string& id) {
    return engine::Device::AppIdentifier() + "." + id;
}

}  // namespace

GameCenterSocialPlatform* GameCenterSocialPlatform::Instance() {
    return engine::LazyInstance<GameCenterSocialPlatform>(
        [] { return new GameCenterSocialPlatform(); });
}

std::string GameCenterSocialPlatform::KillsLeaderboardID() const {
    return Prefixed(GooglePlayManagerSocialPlatform::Ids().kills);
}

std::string GameCenterSocialPlatform::CupsLeaderboardID() const {
    return Prefixed(GooglePlayManagerSocialPlatform::Ids().cups);
}

std::string GameCenterSocialPlatform::ExpLeaderboardID() const {
    return Prefixed(GooglePlayManagerSocialPlatform::Ids().exp);
}

bool GameCenterSocialPlatform::IsReady() const {
    // A signed-in player still does not count as ready until the achievements info has loaded, and
    // LeaderboardsHelper holds scores back until then.
    return Bridge().IsInitialized() && Bridge().IsPlayerAuthenticated() &&
           Bridge().IsAchievementsInfoLoaded();
}

void GameCenterSocialPlatform::LoadAchievements() {
    _achievementsLoaded =
        Bridge().AchievementsLoaded.Subscribe([this](const engine::platform::GameCenterResult& r) {
            _achievementsLoaded.Reset();
            if (!r.success)
                engine::Log::Warning("[GameCenterSocialPlatform] achievements load failed: {} {}",
                                     ErrorCode(r), ErrorMessage(r));
        });
    Bridge().LoadAchievements();
}

void GameCenterSocialPlatform::LoadLeaderboards() {
    // Listeners can go on without waiting for the boards; LeaderboardsHelper unsubscribes on this
    // first event and does not hear the second.
    DispatchLeaderboardsLoaded();
    // The count must start over, or a repeated load would pass the limit at its first answer.
    _loadedLeaderboardsCount = 0;
    _leaderboardInfo = Bridge().LeaderboardInfoLoaded.Subscribe(
        engine::Bind(this, &GameCenterSocialPlatform::OnLeaderboardInfo));
    try {
        Bridge().LoadLeaderboardInfo(KillsLeaderboardID());
        Bridge().LoadLeaderboardInfo(ExpLeaderboardID());
        Bridge().LoadLeaderboardInfo(CupsLeaderboardID());
    } catch (const std::exception& e) {
        // A throw skips the boards not yet asked for, so the count stays below three and the
        // second event is not raised for this load.
        engine::Log::Error("[GameCenterSocialPlatform] LoadLeaderboards: {}", e.what());
    }
}

void GameCenterSocialPlatform::OnLeaderboardInfo(const engine::platform::LeaderboardInfo& info) {
    if (!info.result.success)
        engine::Log::Warning("[GameCenterSocialPlatform] leaderboard failed: {} {} {} \"{}\" {}",
                             ErrorCode(info.result), ErrorMessage(info.result), info.title, info.id,
                             info.description);
    // A failed board counts as an answer too: two successes and one failure still reach 3.
    if (++_loadedLeaderboardsCount < 3)
        return;
    // Dropped before the event goes out, so that a listener which loads again keeps its new
    // subscription.
    _leaderboardInfo.Reset();
    DispatchLeaderboardsLoaded();
}

std::optional<AchievementTemplateWrapper> GameCenterSocialPlatform::GetAchievement(
    std::string_view socialID) const {
    auto a = Bridge().GetAchievement(socialID);
    if (!a)
        return std::nullopt;
    // Progress takes the place of the current steps; the total of 0, the standard type and the
    // revealed state are fixed values, not read from the bridge.
    return AchievementTemplateWrapper{a->id,
                                      a->title,
                                      a->description,
                                      a->progress,
                                      0,
                                      AchievementType::TYPE_STANDARD,
                                      AchievementState::STATE_REVEALED,
                                      a->icon};
}

void GameCenterSocialPlatform::UnlockAchievement(std::string_view achievementID) {
    Bridge().ReportAchievement(achievementID, 100.0f, true);
}

void GameCenterSocialPlatform::SubmitScore(std::string_view leaderboardID, int64_t score) {
    _scoreSubmitted =
        Bridge().ScoreSubmitted.Subscribe([this](const engine::platform::GameCenterResult& r) {
            _scoreSubmitted.Reset();
            if (!r.success)
                engine::Log::Warning("[GameCenterSocialPlatform] score not submitted: {} {}",
                                     ErrorCode(r), ErrorMessage(r));
        });
    // The id is passed on unchanged, so it must already carry the app's prefix, as those from the
    // three id methods do.
    Bridge().ReportScore(leaderboardID, score, 0);
}

void GameCenterSocialPlatform::ShowAchievementsUI() {
    Bridge().ShowAchievementsView();
}

void GameCenterSocialPlatform::ShowLeaderboardsUI() {
    Bridge().ShowLeaderboardsView();
}

void GameCenterSocialPlatform::Dispose() {
    // The handlers use this object, so none may stay subscribed once it is disposed of.
    _leaderboardInfo.Reset();
    _scoreSubmitted.Reset();
    _achievementsLoaded.Reset();
}

}  // namespace SocialPlatforms
