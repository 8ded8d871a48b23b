#pragma once
// The process-wide catalogue of every item the backend sells or hands out:
// one shared object per catalogue record, which the inventory, the slots,
// the bank packs, the chests and the windows all refer to. Loaded during
// start-up through the catalogue cache ("page=shop&act=items"); a reload
// replaces the objects, and holders of the old ones keep them.
//
//   shop->OnLoadData += [] { ... };
//   ShopManager::Instance()->Init();

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/event.h"
#include "game/foundation/initial_load_manager.h"
#include "game/foundation/shop_cost.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/blueprint.h"
#include "game/profile/booster.h"
#include "game/profile/enhancer.h"
#include "game/profile/grenade.h"
#include "game/profile/taunt.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_part.h"
#include "game/profile/wear.h"
#include "game/shop/chest.h"

class ShopChestsManager;
class BankPremium;
class BankSetPack;
class BankMoneyPack;
class Assemblage;
class AjaxRequest;
namespace GameUI {
class PopupManager;
}

namespace GameLogic::JSON {

// The catalogue answer as typed records, read in one pass.
struct JSON_ShopItems {
    template <class R>
    struct List {
        bool present = false;       // the list's object is there
        bool itemsPresent = false;  // its array is there
        std::vector<R> items;
    };
    struct Upgrades {
        bool present = false;
        bool weapPresent = false;
        bool wearPresent = false;
        std::vector<JSON_Upgrades::JSON_BaseUpgrade> weap;
        std::vector<JSON_Upgrades::JSON_BaseUpgrade> wear;
    };

    bool result = false;
    std::string page;
    int32_t code = 0;
    List<JSON_Weapon> weap;
    List<JSON_WeaponPart> part;  // inner key "weap"
    List<JSON_Wear> wear;
    List<JSON_Taunt> taunt;
    List<JSON_Enhancer> enh;
    List<JSON_Blueprint> bp;
    List<JSON_Chest> ch;
    List<JSON_Grenade> gr;
    Upgrades upg;
    List<JSON_Booster> bo;

    // A ReadError (naming the key path) when the text is not JSON, a member
    // has another type or a number is out of its field's range.
    static JSON_ShopItems Parse(std::string_view text);
};

}  // namespace GameLogic::JSON

class ShopManager final : public InitialLoadManager {
public:
    using ShopEventHandler = engine::Event<const std::any&>;
    using BoughtWeaponUpgrade =
        engine::Event<const std::shared_ptr<Weapon>&, const std::shared_ptr<Weapon>&>;
    using BoughtWearUpgrade =
        engine::Event<const std::shared_ptr<Wear>&, const std::shared_ptr<Wear>&>;
    using BlueprintsSoldEvent = engine::Event<const std::shared_ptr<Blueprint>&, int32_t, bool>;

    static ShopManager* Instance();
    ShopManager();
    ~ShopManager() override;

    // [SECTION] Events.
    ShopEventHandler OnBuyed;
    engine::Event<const std::shared_ptr<Grenade>&> OnBuyedGrenade;
    engine::Event<const std::shared_ptr<Booster>&> OnBuyedBooster;
    engine::Event<float> OnProgressChanged;
    engine::Event<const std::shared_ptr<Blueprint>&> OnBlueprintCrafted;
    BoughtWeaponUpgrade OnBoughtWeaponUpgrade;
    BoughtWearUpgrade OnBoughtWearUpgrade;
    BlueprintsSoldEvent OnSoldBlueprints;
    ShopEventHandler OnBuyedPack;
    ShopEventHandler OnBuyedError;
    engine::Event<const std::shared_ptr<BankPremium>&, bool> OnPremiumBought;

    // [SECTION] Loading.
    // Clears and asks the catalogue cache for the shop catalogue.
    void Init();
    void Clear();
    // Builds the catalogue from its text; true when complete. A failure is
    // reported through OnLoadError and the lists stay as far as they got.
    bool OnLoadItems(const std::string& jsonData);
    void CatchErrorOnLoad(std::exception_ptr e);
    void ProgressChange(float val);

