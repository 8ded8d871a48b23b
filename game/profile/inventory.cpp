/*
 * Holds the signed-in player's owned items, one list for each kind, and keeps them in step with
 * the server, the shop and running timers. Init empties the lists and sends a web request;
 * OnLoading checks the answer and Apply fills the lists by looking up each record's id in the
 * shop's catalogue, then raises OnLoad. Between loads, purchase, crafting and chest handlers add
 * items, and OnDurationEnd takes expired ones out. Weapon-part requests pass through here too,
 * with a count of outstanding answers that decides when the handlers are detached. Most fills need
 * the catalogue, so SetCatalogue has to come before Init.
 */
#include "game/profile/inventory.h"

#include <stdexcept>
#include <typeinfo>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/net/ajax.h"
#include "game/net/json_helper.h"
#include "game/net/web_urls.h"
#include "game/profile/boosters_notifications_controller.h"
#include "game/profile/duration_manager.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/profile/weapon_part_slot.h"
#include "game/profile/weapon_slot.h"

Inventory::InventoryEventHandler Inventory::OnLoad;

namespace {

// OnLoad is static and outlives any one load, so its handlers are dropped through this reset hook
// rather than by Clear or PrepareStart, which touch only the lists and the loading flag.
const engine::StaticReset kOnLoadReset{"Inventory.OnLoad", [] { Inventory::OnLoad.Clear(); }};

// The shop's side is wiring, not state: it stays through fresh starts.
std::shared_ptr<IInventoryCatalogue>& CatalogueSlot() {
    // A function-local static is built at first use, so the slot is ready even if it is asked for
    // during static initialisation.
    static std::shared_ptr<IInventoryCatalogue> catalogue;
    return catalogue;
}

// Matches only the exact pointer type stored in the any: a shared_ptr<Weapon> is not found when
// asked for as shared_ptr<KXItem>. The pointer form of any_cast gives null on a mismatch instead
// of throwing.
template <class T>
std::shared_ptr<KXItem> AsItem(const std::any& sender) {
    if (const auto* p = std::any_cast<std::shared_ptr<T>>(&sender))
        return *p;
    return nullptr;
}

// The item's Duration from its end time (none without one).
std::shared_ptr<Duration> ParseDuration(int64_t endTime, uint32_t serverTime) {
    const auto times = JSONHelper::ParseDuration(endTime, serverTime);
    return times ? std::make_shared<Duration>(times->SecondsLeft, times->EndTime) : nullptr;
}

}  // namespace

Inventory* Inventory::Instance() {
    return engine::LazyInstance<Inventory>();
}

Inventory::Inventory() {}

void Inventory::SetCatalogue(std::shared_ptr<IInventoryCatalogue> catalogue) {
    CatalogueSlot() = std::move(catalogue);
}

// Null until SetCatalogue has been called, so callers check it. The slot keeps ownership; the bare
// pointer should not be held across another SetCatalogue.
IInventoryCatalogue* Inventory::Catalogue() {
    return CatalogueSlot().get();
}

// [SECTION] Lists

std::vector<std::shared_ptr<Weapon>>& Inventory::Weapons() {
    std::lock_guard lock(_lockWeapons);
    return _weapons;
}
std::vector<std::shared_ptr<WeaponPart>>& Inventory::WeaponParts() {
    std::lock_guard lock(_lockWeaponParts);
    return _weaponParts;
}
std::map<int32_t, std::shared_ptr<Weapon>>& Inventory::WeaponDefault() {
    std::lock_guard lock(_lockWeaponDefault);
    return _weaponDefault;
}
std::vector<std::shared_ptr<Wear>>& Inventory::Wears() {
    std::lock_guard lock(_lockWears);
    return _wears;
}
std::vector<std::shared_ptr<Taunt>>& Inventory::Taunts() {
    std::lock_guard lock(_lockTaunts);
    return _taunts;
}
std::vector<std::shared_ptr<Enhancer>>& Inventory::Enhancers() {
    std::lock_guard lock(_lockEnhancers);
    return _enhancers;
}
std::vector<std::shared_ptr<Blueprint>>& Inventory::Blueprints() {
    std::lock_guard lock(_lockBlueprint);
    return _blueprint;
}
std::vector<std::shared_ptr<Chest>>& Inventory::Chests() {
    std::lock_guard lock(_lockChests);
    return _chests;
}
std::vector<std::shared_ptr<Grenade>>& Inventory::Grenades() {
    std::lock_guard lock(_lockGrenades);
    return _grenades;
}
std::vector<std::shared_ptr<Booster>>& Inventory::Boosters() {
    std::lock_guard lock(_lockBoosters);
    return _boosters;
}

