/*
 * Holds the parts fitted to a weapon, one per part type, and for the local player keeps them in
 * step with the server. WeaponPartSlot is the plain store, filled from the inventory record by
 * catalogue lookup. LocalWeaponPartSlot changes the store first, sends the ids of all the slots,
 * and on a refusal or a failed request puts the old part back. Only one request per weapon runs at
 * a time, and OnSet or OnUnset tells listeners how it ended.
 */
#include "game/profile/weapon_part_slot.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax.h"
#include "game/net/json_helper.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/profile/equipment_report.h"
#include "game/profile/inventory.h"
#include "game/profile/json_inventory.h"
#include "game/profile/weapon.h"

// [SECTION] WeaponPartSlot

int32_t WeaponPartSlot::SlotOf(WeaponPart::Type type) {
    // Slots count from 1 and share the part type's number, so MUZZLE is slot 2, kept at index 1 of
    // _parts. A 0 means no slot, as for NONE, and callers test for it before indexing.
    const auto n = static_cast<int32_t>(type);
    return n >= 1 && n <= MAX_SLOT ? n : 0;
}

// A slot number out of range gives null rather than reading past the array, so SlotOf's 0 can be
// passed straight in.
WeaponPartSlot::PartPtr WeaponPartSlot::GetWeaponPart(int32_t slot) const {
    return slot >= 1 && slot <= MAX_SLOT ? _parts[slot - 1] : nullptr;
}

int32_t WeaponPartSlot::WeaponPartID(int32_t slot) const {
    return GetWeaponPartID(GetWeaponPart(slot).get());
}

WeaponPartSlot::PartPtr WeaponPartSlot::GetEquippedWeaponPart(WeaponPart::Type type) const {
    return GetWeaponPart(SlotOf(type));
}

bool WeaponPartSlot::IsSet(const WeaponPart* wp) const {
    if (!wp) {
        engine::Log::Error("[WeaponPartSlot.IsSet(...)] part is null");
        return false;
    }
    const int32_t n = SlotOf(wp->PartType);
    // Ids are compared, not pointers, so another object with the same part id counts as set.
    return n != 0 && WeaponPartID(n) == wp->PartID();
}

bool WeaponPartSlot::IsSet(WeaponPart::Type partType) const {
    const int32_t n = SlotOf(partType);
    return n != 0 && WeaponPartID(n) != 0;
}

void WeaponPartSlot::Parse(const GameLogic::JSON::JSON_InventoryWeapon& invWpn) {
    const std::array<int32_t, MAX_SLOT> ids = {invWpn.s1, invWpn.s2, invWpn.s3,
                                               invWpn.s4, invWpn.s5, invWpn.s6};
    for (int32_t n = 1; n <= MAX_SLOT; ++n)
        FindInShopAndSet(ids[n - 1], n);
}

// An id of 0 returns early and leaves the slot as it stands. Any other id either fills the slot
// with the catalogue's part or, when there is no catalogue or no such part, empties it and reports
// that. The slot comes from the caller, not from the part's own type.
void WeaponPartSlot::FindInShopAndSet(int32_t partID, int32_t slot) {
    if (partID == 0 || slot < 1 || slot > MAX_SLOT)
        return;
    PartPtr& field = _parts[slot - 1];
    if (const IInventoryCatalogue* catalogue = Inventory::Catalogue()) {
        const auto& parts = catalogue->WeaponParts();
        auto it = std::find_if(parts.begin(), parts.end(),
                               [partID](const PartPtr& p) { return p && p->PartID() == partID; });
        if (it != parts.end()) {
            field = *it;
            return;
        }
    }
    field.reset();
    ExceptionAnalytic::Instance()->AddException(fmt::format(
        "[WeaponPartSlot.FindInShopAndSet(...)] part {} is not in the shop catalogue; slot {} "
        "is now empty",
        partID, slot));
}

bool WeaponPartSlot::SetSlot(const PartPtr& newW) {
    PartPtr prev;
    bool changed = false;
    return SetSlot(newW, prev, changed);
}