    // [SECTION] Lists: the lists themselves, each read under its lock.
    const std::vector<std::shared_ptr<Weapon>>& Weapons() const;
    const std::vector<std::shared_ptr<Wear>>& Wears() const;
    const std::vector<std::shared_ptr<Taunt>>& Taunts() const;
    const std::vector<std::shared_ptr<Enhancer>>& Enhancers() const;
    const std::vector<std::shared_ptr<WeaponPart>>& WeaponParts() const;
    const std::vector<std::shared_ptr<Grenade>>& Grenades() const;
    const std::vector<std::shared_ptr<Booster>>& Boosters() const;
    const std::vector<std::shared_ptr<Chest>>& Chests() const;
    const std::vector<std::shared_ptr<WeaponUpgrade>>& WeaponUpgrades() const;
    const std::vector<std::shared_ptr<WearUpgrade>>& WearUpgrades() const;
    const std::map<int32_t, std::shared_ptr<Blueprint>>& Blueprints() const;

    const std::vector<std::shared_ptr<Wear>>& WearHats() const { return wearHats; }
    const std::vector<std::shared_ptr<Wear>>& WearMasks() const { return wearMasks; }
    const std::vector<std::shared_ptr<Wear>>& WearGloves() const { return wearGloves; }
    const std::vector<std::shared_ptr<Wear>>& WearShirts() const { return wearShirts; }
    const std::vector<std::shared_ptr<Wear>>& WearPants() const { return wearPants; }
    const std::vector<std::shared_ptr<Wear>>& WearBoots() const { return wearBoots; }
    const std::vector<std::shared_ptr<Wear>>& WearBackPacks() const { return wearBackPacks; }
    const std::vector<std::shared_ptr<Wear>>& WearOthers() const { return wearOthers; }
    const std::vector<std::shared_ptr<Wear>>& WearHeads() const { return wearHeads; }
    // Null (with an error line) for a kind outside Hats..Heads.
    const std::vector<std::shared_ptr<Wear>>* GetWearsListByType(KXWearType type) const;
    const std::map<WeaponType, int32_t>& WpnSlotToTypeBindDict() const {
        return _wpnSlotToTypeBindDict;
    }

    // [SECTION] Lookups.
    std::shared_ptr<Blueprint> GetBlueprintByID(int32_t bpID) const;
    // The weapon or wear a blueprint crafts; null (with an error line) otherwise.
    std::shared_ptr<KXItem> GetBlueprintItem(const Blueprint& bp) const;
    template <class T>
    std::shared_ptr<T> GetItemByID(const std::vector<std::shared_ptr<T>>& list, int32_t id) const;
    // Clears the new flag of the first weapon, grenade, taunt or wear with the id.
    template <class T>
    void SetNewAddedFlagToFalse(int32_t itemId);
    static int32_t GetDurationInSecs(DurationType durationType) {
        return TermDurationInSecs(durationType);
    }

    ShopChestsManager* ChestsManager();

    // [SECTION] Purchases with in-game currency. Each tests the price's
    // selected term, asks the player, sends one request, and on a true
    // answer forwards its signed "req", charges what was tested, applies the
    // item and raises its event. While a purchase of an item is under way
    // (from the question to the answer or the request's final failure) a
    // second one of the same item does nothing. A false answer or a final
    // failure raises OnBuyedError with the request's tag.
    //
    // The amount a price is tested and charged at: its selected term's soft
    // amount when non-zero, else its hard amount (never both).
    struct Charge {
        uint32_t soft = 0;
        uint32_t hard = 0;
        bool operator==(const Charge&) const = default;
    };
    static Charge ChargeOf(uint32_t selectedVCost, uint32_t selectedRCost);
    static Charge ChargeOf(const ShopCost& sc);
    // Affordable at ChargeOf; otherwise (with showPopup) the not-enough-currency
    // popup of that currency. No price, or a price of 0, is never affordable.
    static bool CanBuyCheck(const ShopCost* sc, bool showPopup);
    static bool CanBuyCheck(uint32_t selectedVCost, uint32_t selectedRCost, bool showPopup);
    // Takes a charge off the balances, never below 0.
    static void Settle(const Charge& charge);

