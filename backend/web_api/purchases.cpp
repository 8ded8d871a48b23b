// [SECTION] prices   terms, charges
// [SECTION] routes   items, bundles, set packs, premium, gold packs

#include "backend/web_api/purchases.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "backend/web/web_params.h"

namespace backend {
namespace {

constexpr int32_t kSystemError = 100;  // unknown item, or one owned for good
constexpr int32_t kMissingMoney = 101;

// Reads one amount of a price record. A missing key, a price that is no object and a value that is
// no integer count as 0, and a negative amount is raised to 0, so a charge can't add money to the
// wallet.
int64_t Amount(const Json& price, const std::string& key) {
    auto it = price.is_object() ? price.find(key) : price.end();
    return it != price.end() && it->is_number_integer() ? std::max<int64_t>(0, it->get<int64_t>())
                                                        : 0;
}

// Key prefixes indexed by term 1 to 4; index 0 only fills the place of "no term". An amount's key
// is the prefix plus a letter, so the soft price of term 2 is "t7v" and its hard price "t7r".
constexpr std::array<const char*, 5> kTermPrefix = {"", "t1", "t7", "t30", "tP"};

// The first record of a catalogue list whose `idKey` is `id`; null JSON when none.
Json FindRecord(const Json& catalogue, const char* list, const char* inner, const char* idKey,
                int32_t id) {
    auto l = catalogue.find(list);
    if (l == catalogue.end() || (!l->is_object() && !l->is_array()))
        return nullptr;
    const Json* items = &*l;
    // With `inner` the records sit one level deeper, in an array under that key; without it the
    // list itself must be the array.
    if (inner) {
        auto i = l->find(inner);
        if (i == l->end())
            return nullptr;
        items = &*i;
    }
    if (!items->is_array())
        return nullptr;
    // The match is returned as a copy, so it stays valid whatever happens to the catalogue it came
    // from.
    for (const Json& record : *items)
        if (record.is_object() && record.value(idKey, -1) == id)
            return record;
    return nullptr;
}

// A bank date "yyyy-MM-dd HH:mm:ss" (UTC) as unix seconds; none when malformed.
std::optional<int64_t> BankDate(const std::string& text) {
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    if (in.fail())
        return std::nullopt;
    // timegm reads the fields as UTC; mktime would shift the sale window by the server's time
    // zone.
    return static_cast<int64_t>(timegm(&tm));
}

// Within the pack's sale window: started (a missing or malformed start is
// the earliest date) and not ended (no end: never).
bool OnSale(const Json& pack, int64_t now) {
    const auto start = BankDate(pack.value("sD", std::string()));
    if (start && now < *start)
        return false;
    if (pack.contains("eD")) {
        // An end that is present but can't be read closes the sale, unlike a start that can't be
        // read, which is ignored. The end itself is outside the window: with an end of 1000, the
        // pack sells at 999 and no longer at 1000.
        const auto end = BankDate(pack.value("eD", std::string()));
        if (!end || now >= *end)
            return false;
    }
    return true;
}

// Takes the charge, soft amount first and hard second, from the wallet. Both balances are checked
// before either is lowered, so a refused charge leaves the wallet as it was.
bool Pay(Wallet& wallet, const std::pair<int64_t, int64_t>& charge) {
    if (charge.first == 0 && charge.second == 0)
        return false;  // nothing is sold for nothing
    if (wallet.money < charge.first || wallet.gems < charge.second)
        return false;
    wallet.money -= charge.first;
    wallet.gems -= charge.second;
    return true;
}

}  // namespace

// Runs one purchase as read, decide, write inside a single store transaction, so the balance that
// was checked is the one that is replaced. `decide` works on copies and changes the account only
// through what it returns; an empty result skips all the writes below. The wallet in the result
// replaces the stored one whole, so it must be built from state.wallet.
bool ApplyPurchase(
    Store& store, uint32_t userId,
    const std::function<std::optional<PurchaseWrite>(const PurchaseState&)>& decide) {
    return store.Transaction([&] {
        const PurchaseState state{&store, userId, store.GetWallet(userId), store.Profile(userId)};
        const std::optional<PurchaseWrite> write = decide(state);
        if (!write)
            return false;
        for (const OwnedItem& item : write->items)
            store.PutOwnedItem(userId, item);
        store.SetWallet(userId, write->wallet);
        // Purchases that leave the profile empty don't touch the stored one.
        if (write->profile)
            store.SetProfile(userId, *write->profile);
        return true;
    });
}

// [SECTION] prices

int32_t PurchaseService::SelectedTerm(const Json& price) {
    // The shortest term with any non-zero amount wins: {"t7v": 500, "t30v": 1500} gives 2. An
    // amount under "p" counts as an offer too, though ChargeOf reads just "v" and "r". With no
    // amount at all the answer is 4.
    for (int32_t term = 1; term <= 4; ++term) {
        const std::string p = kTermPrefix[term];
        if (Amount(price, p + "v") || Amount(price, p + "r") || Amount(price, p + "p"))
            return term;
    }
    return 4;
}

std::pair<int64_t, int64_t> PurchaseService::ChargeOf(const Json& price, int32_t term) {
    // A term outside 1 to 4, the default 0 included, means the price's own selected term. A valid
    // term is taken as given even when the price has no amount for it; the charge is then {0, 0},
    // which Pay refuses.
    if (term < 1 || term > 4)
        term = SelectedTerm(price);
    const std::string p = kTermPrefix[term];
    const int64_t soft = Amount(price, p + "v");
    // One currency is charged, never both: {"t1v": 100, "t1r": 5} at term 1 costs 100 soft and no
    // hard currency.
    if (soft != 0)
        return {soft, 0};
    return {0, Amount(price, p + "r")};
}

// Each timed term is its days plus one minute per day: 86460 is 86400 + 60, and the two longer
// ones are 7 and 30 times that. Term 4 gives 0, which callers must treat as permanent and not as a
// length. Any other value gets the one-day length.
int64_t PurchaseService::TermSeconds(int32_t term) {
    switch (term) {
        case 2:
            return 605220;
        case 3:
            return 2593800;
        case 4:
            return 0;
        default:
            return 86460;
    }
}

// [SECTION] routes

void PurchaseService::Register(WebServer& server, Parts parts) {
    // Stored before the routes are added, because the handlers read parts_ when a request comes
    // in.
    parts_ = std::move(parts);
    // Makes the handler for one kind of shop item: where its records sit in the catalogue, which
    // key holds their id, the kind it is stored under, and whether it is sold by term. The handler
    // keeps the bare pointers, so the texts must outlive the server; string literals do.
    auto item = [this](const char* list, const char* inner, const char* idKey, const char* kind,
                       bool timed) {
        return
            [=, this](const WebRequest& r) { return BuyItem(r, list, inner, idKey, kind, timed); };
    };
    server.RegisterRoute("buy", "bweap", item("weap", "items", "w_id", "we", false));
    server.RegisterRoute("buy", "bwear", item("wear", "items", "w_id", "wr", false));
    // Weapon parts are laid out differently from the other items: their records are under "weap"
    // in the "part" list, and their key is "id".
    server.RegisterRoute("buy", "bweapp", item("part", "weap", "id", "wep", false));
    server.RegisterRoute("buy", "benh", item("enh", "items", "e_id", "en", true));
    server.RegisterRoute("buy", "btaunt", item("taunt", "items", "t_id", "ta", true));
    server.RegisterRoute("buy", "bgr",
                         [this](const WebRequest& r) { return BuyBundle(r, "gr", "gr"); });
    server.RegisterRoute("buy", "bbo",
                         [this](const WebRequest& r) { return BuyBundle(r, "bo", "bo"); });
    server.RegisterRoute("buy", "bpack", [this](const WebRequest& r) { return BuyPack(r); });
    server.RegisterRoute("buy", "bprem", [this](const WebRequest& r) { return BuyPremium(r); });
    server.RegisterRoute("buy", "bmon", [this](const WebRequest& r) { return BuyMoney(r); });
    server.RegisterRoute("buy", "bassem", [this](const WebRequest& r) { return BuySet(r); });
}

// Sells a single shop item, for good or for a term. The term and price are settled first; whether
// the item is owned and whether the wallet can pay is decided inside the transaction, where
// neither can change between check and write.
Json PurchaseService::BuyItem(const WebRequest& r, const char* list, const char* inner,
                              const char* idKey, const char* kind, bool timed) {
    const std::optional<int32_t> id = ParseInt(r.Query("id"));
    // An id that is missing or no number leaves the record null, so it is refused like an unknown
    // one. Past the null test below, *id is therefore set.
    const Json record =
        id ? FindRecord(parts_.catalogues->Get(CatalogueKind::Shop), list, inner, idKey, *id)
           : Json();
    if (record.is_null())
        return Envelope(false, r.page, kSystemError);
    // Both run before the transaction, so that it reads the wallet and items these calls have set
    // up.
    parts_.chests->EnsureAccount(r.userId);
    parts_.ensureInventory(r.userId);
    const Json price = record.value("sc", Json::object());
    // Stays 0 for an item sold for good, which makes ChargeOf choose the price's selected term.
    int32_t term = 0;
    if (timed) {
        term = ParseInt(r.Query("dur")).value_or(0);
        // A missing or unknown "dur" is not refused but falls back to the first term the price
        // offers.
        if (term < 1 || term > 4)
            term = SelectedTerm(price);
    }
    const int64_t now = parts_.now();
    // Carries the reason out of the lambda, which can itself only say yes or no. Each refusing
    // path must set it before it returns.
    int32_t refusal = 0;
    const bool bought = ApplyPurchase(
        *parts_.store, r.userId, [&](const PurchaseState& state) -> std::optional<PurchaseWrite> {
            const auto owned = state.Find(kind, *id);
            OwnedItem item = owned.value_or(OwnedItem{.kind = kind, .itemId = *id});
            if (!timed) {
                // Bought for good once; a timed one that ran out may be bought again.
                if (owned && (owned->endTime == 0 || owned->endTime > now)) {
                    refusal = kSystemError;
                    return std::nullopt;
                }
                item.endTime = 0;
            } else if (const int64_t seconds = TermSeconds(term); seconds == 0) {
                // A permanent term has no length to add; it also turns an item that is still
                // running into a permanent one.
                item.endTime = 0;
            } else if (!owned || owned->endTime != 0) {
                // Time left is kept: at now 1000 with an end of 5000, one day gives 5000 + 86460 =
                // 91460. An item that ran out at 400, or is not owned, counts from now and gives
                // 87460.
                item.endTime = std::max(now, owned ? owned->endTime : 0) + seconds;
            }
            Wallet wallet = state.wallet;
            if (!Pay(wallet, ChargeOf(price, term))) {
                refusal = kMissingMoney;
                return std::nullopt;
            }
            return PurchaseWrite{wallet, {item}, std::nullopt};
        });
    if (!bought)
        return Envelope(false, r.page, refusal);
    Json answer = Envelope(true, r.page);
    // The signed text is the request's act and the item's id joined by a colon, so it is bound to
    // this purchase.
    answer["req"] =
        parts_.chests->SignedText(r.userId, std::string(r.act) + ":" + std::to_string(*id));
    return answer;
}

// Sells a counted bundle of grenades or boosters. Here "d" chooses the size of the bundle and its
// price together, not a length of time.
Json PurchaseService::BuyBundle(const WebRequest& r, const char* list, const char* kind) {
    const std::optional<int32_t> id = ParseInt(r.Query("id"));
    const std::optional<int32_t> term = ParseInt(r.Query("d"));
    const Json record =
        id ? FindRecord(parts_.catalogues->Get(CatalogueKind::Shop), list, "items", "id", *id)
           : Json();
    // The size has no fallback, unlike the term in BuyItem. This test also keeps the index into
    // kBundle within its bounds.
    if (record.is_null() || !term || *term < 1 || *term > 4)
        return Envelope(false, r.page, kSystemError);
    parts_.chests->EnsureAccount(r.userId);
    parts_.ensureInventory(r.userId);
    // Pieces per size, indexed by "d"; index 0 is never reached.
    static constexpr std::array<int32_t, 5> kBundle = {0, 10, 30, 50, 100};
    const bool bought = ApplyPurchase(
        *parts_.store, r.userId, [&](const PurchaseState& state) -> std::optional<PurchaseWrite> {
            OwnedItem item = state.Find(kind, *id).value_or(OwnedItem{.kind = kind, .itemId = *id});
            Wallet wallet = state.wallet;
            if (!Pay(wallet, ChargeOf(record.value("sc", Json::object()), *term)))
                return std::nullopt;
            // Adds to what the account holds: with 20 pieces, size 3 makes it 70. An item not
            // owned yet starts from the default record.
            item.count += kBundle[static_cast<size_t>(*term)];
            return PurchaseWrite{wallet, {item}, std::nullopt};
        });
    // Inside the transaction just the payment can refuse, so a single code is enough here.
    if (!bought)
        return Envelope(false, r.page, kMissingMoney);
    Json answer = Envelope(true, r.page);
    answer["req"] =
        parts_.chests->SignedText(r.userId, std::string(r.act) + ":" + std::to_string(*id));
    return answer;
}

// Sells a bank pack once per account. The list of bought packs is not part of the store
// transaction, so mutex_ is held from reading it until the new list is saved; otherwise two
// requests for the same pack could both find it not bought.
Json PurchaseService::BuyPack(const WebRequest& r) {
    const std::optional<int32_t> id = ParseInt(r.Query("id"));
    const Json record =
        id ? FindRecord(parts_.catalogues->Get(CatalogueKind::Bank), "bpack", nullptr, "i", *id)
           : Json();
    if (record.is_null())
        return Envelope(false, r.page, kSystemError);
    parts_.chests->EnsureAccount(r.userId);
    parts_.ensureInventory(r.userId);
    // The bought-pack list is kept beside the store: one pack purchase at a time.
    std::lock_guard lock(mutex_);
    std::vector<int32_t> bought = parts_.baseData->BoughtPacks(r.userId);
    if (std::find(bought.begin(), bought.end(), *id) != bought.end())
        return Envelope(false, r.page, kSystemError);
    // A pack with a system name is sold by the platform's store, never for
    // in-game currency; the others only in their sale window.
    if (!record.value("sn", std::string()).empty() || !OnSale(record, parts_.now()))
        return Envelope(false, r.page, kSystemError);
    // The entries are JSON text inside a string. With exceptions turned off, malformed text gives
    // a discarded value, which is no array, so the loop below has nothing to go through.
    const Json entries = Json::parse(record.value("il", std::string("[]")), nullptr, false);
    // Declared outside the lambda because the answer reports them as "fee" after the purchase.
    int64_t vcur = 0, rcur = 0;
    int32_t refusal = kMissingMoney;
    const bool paid = ApplyPurchase(
        *parts_.store, r.userId, [&](const PurchaseState& state) -> std::optional<PurchaseWrite> {
            const int32_t level = state.profile.level;
            // Both level limits are inclusive, and one the record leaves out does not limit. The
            // level is the one read inside the transaction.
            if (level < record.value("l", 0) || level > record.value("lM", INT32_MAX)) {
                refusal = kSystemError;
                return std::nullopt;
            }
            Wallet wallet = state.wallet;
            // Paid before the pack's own currency is added, so a pack can't pay for itself: with
            // 50 in the wallet, a pack that costs 100 and holds 200 is refused.
            if (!Pay(wallet, ChargeOf(record.value("sc", Json::object()))))
                return std::nullopt;
            // The entries: items for good, blueprints and grenades by count, currency.
            std::vector<OwnedItem> items;
            // Entry type to the kind an item is stored under. Types 20 and 21 are currency and
            // handled apart; an entry of any other type is passed over.
            static const std::map<int32_t, const char*> kKinds = {{1, "we"}, {2, "en"}, {3, "wr"},
                                                                  {4, "ta"}, {5, "bp"}, {7, "gr"}};
            for (const Json& e : entries.is_array() ? entries : Json::array()) {
                if (!e.is_object())
                    continue;
                const int32_t type = e.value("it", 0);
                const int32_t itemId = e.value("id", 0);
                const int32_t count = e.value("v", 0);
                if (type == 20) {
                    vcur += count;
                } else if (type == 21) {
                    rcur += count;
                } else if (auto k = kKinds.find(type); k != kKinds.end()) {
                    OwnedItem item = state.Find(k->second, itemId)
                                         .value_or(OwnedItem{.kind = k->second, .itemId = itemId});
                    // Types 5 and 7 are held by number and add to the count; the other kinds
                    // become permanent, even if the account has them for a term.
                    if (type == 5 || type == 7)
                        item.count += count;
                    else
                        item.endTime = 0;
                    items.push_back(item);
                }
            }
            wallet.money += vcur;
            wallet.gems += rcur;
            return PurchaseWrite{wallet, std::move(items), std::nullopt};
        });
    if (!paid)
        return Envelope(false, r.page, refusal);
    // Noted after the transaction has succeeded, so a refused pack can still be bought later. The
    // lock is still held here.
    bought.push_back(*id);
    parts_.baseData->SetBoughtPacks(r.userId, bought);
    Json answer = Envelope(true, r.page);
    answer["fee"] = {{"vcur", vcur}, {"rcur", rcur}};
    answer["req"] = parts_.chests->SignedText(r.userId, "bpack:" + std::to_string(*id));
    return answer;
}

// Sells premium time, which is an end date in the profile and not an owned item. That is why no
// inventory is prepared and the write carries a profile with an empty item list.
Json PurchaseService::BuyPremium(const WebRequest& r) {
    const std::optional<int32_t> id = ParseInt(r.Query("id"));
    const Json record =
        id ? FindRecord(parts_.catalogues->Get(CatalogueKind::Bank), "prem", nullptr, "i", *id)
           : Json();
    if (record.is_null())
        return Envelope(false, r.page, kSystemError);
    parts_.chests->EnsureAccount(r.userId);
    const Json price = record.value("sc", Json::object());
    int32_t term = ParseInt(r.Query("dur")).value_or(0);
    if (term < 1 || term > 4)
        term = SelectedTerm(price);
    // Premium always runs out: a permanent price buys the longest term.
    const int64_t seconds = TermSeconds(term) != 0 ? TermSeconds(term) : TermSeconds(3);
    const int64_t now = parts_.now();
    const bool bought = ApplyPurchase(
        *parts_.store, r.userId, [&](const PurchaseState& state) -> std::optional<PurchaseWrite> {
            Wallet wallet = state.wallet;
            // The charge follows the requested term, not the seconds granted: term 4 pays the "tP"
            // price and gets the 2593800 seconds of term 3.
            if (!Pay(wallet, ChargeOf(price, term)))
                return std::nullopt;
            ProfileRecord profile = state.profile;
            // Time bought early is added to the end: at now 1000 with premium until 5000, term 2
            // gives 5000 + 605220 = 610220. Once premium has run out, the count starts from now
            // and gives 606220.
            profile.premiumEnd = std::max(profile.premiumEnd, now) + seconds;
            return PurchaseWrite{wallet, {}, profile};
        });
    if (!bought)
        return Envelope(false, r.page, kMissingMoney);
    Json answer = Envelope(true, r.page);
    // Reports the length granted, so a permanent term shows as that of term 3 and not as 0.
    answer["dur"] = seconds;
    answer["req"] = parts_.chests->SignedText(r.userId, "bprem:" + std::to_string(*id));
    return answer;
}

// Exchanges currency: the record's "sc" is what is paid and its "rsc" what is received. Nothing
// but the wallet is written.
Json PurchaseService::BuyMoney(const WebRequest& r) {
    const std::optional<int32_t> id = ParseInt(r.Query("id"));
    const Json record =
        id ? FindRecord(parts_.catalogues->Get(CatalogueKind::Bank), "bmon", nullptr, "i", *id)
           : Json();
    if (record.is_null())
        return Envelope(false, r.page, kSystemError);
    parts_.chests->EnsureAccount(r.userId);
    const bool bought = ApplyPurchase(
        *parts_.store, r.userId, [&](const PurchaseState& state) -> std::optional<PurchaseWrite> {
            Wallet wallet = state.wallet;
            if (!Pay(wallet, ChargeOf(record.value("sc", Json::object()))))
                return std::nullopt;
            // The reward has the form of a price, read at its permanent amounts. Unlike a charge
            // it may pay both currencies: a price of 10 hard and a reward of {"tPv": 5000} take 10
            // gems and add 5000 money.
            const Json reward = record.value("rsc", Json::object());
            wallet.money += Amount(reward, "tPv");
            wallet.gems += Amount(reward, "tPr");
            return PurchaseWrite{wallet, {}, std::nullopt};
        });
    if (!bought)
        return Envelope(false, r.page, kMissingMoney);
    return Envelope(true, r.page);
}

// Completes a set: the account pays for the items it lacks and gets them for good. The items are
// looked up in the shop before the transaction, so that the decision needs no more than the wallet
// and what is owned.
Json PurchaseService::BuySet(const WebRequest& r) {
    const std::optional<int32_t> id = ParseInt(r.Query("id"));
    const Json record = id ? FindRecord(parts_.catalogues->Get(CatalogueKind::Assemblage),
                                        "assemblage", nullptr, "id", *id)
                           : Json();
    if (record.is_null())
        return Envelope(false, r.page, kSystemError);
    parts_.chests->EnsureAccount(r.userId);
    parts_.ensureInventory(r.userId);
    // The set's items: wears by "id", weapons by "w_id", each with its shop price.
    struct Part {
        const char* kind;
        int32_t itemId;
        Json price;
    };
    std::vector<Part> parts;
    const Json shop = parts_.catalogues->Get(CatalogueKind::Shop);
    const Json items = Json::parse(record.value("items", std::string("[]")), nullptr, false);
    for (const Json& e : items.is_array() ? items : Json::array()) {
        if (!e.is_object())
            continue;
        // Entry type 1 is a weapon, and every other type is taken as a wear. The set names its
        // wears by another key than its weapons, but the shop lists both under "w_id".
        const bool weapon = e.value("it", 0) == 1;
        const int32_t itemId = weapon ? e.value("w_id", 0) : e.value("id", 0);
        const Json found = FindRecord(shop, weapon ? "weap" : "wear", "items", "w_id", itemId);
        // One item the shop doesn't know refuses the whole set, before anything is charged.
        if (found.is_null())
            return Envelope(false, r.page, kSystemError);
        parts.push_back({weapon ? "we" : "wr", itemId, found.value("sc", Json::object())});
    }
    int32_t refusal = kMissingMoney;
    const int64_t now = parts_.now();
    const bool bought = ApplyPurchase(
        *parts_.store, r.userId, [&](const PurchaseState& state) -> std::optional<PurchaseWrite> {
            // What is still to pay: the selected amounts of the items not
            // owned, in both currencies, as the client sums them.
            int64_t soft = 0, hard = 0;
            PurchaseWrite write{state.wallet, {}, std::nullopt};
            for (const Part& p : parts) {
                const auto owned = state.Find(p.kind, p.itemId);
                // An item that is permanent or still running is neither charged nor changed. One
                // that has run out counts as missing and is paid for again.
                if (owned && (owned->endTime == 0 || owned->endTime > now))
                    continue;
                const int32_t term = SelectedTerm(p.price);
                // Unlike ChargeOf this takes both currencies of an item. With prices {"tPv": 300,
                // "tPr": 5} and {"t7r": 20} the terms are 4 and 2, and the sums are 300 soft and
                // 25 hard.
                soft += Amount(p.price, std::string(kTermPrefix[term]) + "v");
                hard += Amount(p.price, std::string(kTermPrefix[term]) + "r");
                OwnedItem item = owned.value_or(OwnedItem{.kind = p.kind, .itemId = p.itemId});
                // The item becomes permanent whichever term its price was taken from.
                item.endTime = 0;
                write.items.push_back(item);
            }
            // Tested before the balance, because a set with nothing left to buy sums to zero and
            // would otherwise pass as paid.
            if (write.items.empty()) {
                refusal = kSystemError;  // every item is owned already
                return std::nullopt;
            }
            // Both sums must be covered before either is taken. On a refusal the items gathered in
            // `write` are dropped with it, so a set is never sold in part.
            if (write.wallet.money < soft || write.wallet.gems < hard) {
                refusal = kMissingMoney;
                return std::nullopt;
            }
            write.wallet.money -= soft;
            write.wallet.gems -= hard;
            return write;
        });
    if (!bought)
        return Envelope(false, r.page, refusal);
    Json answer = Envelope(true, r.page);
    answer["req"] = parts_.chests->SignedText(r.userId, "bassem:" + std::to_string(*id));
    return answer;
}

}  // namespace backend
