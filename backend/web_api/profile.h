#pragma once
// The profile answer of the web API ("pl"/"i"): the account's base values
// ("info": id, name, level, trophies, balances, premium end, experience),
// its pending game events and contract data, and with "v=1" (the full
// load) the worn items, the four equipment slots and the player's clan. Figures come from the
// store, so a second run of the backend answers what the first one left.
// Safe from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_route.h"
#include "backend/web/web_server.h"
#include "backend/web_api/equipment.h"

namespace backend {

class ProfileService {
public:
    struct Sources {
        std::function<std::string(uint32_t userId)> name;
        std::function<Json(uint32_t userId)> events;     // the "evs" array
        std::function<Json(uint32_t userId)> contracts;  // today's "dcont" record
        // The "cl" record of the player's clan; null when in none.
        std::function<Json(uint32_t userId)> clan;
        // The chest ids the shop offers ("sh"."ch" of the full load).
        std::function<std::vector<int32_t>()> offeredChests;
        std::function<void(uint32_t userId)> ensureAccount;
        std::function<int64_t()> now;
    };
    void Attach(Store& store, EquipmentService& equipment, Sources sources);
    void Register(WebServer& server);

    Json Answer(const WebRequest& request);

    // Staff rights of an account ("a" admin, "t" tester, "p", "k", "g";
    // each 1 when held), answered as "conf" {"mdr": rights}; an empty
    // object takes them away. Kept for the backend's run.
    void SetStaffRights(uint32_t userId, Json rights);

    // The experience at which a level begins (level 1 at 0).
    static int32_t LevelStartExp(int32_t level);

private:
    std::mutex mutex_;
    Store* store_ = nullptr;
    EquipmentService* equipment_ = nullptr;
    Sources sources_;
    std::map<uint32_t, Json> staffRights_;
};

}  // namespace backend
