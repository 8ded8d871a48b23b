// [SECTION] seed data   the drop tables, starting wallet and chests
// [SECTION] helpers     accounts, prices, signing, drawing
// [SECTION] routes      buy, unlock, force unlock, open, roll, complete

#include "backend/web_api/chests.h"

#include <openssl/hmac.h>

#include <charconv>
#include <cmath>
#include <map>
#include <system_error>

#include "backend/web/web_params.h"
#include "backend/web_api/accounts.h"
#include "backend/web_api/purchases.h"
#include "backend/web_api/service_lock.h"
#include "engine/json/json_read.h"

namespace backend {
namespace {

// The error codes of chest answers.
constexpr int32_t kMissingMoney = 101;
// Covers an unknown chest as well as an empty slot; 227 below means the slot holds a chest other
// than the one the client named.
constexpr int32_t kNotFound = 200;
constexpr int32_t kNotOpenedYet = 201;
constexpr int32_t kIsLocked = 202;
constexpr int32_t kIncorrectSlot = 227;
constexpr int32_t kAlreadyBought = 229;
constexpr int32_t kAlreadyOpened = 230;
constexpr int32_t kRerollLimit = 231;
// The slot of a chest bought in the shop. It can be opened without an unlock time.
constexpr int32_t kBoughtSlot = 99;
// The slot of the video chest, which Complete refills from the catalogue.
constexpr int32_t kVideoSlot = 0;

// Anything but a whole 32-bit number names no chest or slot.
int32_t QueryInt(const WebRequest& r, std::string_view name, int32_t fallback = -1) {
    return ParseInt(r.Query(name)).value_or(fallback);
}

// Two lowercase digits a byte, high half first: 0x1F becomes "1f".
std::string Hex(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t k = 0; k < n; ++k) {
        out += digits[bytes[k] >> 4];
        out += digits[bytes[k] & 15];
    }
    return out;
}

}  // namespace

// [SECTION] seed data

bool ChestService::Load(const std::filesystem::path& file, std::string* error) {
    namespace json = engine::json;
    // Read whole before anything changes, so a bad file leaves the old tables.
    Wallet wallet;
    std::vector<std::pair<int32_t, int32_t>> start;
    std::vector<int32_t> offered;
    std::map<int32_t, Kind> kinds;
    try {
        const Json seed = json::ParseFile<Json>(file);
        const json::Context ctx(file.string());
        json::AsObject(seed, ctx);
        if (const Json* w = json::ObjectOr(seed, "wallet", ctx)) {
            const json::Context at = ctx.Member("wallet");
            wallet = {json::ReadOr<int64_t>(*w, "money", 0, at),
                      json::ReadOr<int64_t>(*w, "gems", 0, at),
                      json::ReadOr<int64_t>(*w, "exp", 0, at)};
        }
        if (const Json* list = json::ArrayOr(seed, "start", ctx))
            for (size_t n = 0; n < list->size(); ++n) {
                const json::Context at = ctx.Member("start").Element(n);
                const Json& s = json::AsObject((*list)[n], at);
                start.emplace_back(json::ReadOr<int32_t>(s, "slot", 0, at),
                                   json::ReadOr<int32_t>(s, "id", 0, at));
            }
        if (const Json* list = json::ArrayOr(seed, "offered", ctx))
            for (size_t n = 0; n < list->size(); ++n)
                offered.push_back(json::As<int32_t>((*list)[n], ctx.Member("offered").Element(n)));
        if (const Json* table = json::ObjectOr(seed, "kinds", ctx))
            for (const auto& [id, kind] : table->items()) {
                const json::Context at = ctx.Member("kinds").Member(id);
                int32_t chestId = 0;
                // The key must be a number to its last character: "12a" stops at the "a", so end
                // falls short and the key is refused.
                const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), chestId);
                if (ec != std::errc() || end != id.data() + id.size())
                    at.Fail("is not a chest id");
                json::AsObject(kind, at);
                Kind k;
                // A kind without "draws" gives one random drop.
                k.draws = json::ReadOr<int32_t>(kind, "draws", 1, at);
                k.fixed = json::ReadOr<bool>(kind, "fixed", false, at);
                if (const Json* drops = json::ArrayOr(kind, "drops", at))
                    for (size_t n = 0; n < drops->size(); ++n) {
                        const json::Context d = at.Member("drops").Element(n);
                        const Json& drop = json::AsObject((*drops)[n], d);
                        k.drops.push_back({json::ReadOr<int32_t>(drop, "t", 0, d),
                                           json::ReadOr<int32_t>(drop, "i", 0, d),
                                           json::ReadOr<int32_t>(drop, "min", 0, d),
                                           json::ReadOr<int32_t>(drop, "max", 0, d)});
                    }
                kinds[chestId] = std::move(k);
            }
    } catch (const json::Error& e) {
        if (error)
            *error = e.what();
        return false;
    }
    // Taken after the file has been parsed, so requests wait for the swap and not for the disk.
    const ServiceLock lock(store_, mutex_);
    kinds_ = std::move(kinds);
    startWallet_ = wallet;
    startChests_ = std::move(start);
    offered_ = std::move(offered);
    // A successful load replaces the signing key, so signatures made earlier no longer match what
    // Sign would produce.
    secret_ = Accounts::RandomHex(32);
    return true;
}

