/*
 * Turns equipment requests into slot and item pairs, checks that the account owns the items and
 * hands the pairs to the store. The setters for worn items, weapons, taunts, grenades and boosters
 * parse the whole request first, seed the account, take the lock, check ownership and only then
 * write, so a refusal leaves the requested change unwritten. A weapon's parts go through the
 * putParts_ callback instead of the equipment rows. Members reads the rows back for the profile
 * under the same slot numbers the setters use. Attach supplies the store and both callbacks that
 * this work depends on.
 */
#include "backend/web_api/equipment.h"

#include <charconv>
#include <vector>

#include "backend/web/web_params.h"
#include "backend/web_api/service_lock.h"
#include "engine/core/log.h"

namespace backend {
namespace {

// The code of a write that names an item the account does not own.
constexpr int32_t kNotOwned = 201;

// Zero and above pass and a negative number becomes none, so "-3" is refused just like text that
// ParseInt cannot read.
std::optional<int32_t> Number(std::string_view text) {
    const auto value = ParseInt(text);
    return value && *value >= 0 ? value : std::nullopt;
}

Json Refused(const WebRequest& request, int32_t code) {
    return Envelope(false, request.page, code);
}

}  // namespace

// Only the store's address is kept, so the store must outlive its use here.
void EquipmentService::Attach(Store& store, OwnedCount owned, PutWeaponParts putParts) {
    std::lock_guard lock(mutex_);
    store_ = &store;
    owned_ = std::move(owned);
    putParts_ = std::move(putParts);
}

// The handlers capture this, so the service must stay alive and in place while the server can call
// the routes.
void EquipmentService::Register(WebServer& server) {
    server.RegisterRoute("pl", "sview", [this](const WebRequest& r) { return SetView(r); });
    server.RegisterRoute("pl", "sweap", [this](const WebRequest& r) { return SetWeapons(r); });
    server.RegisterRoute("pl", "staunt", [this](const WebRequest& r) { return SetTaunts(r); });
    server.RegisterRoute("pl", "sgrenade", [this](const WebRequest& r) { return SetGrenade(r); });
    server.RegisterRoute("pl", "sboster", [this](const WebRequest& r) { return SetBooster(r); });
    server.RegisterRoute("pl", "swepart", [this](const WebRequest& r) { return SetWeaponPart(r); });
}

// Id 0 passes before the callback is asked, which lets any slot be emptied. Without a callback
// every other id counts as not owned. The setters call this with their lock held, because it reads
// owned_.
bool EquipmentService::Owns(uint32_t userId, std::string_view kind, int32_t id) const {
    if (id == 0)
        return true;
    if (!owned_)
        return false;
    const auto count = owned_(userId, kind, id);
    // A grenade or booster used up is not owned any more.
    return count && *count > 0;
}

// The lock covers only the read of the pointer. Callers use the store after it is released.
Store* EquipmentService::AttachedStore() {
    const ServiceLock lock(store_, mutex_);
    return store_;
}

// The store's lock comes first, as for the requests (served inside a store
// transaction), and this service's lock is not held meanwhile: the other
// order deadlocks against a request.
void EquipmentService::EnsureAccount(uint32_t userId) {
    Store* store = AttachedStore();
    if (!store)
        return;
    // The test and the three writes share one transaction, so two calls for the same new account
    // do not both seed it.
    store->Transaction([&] {
        if (store->HasEquipment(userId))
            return;
        // Default weapons in slots 1 to 3 (stored as 0), the starting grenade
        // and first-aid kit.
        std::vector<std::pair<int32_t, int32_t>> weapons;
        for (int32_t n = 1; n <= 7; ++n)
            weapons.emplace_back(n, 0);
        store->SetEquipment(userId, "weap", weapons);
        // Each pair is a slot and then an item id: {1, 1} puts item 1 in slot 1.
        store->SetEquipment(userId, "gr", {{1, 1}});
        store->SetEquipment(userId, "bo", {{1, 1}});
    });
}

// Starts from a full set of zeros and lays the stored rows over it, so a slot without a row still
// appears in the answer as 0.
Json EquipmentService::Members(uint32_t userId) {
    EnsureAccount(userId);
    Store* store = AttachedStore();
    Json view = Json::object();
    for (const char* key : kViewKeys)
        view[key] = 0;
    Json weap = Json::object();
    for (int32_t n = 1; n <= 7; ++n)
        weap["id" + std::to_string(n)] = 0;
    // Taunt keys start at i0 because SetTaunts stores slots 0 to 2. The other families count from
    // 1.
    Json taun = {{"i0", 0}, {"i1", 0}, {"i2", 0}};
    Json gr = {{"g1", 0}, {"g2", 0}, {"g3", 0}};
    Json bo = {{"b1", 0}, {"b2", 0}};
    if (store) {
        for (const EquippedItem& e : store->Equipment(userId)) {
            const std::string n = std::to_string(e.slot);
            // The range test guards the array index: slot 1 reads entry 0, "hat", and slot 9 reads
            // entry 8, "head". A "view" row outside the range matches no other branch and is
            // dropped.
            if (e.family == "view" && e.slot >= 1 && e.slot <= 9)
                view[kViewKeys[static_cast<size_t>(e.slot - 1)]] = e.itemId;
            else if (e.family == "weap")
                weap["id" + n] = e.itemId;
            else if (e.family == "taun")
                taun["i" + n] = e.itemId;
            else if (e.family == "gr")
                gr["g" + n] = e.itemId;
            else if (e.family == "bo")
                bo["b" + n] = e.itemId;
        }
    }
    return {{"view", view}, {"weap", weap}, {"taun", taun}, {"gr", gr}, {"bo", bo}};
}

// Needs a readable id for all nine keys; one bad value refuses the request before the account is
// touched.
Json EquipmentService::SetView(const WebRequest& request) {
    std::vector<std::pair<int32_t, int32_t>> slots;
    for (size_t i = 0; i < kViewKeys.size(); ++i) {
        const auto id = Number(request.Query(kViewKeys[i]));
        if (!id)
            return Refused(request, web_code::kSystemError);
        slots.emplace_back(static_cast<int32_t>(i + 1), *id);
    }
    // EnsureAccount locks mutex_ itself through AttachedStore, and a std::mutex cannot be taken
    // twice by one thread, so it must finish before the lock below.
    EnsureAccount(request.userId);
    const ServiceLock lock(store_, mutex_);
    // All ids are checked before the single write, so one item not owned keeps the whole set from
    // changing.
    for (const auto& [slot, id] : slots)
        if (!Owns(request.userId, "wr", id))
            return Refused(request, kNotOwned);
    if (store_)
        store_->SetEquipment(request.userId, "view", slots);
    return Envelope(true, request.page);
}

// Reads i1 to i7, all of them required. With i1=7 and i2=12 the stored pairs begin (1, 0), (2,
// 12).
Json EquipmentService::SetWeapons(const WebRequest& request) {
    std::vector<std::pair<int32_t, int32_t>> slots;
    for (int32_t n = 1; n <= 7; ++n) {
        const auto id = Number(request.Query("i" + std::to_string(n)));
        if (!id)
            return Refused(request, web_code::kSystemError);
        // A default weapon is kept as 0, the form the client resolves.
        slots.emplace_back(n, *id < 10 ? 0 : *id);
    }
    EnsureAccount(request.userId);
    const ServiceLock lock(store_, mutex_);
    // Ids 1 to 9 have already become 0 here, so default weapons skip the ownership check as empty
    // slots do.
    for (const auto& [slot, id] : slots)
        if (id != 0 && !Owns(request.userId, "we", id))
            return Refused(request, kNotOwned);
    if (store_)
        store_->SetEquipment(request.userId, "weap", slots);
    return Envelope(true, request.page);
}

// A query of i1=5, i2=0, i3=1 is stored as (0, 5), (1, 0), (2, 1), and Members returns it as i0,
// i1 and i2. Only item 5 needs an owner, since 0 is empty and 1 is the default taunt.
Json EquipmentService::SetTaunts(const WebRequest& request) {
    std::vector<std::pair<int32_t, int32_t>> slots;
    for (int32_t n = 0; n < 3; ++n) {
        // The query counts from 1, the profile's record from 0.
        const auto id = Number(request.Query("i" + std::to_string(n + 1)));
        if (!id)
            return Refused(request, web_code::kSystemError);
        slots.emplace_back(n, *id);
    }
    EnsureAccount(request.userId);
    const ServiceLock lock(store_, mutex_);
    for (const auto& [slot, id] : slots)
        if (id != 1 && !Owns(request.userId, "ta", id))
            return Refused(request, kNotOwned);
    if (store_)
        store_->SetEquipment(request.userId, "taun", slots);
    return Envelope(true, request.page);
}

// Looks for exactly one slot key in the query. With letter "g" and three slots, g2=4 becomes the
// pair (2, 4), while g1 and g2 together, or neither, are refused.
Json EquipmentService::SetCounted(const WebRequest& request, const char* family, const char* letter,
                                  int32_t slots, std::string_view kind) {
    std::optional<std::pair<int32_t, int32_t>> change;
    for (int32_t n = 1; n <= slots; ++n) {
        const std::string key = letter + std::to_string(n);
        // Looking in the map tells a slot that was not sent, which is skipped, from one sent with
        // a bad value, which is refused.
        if (request.query.find(key) == request.query.end())
            continue;
        const auto id = Number(request.Query(key));
        // A change already found means this is a second slot key.
        if (!id || change)
            return Refused(request, web_code::kSystemError);
        change = {n, *id};
    }
    if (!change)
        return Refused(request, web_code::kSystemError);
    EnsureAccount(request.userId);
    const ServiceLock lock(store_, mutex_);
    if (!Owns(request.userId, kind, change->second))
        return Refused(request, kNotOwned);
    if (store_)
        store_->SetEquipment(request.userId, family, {*change});
    return Envelope(true, request.page);
}

Json EquipmentService::SetGrenade(const WebRequest& request) {
    return SetCounted(request, "gr", "g", 3, "gr");
}

Json EquipmentService::SetBooster(const WebRequest& request) {
    return SetCounted(request, "bo", "b", 2, "bo");
}

// Reads the weapon from wid and its parts from s1 to s6, all required. It writes no equipment
// rows, so it does not seed the account first.
Json EquipmentService::SetWeaponPart(const WebRequest& request) {
    const auto weaponId = Number(request.Query("wid"));
    std::array<int32_t, 6> parts{};
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto id = Number(request.Query("s" + std::to_string(i + 1)));
        // Testing weaponId inside the loop refuses a bad wid on the first pass, so it holds a
        // value wherever it is read below.
        if (!id || !weaponId)
            return Refused(request, web_code::kSystemError);
        parts[i] = *id;
    }
    const ServiceLock lock(store_, mutex_);
    if (*weaponId >= 10 && !Owns(request.userId, "we", *weaponId))
        return Refused(request, kNotOwned);
    // A part id of 0 passes in Owns, so a part position can be left empty.
    for (int32_t part : parts)
        if (!Owns(request.userId, "wep", part))
            return Refused(request, kNotOwned);
    // The callback runs under this service's lock, so it must not call back into a method that
    // takes mutex_. Its false gets the same code as an item not owned.
    if (!putParts_ || !putParts_(request.userId, *weaponId, parts))
        return Refused(request, kNotOwned);
    return Envelope(true, request.page);
}

}  // namespace backend
