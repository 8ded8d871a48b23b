/*
 * Answers the game-center interface from a shared LocalGamesStore. Plain queries read the store
 * directly, while sign-in, loads, signatures and score results are raised as events through Later,
 * after the asking call has returned. Message boxes and the achievement and leaderboard views
 * become log lines.
 */
#include "engine/platform/linux/local_game_center.h"

#include <sodium.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/platform/services.h"

namespace engine::platform::detail {
namespace {

constexpr std::string_view kTag = "[LocalGameCenter]";

GameCenterResult Failure(int32_t code, std::string message) {
    return {false, GameCenterError{code, std::move(message)}};
}

}  // namespace

LocalGameCenter::LocalGameCenter(std::shared_ptr<LocalGamesStore> store)
    : store_(std::move(store)) {}

// The callback receives the object as an argument instead of capturing `this`. The locked pointer
// keeps it alive while event handlers run, and the answer is dropped if the object is already
// gone. This works only when a shared_ptr owns the object.
void LocalGameCenter::Later(std::function<void(LocalGameCenter&)> answer) {
    Services::Later([weak = weak_from_this(), answer = std::move(answer)] {
        if (auto self = weak.lock())
            answer(*self);
    });
}

void LocalGameCenter::Init() {
    // Set at once, before sign-in has been tried, and it stays set when sign-in fails;
    // IsPlayerAuthenticated tells the two apart.
    initialized_ = true;
    Later([](LocalGameCenter& self) {
        self.AuthenticationFinished(self.store_->SignIn()
                                        ? GameCenterResult{true, std::nullopt}
                                        : Failure(1, "the local games store cannot be used"));
    });
}

bool LocalGameCenter::IsPlayerAuthenticated() const {
    return store_->SignedIn();
}

std::string LocalGameCenter::PlayerId() const {
    auto player = store_->Player();
    // An empty id stands for no player; RetrieveIdentitySignature relies on this.
    return player ? player->id : std::string();
}

std::string LocalGameCenter::PlayerAlias() const {
    auto player = store_->Player();
    return player ? player->displayName : std::string();
}

// Signs the player id, app identifier, timestamp and salt, joined in that order with no
// separators. A verifier has to rebuild exactly these bytes, so changing the order or widths
// breaks verification. The player is looked up when the answer runs, not when the signature is
// requested.
void LocalGameCenter::RetrieveIdentitySignature() {
    Later([](LocalGameCenter& self) {
        IdentitySignature s;
        const std::string playerId = self.PlayerId();
        s.timestamp = (Time::utcNowTicks() - kUnixEpochTicks) / 10000;  // milliseconds
        s.salt.resize(16);
        randombytes_buf(s.salt.data(), s.salt.size());
        std::string message = playerId + Device::AppIdentifier();
        // Appends the timestamp as 8 bytes, highest first: 258 (0x0102) becomes six zero bytes,
        // then 01, 02.
        for (int shift = 56; shift >= 0; shift -= 8)
            message += static_cast<char>((s.timestamp >> shift) & 0xff);
        message.append(s.salt.begin(), s.salt.end());
        std::array<uint8_t, 32> publicKey{};
        // Sign also fills publicKey. Without a player it is not called, and both cases end in the
        // failure branch.
        auto signature = playerId.empty() ? std::nullopt : self.store_->Sign(message, publicKey);
        if (!signature) {
            s.result = Failure(2, "no player is signed in");
            // Salt and timestamp were filled in before the outcome was known, so they are reset
            // and a failed result carries no signing data.
            s.salt.clear();
            s.timestamp = 0;
        } else {
            s.result = {true, std::nullopt};
            s.signature.assign(signature->begin(), signature->end());
            // The 32 key bytes become 64 hex digits. sodium_bin2hex also writes a terminating
            // null, which lands on the string's own terminator; hence size() + 1.
            std::string hex(2 * publicKey.size(), '0');
            sodium_bin2hex(hex.data(), hex.size() + 1, publicKey.data(), publicKey.size());
            // The field carries the public key itself behind a prefix, not a location to download
            // it from.
            s.publicKeyUrl = "local-games-service:" + hex;
        }
        self.SignatureRetrieved(s);
    });
}

void LocalGameCenter::ShowMessage(std::string_view title, std::string_view text) {
    Log::Info("{} message box \"{}\": {}", kTag, title, text);
}

void LocalGameCenter::LoadAchievements() {
    Later([](LocalGameCenter& self) {
        const bool ok = self.store_->Open();
        // Once a load has succeeded the flag stays true, even if a later load fails.
        self.achievementsLoaded_ = self.achievementsLoaded_ || ok;
        self.AchievementsLoaded(ok ? GameCenterResult{true, std::nullopt}
                                   : Failure(1, "the local games store cannot be used"));
    });
}

std::optional<GameCenterAchievement> LocalGameCenter::GetAchievement(std::string_view id) const {
    auto a = store_->Achievement(id);
    if (!a)
        return std::nullopt;
    // Unlocked (state 0) counts as 100 whatever the steps say. Otherwise 3 of 4 steps give 75, and
    // with no total the step value itself is taken as the percentage.
    float progress = 0;
    if (a->state == 0)
        progress = 100;
    else if (a->totalSteps > 0)
        progress = 100.0f * a->currentSteps / static_cast<float>(a->totalSteps);
    else
        progress = a->currentSteps;
    return GameCenterAchievement{a->id, a->name, a->description, progress, a->icon};
}

void LocalGameCenter::ReportAchievement(std::string_view id, float percent, bool showBanner) {
    // The store is updated inside the call and no event follows; an unknown id only leaves a
    // warning.
    if (!store_->Report(id, percent)) {
        Log::Warning("{} no achievement \"{}\" to report", kTag, id);
        return;
    }
    // The test looks at the percentage reported now, not at stored progress, so repeating a full
    // report logs the line again.
    if (showBanner && percent >= 100.0f)
        Log::Info("{} achievement \"{}\" completed", kTag, id);
}

void LocalGameCenter::ShowAchievementsView() {
    for (const PlatformAchievement& a : store_->Achievements())
        Log::Info("{} achievement {} \"{}\"", kTag, a.id, a.name);
}

void LocalGameCenter::LoadLeaderboardInfo(std::string_view id) {
    // The id is copied because the caller's view may no longer be valid when the answer runs.
    Later([id = std::string(id)](LocalGameCenter& self) {
        LeaderboardInfo info;
        // Filled in before the lookup so that a failed answer still says which leaderboard was
        // asked for.
        info.id = id;
        if (auto board = self.store_->Leaderboard(id)) {
            info.result = {true, std::nullopt};
            info.title = board->name;
            info.description = board->description;
        } else {
            info.result = Failure(3, "no such leaderboard");
        }
        self.LeaderboardInfoLoaded(info);
    });
}

void LocalGameCenter::ReportScore(std::string_view id, int64_t score, int64_t) {
    // The score reaches the store immediately; only the result waits for the event.
    const bool ok = store_->Submit(id, score);
    Later([ok](LocalGameCenter& self) {
        self.ScoreSubmitted(ok ? GameCenterResult{true, std::nullopt}
                               : Failure(3, "no such leaderboard or no player"));
    });
}

void LocalGameCenter::ShowLeaderboardsView() {
    for (const PlatformLeaderboard& l : store_->Leaderboards())
        Log::Info("{} leaderboard {} \"{}\"", kTag, l.id, l.name);
}

}  // namespace engine::platform::detail