void ChestService::Register(WebServer& server, Catalogues& catalogues, Store& store,
                            std::function<int64_t()> now) {
    // These are set before the routes are added, because the handlers use them without a null
    // check. The catalogues and the store are not owned and must outlive the service, as the
    // service must outlive the routes that capture it.
    catalogues_ = &catalogues;
    store_ = &store;
    now_ = std::move(now);
    server.RegisterRoute("buy", "bch", [this](const WebRequest& r) { return Buy(r); });
    server.RegisterRoute("ch", "un", [this](const WebRequest& r) { return Unlock(r); });
    server.RegisterRoute("ch", "fun", [this](const WebRequest& r) { return ForceUnlock(r); });
    server.RegisterRoute("ch", "op", [this](const WebRequest& r) { return Open(r, false); });
    server.RegisterRoute("ch", "vop", [this](const WebRequest& r) { return Open(r, true); });
    server.RegisterRoute("ch", "rop", [this](const WebRequest& r) { return Roll(r); });
    server.RegisterRoute("ch", "co", [this](const WebRequest& r) { return Complete(r, false); });
    server.RegisterRoute("ch", "vco", [this](const WebRequest& r) { return Complete(r, true); });
}

// [SECTION] helpers

void ChestService::EnsureAccount(uint32_t userId) {
    // An existing account is left as it is, which lets each route call this first.
    if (store_->HasAccount(userId))
        return;
    std::vector<OwnedChest> chests;
    std::vector<std::pair<int32_t, int32_t>> start;
    Wallet wallet;
    {
        // The seed is copied so that the lock is gone before the catalogue and the store are
        // called.
        const ServiceLock lock(store_, mutex_);
        start = startChests_;
        wallet = startWallet_;
    }
    for (const auto& [slot, id] : start) {
        // A starting chest the shop catalogue does not know is skipped. The others start with the
        // catalogue's "rC" rolls, no unlock time and no result.
        const Json record = ChestRecord(id);
        if (!record.is_null())
            chests.push_back({slot, id, record.value("rC", 0), 0, ""});
    }
    store_->CreateAccount(userId, wallet, chests);
}

Json ChestService::ChestRecord(int32_t chestId) const {
    // Get returns a copy of the catalogue, and the matching item is copied out of it, so the
    // result stays valid when the catalogue is replaced. No match gives a JSON null.
    const Json shop = catalogues_->Get(CatalogueKind::Shop);
    if (auto ch = shop.find("ch"); ch != shop.end() && ch->contains("items"))
        for (const Json& c : (*ch)["items"])
            if (c.value("i", -1) == chestId)
                return c;
    return nullptr;
}

