/*
 * Weapon ids enter through the JSON constructor and become weapon objects when an inventory load
 * matches them. Changes go through SetSlot and ResetSlot, which keep the id array and the weapon
 * array in step. The local variant changes the slot first, then reports to the server, then raises
 * its event, so a listener reads the finished state. When a timed weapon runs out, Unset brings
 * back the weapon whose id SavePrevWpn stored in the settings, by way of TryToEquipPrevWpn and the
 * single Set.
 */
#include "game/profile/weapon_slot.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/settings/settings.h"
#include "game/profile/equipment_report.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/inventory.h"

namespace {

// Slots count from 1 and the arrays from 0: slot 7 is index 6, while 0 and 8 are refused.
bool InRange(int32_t slot) {
    return slot >= 1 && slot <= WeaponSlot::SLOTS_COUNT;
}

// A duration of 0 seconds means permanent, just like no duration. At -1 second a weapon is still
// timed here, but HasTimeLeft is false for it.
bool IsTimed(const Weapon& w) {
    auto d = w.GetDuration();
    return d && d->TotalSec() != 0;
}

bool HasTimeLeft(const Weapon& w) {
    auto d = w.GetDuration();
    return d && d->TotalSec() > 0;
}

}  // namespace

// [SECTION] WeaponSlot

WeaponSlot::WeaponSlot(const std::vector<WeaponPtr>& weapons) {
    for (const auto& w : weapons) {
        WeaponPtr prev;
        bool changed = false;
        // A null weapon or one with a slot outside 1 to 7 is skipped. When two weapons share a
        // slot, the later one stays.
        SetSlot(w, prev, changed);
    }
    SetDefaultWeapons();
}

WeaponSlot::WeaponSlot(const nlohmann::json& json) {
    // The ids are still 0 at this point, so an inventory that is already initialized fills only
    // the default weapons here. The ids read below wait for the next load.
    FollowInventory();
    for (int32_t n = 1; n <= SLOTS_COUNT; ++n)
        _ids[n - 1] = ReadProfileSlotId(json, fmt::format("id{}", n));
}

void WeaponSlot::FollowInventory() {
    if (Inventory::Instance()->Initialized())
        OnLoadUserInventory(Inventory::Instance()->Weapons());
    // The callback captures this, so the subscription is kept in a member and must not outlive the
    // object.
    _inventoryLoad = Inventory::OnLoad.Subscribe(
        [this](Inventory* inventory) { OnLoadUserInventory(inventory->Weapons()); });
}

int32_t WeaponSlot::WeaponID(int32_t slot) const {
    return InRange(slot) ? _ids[slot - 1] : 0;
}

WeaponSlot::WeaponPtr WeaponSlot::GetWpn(int32_t slot) const {
    return InRange(slot) ? _weapons[slot - 1] : nullptr;
}

// A stored id without an owned match keeps its number, and its weapon pointer stays as it was. The
// default weapon does not replace it, because the id is not 0.
void WeaponSlot::OnLoadUserInventory(const std::vector<WeaponPtr>& owned) {
    for (const auto& weapon : owned) {
        if (!weapon)
            continue;
        for (int32_t i = 0; i < SLOTS_COUNT; ++i) {
            if (_ids[i] != 0 && _ids[i] == weapon->WeaponID()) {
                _weapons[i] = weapon;
                // With id 12 in slots 4 and 5, an owned weapon 12 fills slot 4 only.
                break;
            }
        }
    }
    SetDefaultWeapons();
}

// The first default weapon of the slot in catalogue order wins; null when there is no catalogue or
// no match.
WeaponSlot::WeaponPtr WeaponSlot::GetDefaultWeaponForSlot(int32_t slotID) {
    const IInventoryCatalogue* catalogue = Inventory::Catalogue();
    if (!catalogue)
        return nullptr;
    for (const auto& w : catalogue->Weapons())
        if (w && w->IsDefault() && w->WeaponSlot() == slotID)
            return w;
    return nullptr;
}

void WeaponSlot::SetDefaultWeapons() {
    // Slots 4 to 7 have no fallback, so after a reset they stay null.
    for (int32_t n = 1; n <= 3; ++n)
        if (_ids[n - 1] == 0)
            _weapons[n - 1] = GetDefaultWeaponForSlot(n);
}