    void BuyWeapon(const std::shared_ptr<Weapon>& weapon);
    void BuyWear(const std::shared_ptr<Wear>& wear);
    // No test and no question: sent at once (the menu tutorial's armour step).
    void SendWearBuying(const std::shared_ptr<Wear>& wear);
    void BuyWeaponPart(const std::shared_ptr<WeaponPart>& part);
    void BuyEnhancer(const std::shared_ptr<Enhancer>& enhancer);
    void BuyTaunt(const std::shared_ptr<Taunt>& taunt);
    // Bundles of a term (10, 30, 50 or 100), without a question.
    void BuyGrenade(const std::shared_ptr<Grenade>& grenade, DurationType dt);
    void BuyBooster(const std::shared_ptr<Booster>& booster, DurationType dt);
    void BuyPack(const std::shared_ptr<BankSetPack>& pack);
    void BuyPremium(const std::shared_ptr<BankPremium>& premium);
    void BuyShopMoneyItem(const std::shared_ptr<BankMoneyPack>& pack);
    void BuyAssemblage(const std::shared_ptr<Assemblage>& assemblage);
    static bool IsPackBuyied(const BankSetPack& pack);
    void ApplyBankSetPack(const std::shared_ptr<BankSetPack>& pack);
    void OnBuyGrenade(int32_t id, int32_t count);
    void OnBuyBooster(int32_t id, int32_t count);
    void SendBuyPack();
    static void PrepareItemForUsing(KXItem* item);
    // Owned and enabled with a term: `durationSec` 0 takes the item's
    // selected term (PERMANENT: no countdown); time left is extended.
    static void PrepareItemWithDurationForUsing(const std::shared_ptr<KXItemWithDuration>& item,
                                                int32_t durationSec);
    // A purchase of this item (a catalogue object or offer) is under way.
    bool IsPurchasePending(const void* item) const { return _pending.contains(item); }
    // Releases the icons of enhancers, wears, taunts, weapons and grenades.
    void UnloadResource();

    // [SECTION] Upgrades, crafting and blueprint sale. An upgrade buys only
    // the owned level's next one; the last level, a next level the catalogue
    // lacks, a blueprint the catalogue lacks or too few blueprints buy
    // nothing. Crafting needs the blueprint held and the player's level at
    // least the crafted item's.
    void BuyWeaponUpgrade(const std::shared_ptr<Weapon>& weapon);
    void BuyWearUpgrade(const std::shared_ptr<Wear>& wear);
    // No test and no question (the menu tutorial's upgrade step).
    void SendWeaponUpgradeBuying(const std::shared_ptr<Weapon>& weapon);
    void CraftBlueprint(const std::shared_ptr<Blueprint>& bp);
    // No test and no question; `onSold` (may be empty) gets the outcome,
    // also of a refused or failed sale.
    void SellBlueprints(
        const std::shared_ptr<Blueprint>& bp, int32_t count,
        std::function<void(const std::shared_ptr<Blueprint>&, int32_t, bool)> onSold);

    // [SECTION] Upgrade chains.
    void LoadWeaponsUpgrades(
        const std::vector<GameLogic::JSON::JSON_Upgrades::JSON_BaseUpgrade>& records);
    void LoadWearsUpgrades(
        const std::vector<GameLogic::JSON::JSON_Upgrades::JSON_BaseUpgrade>& records);
    template <class U>
    static void FindAndSetFirstAndNextLevels(const std::vector<std::shared_ptr<U>>& levels);
    // Hides the passed levels of every chain: the highest owned level stays,
    // the levels below it are disabled and un-owned; with nothing above
    // level 1 owned, every level above 1 is.
    template <class U>
    static void DisablePassedUpgradeItems(const std::vector<std::shared_ptr<U>>& levels);

private:
    std::string_view LoaderName() const override { return "ShopManager"; }
    void Build(const GameLogic::JSON::JSON_ShopItems& answer);
    void AddDefaultTaunt();
    void RebuildWearLists();

    struct Purchase;
    // Sends a purchase; the key stays pending until its answer or failure.
    void SendPurchase(std::shared_ptr<Purchase> purchase);
    // The shared handling of a false answer of the purchases that have no
    // handling of their own.
    void BuyResultIsFalse(const Purchase& purchase, const std::string& answerText);
    // Starts a purchase of `key`: false when one is under way.
    bool BeginPurchase(const void* key);
    void EndPurchase(const void* key) { _pending.erase(key); }
    // Asks the player; without a popup manager the purchase is declined.
    void Confirm(const void* key, const std::string& nameTerm, const ShopCost* cost,
                 std::function<void()> onYes);
    using Question = std::function<void(GameUI::PopupManager&, std::function<void(bool)>)>;
    void Ask(const void* key, const Question& question, std::function<void()> onYes);
    // The level being left, with a next level whose item the catalogue holds
    // and a blueprint it holds when one is spent; null (logged) otherwise.
    std::shared_ptr<BaseUpgrade> UpgradeStep(const KXItem& item) const;
    void BuyUpgrade(const std::shared_ptr<KXItem>& item, bool weapon);
    void SendUpgradeBuying(const std::shared_ptr<KXItem>& item, bool weapon);

