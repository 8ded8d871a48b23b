#pragma once
// The grenade (three), booster (two) and taunt (three) slots, each with the
// signed-in player's local variant. Grenades and boosters name their own
// slot number; the local slots keep the ids of the profile answer and
// resolve them at each inventory load. Taunts go into a slot the caller
// chooses, and a default taunt (id 1) exists. Every change takes effect at
// once, is reported to the game-logic server and raises an event; the
// equipment web calls follow the events.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "game/profile/booster.h"
#include "game/profile/grenade.h"
#include "game/profile/taunt.h"

// Reads a slot id of the profile answer: a JSON number rounded to the
// nearest 32-bit integer (an id above 32767 is kept whole); 0 otherwise.
int32_t ReadProfileSlotId(const nlohmann::json& json, const std::string& key);

// [SECTION] Grenades and boosters

template <class Item, int32_t Count>
class ItemSlots {
public:
    using ItemPtr = std::shared_ptr<Item>;
    static constexpr int32_t SLOT_COUNT = Count;

    virtual ~ItemSlots() = default;

    ItemPtr GetEquipped(int32_t slot) const {
        return slot >= 1 && slot <= Count ? _items[slot - 1] : nullptr;
    }
    int32_t GetID(int32_t slot) const {
        const ItemPtr& item = GetEquipped(slot);
        return item ? item->ItemID() : 0;
    }
    static int32_t GetItemID(const Item* item) { return item ? item->ItemID() : 0; }
    // The slot of the item's number holds an item with the same id.
    bool IsSet(const Item* item) const;
    bool SetSlot(const ItemPtr& item, ItemPtr& prev, bool& isChangeIDs);
    bool ResetSlot(const Item& item, bool& isChangeIDs);

protected:
    static int32_t SlotOf(const Item& item);
    std::array<ItemPtr, Count> _items{};
};

class GrenadeSlot : public ItemSlots<Grenade, 3> {
public:
    static constexpr int32_t MAX_SLOT = 3;
    ItemPtr GetEquippedGrenade(int32_t slot) const { return GetEquipped(slot); }
    int32_t GrenadeID(int32_t slot) const { return GetID(slot); }
};

class BoosterSlot : public ItemSlots<Booster, 2> {
public:
    static constexpr int32_t MAX_SLOT = 3;
    ItemPtr GetEquippedBooster(int32_t slot) const { return GetEquipped(slot); }
    int32_t BoosterID(int32_t slot) const { return GetID(slot); }
};

// The local variant of either family.
template <class Base>
class LocalItemSlots : public Base {
public:
    using typename Base::ItemPtr;

    // The profile's "gr" {"g1".."g3"} or "bo" {"b1", "b2"}.
    LocalItemSlots(const nlohmann::json& json, char keyLetter);

    engine::Event<const ItemPtr&, const ItemPtr&, bool> OnSet;  // new, previous, isChangeIds
    engine::Event<const ItemPtr&, bool> OnUnset;

    void Set(const ItemPtr& item);
    void Unset(const ItemPtr& item);
    // Puts the owned items of the profile's ids into their slots; no event.
    void OnLoadUserInventory(const std::vector<ItemPtr>& owned);
    const std::vector<int32_t>& AjaxSlotIDs() const { return _ajaxSlotIDs; }

protected:
    virtual const char* Name() const = 0;
    virtual const char* ItemWord() const = 0;
    virtual const std::vector<ItemPtr>& Owned() const = 0;
    void FollowInventory();

    std::vector<int32_t> _ajaxSlotIDs;
    engine::Subscription _inventoryLoad;
};

class LocalGrenadeSlot final : public LocalItemSlots<GrenadeSlot> {
public:
    explicit LocalGrenadeSlot(const nlohmann::json& json);
    // After a battle: a used-up grenade gives way to an owned one of its slot.
    void EquipNotEmptyGrenades();
    std::string ToString() const;

private:
    const char* Name() const override { return "LocalGrenadeSlot"; }
    const char* ItemWord() const override { return "grenade"; }
    const std::vector<ItemPtr>& Owned() const override;
};

class LocalBoosterSlot final : public LocalItemSlots<BoosterSlot> {
public:
    explicit LocalBoosterSlot(const nlohmann::json& json);

private:
    const char* Name() const override { return "LocalBoosterSlot"; }
    const char* ItemWord() const override { return "booster"; }
    const std::vector<ItemPtr>& Owned() const override;
};

// [SECTION] Taunts

class TauntSlot {
public:
    using TauntPtr = std::shared_ptr<Taunt>;
    virtual ~TauntSlot() = default;

    TauntPtr Taunt0, Taunt1, Taunt2;
    engine::Event<const TauntPtr&, const TauntPtr&, int32_t> OnSet;  // new, previous, slot
    engine::Event<const TauntPtr&, int32_t> OnUnSet;
    engine::Event<const TauntPtr&, int32_t> OnPlay;

    // Slot 0 and 1 are themselves; any other number is slot 2.
    virtual void Set(const TauntPtr& taunt, int32_t slot);
    virtual void Play(const TauntPtr& taunt);
    virtual void UnSet(const TauntPtr& taunt);
    virtual bool IsSet(const TauntPtr& taunt) const;
    TauntPtr& SlotField(int32_t slot);
    const TauntPtr& SlotField(int32_t slot) const;
};

class LocalTauntSlot final : public TauntSlot {
public:
    // The profile's "taun" {"i0", "i1", "i2"}.
    explicit LocalTauntSlot(const nlohmann::json& json);

    int32_t TauntID(int32_t slot) const;
    TauntPtr GetTauntByID(int32_t tauntID) const;
    // Owned taunts into the slots of their ids; an id not owned becomes 0
    // and the corrected ids go to the web API.
    void OnLoadUserInventory(const std::vector<TauntPtr>& owned);
    std::string ToString() const;

private:
    void HandleOnSet(const TauntPtr& newTaunt, int32_t slot);
    void HandleOnUnSet(const TauntPtr& taunt);

    std::array<int32_t, 3> _ids{};
    engine::Subscription _inventoryLoad;
    engine::Subscriptions _own;
};
