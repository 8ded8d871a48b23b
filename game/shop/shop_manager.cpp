// [SECTION] answer      the typed records of the catalogue answer
// [SECTION] loading     Init, OnLoadItems and the steps in their order
// [SECTION] lists       accessors and lookups
// [SECTION] upgrades    the chains of weapons and wears

#include "game/shop/shop_manager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "game/foundation/composite_format.h"
#include "game/net/data_cache_manager.h"
#include "game/shop/inventory_chests.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/week_items_manager.h"

namespace JSON = GameLogic::JSON;
using catalogue::KeyPath;
using catalogue::Value;

// [SECTION] answer

namespace {

// Reads one list of the answer, an object whose array sits under innerKey; its other members are
// skipped. Presence is noted on two levels, so Build can tell a list the backend left out from an
// empty one: {"items": []} gives present and itemsPresent true with no records. Records are
// appended in the order of the answer, and the lists built from them keep that order.
template <class R>
void ReadList(Value value, const KeyPath& at, std::string_view innerKey,
              JSON::JSON_ShopItems::List<R>& list) {
    list.present = true;
    catalogue::ForEachMember(value, at, [&](std::string_view key, Value v, const KeyPath& p) {
        if (key != innerKey)
            return;
        list.itemsPresent = true;
        catalogue::ForEachElement(
            v, p, [&](Value e, const KeyPath& ep) { list.items.push_back(R::Read(e, ep)); });
    });
}

// Both upgrade arrays share one object, so each has a presence flag of its own and Build runs a
// loader only for an array that came.
void ReadUpgrades(Value value, const KeyPath& at, JSON::JSON_ShopItems::Upgrades& upg) {
    upg.present = true;
    catalogue::ForEachMember(value, at, [&](std::string_view key, Value v, const KeyPath& p) {
        // A null list marks a member that is neither array, and it is skipped.
        auto* list = key == "weap" ? &upg.weap : key == "wear" ? &upg.wear : nullptr;
        if (!list)
            return;
        (key == "weap" ? upg.weapPresent : upg.wearPresent) = true;
        catalogue::ForEachElement(v, p, [&](Value e, const KeyPath& ep) {
            list->push_back(JSON::JSON_Upgrades::JSON_BaseUpgrade::Read(e, ep));
        });
    });
}

}  // namespace

// Members are taken in whatever order the text has them and unknown keys are ignored. A member
// that does not come keeps its default; since result starts false, an answer without it is refused
// by OnLoadItems just like one that says false.
JSON::JSON_ShopItems JSON::JSON_ShopItems::Parse(std::string_view text) {
    JSON_ShopItems answer;
    catalogue::Document doc(text);
    catalogue::ForEachMember(doc.Root(), {}, [&](std::string_view key, Value v, const KeyPath& p) {
        if (key == "result") {
            bool flag = false;
            // Only the boolean true counts as a true result.
            if (!v.get_bool().get(flag))
                answer.result = flag;
        } else if (key == "page") {
            catalogue::Read(v, answer.page, p);
        } else if (key == "code") {
            catalogue::Read(v, answer.code, p);
        } else if (key == "weap") {
            ReadList(v, p, "items", answer.weap);
        } else if (key == "part") {
            ReadList(v, p, "weap", answer.part);
        } else if (key == "wear") {
            ReadList(v, p, "items", answer.wear);
        } else if (key == "taunt") {
            ReadList(v, p, "items", answer.taunt);
        } else if (key == "enh") {
            ReadList(v, p, "items", answer.enh);
        } else if (key == "bp") {
            ReadList(v, p, "items", answer.bp);
        } else if (key == "ch") {
            ReadList(v, p, "items", answer.ch);
        } else if (key == "gr") {
            ReadList(v, p, "items", answer.gr);
        } else if (key == "upg") {
            ReadUpgrades(v, p, answer.upg);
        } else if (key == "bo") {
            ReadList(v, p, "items", answer.bo);
        }
    });
    return answer;
}

// [SECTION] loading

namespace shop_detail {
// Turns the name from typeid into a readable one for the log: a global class Weapon arrives as
// "6Weapon" and is logged as "Weapon". If demangling fails, the mangled name is logged instead.
void LogItemNotFound(std::string_view typeName, int32_t id) {
    int status = 0;
    // The demangler wants a null-terminated string, which a string_view does not promise, hence
    // the copy.
    const std::string mangled(typeName);
    char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    const std::string name = status == 0 && plain ? plain : mangled;
    // __cxa_demangle allocates its result with malloc, so it is released with free, and only after
    // the text was copied into name. Freeing null after a failure is allowed.
    std::free(plain);
    engine::Log::Error(game::FormatComposite(
        "[ShopManager.GetItemByID<{0}>(...)] Cant find item with ID {1}", name, id));
}
}  // namespace shop_detail

