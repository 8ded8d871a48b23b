/*
 * Turns the cached catalogue text into item sets and keeps them linked to the week items and the
 * shop. Init empties the list and asks the cache, which hands the text to OnInit; that replaces
 * the list in one move or refuses the text. The link to shop objects is made separately, whenever
 * the shop reports a load.
 */
#include "game/shop/assemblage_manager.h"

#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/singleton.h"
#include "game/net/data_cache_manager.h"
#include "game/shop/shop_manager.h"
#include "game/shop/week_items_manager.h"

AssemblageManager* AssemblageManager::Instance() {
    return engine::LazyInstance<AssemblageManager>();
}

AssemblageManager::AssemblageManager() {
    _onShopLoad = ShopManager::Instance()->OnLoadData.Subscribe([this] { ShopManager_OnLoad(); });
}

void AssemblageManager::Init() {
    _assemblages.clear();
    DataCacheManager::Instance()->Get(
        DataCache::CacheType::Assemblage, [this](const std::string& text) { return OnInit(text); },
        [this](DataCache::CacheType, const std::string& reason) {
            LoadError(std::any(std::make_exception_ptr(std::runtime_error(reason))),
                      ErrorLauncherTypes::Assembladge);
        });
}

void AssemblageManager::Refuse(const std::string& message) {
    LoadError(std::any(std::make_exception_ptr(std::runtime_error(message))),
              ErrorLauncherTypes::Assembladge);
}

bool AssemblageManager::OnInit(const std::string& text) {
    // With exceptions off, broken JSON gives a discarded value, which is not an object and is
    // refused below.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    const auto result = doc.is_object() ? doc.find("result") : doc.end();
    // The type is tested before get<bool>, which would throw on a number: {"result":1} is refused
    // like {"result":false}.
    if (!doc.is_object() || result == doc.end() || !result->is_boolean() || !result->get<bool>()) {
        Refuse("[AssemblageManager] OnInit not init: " + text);
        return false;
    }
    // Must come before the sets are built, because GetWeekItem is asked about them below.
    if (const auto week = doc.find(_weekKey); week != doc.end())
        WeekItemsManager::Init(*week);
    std::vector<std::shared_ptr<Assemblage>> sets;
    try {
        // A missing list is not an error: the text is accepted with no sets. Elements that are not
        // objects are skipped.
        if (const auto list = doc.find(_assemKey); list != doc.end() && list->is_array())
            for (const auto& node : *list)
                if (node.is_object())
                    sets.push_back(std::make_shared<Assemblage>(node));
        for (const auto& set : sets)
            set->SetWeekItemRel(WeekItemsManager::GetWeekItem(*set));
    } catch (const std::exception& e) {
        // An item without an id or an id out of range: the whole text is
        // refused, so the cache drops it and the loader retries.
        Refuse(std::string("[AssemblageManager] OnInit not init: ") + e.what());
        return false;
    }
    // Reached once the whole list has been read, so a refused text leaves no half-filled
    // catalogue.
    _assemblages = std::move(sets);
    LoadComplete();
    return true;
}

// Searches in catalogue order; the first set with the id wins, and an unknown id gives null.
std::shared_ptr<Assemblage> AssemblageManager::GetAssemblageByID(uint16_t id) const {
    for (const auto& set : _assemblages)
        if (set->ID() == id)
            return set;
    return nullptr;
}

// Links the sets held at this moment; with none loaded it does nothing.
void AssemblageManager::ShopManager_OnLoad() {
    const ShopManager* shop = ShopManager::Instance();
    for (const auto& set : _assemblages)
        set->SyncWithShop(shop->Wears(), shop->Weapons());
}
