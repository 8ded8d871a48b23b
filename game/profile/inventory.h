#pragma once
// What the signed-in player owns, one list per kind: references to the shop
// catalogue's own item objects (owning one also sets flags on that shared
// object), the server time of the last inventory answer, and the owned
// chests in their five slots. Loaded from the web API at start-up and kept
// for the process; a restart empties and reloads it.
//
//   Inventory::OnLoad += [](Inventory* inv) { ... };
//   Inventory::Instance()->Init();
//
// The shop catalogue and the chest operations sit above this layer; the
// shop installs them through Inventory::SetCatalogue when it starts. Until
// then no record of an answer finds its catalogue item.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "game/foundation/initial_load_manager.h"
#include "game/profile/blueprint.h"
#include "game/profile/booster.h"
#include "game/profile/enhancer.h"
#include "game/profile/grenade.h"
#include "game/profile/json_inventory.h"
#include "game/profile/kx_item.h"
#include "game/profile/taunt.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_part.h"
#include "game/profile/wear.h"

class AjaxRequest;
class AjaxResult;
class Chest;
class Inventory;

// What the inventory reads of the shop catalogue and leaves to the shop's
// chest code.
class IInventoryCatalogue {
public:
    virtual ~IInventoryCatalogue() = default;
    virtual const std::vector<std::shared_ptr<Weapon>>& Weapons() const = 0;
    virtual const std::vector<std::shared_ptr<Wear>>& Wears() const = 0;
    virtual const std::vector<std::shared_ptr<Taunt>>& Taunts() const = 0;
    virtual const std::vector<std::shared_ptr<Enhancer>>& Enhancers() const = 0;
    virtual const std::vector<std::shared_ptr<WeaponPart>>& WeaponParts() const = 0;
    virtual const std::vector<std::shared_ptr<Grenade>>& Grenades() const = 0;
    virtual const std::vector<std::shared_ptr<Booster>>& Boosters() const = 0;
    virtual std::shared_ptr<Blueprint> GetBlueprintByID(int32_t id) const = 0;
    // Hides the passed levels of the weapon and wear upgrade chains.
    virtual void DisablePassedWeaponUpgrades() = 0;
    virtual void DisablePassedWearUpgrades() = 0;
    // The chest records of an answer: each added to the owned chests, then
    // the placeholder video chest when none came.
    virtual void FillChestsList(
        Inventory& inventory, const std::vector<GameLogic::JSON::JSON_InventoryChest>& records) = 0;
    // Subscribes the inventory's purchase handlers to the shop's events.
    virtual void SubscribePurchases(Inventory& inventory) = 0;
};

class Inventory final : public InitialLoadManager {
public:
    using InventoryEventHandler = engine::Event<Inventory*>;
    using ItemPtr = std::shared_ptr<KXItem>;
    using WeaponPartEvent =
        engine::Event<const std::shared_ptr<Weapon>&, const std::shared_ptr<WeaponPart>&, bool>;

    // [SECTION] Events.
    engine::Event<const ItemPtr&> OnItemTimerEnd;
    engine::Event<const std::shared_ptr<Blueprint>&> OnBlueprintItemAdded;
    engine::Event<const std::shared_ptr<Chest>&> OnNewChestToInventoryAdded;
    WeaponPartEvent OnWeaponPartHasBeenSetEvent;
    WeaponPartEvent OnWeaponPartHasBeenUnsetEvent;
    // Raised once per completed load, with the inventory.
    static InventoryEventHandler OnLoad;

    // Created on first use.
    static Inventory* Instance();
    Inventory();

    // The shop's side; held for the process.
    static void SetCatalogue(std::shared_ptr<IInventoryCatalogue> catalogue);
    static IInventoryCatalogue* Catalogue();

    bool Initialized() const { return _initialized; }
    uint32_t ServerTime() const { return _serverTime; }

