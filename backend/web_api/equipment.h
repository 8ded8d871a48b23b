#pragma once
// The equipment writes of the web API ("pl"): worn items ("sview"), weapon
// slots ("sweap"), taunts ("staunt"), a grenade ("sgrenade") or booster
// ("sboster") slot and a weapon's parts ("swepart"). Each refuses an item
// the account does not own (default weapons, ids below 10, and the default
// taunt, id 1, need no owning; 0 is an empty slot) and keeps the new state
// in the store before it answers. The profile answer reads it back.
// Safe from any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backend/store/store.h"
#include "backend/web/web_route.h"
#include "backend/web/web_server.h"

namespace backend {

class EquipmentService {
public:
    // The count of an owned item of an inventory kind ("we", "wr", "ta",
    // "wep", "gr", "bo"; 1 for an item without a count), none when the
    // account does not own it.
    using OwnedCount =
        std::function<std::optional<int32_t>(uint32_t userId, std::string_view kind, int32_t id)>;
    // Stores a weapon's six part ids; false when the weapon is not owned.
    using PutWeaponParts =
        std::function<bool(uint32_t userId, int32_t weaponId, const std::array<int32_t, 6>&)>;

    void Attach(Store& store, OwnedCount owned, PutWeaponParts putParts);
    void Register(WebServer& server);

    // Gives a new account its starting equipment once.
    void EnsureAccount(uint32_t userId);
    // The profile answer's members: "view", "weap", "taun", "gr", "bo".
    Json Members(uint32_t userId);

    // The worn-item kinds in the order of the "sview" query.
    static constexpr std::array<const char*, 9> kViewKeys = {
        "hat", "mask", "gloves", "shirt", "pants", "boots", "backpack", "other", "head"};

    Json SetView(const WebRequest& request);
    Json SetWeapons(const WebRequest& request);
    Json SetTaunts(const WebRequest& request);
    Json SetGrenade(const WebRequest& request);
    Json SetBooster(const WebRequest& request);
    Json SetWeaponPart(const WebRequest& request);

private:
    bool Owns(uint32_t userId, std::string_view kind, int32_t id) const;
    Store* AttachedStore();
    // A single-slot write of the grenade or booster family.
    Json SetCounted(const WebRequest& request, const char* family, const char* letter,
                    int32_t slots, std::string_view kind);

    std::mutex mutex_;
    Store* store_ = nullptr;
    OwnedCount owned_;
    PutWeaponParts putParts_;
};

}  // namespace backend
