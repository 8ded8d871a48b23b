#pragma once
// The achievements of the web API: the templates of every level (the
// base lists' "ach", from the seed file achievements.json), each account's
// progress in the store (the base data's "uach"), and the reward claim
// ("pl"/"ra"), credited here: currency to the wallet, a chest of the
// reward's chest type into a free chest slot. A level is claimed once.
//
//   achievements.json   {"ach": [{"id", "i": full id text, "v", "r", "ul", "rT", "ena"}]}
//
//   service.Count(userId, templateId, 50);   // what the servers counted

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/chests.h"

namespace backend {

struct AchievementTemplate {
    int32_t id = 0;
    std::string fullId;
    int32_t target = 0;
    int32_t reward = 0;
    int32_t level = 0;       // the player level the claim needs
    int32_t rewardType = 0;  // soft currency 1, hard currency 2, chest type 3
    bool enabled = true;
};

class AchievementService {
public:
    static constexpr int32_t kSoftCurrency = 1;
    static constexpr int32_t kHardCurrency = 2;
    static constexpr int32_t kChest = 3;

    // Reads the seed file; false (with the reason) when it is unreadable.
    bool Load(const std::filesystem::path& file, std::string* error);
    // The store progress and rewards go to, the chests service that knows
    // the chest kinds and gives new accounts their state, and the player's
    // level.
    void Attach(Store& store, ChestService& chests, std::function<int32_t(uint32_t)> level);
    void Register(WebServer& server);

    // The base lists' "ach" and an account's "uach".
    Json BaseList() const;
    Json UserAchievements(uint32_t userId) const;
    // Progress the servers counted: the level completes at its target.
    void Count(uint32_t userId, int32_t templateId, int32_t value);
    std::optional<AchievementTemplate> Template(int32_t id) const;

private:
    Json Claim(const WebRequest& request);

    Store* store_ = nullptr;
    ChestService* chests_ = nullptr;
    std::function<int32_t(uint32_t)> level_;
    mutable std::mutex mutex_;
    std::vector<AchievementTemplate> templates_;
};

}  // namespace backend