    // [SECTION] Lists: each is the list itself, fetched under its lock
    // (re-entrant: an operation holding it may fetch again).
    std::vector<std::shared_ptr<Weapon>>& Weapons();
    std::vector<std::shared_ptr<WeaponPart>>& WeaponParts();
    std::map<int32_t, std::shared_ptr<Weapon>>& WeaponDefault();
    std::vector<std::shared_ptr<Wear>>& Wears();
    std::vector<std::shared_ptr<Taunt>>& Taunts();
    std::vector<std::shared_ptr<Enhancer>>& Enhancers();
    std::vector<std::shared_ptr<::Blueprint>>& Blueprints();
    std::vector<std::shared_ptr<Chest>>& Chests();
    std::vector<std::shared_ptr<Grenade>>& Grenades();
    std::vector<std::shared_ptr<Booster>>& Boosters();

    // Empties the ten lists; the catalogue objects keep their flags and times.
    void Clear();
    // Clear, and a load left running by an answer that never came is forgotten.
    void PrepareStart();

    // [SECTION] Adding and finding.
    // A bought wear, weapon, taunt or enhancer (by exact class) appended;
    // other kinds add nothing. No check for one already there.
    void AddItem(const ItemPtr& item, bool markAsNew);
    // Appends unless IsHaveWithID finds it; sets owned and enabled.
    template <class T>
    bool AddItemIfDoesNotExist(std::vector<std::shared_ptr<T>>& invItemsList,
                               const std::shared_ptr<T>& shopItem, bool markAsNew);
    // Only wears, weapons, taunts and enhancers are ever found.
    bool IsHaveWithID(const KXItem* item);
    template <class T>
    static std::shared_ptr<T> FindItemByID(const std::vector<std::shared_ptr<T>>& list, int32_t id);
    template <class T>
    static bool HaveItemWithID(const std::vector<std::shared_ptr<T>>& list, int32_t id) {
        return FindItemByID(list, id) != nullptr;
    }

    // [SECTION] Handlers of the shop's and the ticker's events.
    void ShopOnBuyed(const std::any& sender);
    void ShopOnBuyedGrenade(const std::shared_ptr<Grenade>& grenade);
    void OnBlueprintCrafted(const std::shared_ptr<::Blueprint>& blueprint);
    void OnDurationEnd(const std::shared_ptr<IItemWithDuration>& expiredItem);

    // Adds a chest's blueprint drop to the owned stack (or starts one).
    void AddBlueprintsFromChest(int32_t value, const std::shared_ptr<::Blueprint>& bluePr);
    // The first owned grenade for slot `grSlot` that no slot uses and that
    // has at least one left.
    std::shared_ptr<Grenade> GetNotEmptyGrenade(int32_t grSlot);

    // Part requests of the weapon-part window: the weapon's part slot asks
    // the web API and the answer raises OnWeaponPartHasBeen(Un)setEvent.
    void SetWeaponPart(const std::shared_ptr<Weapon>& wpn, const std::shared_ptr<WeaponPart>& part);
    void UnsetWeaponPart(const std::shared_ptr<Weapon>& wpn,
                         const std::shared_ptr<WeaponPart>& part);

    // [SECTION] Loading.
    // Starts a load unless one is running.
    void Init();
    void OnLoading(const AjaxResult& answer, AjaxRequest& request);

private:
    friend class InventoryTestAccess;

