#pragma once
// The player's base data of start-up ("pl"/"bd"): the bank set packs the
// player bought ("bpa", ids joined by commas), the achievement progress
// ("uach") and the owned ability levels ("abi"). Safe from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "backend/web/web_server.h"

namespace backend {

class BaseData {
public:
    // The account's achievement progress ("uach") and owned ability
    // levels ("abi"); empty lists without them.
    struct Sources {
        std::function<Json(uint32_t userId)> achievements;
        std::function<Json(uint32_t userId)> abilities;
    };
    void Register(WebServer& server, Sources sources = {});

    void SetBoughtPacks(uint32_t userId, std::vector<int32_t> packIds);
    std::vector<int32_t> BoughtPacks(uint32_t userId) const;
    Json Answer(const WebRequest& request) const;

private:
    mutable std::mutex mutex_;
    std::map<uint32_t, std::vector<int32_t>> boughtPacks_;
    Sources sources_;
};

}  // namespace backend