// Drops the lists' references only. Objects the catalogue also holds live on with their counts and
// durations, which is why the fill methods overwrite those values instead of adding to them.
void Inventory::Clear() {
    Weapons().clear();
    WeaponParts().clear();
    WeaponDefault().clear();
    Wears().clear();
    Taunts().clear();
    Enhancers().clear();
    Blueprints().clear();
    Chests().clear();
    Grenades().clear();
    Boosters().clear();
}

void Inventory::PrepareStart() {
    Clear();
    // Lets the next Init get past its guard even if an earlier request was never answered.
    _loading = false;
}

// [SECTION] Adding and finding

void Inventory::MarkNew(const ItemPtr& item) {
    // Disabled items and those the player already has equipped are not announced as new.
    if (!item || !item->Enabled() || item->IsUsedByLocalUser())
        return;
    item->ChangeNewAddedStatus(true);
    NewlyAddedItemsManager::OnNewItemAdded(item);
}

// Files an item into the list of its kind. Wears, weapons, taunts and enhancers are the kinds
// handled; for others no list changes here. It does no duplicate check, so a caller that may see
// the same item twice has to ask IsHaveWithID first, as ShopOnBuyed does.
void Inventory::AddItem(const ItemPtr& item, bool markAsNew) {
    if (!item)
        return;
    if (markAsNew)
        MarkNew(item);
    // typeid compares the exact dynamic type, so an object of a class derived from one of these
    // would match no branch, unlike the dynamic_cast tests in IsHaveWithID.
    const std::type_info& kind = typeid(*item);
    if (kind == typeid(Wear)) {
        std::lock_guard lock(_lockWears);
        // The accessor takes the same lock again on this thread, so the mutex has to be a
        // recursive one.
        Wears().push_back(std::static_pointer_cast<Wear>(item));
    } else if (kind == typeid(Weapon)) {
        std::lock_guard lock(_lockWeapons);
        Weapons().push_back(std::static_pointer_cast<Weapon>(item));
    } else if (kind == typeid(Taunt)) {
        std::lock_guard lock(_lockTaunts);
        auto taunt = std::static_pointer_cast<Taunt>(item);
        // Registered with the duration manager, whose OnEnd event leads to OnDurationEnd, where
        // the taunt leaves the list again.
        DurationManager::Add(taunt);
        Taunts().push_back(taunt);
    } else if (kind == typeid(Enhancer)) {
        std::lock_guard lock(_lockEnhancers);
        auto enhancer = std::static_pointer_cast<Enhancer>(item);
        DurationManager::Add(enhancer);
        Enhancers().push_back(enhancer);
    }
}

// Compares ids within the item's own kind, so a different object with the same id counts as owned,
// while equal ids of two kinds do not clash. Null and kinds not tested here give false.
bool Inventory::IsHaveWithID(const KXItem* item) {
    if (!item)
        return false;
    const int32_t id = item->ItemID();
    if (dynamic_cast<const Wear*>(item)) {
        std::lock_guard lock(_lockWears);
        return HaveItemWithID(Wears(), id);
    }
    if (dynamic_cast<const Weapon*>(item)) {
        std::lock_guard lock(_lockWeapons);
        return HaveItemWithID(Weapons(), id);
    }
    if (dynamic_cast<const Taunt*>(item)) {
        std::lock_guard lock(_lockTaunts);
        return HaveItemWithID(Taunts(), id);
    }
    if (dynamic_cast<const Enhancer*>(item)) {
        std::lock_guard lock(_lockEnhancers);
        return HaveItemWithID(Enhancers(), id);
    }
    return false;
}

