/*
 * Stands in for the platform's services with objects whose public fields hold both the script and
 * the record of calls. A request is recorded at once, and its outcome then usually goes through
 * Answer, which queues, holds, repeats or drops it by the port's mode. The queued closures read
 * the script when they run, so a test can still change a result between the request and its
 * answer. They capture a bare `this`, so a port must outlive its queued and held answers.
 */
#include "engine/platform/scripted_platform.h"

namespace engine::platform {

// [SECTION] Answers

size_t HeldAnswers::ReleaseHeld() {
    std::vector<std::function<void()>> held;
    // Empties the member before queueing, so a second release cannot queue the same answers again.
    held.swap(held_);
    for (auto& answer : held)
        Services::Later(std::move(answer));
    // Moving the functions out leaves the vector's length unchanged, so this still counts them.
    return held.size();
}

void HeldAnswers::Answer(ScriptedAnswer mode, std::function<void()> answer) {
    switch (mode) {
        case ScriptedAnswer::Later:
            Services::Later(std::move(answer));
            break;
        case ScriptedAnswer::Never:
            // The callback is destroyed without being called.
            break;
        case ScriptedAnswer::Twice:
            // The second comes a frame after the first.
            Services::Later([answer] {
                answer();
                // Queued only after the first call returns, so the repeat sees whatever that call
                // changed. The answer is copied because it is needed twice.
                Services::Later(answer);
            });
            break;
        case ScriptedAnswer::Held:
            held_.push_back(std::move(answer));
            break;
    }
}

// [SECTION] Games service

void ScriptedGamesService::Configure(const GamesServiceConfig& config) {
    configurations.push_back(config);
}

void ScriptedGamesService::Activate() {
    ++activations;
}

void ScriptedGamesService::Authenticate(std::function<void(bool)> done) {
    ++authenticateCalls;
    Answer(authenticateAnswer, [this, done = std::move(done)] {
        // Set before the callback, which can therefore already see the player as authenticated. A
        // failed attempt leaves an earlier sign-in standing.
        if (authenticateSucceeds)
            authenticated = true;
        if (done)
            done(authenticateSucceeds);
    });
}

std::string ScriptedGamesService::GetServerAuthCode() {
    ++serverAuthCodeCalls;
    return serverAuthCode;
}

void ScriptedGamesService::GetAnotherServerAuthCode(bool reauthenticate,
                                                    std::function<void(std::string)> done) {
    // The flag is only recorded; it does not change which code is given.
    anotherCodeCalls.push_back(reauthenticate);
    Answer(anotherCodeAnswer, [this, done = std::move(done)] {
        if (done)
            done(anotherServerAuthCode);
    });
}

void ScriptedGamesService::SignOut() {
    ++signOuts;
    accountCalls.emplace_back("signOut");
    // Takes effect at once, without an answer mode. ClearDefaultAccount, by contrast, leaves this
    // flag alone.
    authenticated = false;
}

void ScriptedGamesService::ClearDefaultAccount() {
    ++defaultAccountClears;
    accountCalls.emplace_back("clearDefaultAccount");
}

// [SECTION] Games bridge

void ScriptedGamesBridge::LoadAchievements() {
    ++achievementLoads;
    Answer(loadAnswer, [this] {
        AchievementsLoadResult r{loadResult, {}};
        // A failed load reports its result with an empty list, even when achievements are
        // scripted.
        if (loadResult.success)
            for (const auto& [id, a] : achievements)
                r.achievements.push_back(a);
        AchievementsLoaded(r);
    });
}

std::optional<PlatformAchievement> ScriptedGamesBridge::GetAchievement(std::string_view id) const {
    auto it = achievements.find(id);
    if (it == achievements.end())
        return std::nullopt;
    return it->second;
}

void ScriptedGamesBridge::UnlockAchievement(std::string_view id) {
    unlocked.emplace_back(id);
    // An unknown id is recorded above but adds no achievement. State 0 is what marks one as
    // unlocked.
    if (auto it = achievements.find(id); it != achievements.end())
        it->second.state = 0;
}

void ScriptedGamesBridge::LoadLeaderboards() {
    ++leaderboardLoads;
    Answer(loadAnswer, [this] {
        LeaderboardsLoadResult r{loadResult, {}};
        if (loadResult.success)
            r.leaderboards = leaderboards;
        LeaderboardsLoaded(r);
    });
}

void ScriptedGamesBridge::SubmitScore(std::string_view leaderboardId, int64_t score) {
    submitted.emplace_back(std::string(leaderboardId), score);
}

// [SECTION] Game Center

void ScriptedGameCenter::Init() {
    ++initCalls;
    // Initialised immediately, while authentication waits for the answer; a test can observe the
    // state between the two.
    initialized = true;
    Answer(authenticationAnswer, [this] {
        if (authenticationResult.success)
            authenticated = true;
        AuthenticationFinished(authenticationResult);
    });
}

void ScriptedGameCenter::RetrieveIdentitySignature() {
    ++signatureRequests;
    Answer(signatureAnswer, [this] { SignatureRetrieved(signature); });
}

void ScriptedGameCenter::ShowMessage(std::string_view title, std::string_view text) {
    messages.emplace_back(std::string(title), std::string(text));
}

void ScriptedGameCenter::LoadAchievements() {
    ++achievementLoads;
    Answer(answer, [this] {
        // A later failed load does not reset this flag.
        if (achievementsResult.success)
            achievementsInfoLoaded = true;
        AchievementsLoaded(achievementsResult);
    });
}

std::optional<GameCenterAchievement> ScriptedGameCenter::GetAchievement(std::string_view id) const {
    auto it = achievements.find(id);
    if (it == achievements.end())
        return std::nullopt;
    return it->second;
}

void ScriptedGameCenter::ReportAchievement(std::string_view id, float percent, bool) {
    reported.emplace_back(std::string(id), percent);
    // The new value replaces the old one even when it is lower; unknown ids are only recorded.
    if (auto it = achievements.find(id); it != achievements.end())
        it->second.progress = percent;
}

void ScriptedGameCenter::LoadLeaderboardInfo(std::string_view id) {
    infoRequests.emplace_back(id);
    // Copies the id into the closure, since the caller's view may be gone by the time the answer
    // runs.
    Answer(answer, [this, id = std::string(id)] {
        auto it = leaderboardInfo.find(id);
        // An id without a scripted entry gets a successful answer that repeats the id in both of
        // its first text fields.
        LeaderboardInfo info = it != leaderboardInfo.end()
                                   ? it->second
                                   : LeaderboardInfo{{true, std::nullopt}, id, id, ""};
        LeaderboardInfoLoaded(info);
    });
}

void ScriptedGameCenter::ReportScore(std::string_view id, int64_t score, int64_t) {
    scores.emplace_back(std::string(id), score);
    // The answer depends on the scripted result alone, not on the score or the context value.
    Answer(answer, [this] { ScoreSubmitted(scoreResult); });
}

// [SECTION] Ads

void ScriptedAds::Initialize(std::string_view gameId) {
    initializations.emplace_back(gameId);
    initialized = true;
}

bool ScriptedAds::IsReady(std::string_view placement) const {
    // Both conditions count: a placement listed as ready stays unavailable until Initialize has
    // been called.
    return initialized && ready.contains(placement);
}

void ScriptedAds::Show(std::string_view placement, std::function<void(AdShowResult)> done) {
    // Readiness is not consulted and the placement is not used up, so a test can show one that
    // IsReady denies.
    shows.emplace_back(placement);
    Answer(showAnswer, [this, done = std::move(done)] {
        if (done)
            done(showResult);
    });
}

// [SECTION] Analytics, notifications, hosting page

AnalyticsResult ScriptedAnalytics::CustomEvent(std::string_view name,
                                               const AnalyticsParameters& parameters) {
    events.push_back({std::string(name), parameters});
    return result;
}

void ScriptedNotifications::Notify(const LocalNotification& notification) {
    notified.push_back(notification);
    // Notifying twice under id 7 leaves two entries in `notified` but one in `pending`, the later.
    pending[notification.id] = notification;
}

bool ScriptedNotifications::Cancel(int32_t id) {
    cancelled.push_back(id);
    pending.erase(id);
    // True even when nothing was pending, as the interface defines it.
    return true;
}

int32_t ScriptedNotifications::CancelAll() {
    ++cancelAllCalls;
    // Counted before the clear, which would otherwise make the result 0.
    const auto count = static_cast<int32_t>(pending.size());
    pending.clear();
    return count;
}

void ScriptedHostingPage::Call(std::string_view function, std::string_view argument) {
    calls.emplace_back(std::string(function), std::string(argument));
}

void ScriptedHostingPage::Send(std::string receiver, std::string value) {
    // Does not go through Answer, so a message cannot be held, dropped or repeated.
    Services::Later([this, receiver = std::move(receiver), value = std::move(value)] {
        Received(receiver, value);
    });
}

// [SECTION] Install

ScriptedPlatform ScriptedPlatform::Install() {
    ScriptedPlatform p;
    p.games = std::make_shared<ScriptedGamesService>();
    p.bridge = std::make_shared<ScriptedGamesBridge>();
    p.gameCenter = std::make_shared<ScriptedGameCenter>();
    p.ads = std::make_shared<ScriptedAds>();
    p.analytics = std::make_shared<ScriptedAnalytics>();
    p.notifications = std::make_shared<ScriptedNotifications>();
    p.page = std::make_shared<ScriptedHostingPage>();
    // The order must match Provider's fields. The returned struct shares these objects with the
    // installed provider, so changes a test makes through it reach the running services.
    Services::Install(
        {"scripted", p.games, p.bridge, p.gameCenter, p.ads, p.analytics, p.notifications, p.page});
    return p;
}

}  // namespace engine::platform
