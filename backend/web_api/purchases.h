#pragma once
// The purchases with in-game currency of the web API ("buy"): weapons
// ("bweap"), wears ("bwear"), weapon parts ("bweapp"), enhancers ("benh")
// and taunts ("btaunt") for a term, grenade and booster bundles ("bgr",
// "bbo"), bank set packs ("bpack"), premium time ("bprem"), gold packs
// ("bmon") and item sets ("bassem"). Prices are the shop and bank catalogues'; a price is charged
// at its selected term (the first offered of day, week, month, permanent), in soft currency when
// that amount is non-zero, else in hard currency, and an account that cannot pay it gets code 101.
// Each purchase reads the wallet and the owned items, checks and writes them back in one store
// transaction (ApplyPurchase); a true answer carries a signed "req".

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/base_data.h"
#include "backend/web_api/catalogues.h"
#include "backend/web_api/chests.h"

namespace backend {

// What a paying action reads, checks and writes, in one store transaction
// (nested in the web server's action scope): `decide` sees the account's
// wallet, profile and owned items as they are inside the transaction and
// returns what to write, or nothing to refuse. True when written.
struct PurchaseState {
    Store* store = nullptr;
    uint32_t userId = 0;
    Wallet wallet;
    ProfileRecord profile;
    std::optional<OwnedItem> Find(const std::string& kind, int32_t itemId) const {
        return store->FindOwnedItem(userId, kind, itemId);
    }
};
struct PurchaseWrite {
    Wallet wallet;
    std::vector<OwnedItem> items;  // added or replaced
    std::optional<ProfileRecord> profile;
};
bool ApplyPurchase(Store& store, uint32_t userId,
                   const std::function<std::optional<PurchaseWrite>(const PurchaseState&)>& decide);

class PurchaseService {
public:
    struct Parts {
        Store* store = nullptr;
        Catalogues* catalogues = nullptr;
        ChestService* chests = nullptr;  // accounts and signing
        BaseData* baseData = nullptr;    // bought set packs
        std::function<void(uint32_t)> ensureInventory;
        std::function<int64_t()> now;
    };
    void Register(WebServer& server, Parts parts);

    // The soft and hard amount a price record ("sc" form) is charged at,
    // at its selected term, or at `term` (1-4) when given.
    static std::pair<int64_t, int64_t> ChargeOf(const Json& price, int32_t term = 0);
    // The seconds a timed purchase of a term grants (0: for good).
    static int64_t TermSeconds(int32_t term);
    static int32_t SelectedTerm(const Json& price);

private:
    Json BuyItem(const WebRequest& r, const char* list, const char* inner, const char* idKey,
                 const char* kind, bool timed);
    Json BuyBundle(const WebRequest& r, const char* list, const char* kind);
    Json BuyPack(const WebRequest& r);
    Json BuyPremium(const WebRequest& r);
    Json BuyMoney(const WebRequest& r);
    // An item set ("bassem"): its items not owned yet, for the sum of their prices.
    Json BuySet(const WebRequest& r);

    Parts parts_;
    std::mutex mutex_;  // the set packs' bought list
};

}  // namespace backend