// [SECTION] Event handlers

void Inventory::ShopOnBuyed(const std::any& sender) {
    // The sender holds one exact pointer type, so each is tried until one fits. A
    // shared_ptr<Taunt>, for example, fails as KXItem, Weapon and Wear and is found by the fourth
    // try; the later tries are then skipped.
    ItemPtr item = AsItem<KXItem>(sender);
    if (!item)
        item = AsItem<Weapon>(sender);
    if (!item)
        item = AsItem<Wear>(sender);
    if (!item)
        item = AsItem<Taunt>(sender);
    if (!item)
        item = AsItem<Enhancer>(sender);
    if (!item)
        item = AsItem<WeaponPart>(sender);
    // A timed item bought again only gets more time: it is listed once.
    if (item && !IsHaveWithID(item.get()))
        AddItem(item, false);
}

void Inventory::ShopOnBuyedGrenade(const std::shared_ptr<Grenade>& grenade) {
    // IsHaveWithID knows no grenades: every purchase would list it again.
    if (!grenade || HaveItemWithID(Grenades(), grenade->ItemID()))
        return;
    AddItemIfDoesNotExist(Grenades(), grenade, false);
}

void Inventory::OnBlueprintCrafted(const std::shared_ptr<Blueprint>& blueprint) {
    if (!blueprint)
        return;
    // The contained item is added before the event is raised, so listeners that look it up find
    // the list already updated. AddItem accepts a blueprint without an item.
    AddItem(blueprint->ContainedItem(), false);
    OnBlueprintItemAdded(blueprint);
}

// Adds value copies of a blueprint. With 3 held and a value of 2 the count becomes 5; for one not
// yet listed it becomes 2. Ownership is judged by ID, but the count is written to the object
// passed in, so this has to be the listed object for the list to show the change.
void Inventory::AddBlueprintsFromChest(int32_t value, const std::shared_ptr<Blueprint>& bluePr) {
    if (!bluePr)
        return;
    bool owned = false;
    for (const auto& bp : Blueprints())
        if (bp && bp->ID == bluePr->ID) {
            owned = true;
            break;
        }
    if (owned) {
        bluePr->SetCurrentCount(bluePr->CurrentCount() + value);
    } else {
        // Set rather than added, because an unlisted blueprint may still carry a count from before
        // the list was last cleared.
        bluePr->SetCurrentCount(value);
        Blueprints().push_back(bluePr);
    }
    const ItemPtr item = bluePr->ContainedItem();
    // CanBeCrafted is asked only after the new count has been stored. The other conditions are
    // those of MarkNew.
    if (item && item->Enabled() && !item->IsUsedByLocalUser() && bluePr->CanBeCrafted()) {
        item->ChangeNewAddedStatus(true);
        NewlyAddedItemsManager::OnNewItemAdded(item);
    }
}

// Handles the end of an item's time. An equipped weapon or taunt is dealt with in its slot first,
// while the item is still listed, and only then does ProcessExpiredItem remove it. The empty
// static lists stand in for a catalogue that is not set, so the owned entry is removed even then.
void Inventory::OnDurationEnd(const std::shared_ptr<IItemWithDuration>& expiredItem) {
    if (!expiredItem)
        return;
    IInventoryCatalogue* shop = Catalogue();
    static const std::vector<std::shared_ptr<Weapon>> kNoWeapons;
    static const std::vector<std::shared_ptr<Taunt>> kNoTaunts;
    static const std::vector<std::shared_ptr<Enhancer>> kNoEnhancers;
    if (auto weapon = std::dynamic_pointer_cast<Weapon>(expiredItem)) {
        // A slot the profile has not made yet holds nothing.
        if (const auto& slot = LocalUser::WeaponSlot(); slot && slot->IsEquip(*weapon))
            slot->Unset(weapon, true);
        ProcessExpiredItem(*weapon, shop ? shop->Weapons() : kNoWeapons, Weapons(), _lockWeapons);
    } else if (auto taunt = std::dynamic_pointer_cast<Taunt>(expiredItem)) {
        if (const auto& slot = LocalUser::TauntSlot(); slot && slot->IsSet(taunt))
            if (auto fallback = DefaultTaunt())
                slot->Set(fallback, 0);
        ProcessExpiredItem(*taunt, shop ? shop->Taunts() : kNoTaunts, Taunts(), _lockTaunts);
    } else if (auto* enhancer = dynamic_cast<const Enhancer*>(expiredItem.get())) {
        ProcessExpiredItem(*enhancer, shop ? shop->Enhancers() : kNoEnhancers, Enhancers(),
                           _lockEnhancers);
    }
}

