/*
 * Forwards achievement and leaderboard requests to the games bridge and reports the results
 * through the log and the base class's events. Each load subscribes a member handler, then asks
 * the bridge; the handler unsubscribes, logs the outcome and raises the loaded event whether or
 * not the load succeeded. Unlocking, score submits and the two views are plain calls whose outcome
 * is not followed here. The leaderboard ids live in one static slot, which
 * GameCenterSocialPlatform reads as well.
 */
#include "game/platform/google_play_manager_social_platform.h"

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/platform/services.h"

namespace SocialPlatforms {
namespace {

engine::platform::GamesBridge& Bridge() {
    return engine::platform::Services::Bridge();
}

// The slot is built on first use, so it can be reached at any point of the start-up. Both statics
// are set up once, however often the function runs.
LeaderboardIds& IdsSlot() {
    static LeaderboardIds ids;
    // The reset assigns an empty set of ids instead of replacing the object, so references handed
    // out by Ids() stay valid, but the ids are blank until SetIds runs again.
    static engine::StaticReset reset{"GooglePlayManagerSocialPlatform.Ids",
                                     [] { ids = LeaderboardIds(); }};
    return ids;
}

}  // namespace

GooglePlayManagerSocialPlatform* GooglePlayManagerSocialPlatform::Instance() {
    // The constructor is private, so the lambda, being inside a member function, has to do the
    // construction for LazyInstance.
    return engine::LazyInstance<GooglePlayManagerSocialPlatform>(
        [] { return new GooglePlayManagerSocialPlatform(); });
}

// The reference is to the live slot: a later SetIds shows through it. Copy the ids if they must
// not change.
const LeaderboardIds& GooglePlayManagerSocialPlatform::Ids() {
    return IdsSlot();
}

void GooglePlayManagerSocialPlatform::SetIds(LeaderboardIds ids) {
    IdsSlot() = std::move(ids);
}

bool GooglePlayManagerSocialPlatform::IsReady() const {
    // Both conditions are asked of the bridge at each call and nothing is cached, so the answer
    // can change between two calls.
    return Bridge().ConnectionState() == engine::platform::GamesConnectionState::Connected &&
           Bridge().ServicesStatus() == engine::platform::kGamesServicesAvailable;
}

void GooglePlayManagerSocialPlatform::LoadAchievements() {
    // Subscribed before the request, so that an answer raised inside the call is not missed.
    _achievementsLoaded = Bridge().AchievementsLoaded.Subscribe(
        engine::Bind(this, &GooglePlayManagerSocialPlatform::OnAchievementsResult));
    Bridge().LoadAchievements();
}

void GooglePlayManagerSocialPlatform::OnAchievementsResult(
    const engine::platform::AchievementsLoadResult& r) {
    // Unsubscribing comes first: a listener of the event below may start another load, and a reset
    // after that would drop the new subscription.
    _achievementsLoaded.Reset();
    if (r.result.success) {
        engine::Log::Info("[GooglePlayManagerSocialPlatform] achievements loaded: {} ({})",
                          r.result.message, r.achievements.size());
        for (const auto& a : r.achievements)
            engine::Log::Info("[GooglePlayManagerSocialPlatform] achievement {} \"{}\" state {}",
                              a.id, a.name, a.state);
    } else {
        engine::Log::Warning(
            "[GooglePlayManagerSocialPlatform] achievements load failed: code {} {}",
            r.result.responseCode, r.result.message);
    }
    // Raised after a failure too, so whoever waits for the load is not left waiting; the event
    // itself does not tell the two outcomes apart.
    DispatchAchievementsLoadedEvent();
}

void GooglePlayManagerSocialPlatform::LoadLeaderboards() {
    _leaderboardsLoaded = Bridge().LeaderboardsLoaded.Subscribe(
        engine::Bind(this, &GooglePlayManagerSocialPlatform::OnLeaderboardsResult));
    Bridge().LoadLeaderboards();
}

void GooglePlayManagerSocialPlatform::OnLeaderboardsResult(
    const engine::platform::LeaderboardsLoadResult& r) {
    // One load gives one handled answer; as with achievements, this precedes the event so that a
    // listener may load again.
    _leaderboardsLoaded.Reset();
    if (r.result.success) {
        for (const auto& l : r.leaderboards)
            engine::Log::Info("[GooglePlayManagerSocialPlatform] leaderboard {} \"{}\": {}", l.id,
                              l.name, l.description);
    } else {
        engine::Log::Warning(
            "[GooglePlayManagerSocialPlatform] leaderboards load failed: code {} {}",
            r.result.responseCode, r.result.message);
    }
    DispatchLeaderboardsLoaded();
}

std::optional<AchievementTemplateWrapper> GooglePlayManagerSocialPlatform::GetAchievement(
    std::string_view socialID) const {
    auto a = Bridge().GetAchievement(socialID);
    if (!a)
        return std::nullopt;
    // The type and state are cast by number with no range check, so the bridge's values must match
    // the two enums' enumerators.
    return AchievementTemplateWrapper{a->id,
                                      a->name,
                                      a->description,
                                      a->currentSteps,
                                      a->totalSteps,
                                      static_cast<AchievementType>(a->type),
                                      static_cast<AchievementState>(a->state),
                                      a->icon};
}

void GooglePlayManagerSocialPlatform::UnlockAchievement(std::string_view achievementID) {
    Bridge().UnlockAchievement(achievementID);
}

void GooglePlayManagerSocialPlatform::SubmitScore(std::string_view leaderboardID, int64_t score) {
    Bridge().SubmitScore(leaderboardID, score);
}

void GooglePlayManagerSocialPlatform::ShowAchievementsUI() {
    Bridge().ShowAchievementsView();
}

void GooglePlayManagerSocialPlatform::ShowLeaderboardsUI() {
    Bridge().ShowLeaderboardsView();
}

void GooglePlayManagerSocialPlatform::Dispose() {
    // The handlers are bound to this object; an answer that arrives after this point is ignored,
    // and no loaded event follows it.
    _achievementsLoaded.Reset();
    _leaderboardsLoaded.Reset();
}

}  // namespace SocialPlatforms
