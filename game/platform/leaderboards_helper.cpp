/*
 * Sends kills, experience and trophies to the platform's leaderboards, skipping values that match
 * the last one sent. Init restores the last values from the settings, subscribes to the platform's
 * loaded event and starts the load. That event attaches the handlers for changed figures and
 * submits the current ones. Automatic and direct submits alike end in Submit, which works from a
 * table row per board and the shared State.
 */
#include "game/platform/leaderboards_helper.h"

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/settings/settings.h"
#include "game/foundation/composite_format.h"
#include "game/platform/base_social_platform.h"
#include "game/platform/platform_hooks.h"
#include "game/profile/local_user.h"

namespace {

using SocialPlatforms::BaseSocialPlatform;

// The last values mirror the stored markers; Submit compares against these fields, not against the
// settings.
struct State {
    bool _isSubscribedToUsersEvents = false;
    int32_t _lastKillScore = 0;
    int32_t _lastExpScore = 0;
    int32_t _lastCupsScore = 0;
    engine::Subscription leaderboardsLoaded;
    engine::Subscriptions userEvents;
};

State& S() {
    return *engine::LazyInstance<State>();
}

// One row per board: what differs between the three submits.
struct Board {
    int32_t State::*last;
    // A pointer to a virtual method: the call through it reaches the id method of whichever
    // platform is in use.
    std::string (BaseSocialPlatform::*id)() const;
    std::string_view markerKey;
    const char* submitLog;
    const char* notReadyLog;
};

constexpr Board kKills{&State::_lastKillScore, &BaseSocialPlatform::KillsLeaderboardID,
                       LeaderboardsHelper::KILL_SCORE_KEY,
                       "[LeaderboardsHelper.SubmitKillsScore(long score = {0})]",
                       "Cannot send Leaderboard Kill Scores. IsReady={0}"};
constexpr Board kExp{&State::_lastExpScore, &BaseSocialPlatform::ExpLeaderboardID,
                     LeaderboardsHelper::EXP_SCORE_KEY,
                     "[LeaderboardsHelper.SubmitExpScore(long score = {0})]",
                     "Cannot send Leaderboard Exp Scores. IsReady={0}"};
constexpr Board kCups{&State::_lastCupsScore, &BaseSocialPlatform::CupsLeaderboardID,
                      LeaderboardsHelper::CUP_SCORE_KEY,
                      "[LeaderboardsHelper.SubmitCupsScore(long score = {0})]",
                      "Cannot send Leaderboard Cups Scores. IsReady={0}"};

void Submit(const Board& board, int32_t score) {
    State& s = S();
    // The test is for equality, not for a higher score, so trophies falling from 120 to 110 are
    // sent too.
    if (score == s.*board.last)
        return;
    engine::Log::Info(game::FormatComposite(board.submitLog, score));
    BaseSocialPlatform* platform = SocialPlatforms::SocialPlatformFactory::Get();
    const bool ready = platform->IsReady();
    // Leaving before the marker is written keeps the score pending: with 10 sent last and 12
    // refused here, the next call with 12 tries again.
    if (!ready) {
        engine::Log::Info(game::FormatComposite(board.notReadyLog, ready));
        return;
    }
    platform->SubmitScore((platform->*board.id)(), score);
    // The field and the setting must change together, or the next start would compare against
    // another value than this run does.
    s.*board.last = score;
    engine::Settings::SetInt(board.markerKey, score);
}

// The figures of the profile and the statistics.
void SubmitExp() {
    Submit(kExp, LocalUser::Exp());
}

void SubmitTrophies() {
    Submit(kCups, LocalUser::Trophies());
}

void SubmitKills() {
    // With no kills source set, or one that has no value yet, nothing is sent, rather than a 0.
    auto& kills = PlatformHooks::CurrentUserKillsSlot();
    if (!kills)
        return;
    if (auto value = kills())
        Submit(kKills, static_cast<int32_t>(*value));
}

void OnLeaderboardsLoaded() {
    State& s = S();
    s.leaderboardsLoaded.Reset();
    // The flag outlives a single load, so a second Init does not attach the handlers twice.
    if (!s._isSubscribedToUsersEvents) {
        s.userEvents += LocalUser::UserExpChanged().Subscribe(&SubmitExp);
        s.userEvents += LocalUser::UserTrophiesChanged().Subscribe(&SubmitTrophies);
        s.userEvents += PlatformHooks::StatisticsChanged().Subscribe(&SubmitKills);
        s._isSubscribedToUsersEvents = true;
    }
    // Changes made before the handlers were attached went unheard, so the current figures are sent
    // once here.
    SubmitExp();
    SubmitTrophies();
    SubmitKills();
}

}  // namespace

void LeaderboardsHelper::Init() {
    State& s = S();
    // The markers must be read before the load starts: the loaded event may come inside
    // LoadLeaderboards, as it does on Game Center, and its submits compare against them at once.
    s._lastKillScore = engine::Settings::GetInt(KILL_SCORE_KEY);
    s._lastExpScore = engine::Settings::GetInt(EXP_SCORE_KEY);
    s._lastCupsScore = engine::Settings::GetInt(CUP_SCORE_KEY);
    BaseSocialPlatform* platform = SocialPlatforms::SocialPlatformFactory::Get();
    // For the same reason the subscription precedes the load; otherwise that early event would be
    // lost.
    s.leaderboardsLoaded = platform->OnLeaderboardsLoaded.Subscribe(&OnLeaderboardsLoaded);
    platform->LoadLeaderboards();
}

void LeaderboardsHelper::SubmitKillsScore(int32_t score) {
    Submit(kKills, score);
}

void LeaderboardsHelper::SubmitExpScore(int32_t score) {
    Submit(kExp, score);
}

void LeaderboardsHelper::SubmitCupsScore(int32_t score) {
    Submit(kCups, score);
}

void LeaderboardsHelper::ShowLeaderboardsUI() {
    SocialPlatforms::SocialPlatformFactory::Get()->ShowLeaderboardsUI();
}

bool LeaderboardsHelper::IsSubscribedToUsersEvents() {
    return S()._isSubscribedToUsersEvents;
}
