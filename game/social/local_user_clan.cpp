/*
 * Hooks the clan code into the profile by filling the slots of LocalUserHooks and
 * LocalUserLoadHooks with lambdas. None of them captures anything, so they hold no object alive
 * and can be called for as long as the slots exist.
 */
#include "game/social/local_user_clan.h"

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"
#include "game/profile/local_user.h"
#include "game/profile/local_user_load_manager.h"
#include "game/social/clan.h"
#include "game/social/clan_json.h"
#include "game/social/clans_ajax_manager.h"

void LocalUserClan::Install() {
    LocalUserHooks::Clan& hooks = LocalUserHooks::ClanSlot();
    hooks.clanId = [](const ClanExtended& clan) { return clan.ClanID; };
    hooks.updateInfo = [](ClanExtended& held, ClanExtended& from) { held.UpdateInfo(from); };
    hooks.asDuration = [](const std::shared_ptr<ClanExtended>& clan) {
        // The cast pointer shares ownership with the clan's own, so whoever holds it keeps the
        // clan alive; a null clan gives a null result.
        return std::static_pointer_cast<IItemWithDuration>(clan);
    };
    hooks.sendSetClanToGM = [](const ClanExtended* clan) {
        ClansAjaxManager::Instance()->SendSetClanToGM(clan, nullptr);
    };
    hooks.memberOf = [](ClanExtended& clan, int32_t userId) { return clan.GetMember(userId); };
    // "cl": {"cid", "n", "t", "tc", "fid"}, each optional.
    LocalUserLoadHooks::MakeClanSlot() = [](const nlohmann::json& cl) {
        const engine::json::Context ctx("the profile answer's clan");
        GameLogic::JSON::JSON_Clan record;
        // A missing key takes the default given here, so an empty object still yields a clan, with
        // zero ids and empty texts.
        record.cid = engine::json::ReadOr(cl, "cid", 0, ctx);
        record.fid = engine::json::ReadOr(cl, "fid", 0, ctx);
        record.n = engine::json::ReadOr(cl, "n", "", ctx);
        record.t = engine::json::ReadOr(cl, "t", "", ctx);
        record.tc = engine::json::ReadOr(cl, "tc", "", ctx);
        return std::make_shared<ClanExtended>(record);
    };
}