ShopManager* ShopManager::Instance() {
    return engine::LazyInstance<ShopManager>();
}

ShopManager::ShopManager() {
    // The inventory reads this catalogue and leaves its chests to the shop.
    ShopInventoryCatalogue::Install();
}
// Defined here because the header only forward-declares ShopChestsManager, and destroying the
// unique_ptr needs the complete type.
ShopManager::~ShopManager() = default;

// The lists are emptied first because Build only appends: OnLoadItems run twice without a Clear
// between would list the items twice. A failed fetch is wrapped in an exception so that it leaves
// through CatchErrorOnLoad, the same way as a failed build.
void ShopManager::Init() {
    Clear();
    DataCacheManager::Instance()->Get(
        DataCache::CacheType::Shop, [this](const std::string& text) { return OnLoadItems(text); },
        [this](DataCache::CacheType, const std::string& reason) {
            CatchErrorOnLoad(std::make_exception_ptr(std::runtime_error(reason)));
        });
}

// Takes the locks one at a time and never holds two. Items still held elsewhere live on through
// their shared pointers. The wear lists by kind are not touched here but refilled by
// RebuildWearLists, and the binding of weapon types to slots outlives a reload.
void ShopManager::Clear() {
    {
        std::lock_guard lock(_lockWears);
        _wears.clear();
    }
    {
        std::lock_guard lock(_lockTaunts);
        _taunts.clear();
    }
    {
        std::lock_guard lock(_lockEnhancer);
        _enhancers.clear();
    }
    {
        std::lock_guard lock(_lockWeapons);
        _weapons.clear();
    }
    {
        std::lock_guard lock(_lockWeaponUpgrade);
        _weaponUpgrade.clear();
    }
    {
        std::lock_guard lock(_lockWeaponParts);
        _weaponParts.clear();
    }
    {
        std::lock_guard lock(_lockWearUpgrade);
        _wearUpgrade.clear();
    }
    {
        std::lock_guard lock(_lockBlueprint);
        _blueprint.clear();
    }
    {
        std::lock_guard lock(_lockChests);
        _chests.clear();
    }
    {
        std::lock_guard lock(_lockGrenades);
        _grenades.clear();
    }
    {
        std::lock_guard lock(_lockBoosters);
        _boosters.clear();
    }
}

// The std::any carries a std::exception_ptr, not the exception itself, so a reader must cast to
// that type and rethrow it to get at the message.
void ShopManager::CatchErrorOnLoad(std::exception_ptr e) {
    LoadError(std::any(e), ErrorLauncherTypes::ShopManager);
}

// Values are percentages: OnLoadItems sends 10, 20 and finally 100, and Build sends 30 to 90 in
// between as its lists are finished.
void ShopManager::ProgressChange(float val) {
    if (!OnProgressChanged.Empty())
        OnProgressChanged(val);
}

// Reading and building run inside one try, so a throw at either step ends as a reported load error
// and a false return. Lists finished before the throw stay filled until the next Clear.
bool ShopManager::OnLoadItems(const std::string& jsonData) {
    try {
        if (jsonData.empty())
            throw std::runtime_error("[ShopManager] OnLoadItems result is null");
        ProgressChange(10);
        JSON::JSON_ShopItems answer;
        try {
            answer = JSON::JSON_ShopItems::Parse(jsonData);
        } catch (const catalogue::ReadError& e) {
            // Adds which answer was being read, as the reader's own message speaks only of the
            // place inside it.
            throw std::runtime_error(std::string("the shop catalogue answer: ") + e.what());
        }
        if (!answer.result)
            throw std::runtime_error("[ShopManager] OnLoadItems result is false");
        ProgressChange(20);
        Build(answer);
        ProgressChange(100);
        LoadComplete();
        return true;
    } catch (...) {
        CatchErrorOnLoad(std::current_exception());
        return false;
    }
}