    std::unique_ptr<ShopChestsManager> _chestsManager;
    std::set<const void*> _pending;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    mutable std::recursive_mutex _lockWears, _lockTaunts, _lockEnhancer, _lockWeapons,
        _lockWeaponParts, _lockWeaponUpgrade, _lockWearUpgrade, _lockBlueprint, _lockChests,
        _lockGrenades, _lockBoosters;
    std::vector<std::shared_ptr<Wear>> _wears;
    std::vector<std::shared_ptr<Taunt>> _taunts;
    std::vector<std::shared_ptr<Enhancer>> _enhancers;
    std::vector<std::shared_ptr<Weapon>> _weapons;
    std::vector<std::shared_ptr<WeaponPart>> _weaponParts;
    std::vector<std::shared_ptr<WeaponUpgrade>> _weaponUpgrade;
    std::vector<std::shared_ptr<WearUpgrade>> _wearUpgrade;
    std::map<int32_t, std::shared_ptr<Blueprint>> _blueprint;
    std::vector<std::shared_ptr<Chest>> _chests;
    std::vector<std::shared_ptr<Grenade>> _grenades;
    std::vector<std::shared_ptr<Booster>> _boosters;
    std::vector<std::shared_ptr<Wear>> wearHats, wearMasks, wearGloves, wearShirts, wearPants,
        wearBoots, wearBackPacks, wearOthers, wearHeads;
    std::map<WeaponType, int32_t> _wpnSlotToTypeBindDict;
};

// [SECTION] templates

namespace shop_detail {
// "[ShopManager.GetItemByID<{0}>(...)] Cant find item with ID {1}"
void LogItemNotFound(std::string_view typeName, int32_t id);
}  // namespace shop_detail

template <class T>
std::shared_ptr<T> ShopManager::GetItemByID(const std::vector<std::shared_ptr<T>>& list,
                                            int32_t id) const {
    for (const auto& item : list)
        if (item->ItemID() == id)
            return item;
    shop_detail::LogItemNotFound(typeid(T).name(), id);
    return nullptr;
}

template <class T>
void ShopManager::SetNewAddedFlagToFalse(int32_t itemId) {
    const std::vector<std::shared_ptr<T>>* list = nullptr;
    if constexpr (std::is_same_v<T, Weapon>)
        list = &Weapons();
    else if constexpr (std::is_same_v<T, Grenade>)
        list = &Grenades();
    else if constexpr (std::is_same_v<T, Taunt>)
        list = &Taunts();
    else if constexpr (std::is_same_v<T, Wear>)
        list = &Wears();
    if (!list)
        return;
    for (const auto& item : *list) {
        if (item->ItemID() == itemId) {
            item->ChangeNewAddedStatus(false);
            return;
        }
    }
}

template <class U>
void ShopManager::FindAndSetFirstAndNextLevels(const std::vector<std::shared_ptr<U>>& levels) {
    std::vector<std::shared_ptr<U>> firsts;
    for (const auto& level : levels)
        if (level->Level() == 1)
            firsts.push_back(level);
    for (const auto& level : levels) {
        std::shared_ptr<U> first;
        for (const auto& f : firsts)
            if (f->UpgradeID == level->UpgradeID) {
                first = f;
                break;
            }
        level->SetFirstLevel(first);
        std::shared_ptr<U> next;
        for (const auto& n : levels)
            if (n != level && n->UpgradeID == level->UpgradeID &&
                n->Level() == level->Level() + 1) {
                next = n;
                break;
            }
        level->SetNextLevel(next);
    }
}

template <class U>
void ShopManager::DisablePassedUpgradeItems(const std::vector<std::shared_ptr<U>>& levels) {
    for (const auto& level : levels) {
        if (level->IsAnyUpLevelAlreadyBought()) {
            if (auto item = level->ShopItem()) {
                item->SetEnabled(false);
                item->IsBuyed = false;
            }
        } else if (level->Level() == 1) {
            if (auto next = level->NextLevel())
                next->DisableAll(std::numeric_limits<int32_t>::min());
        }
    }
}
