#pragma once
// The player's progression as the web API keeps it, per account: level and
// currencies, pending game events and their confirmation ("pl"/"cev").
// Rewards are credited here, and the answers say what was credited. State
// lives in memory with the accounts. Safe from any thread.
//
//   progression.AddEvent(userId, {.id = 3, .type = 16, .chestId = 4, .chestSlot = 0});

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "backend/web/web_server.h"

namespace backend {

struct PendingGameEvent {
    int32_t id = 0;
    int32_t type = 0;  // new level 10, daily bonus 11, battle chest 16
    int32_t level = 0;
    int32_t vcur = 0;  // a bonus's soft currency, or a level's reward
    int32_t rcur = 0;
    int32_t day = 0;
    int32_t chestId = 0;
    int32_t chestSlot = 0;
};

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
    void Register(WebServer& server);

    void AddEvent(uint32_t userId, PendingGameEvent event);
    PlayerProgress Player(uint32_t userId) const;
    // The pending events in the profile answer's "evs" form.
    Json EventsJson(uint32_t userId) const;

private:
    Json ConfirmEvent(const WebRequest& request);

    mutable std::mutex mutex_;
    std::map<uint32_t, PlayerProgress> players_;
};

}  // namespace backend