// Resets the catalogue entry to not owned and without a duration, then erases the owned entry with
// the same id. The two are looked up separately, so either may be absent.
template <class T>
void Inventory::ProcessExpiredItem(const KXItem& item,
                                   const std::vector<std::shared_ptr<T>>& catalogue,
                                   std::vector<std::shared_ptr<T>>& owned,
                                   std::recursive_mutex& lock) {
    const int32_t id = item.ItemID();
    std::shared_ptr<T> shopItem = FindItemByID(catalogue, id);
    if (shopItem) {
        shopItem->SetDuration(nullptr);
        shopItem->IsBuyed = false;
    }
    std::lock_guard hold(lock);
    // A copy of the pointer, not a reference into the vector: std::erase moves elements while it
    // compares them with this value.
    const std::shared_ptr<T> ownedItem = FindItemByID(owned, id);
    if (ownedItem)
        std::erase(owned, ownedItem);
    // Runs with the list's lock still held, and gets null if the catalogue has no such item.
    OnItemTimerEnd(shopItem);
}

// Finds a replacement for a grenade slot: the first one in list order with at least one left, the
// given slot number and an id other than the equipped one. If the player's slots do not exist yet,
// the equipped check is skipped.
std::shared_ptr<Grenade> Inventory::GetNotEmptyGrenade(int32_t grSlot) {
    const auto& slots = LocalUser::GrenadeSlot();
    for (const auto& grenade : Grenades()) {
        if (!grenade || grenade->Count() < 1 || grenade->Slot() != grSlot)
            continue;
        if (slots && slots->IsSet(grenade.get()))
            continue;
        return grenade;
    }
    return nullptr;
}

// Searches the catalogue, not the owned list, so the default taunt is available without an
// inventory record. Gives null when there is no catalogue or no taunt in it is marked as default.
std::shared_ptr<Taunt> Inventory::DefaultTaunt() {
    IInventoryCatalogue* shop = Catalogue();
    if (!shop)
        return nullptr;
    for (const auto& taunt : shop->Taunts())
        if (taunt && taunt->IsDefault())
            return taunt;
    return nullptr;
}

// [SECTION] Weapon-part requests

void Inventory::SetWeaponPart(const std::shared_ptr<Weapon>& wpn,
                              const std::shared_ptr<WeaponPart>& part) {
    if (!wpn || !part)
        return;
    engine::Log::Info(game::FormatComposite(
        "[Inventory.SetWeaponPart(...)] wpn={0}, PartID={1}, PartType={2}", wpn->WeaponID(),
        part->PartID(), static_cast<int32_t>(part->PartType)));
    LocalWeaponPartSlot& slot = wpn->PartSlot();
    // Overlapping requests for one weapon share a single subscription, since a second one would
    // report each answer twice.
    const auto handler = engine::Bind(this, &Inventory::OnWeaponPartHasBeenSet);
    if (!slot.OnSet.Contains(handler))
        slot.OnSet += handler;
    int32_t& due = _partAnswersDue[wpn.get()].set;
    // Counted before the call, so that an answer arriving inside Set finds its request counted.
    // Two quick requests bring the count to 2; the first answer lowers it to 1 and keeps the
    // handler, the second reaches 0 and detaches it.
    ++due;
    // A false result takes the count back, as no answer is expected. The decrement runs only in
    // that case, because && stops at a successful Set.
    if (!slot.Set(part) && --due <= 0)
        slot.OnSet -= handler;
}

