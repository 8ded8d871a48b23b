// Feeds any text, as the inventory answer, to the inventory's load against
// the local backend's seed shop catalogue: the answer is read and applied
// (weapons with their part slots, chests with their results, grenades,
// wears, timed items). Besides the sanitizers' checks the applied inventory
// keeps its promises: what it owns is the catalogue's, a weapon's fitted
// parts are catalogue parts of that weapon, and no grenade count is
// negative.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/statics.h"
#include "fuzz/fuzz_check.h"
#include "game/net/ajax_request.h"
#include "game/profile/grenade.h"
#include "game/profile/inventory.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_part.h"
#include "game/profile/weapon_part_slot.h"
#include "game/shop/shop_manager.h"

namespace {

// The seed catalogue in the answer envelope the web API serves it in.
const std::string& ShopAnswer() {
    static const std::string text = [] {
        std::ifstream in(SHOOTER_SHOP_CATALOGUE);
        nlohmann::json answer = nlohmann::json::parse(in);
        answer["result"] = true;
        answer["page"] = "shop";
        answer["code"] = 0;
        return answer.dump();
    }();
    return text;
}

template <class T>
bool InCatalogue(const std::vector<std::shared_ptr<T>>& catalogue, const std::shared_ptr<T>& item) {
    return std::find(catalogue.begin(), catalogue.end(), item) != catalogue.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The shop installs itself as the inventory's catalogue when it is made.
    FUZZ_CHECK(ShopManager::Instance()->OnLoadItems(ShopAnswer()));
    ShopManager* shop = ShopManager::Instance();
    Inventory* inventory = Inventory::Instance();
    AjaxRequest request("page=pl&act=inv");
    inventory->OnLoading(AjaxResult::Text(std::string(reinterpret_cast<const char*>(data), size)),
                         request);
    for (const auto& weapon : inventory->Weapons()) {
        FUZZ_CHECK(InCatalogue(shop->Weapons(), weapon));
        for (int32_t slot = 0; slot < WeaponPartSlot::MAX_SLOT; ++slot) {
            const auto part = weapon->PartSlot().GetWeaponPart(slot);
            if (part)
                FUZZ_CHECK(InCatalogue(shop->WeaponParts(), part));
        }
    }
    for (const auto& grenade : inventory->Grenades())
        FUZZ_CHECK(grenade && grenade->Count() >= 0);
    engine::Statics::ResetAll();
    return 0;
}
