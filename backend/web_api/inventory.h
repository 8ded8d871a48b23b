#pragma once
// The inventory call of the web API ("pl"/"inv"): everything the account
// owns, by kind, with the server's clock in "st". Owned items live in the
// backend's store; a new account is seeded with the starting inventory of
// the seed file start_inventory.json:
//
//   {"we": [{"id", "days"?}], "wr": [{"id"}], "ta": [{"id", "days"?}],
//    "en": [{"id", "days"?}], "wep": [{"id"}], "gr": [{"id", "cnt"}],
//    "bo": [{"id", "cnt"}], "bp": [{"id", "cnt"}]}
//
// where "days" makes an item timed, running out that many days after the
// account was made. The owned chests are the chest service's.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/chests.h"

namespace backend {

class InventoryService {
public:
    struct StartItem {
        OwnedItem item;
        int32_t days = 0;  // 0: permanent
    };

    // Reads the seed file; false (with the reason, naming the file and the
    // key) when it is unreadable or mistyped.
    bool Load(const std::filesystem::path& file, std::string* error);
    void Register(WebServer& server, Store& store, ChestService& chests,
                  std::function<int64_t()> now);

    // Gives an account without an inventory its starting one.
    void EnsureInventory(uint32_t userId);
    // The answer of "pl"/"inv" for an account.
    Json Answer(uint32_t userId, std::string_view page);

private:
    Json Inventory(const WebRequest& r);

    Store* store_ = nullptr;
    ChestService* chests_ = nullptr;
    std::function<int64_t()> now_;
    mutable std::mutex mutex_;
    std::vector<StartItem> start_;
};

}  // namespace backend