void Inventory::OnWeaponPartHasBeenSet(const Weapon* wpn,
                                       const std::shared_ptr<WeaponPart>& newPart,
                                       const std::shared_ptr<WeaponPart>& prevPart, bool success) {
    engine::Log::Info(game::FormatComposite(
        "[Inventory.OnWeaponPartHasBeenSet(...)] wpn={0}, newPart={1}, prevPart={2}, success={3}",
        wpn ? wpn->WeaponID() : 0, newPart ? newPart->PartID() : 0,
        prevPart ? prevPart->PartID() : 0, success));
    if (!wpn)
        return;
    // The slot's event passes a const pointer, while detaching the handler and shared_from_this
    // need a mutable weapon. The weapon must be owned by a shared_ptr, or shared_from_this throws.
    auto& self = const_cast<Weapon&>(*wpn);
    // The count is settled and the handler detached before the inventory's own event, so a
    // listener that starts another request begins from a consistent state. Resetting to 0 keeps a
    // surplus answer from leaving the count at -1.
    if (--_partAnswersDue[wpn].set <= 0) {
        _partAnswersDue[wpn].set = 0;
        self.PartSlot().OnSet -= engine::Bind(this, &Inventory::OnWeaponPartHasBeenSet);
    }
    OnWeaponPartHasBeenSetEvent(std::static_pointer_cast<Weapon>(self.shared_from_this()), newPart,
                                success);
}

void Inventory::UnsetWeaponPart(const std::shared_ptr<Weapon>& wpn,
                                const std::shared_ptr<WeaponPart>& part) {
    if (!wpn || !part)
        return;
    engine::Log::Info(game::FormatComposite(
        "[Inventory.UnsetWeaponPart(...)] wpn={0}, PartID={1}, PartType={2}", wpn->WeaponID(),
        part->PartID(), static_cast<int32_t>(part->PartType)));
    LocalWeaponPartSlot& slot = wpn->PartSlot();
    const auto handler = engine::Bind(this, &Inventory::OnWeaponPartHasBeenUnset);
    if (!slot.OnUnset.Contains(handler))
        slot.OnUnset += handler;
    // Set and unset answers are counted apart, so finishing one kind does not detach the handler
    // the other still waits for.
    int32_t& due = _partAnswersDue[wpn.get()].unset;
    ++due;
    if (!slot.Unset(part) && --due <= 0)
        slot.OnUnset -= handler;
}

void Inventory::OnWeaponPartHasBeenUnset(const Weapon* wpn,
                                         const std::shared_ptr<WeaponPart>& unsetPart,
                                         bool success) {
    engine::Log::Info(game::FormatComposite(
        "[Inventory.OnWeaponPartHasBeenUnset(...)] wpn={0}, unsetPart={1}, success={2}",
        wpn ? wpn->WeaponID() : 0, unsetPart ? unsetPart->PartID() : 0, success));
    if (!wpn)
        return;
    auto& self = const_cast<Weapon&>(*wpn);
    // Same order as for a set answer: count and subscription are settled first, then the event is
    // raised.
    if (--_partAnswersDue[wpn].unset <= 0) {
        _partAnswersDue[wpn].unset = 0;
        self.PartSlot().OnUnset -= engine::Bind(this, &Inventory::OnWeaponPartHasBeenUnset);
    }
    OnWeaponPartHasBeenUnsetEvent(std::static_pointer_cast<Weapon>(self.shared_from_this()),
                                  unsetPart, success);
}

// [SECTION] Loading

uint32_t Inventory::UserID() {
    return static_cast<uint32_t>(LocalUser::UserID());
}