Json ChestService::VideoChestRecord() const {
    // Type 1 marks the video chest in the shop catalogue.
    return ChestOfType(1);
}

Json ChestService::ChestOfType(int32_t type) const {
    // The first chest of the type in catalogue order wins, so the order of the list matters when
    // several share a type.
    const Json shop = catalogues_->Get(CatalogueKind::Shop);
    if (auto ch = shop.find("ch"); ch != shop.end() && ch->contains("items"))
        for (const Json& c : (*ch)["items"])
            if (c.value("t", 0) == type)
                return c;
    return nullptr;
}

std::string ChestService::Sign(uint32_t userId, const std::string& what) const {
    // The payload carries the time, so signing the same thing a second later gives a different
    // text.
    const std::string payload = Json({{"u", userId}, {"k", what}, {"t", now_()}}).dump();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
         reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), mac, &macLength);
    // The result is the payload in hex, a dot, then the HMAC in hex. SHA-256 gives 32 bytes, so
    // the part after the dot has 64 digits. The MAC covers the raw payload bytes and not their hex
    // form.
    return Hex(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) + "." +
           Hex(mac, macLength);
}

bool ChestService::Charge(Wallet& wallet, const Json& price) {
    // One currency at the selected term, as every purchase is charged.
    const auto [soft, hard] = PurchaseService::ChargeOf(price);
    // Both currencies are checked before either is taken, so a refusal leaves the wallet
    // untouched. Only the caller's copy changes; it must still be written with SetWallet.
    if (wallet.money < soft || wallet.gems < hard)
        return false;
    wallet.money -= soft;
    wallet.gems -= hard;
    return true;
}

int32_t ChestService::ForceUnlockPrice(int64_t secondsLeft) {
    // The price steps up at ten minutes: 599 seconds cost 5, 600 cost 10 (10.2 cut down), and an
    // hour costs 61 (61.2 cut down).
    if (secondsLeft < 600)
        return 5;
    return static_cast<int32_t>(std::trunc(static_cast<float>(secondsLeft) * 0.017f));
}

Json ChestService::Draw(int32_t chestId) {
    // Covers rng_ as well as kinds_, and must last to the end because kind refers into the map
    // that Load replaces.
    const ServiceLock lock(store_, mutex_);
    Json items = Json::array();
    auto it = kinds_.find(chestId);
    // Also keeps drops.size() - 1 below from wrapping round on an empty list.
    if (it == kinds_.end() || it->second.drops.empty())
        return items;
    const Kind& kind = it->second;
    // Both bounds inclusive: every entry of the list can be drawn.
    std::uniform_int_distribution<size_t> pick(0, kind.drops.size() - 1);
    // A fixed kind gives each entry once in list order and ignores "draws". Otherwise entries are
    // picked independently, so the same one can come up twice.
    const int32_t count = kind.fixed ? static_cast<int32_t>(kind.drops.size()) : kind.draws;
    for (int32_t n = 0; n < count; ++n) {
        const Drop& d = kind.drops[kind.fixed ? static_cast<size_t>(n) : pick(rng_)];
        // The distribution needs its lower bound first, so bounds given as 5 and 2 still draw from
        // 2 to 5.
        std::uniform_int_distribution<int32_t> value(std::min(d.min, d.max),
                                                     std::max(d.min, d.max));
        items.push_back({{"t", d.t}, {"i", d.i}, {"v", value(rng_)}, {"num", n}});
    }
    return items;
}

// [SECTION] routes

