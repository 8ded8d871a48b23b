#pragma once
// The ad rewards the web API grants after a finished video ("page=ads"):
// free gold ("act=fg", place 5) goes to the account's wallet in the store,
// only for a video the ad network reported finished (VideoFinished, its
// server callback) and at most freeGoldPerDay times a day; chest
// time ("act=ct", with the chest id and slot) ends the unlock of the chest
// the store holds in that slot, and the leave-battle reward ("act=sv"),
// which the store has nothing for yet, is only recorded. Every grant is
// recorded in the ledger; the answers are what the client mirrors. Safe
// from any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_route.h"

namespace backend {

struct AdGrant {
    uint32_t userId = 0;
    std::string act;    // "fg", "ct" or "sv"
    int32_t place = 0;  // the ad place's number
    int32_t vcur = 0;   // free gold: soft currency
    int32_t rcur = 0;   // free gold: hard currency
    int32_t chestId = 0;
    int32_t slot = 0;
    int64_t openTime = 0;  // chest time: the chest's new unlock end
    int64_t at = 0;        // unix seconds
};

struct AdRewardSettings {
    int32_t freeGoldVcur = 0;
    int32_t freeGoldRcur = 5;
    int32_t freeGoldPerDay = 5;
};

class AdRewards {
public:
    void SetSettings(AdRewardSettings settings);
    // The store the grants are credited to, and what gives a new account
    // its starting state.
    void Attach(Store& store, std::function<void(uint32_t)> ensureAccount);
    void SetClock(std::function<int64_t()> now);

    // The ad network's report that the account watched a video of the place
    // to its end; a report beyond the place's daily limit counts for nothing.
    void VideoFinished(uint32_t userId, int32_t place);

    Json FreeGold(const WebRequest& request);
    Json ChestTime(const WebRequest& request);
    Json LeaveBattle(const WebRequest& request);

    std::vector<AdGrant> Ledger() const;

private:
    int64_t Now() const;
    void Record(AdGrant grant);

    mutable std::mutex mutex_;
    AdRewardSettings settings_;
    std::function<int64_t()> now_;
    Store* store_ = nullptr;
    std::function<void(uint32_t)> ensureAccount_;
    std::vector<AdGrant> ledger_;
};

}  // namespace backend