// Starts a fresh load; a call made while an answer is awaited does nothing. The lists are empty
// from here until Apply fills them, and _initialized stays false for that time.
void Inventory::Init() {
    if (_loading)
        return;
    // Set before the request goes out, since OnLoading clears it; setting it afterwards could
    // leave it stuck if the answer came at once.
    _loading = true;
    _initialized = false;
    Clear();
    Ajax::Request(
        WebUrls::USER_INVENTORY(),
        [this](const AjaxResult& answer, AjaxRequest& request) { OnLoading(answer, request); });
    // Once for the life of the inventory; the shop's events once it is there.
    if (!_tickerSubscribed) {
        _tickerSubscribed = true;
        DurationManager::OnEnd += engine::Bind(this, &Inventory::OnDurationEnd);
    }
    if (!_handlersSubscribed) {
        // Without a catalogue the flag stays false, and a later Init tries again. Once set, it
        // prevents a second subscription, which would handle every purchase twice.
        if (IInventoryCatalogue* shop = Catalogue()) {
            _handlersSubscribed = true;
            shop->SubscribePurchases(*this);
        }
    }
}

void Inventory::OnLoading(const AjaxResult& answer, AjaxRequest&) {
    // Cleared before anything can fail, so Init can be called again after an error.
    _loading = false;
    try {
        const std::string* text = answer.text();
        std::optional<GameLogic::JSON::JSON_Inventory> parsed;
        if (text)
            parsed = GameLogic::JSON::JSON_Inventory::Parse(*text);
        if (!parsed || !parsed->result)
            throw std::runtime_error("[Inventory] OnLoading response is null or result is false");
        // Inside the try block, so an exception from a fill method or from an OnLoad listener also
        // ends in LoadError, and LoadComplete is then not reached.
        Apply(*parsed);
    } catch (...) {
        LoadError(std::current_exception(), ErrorLauncherTypes::Inventory);
    }
}

// Applies a parsed answer in a fixed order: server time, lists, expiry cache, OnLoad, expired
// weapons, LoadComplete. The time comes first because the duration and expiry checks of the fill
// methods use it; an answer with st 0 keeps the earlier time.
void Inventory::Apply(const GameLogic::JSON::JSON_Inventory& answer) {
    if (answer.st != 0) {
        _serverTime = answer.st;
        UnixTime::SetTimeDifferent(answer.st);
    }
    std::vector<std::shared_ptr<Weapon>> expired;
    if (answer.data) {
        const GameLogic::JSON::JSON_InventoryData& data = *answer.data;
        IInventoryCatalogue* shop = Catalogue();
        if (data.bp)
            FillBlueprintsList(*data.bp);
        // These fills read the catalogue's lists directly and are skipped without one. The fills
        // that take only records run anyway and report each id they cannot find.
        if (data.ta && shop) {
            FillItemWithDurationList(*data.ta, shop->Taunts(), Taunts());
            const auto& slot = LocalUser::TauntSlot();
            // A profile with no taunt in slot 0 gets the default one.
            if (slot && slot->TauntID(0) == 0)
                if (auto fallback = DefaultTaunt())
                    slot->Set(fallback, 0);
        }
        if (data.en && shop)
            FillItemWithDurationList(*data.en, shop->Enhancers(), Enhancers());
        if (data.ch && shop)
            shop->FillChestsList(*this, *data.ch);
        if (data.wr)
            FillWearsList(*data.wr);
        if (data.we)
            expired = FillWeaponsList(*data.we);
        if (data.wep)
            FillWeaponPartsList(*data.wep);
        if (data.gr)
            FillGrenadeList(*data.gr);
        if (data.bo)
            FillBoostersList(*data.bo);
    }
    CollectExpiringItemsHashes();
    // Set before OnLoad, so listeners already see the inventory as loaded.
    _initialized = true;
    OnLoad(this);
    // Follows OnLoad, so its listeners have seen the new lists before any weapon slot is changed.
    ProcessExpiredWeapons(expired);
    LoadComplete();
}

