/*
 * Fetches the start-up catalogues and hands each to the manager that owns it, keeping none itself.
 * StartLoading asks the cache, which passes the text to OnBaseLists and gets back whether the
 * lists were applied. Success ends in LoadComplete, while a failed fetch, bad text or an exception
 * from one of the owners ends in LoadError.
 */
#include "game/scenes/base_json_load_manager.h"

#include "game/profile/ability_manager.h"

#include <stdexcept>

#include "engine/json/json_read.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/map_list.h"
#include "game/net/data_cache_manager.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/quests_manager.h"

namespace GameLogic::JSON {

std::optional<JSON_ShopBase> JSON_ShopBase::FromText(std::string_view text) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    const engine::json::Context ctx("the base lists");
    JSON_ShopBase out;
    out.ReadEnvelope(doc, ctx);
    // A missing key leaves the empty array in place, so the list's owner is given an array either
    // way.
    const auto list = [&](const char* key, nlohmann::json& into) {
        if (const auto* a = engine::json::ArrayOr(doc, key, ctx))
            into = *a;
    };
    list("ach", out.ach);
    list("abil", out.abil);
    list("dquest", out.dquest);
    list("maps", out.maps);
    // Kept optional, unlike the lists: an absent configuration must be told from an empty one,
    // which would be applied.
    if (const auto* c = engine::json::ArrayOr(doc, "cnf", ctx))
        out.cnf = *c;
    return out;
}

}  // namespace GameLogic::JSON

std::shared_ptr<BaseJsonLoadManager> BaseJsonLoadManager::Create() {
    return std::shared_ptr<BaseJsonLoadManager>(new BaseJsonLoadManager());
}

void BaseJsonLoadManager::StartLoading() {
    // The chain drops the loader with its pass: a late answer finds nobody.
    std::weak_ptr<BaseJsonLoadManager> self = weak_from_this();
    DataCacheManager::Instance()->Get(
        DataCache::CacheType::Base,
        [self](const std::string& text) {
            // The lock also keeps the loader alive until OnBaseLists returns, since a LoadComplete
            // listener may drop the owner's last pointer to it.
            auto loader = self.lock();
            return loader && loader->OnBaseLists(text);
        },
        [self](DataCache::CacheType, const std::string& reason) {
            if (auto loader = self.lock())
                loader->LoadError(std::any(std::make_exception_ptr(std::runtime_error(reason))),
                                  ErrorLauncherTypes::BaseJsonLoadManager);
        });
}

bool BaseJsonLoadManager::OnBaseLists(const std::string& json) {
    try {
        const auto lists = GameLogic::JSON::JSON_ShopBase::FromText(json);
        if (!lists || !lists->result)
            throw std::runtime_error("[BaseJsonLoadManager] OnBaseLists response is null or false");
        AchievementManager::Instance()->InitBaseList(&lists->ach);
        AbilityManager::Instance()->InitBaseList(lists->abil);
        Quests::QuestsManager::Instance()->InitBaseList(lists->dquest);
        MapList::Instance()->InitBaseList(lists->maps);
        if (lists->cnf)
            Configuration::Update(*lists->cnf);
    } catch (...) {
        LoadError(std::any(std::current_exception()), ErrorLauncherTypes::BaseJsonLoadManager);
        return false;
    }
    // Reached only with the lists applied, and outside the try so that a listener's exception is
    // not taken for bad lists.
    LoadComplete();
    return true;
}
