#pragma once
// The seven weapon slots: per slot the weapon id the server stores (0 for
// an empty slot or its default weapon) and the catalogue weapon. Slots 1 to
// 3 fall back to the catalogue's default weapon of the slot. The local
// variant is the signed-in player's: it reports every change to the
// game-logic server, remembers per slot the permanent weapon a timed one
// replaced (so it comes back when the timed one runs out) and raises the
// events the equipment web call follows.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "game/profile/weapon.h"

class Inventory;

class WeaponSlot {
public:
    static constexpr int32_t SLOTS_COUNT = 7;
    using WeaponPtr = std::shared_ptr<Weapon>;

    WeaponSlot() = default;
    // SetSlot for each weapon, then the default weapons.
    explicit WeaponSlot(const std::vector<WeaponPtr>& weapons);
    // The profile's "weap" {"id1".."id7"}: the ids only, resolved at the
    // next inventory load.
    explicit WeaponSlot(const nlohmann::json& json);
    virtual ~WeaponSlot() = default;

    int32_t WeaponID(int32_t slot) const;
    WeaponPtr GetWpn(int32_t slot) const;

    // Matches the stored ids against the owned weapons (one weapon fills at
    // most one slot), then the default weapons.
    void OnLoadUserInventory(const std::vector<WeaponPtr>& owned);
    static WeaponPtr GetDefaultWeaponForSlot(int32_t slotID);
    void SetDefaultWeapons();
    bool IsEquip(const Weapon& weapon) const;
    bool IsDefaultWeaponEquipped(const Weapon& weapon) const;
    bool SetSlot(const WeaponPtr& w, WeaponPtr& prevWpn, bool& isChangeIds);
    bool ResetSlot(const Weapon& w, bool& isChangeIds);
    virtual std::string ToString() const;

protected:
    // Resolution at each inventory load, for as long as this object lives.
    void FollowInventory();

    std::array<int32_t, SLOTS_COUNT> _ids{};
    std::array<WeaponPtr, SLOTS_COUNT> _weapons{};
    engine::Subscription _inventoryLoad;
};

class LocalWeaponSlot final : public WeaponSlot {
public:
    static constexpr const char* PREV_WPN_ID_PREFS_KEY = "PREV_WPN_ID_PREFS_KEY";
    using Weapons = std::vector<WeaponPtr>;

    explicit LocalWeaponSlot(const nlohmann::json& json);

    engine::Event<const WeaponPtr&, const WeaponPtr&, bool> OnSet;  // new, previous, changeIds
    engine::Event<const WeaponPtr&, bool> OnUnset;                  // the weapon taken off
    engine::Event<const Weapons&, bool> OnSlotFullySet;
    engine::Event<const Weapons&, bool> OnSlotFullyUnset;

    void Set(const WeaponPtr& newWpn);
    void Set(const Weapons& weapons);
    void Unset(const WeaponPtr& weapon, bool tryToEquipPrev);
    void Unset(const Weapons& weapons);
    bool TryToEquipPrevWpn(int32_t wpnSlot);
    void SavePrevWpn(const WeaponPtr& prevWpn, const WeaponPtr& newWpn);
    static std::string FormPrevWpnPrefsKey(int32_t wpnSlot);
    static int32_t GetPrevWpnID(int32_t wpnSlot);
    static void CleanPrefsData();
};