void Inventory::FillBlueprintsList(
    const std::vector<GameLogic::JSON::JSON_InventoryBlueprint>& records) {
    IInventoryCatalogue* shop = Catalogue();
    for (const auto& r : records) {
        std::shared_ptr<Blueprint> bp = shop ? shop->GetBlueprintByID(r.id) : nullptr;
        if (!bp) {
            ExceptionAnalytic::Instance()->AddException(
                "[Inventory] There is no blueprint with id={0} in ShopManager.Instance.Blueprint "
                "UserID:{1}",
                r.id, UserID());
            // An unknown id is reported and passed over, and the remaining records are still
            // applied.
            continue;
        }
        bp->SetCurrentCount(r.cnt);
        Blueprints().push_back(bp);
    }
}

// A null duration leaves the item's present one untouched. Otherwise it is stored first, so the
// item already carries it when the duration manager receives it.
template <class T>
void Inventory::UpdateItemDuration(const std::shared_ptr<T>& item, std::shared_ptr<Duration> dur) {
    if (!dur)
        return;
    item->SetDuration(std::move(dur));
    DurationManager::Add(item);
}

template <class R, class T>
void Inventory::FillItemWithDurationList(const std::vector<R>& records,
                                         const std::vector<std::shared_ptr<T>>& catalogue,
                                         std::vector<std::shared_ptr<T>>& owned) {
    for (const auto& r : records) {
        std::shared_ptr<T> item = FindItemByID(catalogue, r.id);
        if (!item) {
            ExceptionAnalytic::Instance()->AddException(
                "[Inventory] There is no {0} with id={1} in ShopManager UserID:{2}",
                std::is_same_v<T, Taunt> ? "Taunt" : "Enhancer", r.id, UserID());
            continue;
        }
        UpdateItemDuration(item, ParseDuration(r.eD, _serverTime));
        // Read back from the item rather than from the record, because a record without a usable
        // end time leaves an earlier duration in place. Items with no duration, or with TotalSec
        // of 0 or less, are not listed.
        const std::shared_ptr<Duration> dur = item->GetDuration();
        if (dur && dur->TotalSec() > 0)
            AddItemIfDoesNotExist(owned, item, false);
    }
}

void Inventory::FillWearsList(const std::vector<GameLogic::JSON::JSON_InventoryWear>& records) {
    IInventoryCatalogue* shop = Catalogue();
    for (const auto& r : records) {
        std::shared_ptr<Wear> wear = shop ? FindItemByID(shop->Wears(), r.id) : nullptr;
        if (!wear) {
            ExceptionAnalytic::Instance()->AddException(
                "[Inventory] There is no wear with id={0} in ShopManager.Instance.Wears UserID:{1}",
                r.id, UserID());
            continue;
        }
        AddItemIfDoesNotExist(Wears(), wear, false);
    }
    // Runs once after the loop, when the list of owned wears is complete.
    if (shop)
        shop->DisablePassedWearUpgrades();
}

// Lists the owned weapons and returns those whose time has run out, which Apply hands to
// ProcessExpiredWeapons after OnLoad. Expired weapons are not put into the owned list here.
std::vector<std::shared_ptr<Weapon>> Inventory::FillWeaponsList(
    const std::vector<GameLogic::JSON::JSON_InventoryWeapon>& records) {
    std::vector<std::shared_ptr<Weapon>> expired;
    IInventoryCatalogue* shop = Catalogue();
    for (const auto& r : records) {
        std::shared_ptr<Weapon> weapon = shop ? FindItemByID(shop->Weapons(), r.id) : nullptr;
        if (!weapon) {
            ExceptionAnalytic::Instance()->AddException(
                "[Inventory] There is no weapon with id={0} in ShopManager.Instance.Weapons "
                "UserID:{1}",
                r.id, UserID());
            continue;
        }
        // A record with a non-zero u_id, or without a positive end time, is listed with no
        // duration handling.
        if (r.u_id != 0 || r.eD < 1) {
            AddItemIfDoesNotExist(Weapons(), weapon, false);
        } else {
            UpdateItemDuration(weapon, ParseDuration(r.eD, _serverTime));
            // The end second itself still counts as owned: with server time 1000, an eD of 1000 is
            // listed and 999 is expired. Both sides are widened to 64 bits so that signed and
            // unsigned values compare correctly.
            if (static_cast<int64_t>(r.eD) >= static_cast<int64_t>(_serverTime))
                AddItemIfDoesNotExist(Weapons(), weapon, false);
            else
                expired.push_back(weapon);
        }
        // Also for a weapon whose time has run out: its parts stay known.
        weapon->PartSlot().Parse(r);
    }
    if (shop)
        shop->DisablePassedWeaponUpgrades();
    return expired;
}