Json ChestService::Buy(const WebRequest& r) {
    EnsureAccount(r.userId);
    const int32_t id = QueryInt(r, "id");
    const Json record = ChestRecord(id);
    // A chest without "iS" counts as not for sale and gets the same answer as an unknown one.
    if (record.is_null() || record.value("iS", 0) != 1)
        return Envelope(false, r.page, kNotFound);
    // One bought chest at a time: the slot stays taken until Complete removes the chest.
    if (auto bought = store_->ChestInSlot(r.userId, kBoughtSlot))
        return Envelope(false, r.page, kAlreadyBought);
    Wallet wallet = store_->GetWallet(r.userId);
    // Works on a local copy, so a refusal here has written nothing to the store.
    if (!Charge(wallet, record.value("sc", Json::object())))
        return Envelope(false, r.page, kMissingMoney);
    store_->SetWallet(r.userId, wallet);
    // The unlock time stays 0; Open lets this slot through regardless.
    store_->PutChest(r.userId, {kBoughtSlot, id, record.value("rC", 0), 0, ""});
    Json answer = Envelope(true, r.page);
    answer["sl"] = kBoughtSlot;
    {
        // Load may replace offered_, so it is read under the lock.
        const ServiceLock lock(store_, mutex_);
        answer["sh"] = {{"ch", offered_}};
    }
    answer["req"] = Sign(r.userId, "bch:" + std::to_string(id));
    return answer;
}

Json ChestService::Unlock(const WebRequest& r) {
    EnsureAccount(r.userId);
    const int32_t id = QueryInt(r, "id");
    auto owned = store_->ChestInSlot(r.userId, QueryInt(r, "sl"));
    // The client names both slot and chest, so a stale view of the slots is refused before
    // anything changes.
    if (!owned || owned->chestId != id)
        return Envelope(false, r.page, owned ? kIncorrectSlot : kNotFound);
    const Json record = ChestRecord(id);
    // 0 means the unlock has not started. A repeated call returns the end already stored and does
    // not restart the wait.
    if (owned->openTime == 0) {
        // "oM" is in minutes: 180 adds 10800 seconds. The product is taken in 64 bits so that a
        // large value cannot overflow.
        owned->openTime = now_() + int64_t{record.value("oM", 0)} * 60;
        store_->PutChest(r.userId, *owned);
    }
    Json answer = Envelope(true, r.page);
    answer["opTime"] = owned->openTime;
    return answer;
}

Json ChestService::ForceUnlock(const WebRequest& r) {
    EnsureAccount(r.userId);
    const int32_t id = QueryInt(r, "id");
    auto owned = store_->ChestInSlot(r.userId, QueryInt(r, "sl"));
    if (!owned || owned->chestId != id)
        return Envelope(false, r.page, owned ? kIncorrectSlot : kNotFound);
    // Skipping the wait needs a running unlock; a chest that was never started has no time left to
    // price.
    if (owned->openTime == 0)
        return Envelope(false, r.page, kIsLocked);
    const int64_t left = owned->openTime - now_();
    // An unlock that has already ended costs nothing, while one with an hour left costs 61 gems.
    const int32_t price = left > 0 ? ForceUnlockPrice(left) : 0;
    Wallet wallet = store_->GetWallet(r.userId);
    if (wallet.gems < price)
        return Envelope(false, r.page, kMissingMoney);
    wallet.gems -= price;
    store_->SetWallet(r.userId, wallet);
    // A future end is pulled back to now, which satisfies the test in Open; an end already past is
    // kept.
    owned->openTime = std::min(owned->openTime, now_());
    store_->PutChest(r.userId, *owned);
    Json answer = Envelope(true, r.page);
    answer["c"] = price;
    return answer;
}

