/*
 * Sells the next level of an owned weapon or wear, crafts items from blueprints and pays out for
 * blueprints given back. Each route handler looks up its record in a copy of the shop catalogue,
 * makes sure the account and inventory exist, then does its checks and writes inside one store
 * transaction. PayAndSpend is the shared step that takes blueprints and money off the account.
 * Inside the transactions every refusal comes before the first write, so a refused call leaves
 * items and wallet as they were. Register must run first, since it fills the parts_ that all
 * handlers use.
 */
#include "backend/web_api/upgrades.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "backend/web/web_params.h"

namespace backend {
namespace {

constexpr int32_t kSystemError = 100;  // unknown chain, level, blueprint or a right missing
constexpr int32_t kMissingMoney = 101;
constexpr int32_t kMissingBlueprints = 102;

// The pointer points into the caller's shop, which must stay alive and unchanged while the result
// is used. Null stands for a missing list as well as for one of the wrong type.
const Json* ArrayAt(const Json& shop, const char* list, const char* inner) {
    auto l = shop.find(list);
    if (l == shop.end() || !l->is_object())
        return nullptr;
    auto i = l->find(inner);
    return i != l->end() && i->is_array() ? &*i : nullptr;
}

// A missing member and one that is not an integer both read as 0, so a record without a required
// level or a blueprint need asks for none.
int32_t IntOf(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer())
        return 0;
    const int64_t v = it->get<int64_t>();
    // Clamped and not just cast, so that a large figure does not wrap round to a negative one:
    // 3000000000 reads as 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The first level record of a chain with that number; null JSON when none.
Json FindLevel(const Json& levels, int32_t chain, int32_t level) {
    for (const Json& record : levels)
        if (record.is_object() && IntOf(record, "u_id") == chain && IntOf(record, "lvl") == level)
            return record;
    return nullptr;
}

// Owned for good, or with time left: a timed copy is neither upgraded nor
// counts as owned once it ran out.
bool Holds(const std::optional<OwnedItem>& owned, int64_t now) {
    // An end time equal to now has already run out; 0 means no end.
    return owned && (owned->endTime == 0 || owned->endTime > now);
}

// Inside a store transaction: takes `blueprints` of stack `blueprint` (none
// when 0 and `blueprint` is 0) and the price's charge off the account; a
// code of refusal when it holds too few or cannot pay, nothing written then.
int32_t PayAndSpend(Store& store, uint32_t userId, const Json& price, int32_t blueprint,
                    int32_t blueprints) {
    std::optional<OwnedItem> stack;
    // A blueprint id with a count of 0 still needs a stack to exist. Only when both are 0 is the
    // stack left out altogether.
    if (blueprint != 0 || blueprints != 0) {
        stack = store.FindOwnedItem(userId, "bp", blueprint);
        if (!stack || stack->count < blueprints)
            return kMissingBlueprints;
    }
    Wallet wallet = store.GetWallet(userId);
    const auto [soft, hard] = PurchaseService::ChargeOf(price);
    // Both currencies are checked before either is taken, and the blueprints were checked above,
    // so nothing has to be undone on a refusal.
    if (wallet.money < soft || wallet.gems < hard)
        return kMissingMoney;
    wallet.money -= soft;
    wallet.gems -= hard;
    store.SetWallet(userId, wallet);
    if (stack) {
        // Changes the local copy only; the store sees it through the put or the removal. A stack
        // of 5 less 3 is stored as 2, and 5 less 5 is removed, so no empty stack stays behind.
        stack->count -= blueprints;
        if (stack->count > 0)
            store.PutOwnedItem(userId, *stack);
        else
            store.RemoveOwnedItem(userId, "bp", blueprint);
    }
    return 0;
}

}  // namespace

// The handlers capture this, so the service must live as long as the server can call its routes.
void UpgradeService::Register(WebServer& server, PurchaseService::Parts parts) {
    parts_ = std::move(parts);
    server.RegisterRoute("buy", "bweapupg", [this](const WebRequest& r) {
        return BuyUpgrade(r, "weap", "we", "weap");
    });
    server.RegisterRoute("buy", "bwearupg", [this](const WebRequest& r) {
        return BuyUpgrade(r, "wear", "wr", "view");
    });
    server.RegisterRoute("buy", "bbp", [this](const WebRequest& r) { return Craft(r); });
    server.RegisterRoute("pl", "sebp", [this](const WebRequest& r) { return Sell(r); });
}

// Moves a permanently owned item one level up its chain. The price, the blueprints and the
// required player level come from the record of the level being left; the next record gives only
// the new item id. With "lvl" 2, record 2 sets the cost and record 3 names the item received.
Json UpgradeService::BuyUpgrade(const WebRequest& r, const char* chains, const char* kind,
                                const char* family) {
    const std::optional<int32_t> chain = ParseInt(r.Query("id"));
    const std::optional<int32_t> level = ParseInt(r.Query("lvl"));
    const Json shop = parts_.catalogues->Get(CatalogueKind::Shop);
    const Json* levels = ArrayAt(shop, "upg", chains);
    if (!chain || !level || !levels)
        return Envelope(false, r.page, kSystemError);
    const Json from = FindLevel(*levels, *chain, *level);
    const Json to = FindLevel(*levels, *chain, *level + 1);
    // The last level has nothing to upgrade to.
    if (from.is_null() || to.is_null())
        return Envelope(false, r.page, kSystemError);
    const int32_t fromItem = IntOf(from, "w_id");
    const int32_t toItem = IntOf(to, "w_id");
    const int32_t blueprint = IntOf(from, "bid");
    // A negative count would add blueprints to the stack when PayAndSpend subtracts it.
    const int32_t blueprints = std::max(0, IntOf(from, "bcn"));
    parts_.chests->EnsureAccount(r.userId);
    parts_.ensureInventory(r.userId);
    const int64_t now = parts_.now();
    // Stands for the refusals that return before PayAndSpend has set a code of its own.
    int32_t refusal = kSystemError;
    const bool bought = parts_.store->Transaction([&] {
        Store& store = *parts_.store;
        // Only the owned level's next one is sold: an owned higher level, a
        // level not owned or a timed copy buys nothing.
        const auto owned = store.FindOwnedItem(r.userId, kind, fromItem);
        // A timed copy of the old level is refused even while it runs. A copy of the next level
        // blocks the purchase only while it is held, so one that ran out is overwritten below.
        if (!Holds(owned, now) || owned->endTime != 0 ||
            Holds(store.FindOwnedItem(r.userId, kind, toItem), now))
            return false;
        if (store.Profile(r.userId).level < IntOf(from, "nlvl"))
            return false;
        refusal =
            PayAndSpend(store, r.userId, from.value("sc", Json::object()), blueprint, blueprints);
        if (refusal != 0)
            return false;
        // The old level goes as the new one comes, so the account does not keep both. The new item
        // is permanent and takes over the upgradeId.
        store.RemoveOwnedItem(r.userId, kind, fromItem);
        store.PutOwnedItem(
            r.userId,
            OwnedItem{.kind = kind, .itemId = toItem, .endTime = 0, .upgradeId = owned->upgradeId});
        // What had the old level on keeps the new one on.
        for (const EquippedItem& e : store.Equipment(r.userId))
            if (e.family == family && e.itemId == fromItem)
                store.SetEquipment(r.userId, family, {{e.slot, toItem}});
        return true;
    });
    if (!bought)
        return Envelope(false, r.page, refusal);
    Json answer = Envelope(true, r.page);
    // The signed text is act, chain and new item id: chain 7 leading to item 45 gives
    // "bweapupg:7:45" for a weapon.
    answer["req"] = parts_.chests->SignedText(
        r.userId, std::string(r.act) + ":" + std::to_string(*chain) + ":" + std::to_string(toItem));
    return answer;
}

// Two lookups lead to the item: the recipe under "bp" by its "i", then the weapon or wear whose
// "w_id" equals the recipe's "iid". The recipe sets the price and the blueprint count, the item
// the required player level.
Json UpgradeService::Craft(const WebRequest& r) {
    const std::optional<int32_t> id = ParseInt(r.Query("id"));
    const Json shop = parts_.catalogues->Get(CatalogueKind::Shop);
    const Json* recipes = ArrayAt(shop, "bp", "items");
    Json recipe;
    if (id && recipes)
        for (const Json& record : *recipes)
            if (record.is_object() && IntOf(record, "i") == *id) {
                recipe = record;
                break;
            }
    if (recipe.is_null())
        return Envelope(false, r.page, kSystemError);
    // Blueprints craft weapons (1) and wears (3) only.
    const int32_t type = IntOf(recipe, "it");
    const char* kind = type == 1 ? "we" : type == 3 ? "wr" : nullptr;
    const int32_t itemId = IntOf(recipe, "iid");
    // Any other type leaves kind null and the item null, and the check below returns before kind
    // is used.
    const Json item = kind ? [&] {
        const Json* items = ArrayAt(shop, type == 1 ? "weap" : "wear", "items");
        if (items)
            for (const Json& record : *items)
                if (record.is_object() && IntOf(record, "w_id") == itemId)
                    return record;
        return Json();
    }()
                           : Json();
    if (item.is_null())
        return Envelope(false, r.page, kSystemError);
    const int32_t needed = std::max(0, IntOf(recipe, "cnt"));
    parts_.chests->EnsureAccount(r.userId);
    parts_.ensureInventory(r.userId);
    const int64_t now = parts_.now();
    int32_t refusal = kSystemError;
    const bool crafted = parts_.store->Transaction([&] {
        Store& store = *parts_.store;
        // A copy still held blocks the craft, also a timed one; a copy that ran out is replaced by
        // the permanent item.
        if (Holds(store.FindOwnedItem(r.userId, kind, itemId), now))
            return false;
        if (store.Profile(r.userId).level < IntOf(item, "nlvl"))
            return false;
        // The recipe id is also the item id of the blueprint stack it uses up.
        refusal = PayAndSpend(store, r.userId, recipe.value("sc", Json::object()), *id, needed);
        if (refusal != 0)
            return false;
        store.PutOwnedItem(r.userId, OwnedItem{.kind = kind, .itemId = itemId, .endTime = 0});
        return true;
    });
    if (!crafted)
        return Envelope(false, r.page, refusal);
    Json answer = Envelope(true, r.page);
    answer["req"] = parts_.chests->SignedText(r.userId, "bbp:" + std::to_string(*id));
    return answer;
}

// Checks the count against the owned stack through PayAndSpend, then credits money, gems and
// experience in the same transaction. A refusal gives the system error code whatever its cause,
// too few blueprints included.
Json UpgradeService::Sell(const WebRequest& r) {
    const std::optional<int32_t> id = ParseInt(r.Query("id"));
    const std::optional<int32_t> count = ParseInt(r.Query("cnt"));
    const Json shop = parts_.catalogues->Get(CatalogueKind::Shop);
    const Json* recipes = ArrayAt(shop, "bp", "items");
    Json recipe;
    if (id && recipes)
        for (const Json& record : *recipes)
            if (record.is_object() && IntOf(record, "i") == *id) {
                recipe = record;
                break;
            }
    // A count below 1 has to stop here: a negative one would pass the stack check and add
    // blueprints.
    if (recipe.is_null() || !count || *count < 1)
        return Envelope(false, r.page, kSystemError);
    // The sale price is per blueprint, at its selected term's amounts in both
    // currencies, as the client credits it.
    const Json price = recipe.value("ssc", Json::object());
    // The selected term is used as an index without a check, so this table must keep one entry for
    // each value SelectedTerm can return.
    const std::string term = std::array<const char*, 5>{
        "", "t1", "t7", "t30", "tP"}[static_cast<size_t>(PurchaseService::SelectedTerm(price))];
    // A missing or negative amount counts as 0, so a sale does not take money away.
    auto amount = [&](const std::string& key) {
        auto it = price.find(key);
        return it != price.end() && it->is_number_integer() ? std::max<int64_t>(0, *it) : 0;
    };
    const int64_t soft = amount(term + "v"), hard = amount(term + "r");
    const int64_t exp = std::max(0, IntOf(recipe, "se"));
    parts_.chests->EnsureAccount(r.userId);
    parts_.ensureInventory(r.userId);
    const bool sold = parts_.store->Transaction([&] {
        Store& store = *parts_.store;
        // A sale pays out: only the blueprints are taken.
        if (PayAndSpend(store, r.userId, Json::object(), *id, *count) != 0)
            return false;
        // Read after PayAndSpend, which stores a wallet of its own; a copy read earlier could
        // overwrite that one.
        Wallet wallet = store.GetWallet(r.userId);
        // At 50 money each, three blueprints add 150.
        wallet.money += soft * *count;
        wallet.gems += hard * *count;
        wallet.exp += exp * *count;
        store.SetWallet(r.userId, wallet);
        return true;
    });
    if (!sold)
        return Envelope(false, r.page, kSystemError);
    Json answer = Envelope(true, r.page);
    answer["req"] = parts_.chests->SignedText(
        r.userId, "sebp:" + std::to_string(*id) + ":" + std::to_string(*count));
    return answer;
}

}  // namespace backend
