/*
 * Sells ability levels one step at a time and lists the ones an account owns. Register keeps the
 * store, the catalogues and the account hook, then adds the route that leads to Buy. Buy works out
 * the next level from the store, finds its record and prices in the base catalogue, and writes
 * level and wallet back together. Buy needs the pointers Register sets, so Register comes first.
 */
#include "backend/web_api/abilities.h"

#include <optional>
#include <string_view>

#include "backend/web/web_params.h"
#include "backend/web_api/service_lock.h"

namespace backend {
namespace {

// The catalogue record of one level, or nothing.
const Json* FindLevel(const Json& base, int32_t abilityId, int32_t level) {
    const auto list = base.find("abil");
    if (list == base.end() || !list->is_array())
        return nullptr;
    // The -1 defaults make a record without "i" or "l" match nothing, since Buy asks only for ids
    // above 0 and levels from 1 up.
    for (const Json& record : *list)
        if (record.is_object() && record.value("i", -1) == abilityId &&
            record.value("l", -1) == level)
            return &record;
    return nullptr;
}

// A missing "sc" object, a missing key or a non-integer value counts as 0, so a level priced in
// one currency takes nothing from the other balance.
int64_t Price(const Json& record, const char* key) {
    const auto sc = record.find("sc");
    if (sc == record.end() || !sc->is_object())
        return 0;
    const auto v = sc->find(key);
    return v != sc->end() && v->is_number_integer() ? v->get<int64_t>() : 0;
}

}  // namespace

void AbilityService::Register(WebServer& server, Store& store, Catalogues& catalogues,
                              std::function<void(uint32_t)> ensureAccount) {
    {
        std::lock_guard lock(mutex_);
        store_ = &store;
        catalogues_ = &catalogues;
        ensureAccount_ = std::move(ensureAccount);
    }
    server.RegisterRoute("buy", "babil", [this](const WebRequest& r) { return Buy(r); });
}

Json AbilityService::Buy(const WebRequest& request) {
    const std::optional<int32_t> id = ParseInt(request.Query("id"));
    if (!id || *id <= 0)
        return Envelope(false, request.page, kNoSuchLevel);
    // Runs before the lock and before any read, so a new account's levels and wallet exist when
    // they are looked up.
    if (ensureAccount_)
        ensureAccount_(request.userId);
    const ServiceLock lock(store_, mutex_);
    const auto levels = store_->AbilityLevels(request.userId);
    const auto owned = levels.find(*id);
    // An ability not owned yet starts at level 1; with level 2 owned the purchase is for 3, and if
    // the catalogue has no level 3 the answer is code 102.
    const int32_t next = owned == levels.end() ? 1 : owned->second + 1;
    // FindLevel returns a pointer into this object, so it must outlive the last use of record.
    const Json base = catalogues_->Get(CatalogueKind::Base);
    const Json* record = FindLevel(base, *id, next);
    if (!record)
        return Envelope(false, request.page, kNoSuchLevel);
    Wallet wallet = store_->GetWallet(request.userId);
    const int64_t money = Price(*record, "tPv");
    const int64_t gems = Price(*record, "tPr");
    // Both balances must cover their price before either is touched: 500 money and 3 gems against
    // a price of 400 and 5 is refused with nothing written.
    if (wallet.money < money || wallet.gems < gems)
        return Envelope(false, request.page, kNotEnoughCurrency);
    wallet.money -= money;
    wallet.gems -= gems;
    store_->SetAbilityLevelAndWallet(request.userId, *id, next, wallet);
    return Envelope(true, request.page);
}

Json AbilityService::Owned(uint32_t userId) const {
    Json list = Json::array();
    if (!store_)
        return list;
    for (const auto& [id, level] : store_->AbilityLevels(userId))
        list.push_back({{"i", id}, {"l", level}});
    return list;
}

}  // namespace backend