Json ChestService::Open(const WebRequest& r, bool video) {
    EnsureAccount(r.userId);
    int32_t id = QueryInt(r, "id");
    // A video call ignores "sl" from the request, and its "id" is overwritten below by the
    // catalogue's.
    const int32_t slot = video ? kVideoSlot : QueryInt(r, "sl");
    std::optional<OwnedChest> owned = store_->ChestInSlot(r.userId, slot);
    if (video) {
        // The video chest of the catalogue replaces the placeholder.
        const Json record = VideoChestRecord();
        if (record.is_null())
            return Envelope(false, r.page, kNotFound);
        id = record.value("i", 0);
        // With nothing in the slot yet, the first video chest is made here, already unlocked.
        if (!owned)
            owned = OwnedChest{kVideoSlot, id, record.value("rC", 0), now_(), ""};
        owned->chestId = id;
    } else {
        if (!owned || owned->chestId != id)
            return Envelope(false, r.page, owned ? kIncorrectSlot : kNotFound);
        // Outside the bought slot, the unlock must have been started and its end reached.
        const bool unlocked =
            slot == kBoughtSlot || (owned->openTime != 0 && owned->openTime <= now_());
        if (!unlocked)
            return Envelope(false, r.page, kIsLocked);
    }
    // A stored result marks the chest as opened. Without this check a second call would draw again
    // for free, past the price and limit that Roll applies.
    if (!owned->result.empty())
        return Envelope(false, r.page, kAlreadyOpened);
    const Json drops = Draw(id);
    // The draw is kept as text, so Complete credits exactly the drops the client was shown.
    owned->result = drops.dump();
    // Opening uses up one roll: a chest with 3 has 2 left for Roll, and one with 0 stays at 0.
    owned->rollsLeft = std::max(0, owned->rollsLeft - 1);
    store_->PutChest(r.userId, *owned);
    Json answer = Envelope(true, r.page);
    answer["items"] = drops;
    if (video)
        answer["id"] = id;
    return answer;
}

Json ChestService::Roll(const WebRequest& r) {
    EnsureAccount(r.userId);
    const int32_t id = QueryInt(r, "id");
    auto owned = store_->ChestInSlot(r.userId, QueryInt(r, "sl"));
    if (!owned || owned->chestId != id)
        return Envelope(false, r.page, owned ? kIncorrectSlot : kNotFound);
    // Roll replaces a draw that exists, so the chest must have been opened first.
    if (owned->result.empty())
        return Envelope(false, r.page, kNotOpenedYet);
    // Checked before the charge, so a chest out of rolls costs nothing.
    if (owned->rollsLeft <= 0)
        return Envelope(false, r.page, kRerollLimit);
    Wallet wallet = store_->GetWallet(r.userId);
    // A reroll is priced by "rsc", the purchase itself by "sc".
    if (!Charge(wallet, ChestRecord(id).value("rsc", Json::object())))
        return Envelope(false, r.page, kMissingMoney);
    store_->SetWallet(r.userId, wallet);
    const Json drops = Draw(id);
    // The previous drops are overwritten and cannot be chosen any more.
    owned->result = drops.dump();
    --owned->rollsLeft;
    store_->PutChest(r.userId, *owned);
    Json answer = Envelope(true, r.page);
    answer["items"] = drops;
    return answer;
}