    std::string_view LoaderName() const override { return "Inventory"; }
    void Apply(const GameLogic::JSON::JSON_Inventory& answer);
    void FillBlueprintsList(const std::vector<GameLogic::JSON::JSON_InventoryBlueprint>& records);
    template <class R, class T>
    void FillItemWithDurationList(const std::vector<R>& records,
                                  const std::vector<std::shared_ptr<T>>& catalogue,
                                  std::vector<std::shared_ptr<T>>& owned);
    void FillWearsList(const std::vector<GameLogic::JSON::JSON_InventoryWear>& records);
    std::vector<std::shared_ptr<Weapon>> FillWeaponsList(
        const std::vector<GameLogic::JSON::JSON_InventoryWeapon>& records);
    void FillWeaponPartsList(const std::vector<GameLogic::JSON::JSON_InventoryWeaponPart>& records);
    void FillGrenadeList(const std::vector<GameLogic::JSON::JSON_InventoryGrenade>& records);
    void FillBoostersList(const std::vector<GameLogic::JSON::JSON_InventoryBooster>& records);
    template <class T>
    static void UpdateItemDuration(const std::shared_ptr<T>& item, std::shared_ptr<Duration> dur);
    void CollectExpiringItemsHashes();
    void ProcessExpiredWeapons(const std::vector<std::shared_ptr<Weapon>>& weapons);
    template <class T>
    void ProcessExpiredItem(const KXItem& item, const std::vector<std::shared_ptr<T>>& catalogue,
                            std::vector<std::shared_ptr<T>>& owned, std::recursive_mutex& lock);
    void MarkNew(const ItemPtr& item);
    // The catalogue's first default taunt.
    static std::shared_ptr<Taunt> DefaultTaunt();
    void OnWeaponPartHasBeenSet(const Weapon* wpn, const std::shared_ptr<WeaponPart>& newPart,
                                const std::shared_ptr<WeaponPart>& prevPart, bool success);
    void OnWeaponPartHasBeenUnset(const Weapon* wpn, const std::shared_ptr<WeaponPart>& unsetPart,
                                  bool success);
    // The user id for reports; 0 before the profile is made.
    static uint32_t UserID();

    // Part events still due per weapon: the handler stays subscribed until the
    // last one came, so a refused overlapping request does not swallow the
    // answer to the one under way.
    struct PartAnswersDue {
        int32_t set = 0;
        int32_t unset = 0;
    };
    std::map<const Weapon*, PartAnswersDue> _partAnswersDue;

    bool _initialized = false;
    uint32_t _serverTime = 0;
    bool _loading = false;
    bool _tickerSubscribed = false;
    bool _handlersSubscribed = false;

    std::recursive_mutex _lockWeapons;
    std::vector<std::shared_ptr<Weapon>> _weapons;
    std::recursive_mutex _lockWeaponParts;
    std::vector<std::shared_ptr<WeaponPart>> _weaponParts;
    std::recursive_mutex _lockWeaponDefault;
    std::map<int32_t, std::shared_ptr<Weapon>> _weaponDefault;
    std::recursive_mutex _lockWears;
    std::vector<std::shared_ptr<Wear>> _wears;
    std::recursive_mutex _lockTaunts;
    std::vector<std::shared_ptr<Taunt>> _taunts;
    std::recursive_mutex _lockEnhancers;
    std::vector<std::shared_ptr<Enhancer>> _enhancers;
    std::recursive_mutex _lockBlueprint;
    std::vector<std::shared_ptr<::Blueprint>> _blueprint;
    std::recursive_mutex _lockChests;
    std::vector<std::shared_ptr<Chest>> _chests;
    std::recursive_mutex _lockGrenades;
    std::vector<std::shared_ptr<Grenade>> _grenades;
    std::recursive_mutex _lockBoosters;
    std::vector<std::shared_ptr<Booster>> _boosters;
};

// [SECTION] templates

template <class T>
std::shared_ptr<T> Inventory::FindItemByID(const std::vector<std::shared_ptr<T>>& list,
                                           int32_t id) {
    for (const auto& item : list)
        if (item && item->ItemID() == id)
            return item;
    return nullptr;
}

template <class T>
bool Inventory::AddItemIfDoesNotExist(std::vector<std::shared_ptr<T>>& invItemsList,
                                      const std::shared_ptr<T>& shopItem, bool markAsNew) {
    if (!shopItem || IsHaveWithID(shopItem.get()))
        return false;
    invItemsList.push_back(shopItem);
    shopItem->IsBuyed = true;
    shopItem->SetEnabled();
    if (markAsNew)
        MarkNew(shopItem);
    return true;
}
