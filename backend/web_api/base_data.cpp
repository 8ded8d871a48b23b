/*
 * Answers the start-up call "pl"/"bd" by joining the bought pack ids held here with lists fetched
 * from the two source callbacks. The packs are guarded by the mutex; the callbacks are set once in
 * Register.
 */
#include "backend/web_api/base_data.h"

#include <string>

namespace backend {

void BaseData::Register(WebServer& server, Sources sources) {
    // Stored before the route exists, so the first request already finds the callbacks.
    sources_ = std::move(sources);
    server.RegisterRoute("pl", "bd", [this](const WebRequest& r) { return Answer(r); });
}

void BaseData::SetBoughtPacks(uint32_t userId, std::vector<int32_t> packIds) {
    std::lock_guard lock(mutex_);
    // Replaces the user's whole list; nothing is appended.
    boughtPacks_[userId] = std::move(packIds);
}

std::vector<int32_t> BaseData::BoughtPacks(uint32_t userId) const {
    std::lock_guard lock(mutex_);
    auto it = boughtPacks_.find(userId);
    return it == boughtPacks_.end() ? std::vector<int32_t>{} : it->second;
}

Json BaseData::Answer(const WebRequest& request) const {
    Json answer = Envelope(true, request.page);
    std::string bpa;
    {
        std::lock_guard lock(mutex_);
        if (auto it = boughtPacks_.find(request.userId); it != boughtPacks_.end()) {
            for (int32_t id : it->second) {
                // The comma goes before all but the first id: 3, 7 becomes "3,7".
                if (!bpa.empty())
                    bpa += ',';
                bpa += std::to_string(id);
            }
        }
    }
    answer["bpa"] = bpa;
    // Runs after the lock is released, so a source may call BoughtPacks without deadlock.
    answer["uach"] = sources_.achievements ? sources_.achievements(request.userId) : Json::array();
    answer["abi"] = sources_.abilities ? sources_.abilities(request.userId) : Json::array();
    return answer;
}

}  // namespace backend