Json ChestService::Complete(const WebRequest& r, bool video) {
    EnsureAccount(r.userId);
    const int32_t slot = video ? kVideoSlot : QueryInt(r, "sl");
    auto owned = store_->ChestInSlot(r.userId, slot);
    // Unlike Open, the video call checks "id" too: it must be the one that Open answered.
    if (!owned || owned->chestId != QueryInt(r, "id"))
        return Envelope(false, r.page, owned ? kIncorrectSlot : kNotFound);
    if (owned->result.empty())
        return Envelope(false, r.page, kNotOpenedYet);
    // Parsed without exceptions: text that is not valid JSON yields a value that is no array, and
    // the loop below then credits nothing.
    const Json drops = Json::parse(owned->result, nullptr, false);
    // Read once, so all timed drops of the chest count from the same second.
    const int64_t now = now_();
    // The drops credited onto the wallet and what the account owns, read
    // and written in one transaction.
    ApplyPurchase(*store_, r.userId, [&](const PurchaseState& state) {
        // Starts from the stored wallet and an empty item list, which gathers just the items the
        // drops touch.
        PurchaseWrite write{state.wallet, {}, std::nullopt};
        // Runs parallel to write.items: the flag at n belongs to the item at n, so both must grow
        // together.
        std::vector<bool> fresh;  // not owned before this chest
        // Finds the item among those already touched, else loads what the account has, else starts
        // a new one, so two drops of one item add up in a single entry. The reference lasts until
        // the next new item, since the list may then move in memory.
        auto item = [&](const char* kind, int32_t id) -> OwnedItem& {
            for (OwnedItem& i : write.items)
                if (i.kind == kind && i.itemId == id)
                    return i;
            const auto had = state.Find(kind, id);
            write.items.push_back(had.value_or(OwnedItem{.kind = kind, .itemId = id}));
            fresh.push_back(!had);
            return write.items.back();
        };
        for (const Json& drop : drops.is_array() ? drops : Json::array()) {
            if (!drop.is_object())
                continue;
            const int32_t kind = drop.value("t", 0);
            const int32_t id = drop.value("i", 0);
            const int64_t v = drop.value("v", int64_t{0});
            // A timed drop adds its seconds; an item owned for good stays so.
            auto timed = [&](const char* k) {
                OwnedItem& i = item(k, id);
                const size_t n = static_cast<size_t>(&i - write.items.data());
                // An end time of 0 on an item held before means owned for good, and is left alone.
                // At now 1000 with 600 seconds to add, an end of 1500 becomes 2100, and one that
                // ran out at 400 becomes 1600, since time counts from now.
                if (fresh[n] || i.endTime != 0)
                    i.endTime = std::max(i.endTime, now) + v;
                fresh[n] = false;
            };
            // 1 to 3 go to the wallet, 10, 11 and 25 add time, 22 and 23 give an item for good,
            // and 20, 21 and 24 raise a count.
            switch (kind) {
                case 1:
                    write.wallet.money += v;
                    break;
                case 2:
                    write.wallet.gems += v;
                    break;
                case 3:
                    write.wallet.exp += v;
                    break;
                case 10:
                    timed("en");
                    break;
                case 11:
                    timed("ta");
                    break;
                case 25:
                    timed("we");
                    break;
                // Both share the kind "bp", so the item id alone tells their stock apart.
                case 20:
                case 21:
                    item("bp", id).count += static_cast<int32_t>(v);
                    break;
                case 22:
                    // Clears any running time limit, so a timed item becomes owned for good.
                    item("we", id).endTime = 0;
                    break;
                case 23:
                    item("wr", id).endTime = 0;
                    break;
                case 24:
                    item("gr", id).count += static_cast<int32_t>(v);
                    break;
                // An unknown kind credits nothing, and the rest of the chest still goes through.
                default:
                    break;
            }
        }
        return std::optional<PurchaseWrite>(std::move(write));
    });
    // Comes after the credit, so a failure there leaves the chest in its slot. Once it is gone, a
    // repeated call finds no chest and cannot credit the drops again.
    store_->RemoveChest(r.userId, slot);
    Json answer = Envelope(true, r.page);
    // Signs the chest just completed, for example "co:12"; owned is a local copy and still
    // readable after the removal.
    answer["req"] = Sign(r.userId, "co:" + std::to_string(owned->chestId));
    if (video) {
        // Looked up afresh, so a changed shop catalogue decides the next video chest.
        const Json next = VideoChestRecord();
        const int32_t nextId = next.is_null() ? 0 : next.value("i", 0);
        // Its wait starts now: an "oM" of 240 puts the end 14400 seconds ahead.
        const int64_t opTime = now_() + int64_t{next.is_null() ? 0 : next.value("oM", 0)} * 60;
        // If the catalogue has no video chest, the slot stays empty and the answer's id is 0.
        if (!next.is_null())
            store_->PutChest(r.userId, {kVideoSlot, nextId, next.value("rC", 0), opTime, ""});
        answer["id"] = nextId;
    }
    return answer;
}

}  // namespace backend