// The slot follows from the part's type. On false, for a null part or a type without a slot,
// neither output is written. isChangeIDs tells whether the id differs: replacing part 12 by 15
// gives true, by 12 again false.
bool WeaponPartSlot::SetSlot(const PartPtr& newW, PartPtr& prevWP, bool& isChangeIDs) {
    const int32_t n = newW ? SlotOf(newW->PartType) : 0;
    if (n == 0)
        return false;
    // The old part is read before the slot is overwritten, as the caller needs it to undo the
    // change.
    prevWP = _parts[n - 1];
    isChangeIDs = GetWeaponPartID(prevWP.get()) != newW->PartID();
    _parts[n - 1] = newW;
    return true;
}

// Empties the slot of wp's type whichever part is in it; Unset checks beforehand that it is this
// one. isChangeIDs is true when the slot was occupied.
bool WeaponPartSlot::ResetSlot(const WeaponPart& wp, bool& isChangeIDs) {
    const int32_t n = SlotOf(wp.PartType);
    if (n == 0)
        return false;
    isChangeIDs = WeaponPartID(n) != 0;
    _parts[n - 1].reset();
    return true;
}

std::string WeaponPartSlot::ToString() const {
    return fmt::format("[WeaponPartSlot] 1={}, 2={}, 3={}, 4={}, 5={}, 6={}", WeaponPartID(1),
                       WeaponPartID(2), WeaponPartID(3), WeaponPartID(4), WeaponPartID(5),
                       WeaponPartID(6));
}

// [SECTION] LocalWeaponPartSlot

LocalWeaponPartSlot::LocalWeaponPartSlot(const Weapon& wpn) : _wpn(wpn) {}

// Request handlers capture this and may run after the weapon is gone. They look at this flag first
// and then do nothing.
LocalWeaponPartSlot::~LocalWeaponPartSlot() {
    *_alive = false;
}

// Sends the slots as they are now, so the caller must change the store first. The callback gets
// true with the answer's text whenever the request completes, even if the server refused, and
// false with an empty text when it fails.
void LocalWeaponPartSlot::Send(std::function<void(bool ok, const std::string& answer)> done) {
    const std::string url = WebUrls::SET_WEAPON_PART() +
                            RequestKeys::Param(RequestKeys::WeaponID, _wpn.WeaponID()) +
                            RequestKeys::SlotsID(WeaponPartID(1), WeaponPartID(2), WeaponPartID(3),
                                                 WeaponPartID(4), WeaponPartID(5), WeaponPartID(6));
    // Set before the request starts: a handler that ran during Ajax::Request would clear it, and
    // setting it afterwards would block the weapon for good.
    _pending = true;
    auto request = std::make_shared<AjaxRequest>(url, std::any(_wpn.WeaponID()));
    std::weak_ptr<bool> alive = _alive;
    // Shared so that both handlers can hold the one callback.
    auto finish = std::make_shared<std::function<void(bool, const std::string&)>>(std::move(done));
    request->OnComplete += [this, alive, finish](const AjaxResult& result, AjaxRequest&) {
        if (auto a = alive.lock(); a && *a) {
            // Cleared before the callback, so a listener reached through it can start the next
            // change at once.
            _pending = false;
            (*finish)(true, result.ToString());
        }
    };
    request->OnFail += [this, alive, finish](const AjaxResult&, AjaxRequest&) {
        if (auto a = alive.lock(); a && *a) {
            _pending = false;
            (*finish)(false, std::string());
        }
    };
    Ajax::Request(request);
}

// False means that nothing was started and OnSet stays silent. True means that OnSet reports the
// outcome, which may still be a failure.
bool LocalWeaponPartSlot::Set(const PartPtr& part) {
    if (!part)
        return false;
    const bool fits = std::any_of(part->AllowedWeapons.begin(), part->AllowedWeapons.end(),
                                  [this](const auto& weak) {
                                      // A weapon that no longer exists locks to null and does not
                                      // count as a fit.
                                      const auto w = weak.lock();
                                      return w && w->WeaponID() == _wpn.WeaponID();
                                  });
    if (!fits) {
        engine::Log::Error("[LocalWeaponPartSlot.Set(...)] part {} does not fit weapon {}",
                           part->PartID(), _wpn.WeaponID());
        return false;
    }
    // A second change during a request is refused, not queued. Otherwise undoing the first could
    // overwrite the newer part. OnSet gets the part now in the slot as the previous one.
    if (_pending) {
        engine::Log::Warning(
            "[LocalWeaponPartSlot.Set(...)] weapon {} has a part request under way",
            _wpn.WeaponID());
        OnSet(&_wpn, part, GetEquippedWeaponPart(part->PartType), false);
        return true;
    }
    PartPtr prevPart;
    bool changed = false;
    if (!SetSlot(part, prevPart, changed))
        return false;
    // The slot already shows the new part while the answer is awaited. The captured pointers keep
    // both parts alive until then.
    Send([this, part, prevPart](bool ok, const std::string& answer) {
        OnWeaponPartHasBeenSet(ok, answer, part, prevPart);
    });
    return true;
}

