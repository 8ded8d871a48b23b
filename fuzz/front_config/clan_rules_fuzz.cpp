// Feeds a "cnf" array (any JSON text) to the clan page's reading of the
// base lists. Nothing may escape it; its prices are never negative; and
// where the client's reader keeps a price of non-negative amounts from the
// one item of its id, the clan page takes the same amounts, so what the
// client shows is what is paid.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "backend/web_api/clans.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "fuzz/fuzz_check.h"
#include "game/foundation/configuration.h"

using Cost = Configuration::JSON_ClanActionCost;
using Json = nlohmann::json;

namespace {

bool HasId(const Json& item, int32_t id) {
    if (!item.is_object())
        return false;
    const auto i = item.find("i");
    return i != item.end() && i->is_number_integer() && i->get<int64_t>() == id;
}

// The price the client keeps after its front configuration reader took
// only this item.
std::optional<Cost> ClientCost(const Json& item, int32_t id) {
    Configuration::Update(Json::array({item}));
    std::optional<Cost> cost =
        id == 110 ? Configuration::ClanCreationCost() : Configuration::ClanNameTagChangingCost();
    engine::Statics::ResetAll();
    return cost;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Json cnf = Json::parse(data, data + size, nullptr, false);
    if (cnf.is_discarded())
        return 0;
    const backend::ClanRules rules = backend::ClanRulesOf(Json{{"cnf", cnf}});
    for (const backend::Wallet* price : {&rules.creationCost, &rules.renameCost})
        FUZZ_CHECK(price->money >= 0 && price->gems >= 0);
    if (!cnf.is_array())
        return 0;
    for (auto [id, price] :
         {std::pair{110, &rules.creationCost}, std::pair{111, &rules.renameCost}}) {
        const Json* only = nullptr;
        int count = 0;
        for (const Json& item : cnf) {
            if (HasId(item, id)) {
                only = &item;
                ++count;
            }
        }
        if (count != 1)
            continue;
        const auto client = ClientCost(*only, id);
        if (client && client->vcur >= 0 && client->rcur >= 0) {
            FUZZ_CHECK(price->money == client->vcur);
            FUZZ_CHECK(price->gems == client->rcur);
        }
    }
    return 0;
}
