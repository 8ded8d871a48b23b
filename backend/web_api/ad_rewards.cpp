/*
 * Turns finished ad videos into rewards and keeps an in-memory ledger of what was given. Free gold
 * takes two steps: VideoFinished raises the day's finished count in the store, then FreeGold uses
 * one up by raising the granted count and credits the wallet. ChestTime moves a stored chest's
 * unlock end to now, and LeaveBattle touches nothing but the ledger. Before Attach, VideoFinished
 * does nothing, while the page calls still answer and record.
 */
#include "backend/web_api/ad_rewards.h"

#include <charconv>
#include <chrono>

#include "backend/web/web_params.h"
#include "backend/web_api/service_lock.h"
#include "engine/core/log.h"

namespace backend {
namespace {

constexpr int32_t kFreeGoldPlace = 5;
constexpr int32_t kOpenChestTimePlace = 6;
constexpr int32_t kLeaveBattlePlace = 4;
constexpr int32_t kChestNotFound = 200;
constexpr int32_t kIncorrectSlot = 227;

std::optional<int32_t> Number(std::string_view text) {
    return ParseInt(text);
}

}  // namespace

void AdRewards::SetSettings(AdRewardSettings settings) {
    const ServiceLock lock(store_, mutex_);
    settings_ = settings;
}

void AdRewards::Attach(Store& store, std::function<void(uint32_t)> ensureAccount) {
    std::lock_guard lock(mutex_);
    store_ = &store;
    ensureAccount_ = std::move(ensureAccount);
}

void AdRewards::SetClock(std::function<int64_t()> now) {
    const ServiceLock lock(store_, mutex_);
    now_ = std::move(now);
}

// Seconds from the clock given to SetClock, or from the system clock when none is set. The callers
// here already hold the lock that guards now_.
int64_t AdRewards::Now() const {
    if (now_)
        return now_();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Takes no lock itself, so the caller must hold it. The log line comes first because the grant is
// moved away afterwards.
void AdRewards::Record(AdGrant grant) {
    engine::Log::Info("[AdRewards] user {}: {} for place {}", grant.userId, grant.act, grant.place);
    ledger_.push_back(std::move(grant));
}

void AdRewards::VideoFinished(uint32_t userId, int32_t place) {
    const ServiceLock lock(store_, mutex_);
    if (!store_)
        return;
    store_->Transaction([&] {
        // Whole days since the epoch, so counts roll over at midnight UTC: second 86399 is day 0,
        // second 86400 is day 1.
        const int64_t today = Now() / 86400;
        AdPlaceDay counts = store_->AdPlace(userId, place);
        if (counts.day != today)
            counts = {today, 0, 0};
        // Reports past the limit are dropped: at 5 a day, a sixth leaves finished at 5. Other
        // places stop at INT32_MAX, which keeps the counter from overflowing.
        const int32_t limit = place == kFreeGoldPlace ? settings_.freeGoldPerDay : INT32_MAX;
        if (counts.finished < limit)
            ++counts.finished;
        store_->PutAdPlace(userId, place, counts);
    });
    engine::Log::Info("[AdRewards] user {}: a finished video at place {}", userId, place);
}

Json AdRewards::FreeGold(const WebRequest& request) {
    // An absent or non-numeric "ads" gives an empty optional, which equals no number and is
    // refused too.
    if (Number(request.Query("ads")) != kFreeGoldPlace)
        return Envelope(false, request.page, web_code::kSystemError);
    const ServiceLock lock(store_, mutex_);
    if (store_) {
        // One reward per reported video, within the day's limit; the check
        // and the grant are one transaction.
        const bool granted = store_->Transaction([&] {
            const int64_t today = Now() / 86400;
            AdPlaceDay counts = store_->AdPlace(request.userId, kFreeGoldPlace);
            // With 2 finished and 1 granted this passes once, then 2 >= 2 refuses. Videos left
            // unused yesterday do not carry over.
            if (counts.day != today || counts.granted >= counts.finished ||
                counts.granted >= settings_.freeGoldPerDay)
                return false;
            ++counts.granted;
            store_->PutAdPlace(request.userId, kFreeGoldPlace, counts);
            // Must run before the wallet is read, so a new account's gold is added to its starting
            // balance.
            if (ensureAccount_)
                ensureAccount_(request.userId);
            Wallet wallet = store_->GetWallet(request.userId);
            wallet.money += settings_.freeGoldVcur;
            wallet.gems += settings_.freeGoldRcur;
            store_->SetWallet(request.userId, wallet);
            return true;
        });
        if (!granted) {
            engine::Log::Info("[AdRewards] user {}: free gold without a finished video refused",
                              request.userId);
            return Envelope(false, request.page, web_code::kSystemError);
        }
    }
    Record({request.userId, "fg", kFreeGoldPlace, settings_.freeGoldVcur, settings_.freeGoldRcur, 0,
            0, 0, Now()});
    Json answer = Envelope(true, request.page);
    answer["money"] = {{"vcur", settings_.freeGoldVcur}, {"rcur", settings_.freeGoldRcur}};
    return answer;
}

Json AdRewards::ChestTime(const WebRequest& request) {
    const auto chestId = Number(request.Query("id"));
    const auto slot = Number(request.Query("sl"));
    if (!chestId || !slot || request.Query("ads") != std::to_string(kOpenChestTimePlace))
        return Envelope(false, request.page, web_code::kSystemError);
    const ServiceLock lock(store_, mutex_);
    // The video ends the chest's unlock now.
    const int64_t openTime = Now();
    if (store_) {
        if (ensureAccount_)
            ensureAccount_(request.userId);
        auto owned = store_->ChestInSlot(request.userId, *slot);
        // An empty slot answers 200, a slot holding a different chest 227.
        if (!owned || owned->chestId != *chestId)
            return Envelope(false, request.page, owned ? kIncorrectSlot : kChestNotFound);
        // A nonzero end that is not in the future is what ChestService::Open takes as unlocked,
        // even if the unlock was never started.
        owned->openTime = openTime;
        store_->PutChest(request.userId, *owned);
    }
    Record({request.userId, "ct", kOpenChestTimePlace, 0, 0, *chestId, *slot, openTime, Now()});
    Json answer = Envelope(true, request.page);
    answer["opTime"] = openTime;
    return answer;
}

Json AdRewards::LeaveBattle(const WebRequest& request) {
    const ServiceLock lock(store_, mutex_);
    Record({request.userId, "sv", kLeaveBattlePlace, 0, 0, 0, 0, 0, Now()});
    return Envelope(true, request.page);
}

std::vector<AdGrant> AdRewards::Ledger() const {
    const ServiceLock lock(store_, mutex_);
    // Returns a copy, so the caller can walk it while new grants are being recorded.
    return ledger_;
}

}  // namespace backend
