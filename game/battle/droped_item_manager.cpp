/*
 * Keeps the registry of dropped weapons by drop id and polls, at a set interval, for one the local
 * player stands at. AddDropedItem fills the list, TraceItems stores its find in _lastTracedItem
 * and raises OnNearDropedItem, and both pick-up methods work only while such a find is held.
 * Unregister is the way out for picked-up and removed weapons, and keeps the list and the find in
 * step. A picked-up weapon goes to the caller alive, while RemoveDropedItem and Clear destroy the
 * scene objects.
 */
#include "game/battle/droped_item_manager.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

// [SECTION] dropped weapon

void DropedWeapon::SetParameters(int32_t ownerId, int32_t dropId, std::string systemName,
                                 WeaponType type, const engine::Bounds& pickUpBox) {
    _ownerId = ownerId;
    _dropId = dropId;
    _systemName = std::move(systemName);
    _type = type;
    _additionalBounds = pickUpBox;
}

bool DropedWeapon::isinCheck(const glm::vec3& point) const {
    if (_additionalBounds == engine::Bounds())
        return true;
    return _additionalBounds.Contains(point);
}

std::string DropedWeapon::ToString() const {
    return fmt::format("droped item SystemName:{0}, OwnerID:{1}, DropID:{2}, weaponType:{3}",
                       _systemName, _ownerId, _dropId, static_cast<int>(_type));
}

// [SECTION] registry

DropedItemManager::DropedItemManager(int64_t traceIntervalMs) : _traceUpdateTime(traceIntervalMs) {}

DropedItemManager::~DropedItemManager() = default;

std::vector<std::pair<int32_t, engine::Ref<DropedWeapon>>>::iterator DropedItemManager::Entry(
    int32_t dropId) {
    return std::find_if(_items.begin(), _items.end(),
                        [dropId](const auto& e) { return e.first == dropId; });
}

DropedWeapon* DropedItemManager::Find(int32_t dropId) const {
    for (const auto& [id, weapon] : _items)
        if (id == dropId)
            return weapon.Get();
    return nullptr;
}

bool DropedItemManager::IsItemAlreadyDroped(int32_t dropId) const {
    return std::any_of(_items.begin(), _items.end(),
                       [dropId](const auto& e) { return e.first == dropId; });
}

bool DropedItemManager::AddDropedItem(DropedWeapon* weapon) {
    if (!weapon || IsItemAlreadyDroped(weapon->DropID()))
        return false;
    // The id is kept beside the reference, so an entry can still be found and erased after its
    // weapon's object has gone.
    _items.emplace_back(weapon->DropID(), weapon);
    return true;
}

DropedWeapon* DropedItemManager::Unregister(int32_t dropId) {
    auto it = Entry(dropId);
    if (it == _items.end())
        return nullptr;
    // Read before the erase, which invalidates the iterator. It is null for an entry whose object
    // has gone.
    DropedWeapon* weapon = it->second.Get();
    _items.erase(it);
    if (_lastTracedItem.Get() == weapon)
        _lastTracedItem = nullptr;
    return weapon;
}

void DropedItemManager::RemoveDropedItem(int32_t dropId) {
    if (!IsItemAlreadyDroped(dropId)) {
        engine::Log::Info(
            "<color=#FF0000>You try to delete droped item that already deleted! dropID:{0}</color>",
            dropId);
        return;
    }
    if (DropedWeapon* weapon = Unregister(dropId))
        engine::DestroyImmediate(weapon->gameObject());
    // Also raised when the entry was registered but its object had already gone; an unknown id
    // returned above.
    OnRemoveDropedItem();
}

DropedWeapon* DropedItemManager::PickUpDropedItem(int32_t dropId) {
    DropedWeapon* traced = _lastTracedItem.Get();
    if (!traced)
        return nullptr;
    // The held find only opens the pick-up; the id decides which weapon is taken. With 4 traced
    // and 7 asked for, 7 is handed out if registered.
    if (traced->DropID() != dropId) {
        traced = Find(dropId);
        if (!traced)
            return nullptr;
    }
    Unregister(dropId);
    // Unregister clears the find only when it is the weapon taken out, so this covers the pick-up
    // of another one.
    _lastTracedItem = nullptr;
    OnPickupDropedItem(traced);
    return traced;
}

DropedWeapon* DropedItemManager::PickUpLastDefinedWeapon() {
    DropedWeapon* traced = _lastTracedItem.Get();
    if (!traced)
        return nullptr;
    Unregister(traced->DropID());
    OnPickupDropedItem(traced);
    return traced;
}

void DropedItemManager::TraceItems(int64_t networkTimeMs, std::optional<glm::vec3> localPosition) {
    if (_items.empty())
        return;
    const int64_t gap = networkTimeMs - _lastScanTime;
    // The gap counts in both directions, so a clock set back does not stall the scan. With an
    // interval of 300 and a last scan at 1000, 1300 is skipped while 1301 and 600 both scan.
    if ((gap < 0 ? -gap : gap) <= _traceUpdateTime || OnNearDropedItem.Empty() || !localPosition)
        return;
    if (DropedWeapon* traced = _lastTracedItem.Get()) {
        if (traced->isinCheck(*localPosition)) {
            OnNearDropedItem(traced);
        } else {
            _lastTracedItem = nullptr;
            OnNearDropedItem(nullptr);
        }
    } else {
        // A traced weapon whose object went counts as none: nothing is raised
        // for it, only for the next weapon found.
        for (const auto& [id, weapon] : _items) {
            DropedWeapon* w = weapon.Get();
            if (w && w->isinCheck(*localPosition)) {
                // Stored before the event, so a handler that calls a pick-up method finds the
                // weapon. The break after it also matters: such a handler erases from _items, and
                // the loop must not go on over it.
                _lastTracedItem = w;
                OnNearDropedItem(w);
                break;
            }
        }
    }
    // Set after a fruitless scan too; the early returns leave it alone.
    _lastScanTime = networkTimeMs;
}

void DropedItemManager::Clear() {
    for (auto& [id, weapon] : _items)
        if (DropedWeapon* w = weapon.Get())
            engine::DestroyImmediate(w->gameObject());
    _items.clear();
    _lastTracedItem = nullptr;
}
