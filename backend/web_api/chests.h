#pragma once
// The chest calls of the web API: buy ("buy"/"bch"), unlock ("ch"/"un"),
// buy off the countdown ("fun"), open ("op"), roll ("rop"), complete
// ("co") and the video chest's open and complete ("vop", "vco"). The
// chest kinds and prices are the shop catalogue's; the drops each kind can
// draw, the starting wallet and chests of a new account and the kinds the
// shop offers come from the seed file chest_drops.json:
//
//   {"wallet": {"money", "gems", "exp"}, "start": [{"slot", "id"}],
//    "offered": [chest ids], "kinds": {"<chest id>": {"draws": n,
//    "drops": [{"t": kind, "i": item id, "min": value, "max": value}]}}}
//
// Each account's chests and balances live in the backend's store.
// Completion and purchase answers carry a signed "req" text.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/catalogues.h"

namespace backend {

class ChestService {
public:
    struct Drop {
        int32_t t = 0;
        int32_t i = 0;
        int32_t min = 0;
        int32_t max = 0;
    };
    struct Kind {
        int32_t draws = 1;
        std::vector<Drop> drops;
        // Every drop once, in order (the tutorial chest), instead of draws.
        bool fixed = false;
    };

    // Reads the seed file; false (with the reason) when it is unreadable.
    bool Load(const std::filesystem::path& file, std::string* error);
    void Register(WebServer& server, Catalogues& catalogues, Store& store,
                  std::function<int64_t()> now);

    // Draws `draws` drops of the kind, each uniformly from the whole list.
    Json Draw(int32_t chestId);
    // The secret signed texts are made with; tests compare against it.
    const std::string& Secret() const { return secret_; }
    // The hard-currency price of buying off `secondsLeft` of a countdown.
    static int32_t ForceUnlockPrice(int64_t secondsLeft);
    // Gives an account without state its starting wallet and chests.
    void EnsureAccount(uint32_t userId);
    // The first catalogue chest of a chest type ("t"); null JSON when none.
    Json ChestOfType(int32_t type) const;
    // The chest ids the shop offers, as "sh"."ch" lists them.
    std::vector<int32_t> Offered() const {
        std::lock_guard lock(mutex_);
        return offered_;
    }
    // Test control: the chest ids offered from now on.
    void SetOffered(std::vector<int32_t> ids) {
        std::lock_guard lock(mutex_);
        offered_ = std::move(ids);
    }
    // A text signed like the chest answers' "req", for another page's answer.
    std::string SignedText(uint32_t userId, const std::string& what) const {
        return Sign(userId, what);
    }

private:
    Json Buy(const WebRequest& r);
    Json Unlock(const WebRequest& r);
    Json ForceUnlock(const WebRequest& r);
    Json Open(const WebRequest& r, bool video);
    Json Roll(const WebRequest& r);
    Json Complete(const WebRequest& r, bool video);

    // The catalogue record of a chest id; null JSON when unknown.
    Json ChestRecord(int32_t chestId) const;
    Json VideoChestRecord() const;
    std::string Sign(uint32_t userId, const std::string& what) const;
    static bool Charge(Wallet& wallet, const Json& price);

    Catalogues* catalogues_ = nullptr;
    Store* store_ = nullptr;
    std::function<int64_t()> now_;

    mutable std::mutex mutex_;
    std::map<int32_t, Kind> kinds_;
    Wallet startWallet_;
    std::vector<std::pair<int32_t, int32_t>> startChests_;  // slot, chest id
    std::vector<int32_t> offered_;
    std::mt19937 rng_{std::random_device{}()};
    std::string secret_;
};

}  // namespace backend
