#pragma once
// The ratings of the web API: the five trophy leagues with their top lists,
// ranges and player counts and the signed-in player's own row
// ("stats"/"league"), yesterday's best players ("stats"/"ybest") and the
// paged global rating ("stats"/"rat", sort key "t", 0-based page "p"). The
// lists come from the seed file leagues.json; the player's own row from the
// account and its statistics record:
//
//   {"leagues": [{"min", "max", "count", "top": [{"i", "n", "l", "kd", "tr", "cid", "ct"}]}],
//    "yesterday": [rows], "rating": [rows]}
//
// where a rating row has "id", "name", "lvl", "exp", "kill", "death", "kd",
// "ach" and "ptime".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "backend/web/web_server.h"
#include "backend/web_api/accounts.h"
#include "backend/web_api/statistics.h"

namespace backend {

class LeagueService {
public:
    static constexpr size_t kLeagues = 5;
    static constexpr size_t kPageRows = 100;

    bool Load(const std::filesystem::path& file, std::string* error);
    void Attach(Accounts& accounts, StatisticsService& statistics,
                std::function<int32_t(uint32_t)> level);
    void Register(WebServer& server);

    // The player's own league row.
    Json OwnRow(uint32_t userId) const;

private:
    struct LeagueSeed {
        int32_t min = 0;
        int32_t max = 0;
        int32_t count = 0;
        Json top = Json::array();
    };

    Json Leagues(const WebRequest& request) const;
    Json YesterdayBest(const WebRequest& request) const;
    Json Rating(const WebRequest& request) const;

    Accounts* accounts_ = nullptr;
    StatisticsService* statistics_ = nullptr;
    std::function<int32_t(uint32_t)> level_;
    mutable std::mutex mutex_;
    std::vector<LeagueSeed> leagues_;
    Json yesterday_ = Json::array();
    Json rating_ = Json::array();
};

}  // namespace backend