// The order matters: parts are tied to weapons, and blueprints and upgrades look up weapons and
// wears, so those lists must be filled before. Weapons, wears, taunts and enhancers must hold at
// least one record; blueprints, chests, grenades and upgrades need only be present and may be
// empty; parts and boosters may be missing altogether. A failed check throws and skips all later
// steps.
void ShopManager::Build(const JSON::JSON_ShopItems& a) {
    auto fail = [](const char* message) { throw std::runtime_error(message); };

    if (!a.weap.present)
        fail("[ShopManager] OnLoadItems Weapon has empty");
    // Covers a missing inner array as well as an empty one, since both leave no records.
    if (a.weap.items.empty())
        fail("[ShopManager] OnLoadingWeapons items is null or empty");
    {
        std::lock_guard lock(_lockWeapons);
        for (const auto& record : a.weap.items) {
            auto weapon = std::make_shared<Weapon>(record);
            weapon->SetWeekItemRel(WeekItemsManager::GetWeekItem(*weapon));
            _weapons.push_back(weapon);
            // The first weapon of a type decides its slot, for good.
            _wpnSlotToTypeBindDict.try_emplace(weapon->WeaponType(), weapon->WeaponSlot());
        }
    }
    if (a.part.present && !a.part.items.empty()) {
        std::lock_guard lock(_lockWeaponParts);
        for (const auto& record : a.part.items) {
            // The part gets the finished weapon list to find the weapons it fits, which is why
            // this loop cannot move above the weapons.
            auto part = std::make_shared<WeaponPart>(record, _weapons);
            _weaponParts.push_back(part);
            // AllowedWeapons holds weak pointers that are locked without a test, so they must
            // refer to weapons that _weapons still owns.
            for (const auto& weapon : part->AllowedWeapons)
                weapon.lock()->AddPossibleWeaponPart(part);
        }
    }
    ProgressChange(30);

    if (!a.wear.present)
        fail("[ShopManager] OnLoadItems Wear has empty");
    if (a.wear.items.empty())
        fail("[ShopManager] OnLoadingWears items is null or empty");
    {
        std::lock_guard lock(_lockWears);
        for (const auto& record : a.wear.items)
            _wears.push_back(std::make_shared<Wear>(record));
        RebuildWearLists();
    }
    ProgressChange(40);

    if (!a.taunt.present)
        fail("[ShopManager] OnLoadItems Taunt has empty");
    if (a.taunt.items.empty())
        fail("[ShopManager] OnLoadingTaunt items is null or empty");
    {
        std::lock_guard lock(_lockTaunts);
        AddDefaultTaunt();
        for (const auto& record : a.taunt.items)
            _taunts.push_back(std::make_shared<Taunt>(record));
    }
    ProgressChange(50);

    if (!a.enh.present)
        fail("[ShopManager] OnLoadItems Enhancer has empty");
    if (a.enh.items.empty())
        fail("[ShopManager] OnLoadingEnhancer items is null or empty");
    {
        std::lock_guard lock(_lockEnhancer);
        for (const auto& record : a.enh.items)
            _enhancers.push_back(std::make_shared<Enhancer>(record));
    }
    ProgressChange(60);

    if (!a.bp.present)
        fail("[ShopManager] OnLoadItems Blueprints has empty");
    {
        std::lock_guard lock(_lockBlueprint);
        for (const auto& record : a.bp.items) {
            auto bp = std::make_shared<Blueprint>(record);
            // Takes the weapon or wear lock while _lockBlueprint is held, and the upgrade loaders
            // nest the same way. Keep the weapon and wear locks innermost: code that took them
            // first and then one of the outer locks on another thread could deadlock.
            auto item = GetBlueprintItem(*bp);
            // The item may be null when the catalogue lacks it; the blueprint is kept all the
            // same, so users of the contained item must test it.
            bp->SetContainedItem(item);
            // Being craftable from a blueprint makes an item legendary, whatever rarity it had
            // before.
            if (item)
                item->SetRarityType(ItemRarityType::Legendary);
            // Keyed by ID, so of two records with the same ID the later one stays.
            _blueprint[bp->ID] = bp;
        }
    }
    ProgressChange(70);

    if (!a.ch.present)
        fail("[ShopManager] OnLoadItems Chests has empty");
    {
        std::lock_guard lock(_lockChests);
        for (const auto& record : a.ch.items)
            _chests.push_back(std::make_shared<Chest>(record));
    }
    ProgressChange(80);

    if (!a.gr.present)
        fail("[ShopManager] OnLoadItems Grenades has empty");
    {
        std::lock_guard lock(_lockGrenades);
        for (const auto& record : a.gr.items)
            _grenades.push_back(std::make_shared<Grenade>(record));
    }
    ProgressChange(90);

    if (!a.upg.present)
        fail("[ShopManager] OnLoadItems Upgrades has empty");
    // No lock is taken here because each loader takes its own. An array that did not come just
    // leaves its chains empty.
    if (a.upg.weapPresent)
        LoadWeaponsUpgrades(a.upg.weap);
    if (a.upg.wearPresent)
        LoadWearsUpgrades(a.upg.wear);

    // Unlike the other missing lists that are reported, this one is only logged and the load still
    // succeeds.
    if (!a.bo.present) {
        engine::Log::Error("[ShopManager] OnLoadItems Boosters is empty");
    } else {
        std::lock_guard lock(_lockBoosters);
        for (const auto& record : a.bo.items)
            _boosters.push_back(std::make_shared<Booster>(record));
    }
}

