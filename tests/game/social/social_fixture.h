#pragma once
// What the clan tests share: the signed-in player as the clan service reads
// it, and clan models built from answer texts.

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/resources/resources.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "game/social/clan.h"
#include "game/social/clan_json.h"
#include "game/social/local_user_clan.h"

namespace test {

// The player the clan rules read: user id, level and trophies, set in the
// profile. Declare it after the test's FreshEngine, which forgets them.
struct ClanPlayer {
    ClanPlayer(int32_t id, int16_t level = 10, int32_t trophies = 0) {
        LocalUserClan::Install();  // the profile holds the clan, as in the program
        LocalUser::SetUserID(id);
        SetLevel(level);
        LocalUser::SetTrophies(trophies);
    }
    ClanPlayer(const ClanPlayer&) = delete;
    ClanPlayer& operator=(const ClanPlayer&) = delete;

    void SetLevel(int16_t level) { LocalUser::SetLevel(level); }
};

// The seed shop catalogue (blueprints 1, 2, ...), edited by `edit`, as the
// shop's catalogue; true when it loaded whole.
inline bool LoadShopCatalogue(const std::function<void(nlohmann::json&)>& edit = {}) {
    std::ifstream in(engine::Resources::DataFolder() / "backend" / "catalogues" / "shop.json");
    nlohmann::json catalogue = nlohmann::json::parse(in);
    catalogue["result"] = true;
    catalogue["page"] = "shop";
    if (edit)
        edit(catalogue);
    return ShopManager::Instance()->OnLoadItems(catalogue.dump());
}

// A full clan model from a clan info answer.
inline std::shared_ptr<ClanExtended> ClanFrom(const nlohmann::json& answer) {
    auto record = GameLogic::JSON::JSON_ClanExtended::FromText(answer.dump());
    return std::make_shared<ClanExtended>(*record);
}

// A clan summary with the given members of {id, rank} and limits.
inline nlohmann::json ClanAnswer(int32_t clanId, int32_t founder, int32_t members,
                                 int32_t maxMembers, int32_t access = 2) {
    return {{"i",
             {{"cid", clanId},
              {"fid", founder},
              {"a", access},
              {"mcnt", members},
              {"macnt", maxMembers},
              {"n", "Wolves"},
              {"t", "WLF"}}},
            {"m", nlohmann::json::array()}};
}

}  // namespace test
