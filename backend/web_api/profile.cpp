/*
 * Gathers one account's figures into a single JSON answer, from the store, the equipment service
 * and the callbacks handed over in Attach. The mutex guards the callbacks and the staff rights;
 * Answer copies both inside its locked block and works on the copies, so the callbacks run after
 * that block has ended. A callback left empty is skipped or replaced by a default value.
 */
#include "backend/web_api/profile.h"
#include "backend/web_api/service_lock.h"

#include <algorithm>

namespace backend {

void ProfileService::Attach(Store& store, EquipmentService& equipment, Sources sources) {
    std::lock_guard lock(mutex_);
    store_ = &store;
    equipment_ = &equipment;
    sources_ = std::move(sources);
}

void ProfileService::Register(WebServer& server) {
    server.RegisterRoute("pl", "i", [this](const WebRequest& r) { return Answer(r); });
}

int32_t ProfileService::LevelStartExp(int32_t level) {
    // The namespace must be spelled out: inside the class the plain name finds this method, which
    // would call itself without end.
    return backend::LevelStartExp(level);
}

void ProfileService::SetStaffRights(uint32_t userId, Json rights) {
    const ServiceLock lock(store_, mutex_);
    if (!rights.is_object() || rights.empty())
        staffRights_.erase(userId);
    else
        staffRights_[userId] = std::move(rights);
}

Json ProfileService::Answer(const WebRequest& request) {
    const uint32_t userId = request.userId;
    Sources sources;
    Json rights;
    {
        const ServiceLock lock(store_, mutex_);
        sources = sources_;
        if (const auto it = staffRights_.find(userId); it != staffRights_.end())
            rights = it->second;
    }
    // Runs before the wallet and profile are read, so that whatever it sets up for a new account
    // is already in this answer.
    if (sources.ensureAccount)
        sources.ensureAccount(userId);
    const int64_t now = sources.now ? sources.now() : 0;
    const Wallet wallet = store_ ? store_->GetWallet(userId) : Wallet{};
    const ProfileRecord profile = store_ ? store_->Profile(userId) : ProfileRecord{};

    Json answer = Envelope(true, request.page);
    answer["info"] = {
        {"u_id", userId},
        {"un", sources.name ? sources.name(userId) : std::string()},
        {"lvl", profile.level},
        {"trop", profile.trophies},
        {"vcur", wallet.money},
        {"rcur", wallet.gems},
        {"pE", profile.premiumEnd},
        {"exp",
         {{"cur", wallet.exp},
          {"min", LevelStartExp(profile.level)},
          {"max", LevelStartExp(profile.level + 1)}}},
    };
    if (request.Query("v") == "1" && equipment_) {
        const Json members = equipment_->Members(userId);
        // The equipment members go to the top level of the answer, beside "info". A member with
        // the same key as one set earlier replaces it, and "dcont", "evs" and "conf" are written
        // after this.
        for (auto it = members.begin(); it != members.end(); ++it)
            answer[it.key()] = it.value();
        if (sources.clan)
            if (Json cl = sources.clan(userId); !cl.is_null())
                answer["cl"] = std::move(cl);
        if (sources.offeredChests)
            answer["sh"] = {{"ch", sources.offeredChests()}};
    }
    answer["dcont"] =
        sources.contracts
            ? sources.contracts(userId)
            : Json{{"c", 0}, {"nT", now + 24 * 3600}, {"l", 0}, {"cqNum", 0}, {"ac", false}};
    answer["evs"] = sources.events ? sources.events(userId) : Json::array();
    if (!rights.is_null())
        answer["conf"] = {{"mdr", std::move(rights)}};
    return answer;
}

}  // namespace backend