// Adds a taunt that does not come from the backend and is owned and enabled from the start. Build
// calls it with _lockTaunts held and before the catalogue's records, so it is the first of the
// list.
void ShopManager::AddDefaultTaunt() {
    JSON::JSON_Taunt record;
    record.t_id = 1;
    record.ena = 1;
    record.dur = 30000;
    record.sn = "Taunt1";
    record.val = "20";
    auto taunt = std::make_shared<Taunt>(record);
    taunt->IsBuyed = true;
    taunt->SetEnabled();
    _taunts.push_back(std::move(taunt));
}

// Sorts the wears into one list per kind. Kinds 1 to 9 map to places 0 to 8 of the table, so kind
// 3 goes to lists[2], wearGloves; any other kind stays in _wears only. The table must keep the
// order of the KXWearType values and match the one in GetWearsListByType. The caller holds
// _lockWears, as this reads _wears.
void ShopManager::RebuildWearLists() {
    std::vector<std::shared_ptr<Wear>>* lists[] = {&wearHats,      &wearMasks,  &wearGloves,
                                                   &wearShirts,    &wearPants,  &wearBoots,
                                                   &wearBackPacks, &wearOthers, &wearHeads};
    for (auto* list : lists)
        list->clear();
    for (const auto& wear : _wears) {
        const auto kind = static_cast<int32_t>(wear->WearType());
        if (kind >= 1 && kind <= 9)
            lists[kind - 1]->push_back(wear);
    }
}

// [SECTION] lists

#define SHOP_LIST_GETTER(Type, Name, field, lock) \
    const Type& ShopManager::Name() const {       \
        std::lock_guard guard(lock);              \
        return field;                             \
    }
// These return the member itself, not a copy. The lock covers only the return, so the reference
// stays good as long as the manager lives, but iterators into the list do not survive a Clear or a
// load.
SHOP_LIST_GETTER(std::vector<std::shared_ptr<Weapon>>, Weapons, _weapons, _lockWeapons)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<Wear>>, Wears, _wears, _lockWears)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<Taunt>>, Taunts, _taunts, _lockTaunts)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<Enhancer>>, Enhancers, _enhancers, _lockEnhancer)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<WeaponPart>>, WeaponParts, _weaponParts,
                 _lockWeaponParts)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<Grenade>>, Grenades, _grenades, _lockGrenades)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<Booster>>, Boosters, _boosters, _lockBoosters)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<Chest>>, Chests, _chests, _lockChests)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<WeaponUpgrade>>, WeaponUpgrades, _weaponUpgrade,
                 _lockWeaponUpgrade)
SHOP_LIST_GETTER(std::vector<std::shared_ptr<WearUpgrade>>, WearUpgrades, _wearUpgrade,
                 _lockWearUpgrade)
#undef SHOP_LIST_GETTER

const std::map<int32_t, std::shared_ptr<Blueprint>>& ShopManager::Blueprints() const {
    std::lock_guard guard(_lockBlueprint);
    return _blueprint;
}

// Uses the same table as RebuildWearLists: kind 9 gives lists[8], wearHeads, while kind 0 is
// logged and gives null. The pointer is to a member, so a reload changes what it shows; callers
// must test for null.
const std::vector<std::shared_ptr<Wear>>* ShopManager::GetWearsListByType(KXWearType type) const {
    const std::vector<std::shared_ptr<Wear>>* lists[] = {&wearHats,      &wearMasks,  &wearGloves,
                                                         &wearShirts,    &wearPants,  &wearBoots,
                                                         &wearBackPacks, &wearOthers, &wearHeads};
    const auto kind = static_cast<int32_t>(type);
    if (kind >= 1 && kind <= 9)
        return lists[kind - 1];
    std::string name(KXWearTypeName(type));
    // A value without a name is logged as its number.
    if (name.empty())
        name = std::to_string(kind);
    engine::Log::Error(game::FormatComposite("List with type {0} does not exist", name));
    return nullptr;
}