void LocalWeaponPartSlot::OnWeaponPartHasBeenSet(bool ok, const std::string& answer,
                                                 const PartPtr& newPart, const PartPtr& prevPart) {
    // With exceptions turned off, a text that is not JSON, such as the empty one of a failed
    // request, gives a discarded value instead of throwing.
    nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (!ok || !JSONHelper::IsResultTrue(parsed)) {
        // If the slot held part 14 and part 20 was refused, 14 goes back. A slot that was empty
        // has no part to pass to SetSlot, which ignores null, so it is cleared directly.
        if (prevPart)
            SetSlot(prevPart);
        else if (const int32_t n = SlotOf(newPart->PartType))
            _parts[n - 1].reset();
        engine::Log::Error("[LocalWeaponPartSlot.OnWeaponPartHasBeenSet(...)] ERROR. Response: {}",
                           ok ? answer : std::string("no answer"));
        OnSet(&_wpn, newPart, prevPart, false);
        return;
    }
    JSONHelper::SendChangeRequest(parsed);
    OnSet(&_wpn, newPart, prevPart, true);
    // Sent only once the server has accepted the part: the weapon's slot, the part's type and its
    // id.
    equipment_report::Send(GameLogicChangeType::WeaponPart,
                           engine::realtime::ObjectArray{
                               engine::realtime::Value(_wpn.WeaponSlot()),
                               engine::realtime::Value(static_cast<uint8_t>(newPart->PartType)),
                               engine::realtime::Value(newPart->PartID())});
}

// Returns as Set does: false without an event, true when OnUnset reports the outcome. A null part
// is caught before IsSet and logged as 0.
bool LocalWeaponPartSlot::Unset(const PartPtr& part) {
    if (!part || !IsSet(part.get())) {
        engine::Log::Error("[LocalWeaponPartSlot.Unset(...)] part {} is not set on weapon {}",
                           part ? part->PartID() : 0, _wpn.WeaponID());
        return false;
    }
    if (_pending) {
        engine::Log::Warning(
            "[LocalWeaponPartSlot.Unset(...)] weapon {} has a part request under way",
            _wpn.WeaponID());
        OnUnset(&_wpn, part, false);
        return true;
    }
    bool changed = false;
    if (!ResetSlot(*part, changed))
        return false;
    // The slot is already empty here, so the request carries 0 for it. The captured part is what a
    // refusal restores.
    Send([this, part](bool ok, const std::string& answer) {
        OnWeaponPartHasBeenUnset(ok, answer, part);
    });
    return true;
}

void LocalWeaponPartSlot::OnWeaponPartHasBeenUnset(bool ok, const std::string& answer,
                                                   const PartPtr& part) {
    nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (!ok || !JSONHelper::IsResultTrue(parsed)) {
        // No previous part is needed: the removed part's own type leads back to its slot.
        SetSlot(part);
        engine::Log::Error(
            "[LocalWeaponPartSlot.OnWeaponPartHasBeenUnset(...)] ERROR. Response: {}",
            ok ? answer : std::string("no answer"));
        OnUnset(&_wpn, part, false);
        return;
    }
    JSONHelper::SendChangeRequest(parsed);
    OnUnset(&_wpn, part, true);
    // The same report as for setting a part, with id 0 for the emptied slot. The braces keep it an
    // int32_t, like the id sent when a part is set.
    equipment_report::Send(
        GameLogicChangeType::WeaponPart,
        engine::realtime::ObjectArray{engine::realtime::Value(_wpn.WeaponSlot()),
                                      engine::realtime::Value(static_cast<uint8_t>(part->PartType)),
                                      engine::realtime::Value(int32_t{0})});
}