bool WeaponSlot::IsDefaultWeaponEquipped(const Weapon& weapon) const {
    const int32_t n = weapon.WeaponSlot();
    if (!weapon.IsDefault() || n < 1 || n > 3 || _ids[n - 1] != 0)
        return false;
    // A slot has several default weapons; only the one in it is equipped.
    const WeaponPtr& held = _weapons[static_cast<size_t>(n - 1)];
    // While id is 0 and no weapon is held yet, a default weapon of this slot counts as equipped.
    return !held || held->WeaponID() == weapon.WeaponID();
}

bool WeaponSlot::IsEquip(const Weapon& weapon) const {
    // Default weapons are tested first, since their slot stores 0 and the id loop below would not
    // find them.
    if (IsDefaultWeaponEquipped(weapon))
        return true;
    for (int32_t id : _ids)
        if (weapon.WeaponID() == id)
            return true;
    return false;
}

// On false nothing has changed, and neither prevWpn nor isChangeIds has been written.
bool WeaponSlot::SetSlot(const WeaponPtr& w, WeaponPtr& prevWpn, bool& isChangeIds) {
    if (!w)
        return false;
    const int32_t n = w->WeaponSlot();
    if (!InRange(n))
        return false;
    // Both outputs must be taken before the two writes below overwrite the old weapon and id.
    prevWpn = _weapons[n - 1];
    // A default weapon is stored as 0 but compared by its id: always a change.
    isChangeIds = _ids[n - 1] != w->WeaponID();
    _ids[n - 1] = w->GetWeaponIDForSlot();
    _weapons[n - 1] = w;
    return true;
}

// The slot is picked by the weapon's slot number alone. isChangeIds comes out false when a default
// weapon was in it, as the stored id was 0 already.
bool WeaponSlot::ResetSlot(const Weapon& w, bool& isChangeIds) {
    const int32_t n = w.WeaponSlot();
    if (!InRange(n))
        return false;
    isChangeIds = _ids[n - 1] != 0;
    _ids[n - 1] = 0;
    _weapons[n - 1].reset();
    return true;
}

std::string WeaponSlot::ToString() const {
    std::string out = "[WeaponSlot: ";
    for (int32_t n = 1; n <= SLOTS_COUNT; ++n) {
        out += fmt::format("WeaponID{}={}, Weapon{}={}", n, _ids[n - 1], n,
                           _weapons[n - 1] ? _weapons[n - 1]->ToString() : "");
        out += n < SLOTS_COUNT ? ", " : "]";
    }
    return out;
}

// [SECTION] LocalWeaponSlot

LocalWeaponSlot::LocalWeaponSlot(const nlohmann::json& json) : WeaponSlot(json) {}

void LocalWeaponSlot::Set(const WeaponPtr& newWpn) {
    if (!newWpn) {
        engine::Log::Error("[LocalWeaponSlot] Set sender is not valid: ");
        return;
    }
    WeaponPtr prevWpn;
    bool changeIds = false;
    const bool ok = SetSlot(newWpn, prevWpn, changeIds);
    equipment_report::Send(GameLogicChangeType::Weapon,
                           equipment_report::SetData(newWpn->WeaponID(), newWpn->WeaponSlot()));
    if (!ok)
        return;
    SavePrevWpn(prevWpn, newWpn);
    OnSet(newWpn, prevWpn, changeIds);
}

// All slots are filled before the first report, and one event covers the batch. One accepted
// weapon is enough to raise it, and it carries the whole list as passed in.
void LocalWeaponSlot::Set(const Weapons& weapons) {
    if (weapons.empty())
        return;
    bool anySet = false, anyChanged = false;
    for (const auto& w : weapons) {
        WeaponPtr prev;
        bool changed = false;
        if (SetSlot(w, prev, changed)) {
            anySet = true;
            anyChanged = anyChanged || changed;
        }
    }
    for (const auto& w : weapons)
        if (w)
            equipment_report::Send(GameLogicChangeType::Weapon,
                                   equipment_report::SetData(w->WeaponID(), w->WeaponSlot()));
    if (anySet)
        OnSlotFullySet(weapons, anyChanged);
}

