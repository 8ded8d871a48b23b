#pragma once
// The rename calls of the web API: the free first name ("account"/"cname"
// with "set=1") and the paid rename ("account"/"cpname"), each with the
// name in "v" and again in "ve". A name is 3 to 16 characters without
// control characters, and no other player may hold it; a refusal carries
// the code in "err" ([300] invalid, [301] length, [302] taken, with free
// alternatives in "names"; [101] for a paid rename the wallet cannot
// cover). The paid price is the front configuration's CHANGE_NAME_COST
// (item 20 of the base lists), charged from the soft currency. Names and
// wallets live in the backend's store. The player search ("account"/
// "searcname", the name's beginning in the form field "v") answers from the
// names the store holds, at most kMaxFound of them, in "names".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/catalogues.h"
#include "backend/web_api/chests.h"

namespace backend {

class NameChanges {
public:
    static constexpr int32_t USER_NAME_INVALID = 300;
    static constexpr int32_t USER_NAME_LEN = 301;
    static constexpr int32_t USER_NAME_EXISTS = 302;
    static constexpr int32_t MISSING_MONEY = 101;
    static constexpr int32_t DEFAULT_COST = 500;
    static constexpr int32_t kMaxFound = 20;

    void Register(WebServer& server, Store& store, Catalogues& catalogues, ChestService& chests,
                  std::function<int64_t()> now);

    // The price of a paid rename.
    int32_t Cost() const;
    // 0 when the name may be taken by that account, else the refusal's code.
    int32_t Check(uint32_t userId, const std::string& name) const;

private:
    Json Search(const WebRequest& r) const;
    Json Change(const WebRequest& r, bool paid);
    std::vector<std::string> Alternatives(const std::string& name) const;

    Store* store_ = nullptr;
    Catalogues* catalogues_ = nullptr;
    ChestService* chests_ = nullptr;
    std::function<int64_t()> now_;
};

}  // namespace backend
