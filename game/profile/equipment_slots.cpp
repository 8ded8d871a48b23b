/*
 * Holds what the player has equipped in the grenade, booster and taunt slots. The local slots
 * start from ids read out of the profile JSON and turn them into item objects once the inventory
 * is loaded, at construction or on a later OnLoad. After that, Set and Unset change a slot, report
 * the change to the game-logic session and then raise an event. Grenades and boosters share
 * templates and name their own slot, counted from 1; taunts are given a slot by the caller,
 * counted from 0.
 */
#include "game/profile/equipment_slots.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/profile/equipment_report.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"

// Gives 0, which the loaders treat as an empty slot, when the key is missing, the value is not a
// number or it does not fit 32 bits.
int32_t ReadProfileSlotId(const nlohmann::json& json, const std::string& key) {
    auto it = json.is_object() ? json.find(key) : json.end();
    if (it == json.end() || !it->is_number())
        return 0;
    // Rounded before the range test, so the cast below gets a whole number within range; 2.6 reads
    // as 3.
    const double v = std::round(it->get<double>());
    if (v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<int32_t>(v);
}

// [SECTION] Grenades and boosters

template <>
int32_t ItemSlots<Grenade, 3>::SlotOf(const Grenade& item) {
    return item.Slot();
}

template <>
int32_t ItemSlots<Booster, 2>::SlotOf(const Booster& item) {
    return item.Slot;
}

template <class Item, int32_t Count>
bool ItemSlots<Item, Count>::IsSet(const Item* item) const {
    if (!item) {
        engine::Log::Error("[ItemSlots.IsSet(...)] item is null");
        return false;
    }
    const int32_t n = SlotOf(*item);
    if (n < 1 || n > Count)
        return false;
    // Compares ids, not pointers, so another object of the same item counts as set.
    return GetItemID(_items[n - 1].get()) == item->ItemID();
}

// The item decides its own slot. On false neither the slot nor the two output arguments have been
// touched, so callers must check the result before using them.
template <class Item, int32_t Count>
bool ItemSlots<Item, Count>::SetSlot(const ItemPtr& item, ItemPtr& prev, bool& isChangeIDs) {
    if (!item)
        return false;
    const int32_t n = SlotOf(*item);
    if (n < 1 || n > Count)
        return false;
    prev = _items[n - 1];
    // Has to be read before the slot is overwritten. Replacing an object with another of the same
    // id gives false.
    isChangeIDs = GetItemID(prev.get()) != item->ItemID();
    _items[n - 1] = item;
    return true;
}

// Empties the slot the item names, whichever item is held there. It returns true even if the slot
// was empty; isChangeIDs tells the two cases apart.
template <class Item, int32_t Count>
bool ItemSlots<Item, Count>::ResetSlot(const Item& item, bool& isChangeIDs) {
    const int32_t n = SlotOf(item);
    if (n < 1 || n > Count)
        return false;
    isChangeIDs = GetItemID(_items[n - 1].get()) != 0;
    _items[n - 1].reset();
    return true;
}

// The template bodies are in this source file, so these instantiations supply the code other
// sources link to. The SlotOf specializations have to stand above them.
template class ItemSlots<Grenade, 3>;
template class ItemSlots<Booster, 2>;

template <class Base>
LocalItemSlots<Base>::LocalItemSlots(const nlohmann::json& json, char keyLetter) {
    // Slot numbers start at 1: 'g' reads g1, g2 and g3, 'b' reads b1 and b2.
    for (int32_t n = 1; n <= Base::SLOT_COUNT; ++n)
        _ajaxSlotIDs.push_back(ReadProfileSlotId(json, fmt::format("{}{}", keyLetter, n)));
}

// Called from the derived constructors, not the base one, because Owned is implemented by the
// derived class and cannot be reached while the base is being built.
template <class Base>
void LocalItemSlots<Base>::FollowInventory() {
    // The ids are read already; a loaded inventory resolves them at once.
    if (Inventory::Instance()->Initialized())
        OnLoadUserInventory(Owned());
    _inventoryLoad =
        Inventory::OnLoad.Subscribe([this](Inventory*) { OnLoadUserInventory(Owned()); });
}

template <class Base>
void LocalItemSlots<Base>::OnLoadUserInventory(const std::vector<ItemPtr>& owned) {
    for (int32_t id : _ajaxSlotIDs) {
        if (id <= 0)
            continue;
        ItemPtr found;
        for (const auto& item : owned) {
            // A count of 0 is nothing left to own.
            if (item && item->ItemID() == id && item->Count() > 0) {
                found = item;
                break;
            }
        }
        if (!found) {
            engine::Log::Error("[{}.OnLoadUserInventory(...)] {} {} is not in the inventory",
                               Name(), ItemWord(), id);
            // One missing item does not stop the others from being resolved.
            continue;
        }
        ItemPtr prev;
        bool changed = false;
        // The item goes to the slot it names itself, not the one its key named: if g1 holds 7 and
        // item 7 names slot 2, it lands in slot 2. SetSlot is used instead of Set so that loading
        // sends no report and raises no OnSet.
        this->SetSlot(found, prev, changed);
    }
}

template <class Base>
void LocalItemSlots<Base>::Set(const ItemPtr& item) {
    if (!item) {
        engine::Log::Error("[{}] Set {} is null", Name(), ItemWord());
        return;
    }
    ItemPtr prev;
    bool changed = false;
    const bool ok = this->SetSlot(item, prev, changed);
    // Boosters report under the grenade kind as well.
    equipment_report::Send(GameLogicChangeType::Grenade,
                           equipment_report::SetData(item->ItemID(), Base::SlotOf(*item)));
    // Handlers run after the report has been handed over, and only if the slot number was in
    // range.
    if (ok)
        OnSet(item, prev, changed);
}

template <class Base>
void LocalItemSlots<Base>::Unset(const ItemPtr& item) {
    if (!item) {
        engine::Log::Error("[{}] Unset {} is null", Name(), ItemWord());
        return;
    }
    bool changed = false;
    const bool ok = this->ResetSlot(*item, changed);
    equipment_report::Send(GameLogicChangeType::Grenade,
                           equipment_report::RemovalData(Base::SlotOf(*item)));
    if (ok)
        OnUnset(item, changed);
}

template class LocalItemSlots<GrenadeSlot>;
template class LocalItemSlots<BoosterSlot>;

LocalGrenadeSlot::LocalGrenadeSlot(const nlohmann::json& json) : LocalItemSlots(json, 'g') {
    FollowInventory();
}

const std::vector<LocalGrenadeSlot::ItemPtr>& LocalGrenadeSlot::Owned() const {
    return Inventory::Instance()->Grenades();
}

// Replaces grenades that are used up. A slot with nothing in it stays empty, and a used-up grenade
// stays where it is if the inventory has no replacement. Each swap goes through Set, so it is
// reported and raises OnSet.
void LocalGrenadeSlot::EquipNotEmptyGrenades() {
    for (int32_t n = 1; n <= SLOT_COUNT; ++n) {
        const ItemPtr held = GetEquipped(n);
        if (!held || held->Count() != 0)
            continue;
        if (auto replacement = Inventory::Instance()->GetNotEmptyGrenade(n))
            Set(replacement);
    }
}

std::string LocalGrenadeSlot::ToString() const {
    return fmt::format("[LocalGrenadeSlot] GrenadeID1={}, GrenadeID2={}, GrenadeID3={}",
                       GrenadeID(1), GrenadeID(2), GrenadeID(3));
}

LocalBoosterSlot::LocalBoosterSlot(const nlohmann::json& json) : LocalItemSlots(json, 'b') {
    FollowInventory();
}

const std::vector<LocalBoosterSlot::ItemPtr>& LocalBoosterSlot::Owned() const {
    return Inventory::Instance()->Boosters();
}

// [SECTION] Taunts

TauntSlot::TauntPtr& TauntSlot::SlotField(int32_t slot) {
    // Every number other than 0 and 1 selects the third taunt; HandleOnSet maps ids the same way,
    // which keeps object and id in step.
    return slot == 0 ? Taunt0 : slot == 1 ? Taunt1 : Taunt2;
}

const TauntSlot::TauntPtr& TauntSlot::SlotField(int32_t slot) const {
    return slot == 0 ? Taunt0 : slot == 1 ? Taunt1 : Taunt2;
}

// Choosing the default taunt over another one is reported as a removal: in slot 1 it sends [empty,
// 1], while taunt 12 there sends [12, 1]. OnSet is raised even when nothing is reported.
void TauntSlot::Set(const TauntPtr& taunt, int32_t slot) {
    if (!taunt)
        return;
    TauntPtr& field = SlotField(slot);
    // A copy, because field is a reference and the next line overwrites what it refers to.
    const TauntPtr prevTaunt = field;
    field = taunt;
    // The default taunt in an empty slot is how the server keeps the slot
    // already: nothing to report.
    if (!(taunt->IsDefault() && !prevTaunt))
        equipment_report::Send(GameLogicChangeType::Taunt,
                               taunt->IsDefault()
                                   ? equipment_report::RemovalData(slot)
                                   : equipment_report::SetData(taunt->ItemID(), slot));
    OnSet(taunt, prevTaunt, slot);
}

void TauntSlot::Play(const TauntPtr& taunt) {
    OnPlay(taunt, 0);
}

void TauntSlot::UnSet(const TauntPtr& taunt) {
    int32_t last = 0;
    // Goes through all three slots without stopping at a match; the highest slot cleared is the
    // one reported.
    for (int32_t slot = 0; slot < 3; ++slot) {
        TauntPtr& field = SlotField(slot);
        if (taunt && field && field->Equals(taunt.get())) {
            field.reset();
            last = slot;
        }
    }
    equipment_report::Send(GameLogicChangeType::Taunt, equipment_report::RemovalData(last));
    OnUnSet(taunt, last);
}

bool TauntSlot::IsSet(const TauntPtr& taunt) const {
    if (!taunt)
        return false;
    return taunt->Equals(Taunt0.get()) || taunt->Equals(Taunt1.get()) ||
           taunt->Equals(Taunt2.get());
}

LocalTauntSlot::LocalTauntSlot(const nlohmann::json& json) {
    if (Inventory::Instance()->Initialized())
        OnLoadUserInventory(Inventory::Instance()->Taunts());
    _inventoryLoad = Inventory::OnLoad.Subscribe(
        [this](Inventory* inventory) { OnLoadUserInventory(inventory->Taunts()); });
    for (int32_t n = 0; n < 3; ++n)
        _ids[n] = ReadProfileSlotId(json, fmt::format("i{}", n));
    // First subscribers: the ids are current when the web call reads them.
    _own += OnSet.Subscribe([this](const TauntPtr& newTaunt, const TauntPtr&, int32_t slot) {
        HandleOnSet(newTaunt, slot);
    });
    _own += OnUnSet.Subscribe([this](const TauntPtr& taunt, int32_t) { HandleOnUnSet(taunt); });
}

// Answers from the ids, which can be known before the inventory has supplied the objects;
// GetTauntByID searches the objects and finds nothing until then.
int32_t LocalTauntSlot::TauntID(int32_t slot) const {
    return slot >= 0 && slot < 3 ? _ids[slot] : 0;
}

LocalTauntSlot::TauntPtr LocalTauntSlot::GetTauntByID(int32_t tauntID) const {
    for (int32_t slot = 0; slot < 3; ++slot) {
        const TauntPtr& t = SlotField(slot);
        if (t && t->ItemID() == tauntID)
            return t;
    }
    return nullptr;
}

void LocalTauntSlot::HandleOnSet(const TauntPtr& newTaunt, int32_t slot) {
    if (!newTaunt) {
        engine::Log::Error("[LocalTauntSlot] HandleOnSet sender is not valid: ");
        return;
    }
    _ids[slot == 0 ? 0 : slot == 1 ? 1 : 2] = newTaunt->ItemID();
}

void LocalTauntSlot::HandleOnUnSet(const TauntPtr& taunt) {
    if (!taunt) {
        engine::Log::Error("[LocalTauntSlot] HandleOnUnSet sender is not valid: ");
        return;
    }
    for (int32_t& id : _ids) {
        if (id == taunt->ItemID()) {
            id = 0;
            return;
        }
    }
}

void LocalTauntSlot::OnLoadUserInventory(const std::vector<TauntPtr>& owned) {
    for (const auto& taunt : owned) {
        if (!taunt)
            continue;
        for (int32_t slot = 0; slot < 3; ++slot) {
            if (_ids[slot] != 0 && _ids[slot] == taunt->ItemID()) {
                SlotField(slot) = taunt;
                // One owned taunt fills only the first slot that names it. With ids 5, 5, 0 and a
                // single taunt 5, slot 0 gets the object and slot 1, if still empty, loses its id
                // below.
                break;
            }
        }
    }
    // Noted once for all slots, so several dropped ids lead to a single SendTaunts.
    bool cleared = false;
    for (int32_t slot = 0; slot < 3; ++slot) {
        // An id that no owned taunt matched is forgotten, so the ids do not name a taunt the
        // player lacks.
        if (_ids[slot] != 0 && !SlotField(slot)) {
            _ids[slot] = 0;
            cleared = true;
        }
    }
    // Only the profile's current slot speaks for the player.
    if (cleared && LocalUser::TauntSlot().get() == this)
        LocalUser::SendTaunts(*this);
}

std::string LocalTauntSlot::ToString() const {
    return fmt::format("[LocalTauntSlot] TauntID0={}, TauntID1={}, TauntID2={}", _ids[0], _ids[1],
                       _ids[2]);
}