void LocalWeaponSlot::Unset(const WeaponPtr& weapon, bool tryToEquipPrev) {
    if (!weapon) {
        engine::Log::Error("[LocalWeaponSlot.Unset(...)] weapon is null. tryToEquipPrev={}",
                           tryToEquipPrev ? "True" : "False");
        return;
    }
    // A tick may overshoot below zero; that is run out as well.
    const bool runOut = !weapon->GetDuration() || weapon->GetDuration()->TotalSec() <= 0;
    // On success the inner Set has already reported the change and raised OnSet, so no removal
    // report and no OnUnset follow.
    if (tryToEquipPrev && runOut && TryToEquipPrevWpn(weapon->WeaponSlot()))
        return;
    bool changeIds = false;
    const bool ok = ResetSlot(*weapon, changeIds);
    // The default weapon goes back in before OnUnset, so listeners find the slot already refilled.
    if (ok)
        SetDefaultWeapons();
    equipment_report::Send(GameLogicChangeType::Weapon,
                           equipment_report::RemovalData(weapon->WeaponSlot()));
    if (ok)
        OnUnset(weapon, changeIds);
}

void LocalWeaponSlot::Unset(const Weapons& weapons) {
    if (weapons.empty())
        return;
    bool anyReset = false, anyChanged = false;
    for (const auto& w : weapons) {
        bool changed = false;
        if (w && ResetSlot(*w, changed)) {
            anyReset = true;
            anyChanged = anyChanged || changed;
        }
    }
    // The defaults are restored once, after the last reset, and before any report or event.
    if (anyReset)
        SetDefaultWeapons();
    for (const auto& w : weapons)
        if (w)
            equipment_report::Send(GameLogicChangeType::Weapon,
                                   equipment_report::RemovalData(w->WeaponSlot()));
    if (anyReset)
        OnSlotFullyUnset(weapons, anyChanged);
}

bool LocalWeaponSlot::TryToEquipPrevWpn(int32_t wpnSlot) {
    const int32_t storedId = GetPrevWpnID(wpnSlot);
    // -1 is what GetPrevWpnID returns when no id is stored for the slot.
    if (storedId == -1)
        return false;
    if (const WeaponPtr held = GetWpn(wpnSlot)) {
        // A held weapon with time left is not pushed out, and the stored weapon is not equipped
        // over itself. An empty slot goes straight on to the catalogue search.
        if (HasTimeLeft(*held) || held->WeaponID() == storedId)
            return false;
    }
    const IInventoryCatalogue* catalogue = Inventory::Catalogue();
    if (!catalogue)
        return false;
    WeaponPtr found;
    for (const auto& w : catalogue->Weapons()) {
        if (w && w->WeaponID() == storedId) {
            found = w;
            break;
        }
    }
    // The stored id may name a weapon the player no longer has; only a bought or default one comes
    // back.
    if (!found || (!found->IsBuyed && !found->IsDefault()))
        return false;
    Set(found);
    return true;
}

// Keeps the last permanent weapon across a row of timed ones. Permanent 10 replaced by timed 20
// stores 10; timed 30 replacing 20 leaves 10 in place; a permanent 40 then deletes the key, as
// there is nothing left to return to.
void LocalWeaponSlot::SavePrevWpn(const WeaponPtr& prevWpn, const WeaponPtr& newWpn) {
    if (!prevWpn || !newWpn)
        return;
    if (!IsTimed(*newWpn)) {
        engine::Settings::DeleteKey(FormPrevWpnPrefsKey(newWpn->WeaponSlot()));
        return;
    }
    if (IsTimed(*prevWpn))
        return;
    engine::Settings::SetInt(FormPrevWpnPrefsKey(prevWpn->WeaponSlot()), prevWpn->WeaponID());
}

std::string LocalWeaponSlot::FormPrevWpnPrefsKey(int32_t wpnSlot) {
    return fmt::format("{}_{}", PREV_WPN_ID_PREFS_KEY, wpnSlot);
}

int32_t LocalWeaponSlot::GetPrevWpnID(int32_t wpnSlot) {
    return engine::Settings::GetInt(FormPrevWpnPrefsKey(wpnSlot), -1);
}

// The keys carry the slot number but no player, so one pass over the seven slots removes them all.
void LocalWeaponSlot::CleanPrefsData() {
    for (int32_t n = 1; n <= SLOTS_COUNT; ++n)
        engine::Settings::DeleteKey(FormPrevWpnPrefsKey(n));
}