void Inventory::FillWeaponPartsList(
    const std::vector<GameLogic::JSON::JSON_InventoryWeaponPart>& records) {
    IInventoryCatalogue* shop = Catalogue();
    for (const auto& r : records) {
        std::shared_ptr<WeaponPart> part;
        if (shop)
            for (const auto& p : shop->WeaponParts())
                if (p && p->PartID() == r.id) {
                    part = p;
                    break;
                }
        if (!part) {
            ExceptionAnalytic::Instance()->AddException(
                "[Inventory] There is no weapon part with id={0} in "
                "ShopManager.Instance.WeaponParts UserID:{1}",
                r.id, UserID());
            continue;
        }
        AddItemIfDoesNotExist(WeaponParts(), part, false);
    }
}

void Inventory::FillGrenadeList(
    const std::vector<GameLogic::JSON::JSON_InventoryGrenade>& records) {
    IInventoryCatalogue* shop = Catalogue();
    for (const auto& r : records) {
        std::shared_ptr<Grenade> grenade = shop ? FindItemByID(shop->Grenades(), r.id) : nullptr;
        if (!grenade) {
            ExceptionAnalytic::Instance()->AddException(
                "[Inventory] There is no {0} with id={1} in ShopManager UserID:{2}", "Grenade",
                r.id, UserID());
            continue;
        }
        // The answer carries the total, so it replaces the count: loading 5 twice leaves 5, not
        // 10.
        grenade->ChangeCount(r.cnt, false);
        AddItemIfDoesNotExist(Grenades(), grenade, false);
        // None left is not owned, though the list keeps it for a later purchase.
        grenade->IsBuyed = grenade->Count() > 0;
    }
}

void Inventory::FillBoostersList(
    const std::vector<GameLogic::JSON::JSON_InventoryBooster>& records) {
    IInventoryCatalogue* shop = Catalogue();
    for (const auto& r : records) {
        std::shared_ptr<Booster> booster = shop ? FindItemByID(shop->Boosters(), r.id) : nullptr;
        if (!booster) {
            ExceptionAnalytic::Instance()->AddException(
                "[Inventory] There is no {0} with id={1} in ShopManager UserID:{2}", "Booster",
                r.id, UserID());
            continue;
        }
        booster->ChangeCount(r.cnt, false);
        AddItemIfDoesNotExist(Boosters(), booster, false);
        // Set after the add, so the count has the last word: a booster with 0 left is passed to
        // the list but is not marked as bought.
        booster->IsBuyed = booster->Count() > 0;
    }
}

void Inventory::CollectExpiringItemsHashes() {
    // Emptied first, so that items from an earlier load do not linger among the expiring ones.
    BoostersNotificationsController::ClearExpiringItemsCache();
    BoostersNotificationsController::CollectExpiringItems(KXItemType::WEAPON, Weapons());
    BoostersNotificationsController::CollectExpiringItems(KXItemType::TAUNT, Taunts());
    BoostersNotificationsController::CollectExpiringItems(KXItemType::ENHANCER, Enhancers());
}

void Inventory::ProcessExpiredWeapons(const std::vector<std::shared_ptr<Weapon>>& weapons) {
    const auto& slot = LocalUser::WeaponSlot();
    if (!slot)
        return;
    // Passes on the slot number, not the weapon. Two expired weapons of the same slot therefore
    // cause two calls for it.
    for (const auto& weapon : weapons)
        slot->TryToEquipPrevWpn(weapon->WeaponSlot());
}
