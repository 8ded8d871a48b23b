#pragma once
// The ability purchase of the web API ("buy"/"babil", "&id=<ability>"): the
// account's next level of that ability (the level is not sent), charged at
// the level's permanent price from the base lists ("abil"), refused with
// code 101 when the balances do not cover it. The owned levels are kept in
// the store; the base data's "abi" reads them back. Safe from any thread.

#include <cstdint>
#include <functional>
#include <mutex>

#include "backend/store/store.h"
#include "backend/web/web_route.h"
#include "backend/web/web_server.h"
#include "backend/web_api/catalogues.h"

namespace backend {

class AbilityService {
public:
    static constexpr int32_t kNotEnoughCurrency = 101;
    // No such ability, or its last level is owned.
    static constexpr int32_t kNoSuchLevel = 102;

    // `ensureAccount` gives a new account its starting state first.
    void Register(WebServer& server, Store& store, Catalogues& catalogues,
                  std::function<void(uint32_t userId)> ensureAccount);

    Json Buy(const WebRequest& request);
    // The base data's "abi": [{"i": id, "l": level}, ...].
    Json Owned(uint32_t userId) const;

private:
    std::mutex mutex_;
    Store* store_ = nullptr;
    Catalogues* catalogues_ = nullptr;
    std::function<void(uint32_t)> ensureAccount_;
};

}  // namespace backend
