#pragma once
// The statistics of the web API: a player's statistics record ("pl"/"i"
// with "ui", or with a social uid "uid" and its network "st"), kept per
// account in the store as one JSON text:
//
//   {"ud": {totals}, "wd": [weapons], "md": [modes], "mad": [maps],
//    "weap": {"id1".."id7"}, "view": {wear ids}, "cl": {clan}, "vk": text}
//
// where an account's own slots, when known, stand for "weap" and "view".
//
// and the paid reset of the weapon records ("stats"/"reset", "t=1") or the
// totals ("t=2"), charged to the account's hard currency here; its answer
// carries a signed "req" text for the game-logic server.

#include <cstdint>
#include <functional>
#include <mutex>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/accounts.h"
#include "backend/web_api/chests.h"

namespace backend {

class StatisticsService {
public:
    static constexpr int32_t kDefaultResetCost = 100;

    void Attach(Store& store, Accounts& accounts, ChestService& chests,
                std::function<int32_t(uint32_t)> level);
    // What an account wears and has in its weapon slots ({"view", "weap"}),
    // which another player's statistics answer shows.
    void SetEquipmentSource(std::function<Json(uint32_t)> equipment);
    void SetResetCost(int32_t gems);
    int32_t ResetCost() const;
    void Register(WebServer& server);

    // An account's stored figures ({} when none) and their replacement.
    Json Record(uint32_t userId) const;
    void PutRecord(uint32_t userId, const Json& record);

    // The statistics answer of a user; a false envelope for an unknown one.
    Json Answer(uint32_t userId, std::string_view page) const;
    // "pl"/"i" naming the player by "ui" or by a social "uid". The profile
    // load shares the page and act (web_api.cpp sends each call its way).
    Json View(const WebRequest& request) const;

private:
    Json Reset(const WebRequest& request);

    Store* store_ = nullptr;
    Accounts* accounts_ = nullptr;
    ChestService* chests_ = nullptr;
    std::function<int32_t(uint32_t)> level_;
    std::function<Json(uint32_t)> equipment_;
    mutable std::mutex mutex_;
    int32_t resetCost_ = kDefaultResetCost;
};

}  // namespace backend
