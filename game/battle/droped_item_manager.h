#pragma once
// Weapons lying on the battle's ground. The server announces every drop by
// its id and confirms every pick-up and removal; the registry only follows
// it, and finds the weapon the local player stands at so that the battle UI
// can offer (or take back) the pick-up button.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/bounds.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/foundation/weapon_type.h"

// The component on a dropped weapon's scene object.
class DropedWeapon final : public engine::Component {
public:
    // The owner is the actor who dropped the weapon (0: the server's own).
    void SetParameters(int32_t ownerId, int32_t dropId, std::string systemName, WeaponType type,
                       const engine::Bounds& pickUpBox);
    int32_t OwnerID() const { return _ownerId; }
    int32_t DropID() const { return _dropId; }
    const std::string& SystemName() const { return _systemName; }
    WeaponType type() const { return _type; }
    const engine::Bounds& additionalBounds() const { return _additionalBounds; }
    // The all-zero box is reachable from anywhere.
    bool isinCheck(const glm::vec3& point) const;
    std::string ToString() const;

private:
    engine::Bounds _additionalBounds;
    int32_t _ownerId = 0;
    WeaponType _type = WeaponType::NONE;
    int32_t _dropId = 0;
    std::string _systemName;
};

// A map item marker carried by map scenes; nothing in the battle reads it.
class ItemMapXML final : public engine::Component {
public:
    int32_t SubType = 0;
    int32_t Value = 0;
    int32_t RespawnDelay = 15000;  // ms
};

class DropedItemManager {
public:
    static constexpr float AdditionalCheckRange = 35;

    explicit DropedItemManager(int64_t traceIntervalMs);
    ~DropedItemManager();
    DropedItemManager(const DropedItemManager&) = delete;
    DropedItemManager& operator=(const DropedItemManager&) = delete;

    // The weapon the local player stands at, or null once he left it.
    engine::Event<DropedWeapon*> OnNearDropedItem;
    engine::Event<DropedWeapon*> OnPickupDropedItem;
    engine::Event<> OnRemoveDropedItem;

    bool IsItemAlreadyDroped(int32_t dropId) const;
    // False (and nothing registered) for an id already held.
    bool AddDropedItem(DropedWeapon* weapon);
    // Unregisters the weapon and destroys its object; an unknown id only logs.
    void RemoveDropedItem(int32_t dropId);
    // Takes the weapon out as picked up by the local player; null when he
    // stands at none or the id is not registered. The caller destroys it.
    DropedWeapon* PickUpDropedItem(int32_t dropId);
    DropedWeapon* PickUpLastDefinedWeapon();
    // Every frame: networkTimeMs is the battle clock, localPosition the local
    // player's while he lives (none otherwise).
    void TraceItems(int64_t networkTimeMs, std::optional<glm::vec3> localPosition);
    void Clear();

    DropedWeapon* Find(int32_t dropId) const;
    DropedWeapon* LastTracedItem() const { return _lastTracedItem.Get(); }
    size_t Count() const { return _items.size(); }
    int64_t LastScanTime() const { return _lastScanTime; }

private:
    std::vector<std::pair<int32_t, engine::Ref<DropedWeapon>>>::iterator Entry(int32_t dropId);
    DropedWeapon* Unregister(int32_t dropId);

    // In registration order: the first box that holds the player is offered.
    std::vector<std::pair<int32_t, engine::Ref<DropedWeapon>>> _items;
    engine::Ref<DropedWeapon> _lastTracedItem;
    int64_t _traceUpdateTime;
    // Network ms; 64 bits so that the interval keeps its step on a server
    // that has run for weeks.
    int64_t _lastScanTime = 0;
};
