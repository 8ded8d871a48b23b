#pragma once
// The player's progression as the web API keeps it, per account: level and
// currencies, pending game events and their confirmation ("pl"/"cev").
// Rewards are credited here, and the answers say what was credited. The
// currencies are the store's wallet, the events and granted chests are kept
// in the store; the level is kept here until the store has a profile
// section. Safe from any thread.
//
//   progression.AddEvent(userId, {.id = 3, .type = 16, .chestId = 4, .chestSlot = 0});

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_server.h"

namespace backend {

// type: new level 10, daily bonus 11, battle chest 16; vcur: a bonus's soft
// currency, or a level's reward.
using PendingGameEvent = StoredGameEvent;

struct GrantedChest {
    int32_t chestId = 0;
    int32_t slot = 0;
};

struct PlayerProgress {
    int32_t level = 1;
    int64_t money = 0;
    int64_t gems = 0;
    std::vector<PendingGameEvent> events;
    std::vector<GrantedChest> chests;
};

class Progression {
public:
    // The store the state lives in, and what gives a new account its
    // starting state before anything is credited to it.
    void Attach(Store& store, std::function<void(uint32_t)> ensureAccount);
    void Register(WebServer& server);

    void AddEvent(uint32_t userId, PendingGameEvent event);
    // A save took the account from level `from` to `to`: a new-level event
    // for each level reached, paying `reward` when confirmed. Each level's
    // event is queued once. The account has its state already.
    void LevelsReached(uint32_t userId, int32_t from, int32_t to, int32_t reward);
    PlayerProgress Player(uint32_t userId) const;
    // The pending events in the profile answer's "evs" form.
    Json EventsJson(uint32_t userId) const;

private:
    Json ConfirmEvent(const WebRequest& request);

    mutable std::mutex mutex_;
    Store* store_ = nullptr;
    std::function<void(uint32_t)> ensureAccount_;
    std::map<uint32_t, int32_t> levels_;
};

}  // namespace backend