// An unknown ID gives null without a log line, unlike GetItemByID.
std::shared_ptr<Blueprint> ShopManager::GetBlueprintByID(int32_t bpID) const {
    std::lock_guard lock(_lockBlueprint);
    auto it = _blueprint.find(bpID);
    return it == _blueprint.end() ? nullptr : it->second;
}

// The contained type picks the list and the ID is compared only within it, so a weapon and a wear
// with equal IDs are not mixed up. Any other type finds nothing and is logged. Build calls this
// before the contained item is set, so it works from the blueprint's type and ID alone.
std::shared_ptr<KXItem> ShopManager::GetBlueprintItem(const Blueprint& bp) const {
    std::shared_ptr<KXItem> found;
    if (bp.ContainedItemType == KXItemType::WEAPON) {
        for (const auto& w : Weapons())
            if (w->ItemID() == bp.ContainedItemID) {
                found = w;
                break;
            }
    } else if (bp.ContainedItemType == KXItemType::WEAR) {
        for (const auto& w : Wears())
            if (w->ItemID() == bp.ContainedItemID) {
                found = w;
                break;
            }
    }
    if (!found) {
        std::string type(KXItemTypeName(bp.ContainedItemType));
        if (type.empty())
            type = std::to_string(static_cast<int32_t>(bp.ContainedItemType));
        engine::Log::Error(game::FormatComposite(
            "[ShopManager] GetBlueprint(Blueprint bp={0}) cannot found item ItemType={1}",
            bp.ToString(), type));
    }
    return found;
}

// Created on first use and owned by the shop, so callers must not delete it. Clear leaves it in
// place, and handlers attached to its events survive a reload.
ShopChestsManager* ShopManager::ChestsManager() {
    if (!_chestsManager)
        _chestsManager = std::make_unique<ShopChestsManager>();
    return _chestsManager.get();
}

// Only icons are unloaded; the lists and their items stay.
void ShopManager::UnloadResource() {
    for (const auto& i : Enhancers())
        i->UnloadIco();
    for (const auto& i : Wears())
        i->UnloadIco();
    for (const auto& i : Taunts())
        i->UnloadIco();
    for (const auto& i : Weapons())
        i->UnloadIco();
    for (const auto& i : Grenades())
        i->UnloadIco();
}

// [SECTION] upgrades

void ShopManager::LoadWeaponsUpgrades(
    const std::vector<JSON::JSON_Upgrades::JSON_BaseUpgrade>& records) {
    // Needs the weapons loaded, since each record finds its weapon by ID through Weapons(). A
    // record without a matching weapon still becomes a level with a null item, so the chain's
    // numbering has no gap; users of a level's item must allow for that.
    std::lock_guard lock(_lockWeaponUpgrade);
    for (const auto& record : records) {
        std::shared_ptr<Weapon> item;
        for (const auto& w : Weapons())
            if (w->ItemID() == record.w_id) {
                item = w;
                break;
            }
        auto level = std::make_shared<WeaponUpgrade>(record, item);
        _weaponUpgrade.push_back(level);
        if (item)
            item->SetUpgrade(level);
    }
    // Linking waits until all levels are listed, because a next level may come later in the
    // answer: levels 2, 1, 3 of one UpgradeID are linked 1 to 2 to 3, and 3 has no next. Hiding
    // the passed levels comes last, as it follows those links.
    FindAndSetFirstAndNextLevels(_weaponUpgrade);
    DisablePassedUpgradeItems(_weaponUpgrade);
}

void ShopManager::LoadWearsUpgrades(
    const std::vector<JSON::JSON_Upgrades::JSON_BaseUpgrade>& records) {
    // The same steps as for weapons, but w_id is compared with wear IDs here, despite the field
    // being shared with the weapon records.
    std::lock_guard lock(_lockWearUpgrade);
    for (const auto& record : records) {
        std::shared_ptr<Wear> item;
        for (const auto& w : Wears())
            if (w->ItemID() == record.w_id) {
                item = w;
                break;
            }
        auto level = std::make_shared<WearUpgrade>(record, item);
        _wearUpgrade.push_back(level);
        if (item)
            item->SetUpgrade(level);
    }
    // Both passes must see the complete list, in this order, for the same reason as with the
    // weapons.
    FindAndSetFirstAndNextLevels(_wearUpgrade);
    DisablePassedUpgradeItems(_wearUpgrade);
}
