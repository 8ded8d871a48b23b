// Weapons on the ground (dropped by the dead, laid out by the map) and the
// projectiles a player has in flight.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::Table;
using rt::Value;

}  // namespace

// Keeps the weapons on the ground and the launches that later blows are checked against. InitDrops
// rebuilds the map's weapon spots, and DropsTick fills each spot that is due, removes expired
// drops and forgets old projectiles. A spot and its drop point at each other, by drop id and spot
// index, so OnPickWeapon can free the spot and start its respawn wait. Launch records a
// projectile, ClaimThrow marks it as announced, and TakeProjectile uses it up when its blow
// arrives.
void BattleRoom::InitDrops() {
    // A new round clears the ground and lays the map's weapons out again.
    for (const auto& [id, d] : drops_)
        SendAll(Event(ev::kRemoveDropWeapon, 0, Value(Table{{modekey::kDropId, id}})), true);
    drops_.clear();
    weaponSpots_.clear();
    if (!map_ || !host_.weaponOfType)
        return;
    for (const WeaponSpot& spot : map_->weapons) {
        if (!(spot.modes & settings_.mode))
            continue;
        // Due at once, so the DropsTick below already lays the weapon out.
        weaponSpots_.push_back({spot.weaponType, spot.position, 0, Now()});
    }
    DropsTick();
}

void BattleRoom::DropsTick() {
    const int64_t now = Now();
    for (auto it = drops_.begin(); it != drops_.end();) {
        // Only drops without a spot carry an end time, so an expiry never has to free a spot.
        if (it->second.goneAtMs == 0 || now < it->second.goneAtMs) {
            ++it;
            continue;
        }
        // The id is copied first, as the erase destroys the entry it is read from.
        const int32_t id = it->first;
        it = drops_.erase(it);
        SendAll(Event(ev::kRemoveDropWeapon, 0, Value(Table{{modekey::kDropId, id}})), true);
    }
    for (size_t i = 0; i < weaponSpots_.size(); ++i) {
        RoomWeaponSpot& spot = weaponSpots_[i];
        if (spot.dropId != 0 || now < spot.backAtMs)
            continue;
        const auto weapon = host_.weaponOfType(spot.type);
        if (!weapon) {
            // The spot is not tried again until InitDrops rebuilds the list.
            spot.backAtMs = INT64_MAX;  // the catalogue has no weapon of that kind
            continue;
        }
        spot.dropId = Drop(*weapon, spot.position, 0, static_cast<int32_t>(i));
    }
    for (auto& [n, a] : actors_)
        std::erase_if(a.projectiles, [&](const Projectile& p) {
            return now > p.atMs + p.lifeMs + kProjectileSlackMs;
        });
    ItemsTick();
}

// Stores and announces a weapon on the ground. A goneAtMs of 0 means it lies until taken, and a
// spot of -1 that it belongs to no map spot.
int32_t BattleRoom::Drop(const WeaponStats& w, const glm::vec3& at, int64_t goneAtMs,
                         int32_t spot) {
    const int32_t id = nextDrop_++;
    DroppedWeapon& d = drops_[id];
    d = {id, w, at, goneAtMs, spot};
    SendAll(Event(ev::kPlayerDropWeapon, 0, Value(DropTable(d))), true);
    return id;
}

Table BattleRoom::DropTable(const DroppedWeapon& d) const {
    return Table{{modekey::kDropId, d.id},
                 {modekey::kDropSystemName, d.weapon.systemName},
                 {modekey::kDropWeaponType, d.weapon.type},
                 {modekey::kDropPosition, battle::PointTable(d.position)}};
}

void BattleRoom::OnPickWeapon(Actor& a, const Table& data) {
    const int32_t* id = data.GetIf<int32_t>(modekey::kDropId);
    if (!id) {
        Refuse(a, ev::kPlayerPickWeapon, "no drop id");
        return;
    }
    auto it = drops_.find(*id);
    if (!a.alive || paused_ || it == drops_.end() || a.zombieKind != zombie::kHuman) {
        Refuse(a, ev::kPlayerPickWeapon, "no such weapon to take");
        return;
    }
    const glm::vec3 gap = it->second.position - a.position;
    // Ground distance and height are tested apart: a gap of (1.5, 2, 2) passes with 2.5 on the
    // ground and 2 in height, though the straight distance is about 3.2.
    if (std::hypot(gap.x, gap.z) > kDropReach || std::abs(gap.y) > kDropReach) {
        Refuse(a, ev::kPlayerPickWeapon, "the weapon is out of reach");
        return;
    }
    const int32_t slot = SlotOfType(it->second.weapon.type);
    // A slot of 0 wraps to a huge index, so the size check below refuses it too.
    const auto index = static_cast<size_t>(slot - 1);
    if (index >= a.profile.weapons.size()) {
        Refuse(a, ev::kPlayerPickWeapon, "no slot for that weapon");
        return;
    }
    // Taken out of the map before anything else changes, so a second request for the same id finds
    // nothing.
    DroppedWeapon taken = std::move(it->second);
    drops_.erase(it);
    if (taken.spot >= 0 && static_cast<size_t>(taken.spot) < weaponSpots_.size()) {
        weaponSpots_[static_cast<size_t>(taken.spot)].dropId = 0;
        weaponSpots_[static_cast<size_t>(taken.spot)].backAtMs = Now() + kWeaponRespawnMs;
    }
    const WeaponStats old = a.profile.weapons[index];
    a.profile.weapons[index] = taken.weapon;
    // The weapon comes fully stocked: magazine 30 and total 100 give 30 loaded and 70 in reserve,
    // while a total of 20 gives 20 and 0.
    a.loaded[index] = std::min(taken.weapon.magazine, taken.weapon.totalAmmo);
    a.reserve[index] = taken.weapon.totalAmmo - a.loaded[index];
    // The old weapon's firing pace must not hold back the new one.
    a.nextShotDueMs[index] = kNoShotYet;
    Table pick = WeaponTable(taken.weapon, slot);
    pick.Set(modekey::kDropId, taken.id);
    SendAll(Event(ev::kPlayerPickWeapon, a.number, Value(std::move(pick))), true);
    // The weapon it replaces lies where the new one was.
    if (!old.Melee())
        Drop(old, taken.position, Now() + kDropLifeMs, -1);
}

// Keeps its own copy of the weapon, so the flight is still judged rightly if the slot's weapon is
// swapped before the blow.
void BattleRoom::Launch(Actor& a, const WeaponStats& w) {
    const int64_t life = w.lifeMs > 0 ? w.lifeMs : 5000;
    a.projectiles.push_back({w.type, Now(), a.position + glm::vec3(0, kEyeHeight, 0), w, life});
}

// Matches a throw's record to a launch not yet recorded. The projectile stays in the list, since
// its blow must still find it.
bool BattleRoom::ClaimThrow(Actor& a, const WeaponStats& w) {
    const int64_t now = Now();
    for (Projectile& p : a.projectiles)
        if (p.type == w.type && !p.recorded && now <= p.atMs + p.lifeMs + kProjectileSlackMs) {
            p.recorded = true;
            return true;
        }
    return false;
}

// Erases the launch it matches, so each launch allows one blow.
bool BattleRoom::TakeProjectile(Actor& a, const WeaponStats& w, const glm::vec3& blowAt) {
    const int64_t now = Now();
    for (auto it = a.projectiles.begin(); it != a.projectiles.end(); ++it) {
        if (it->type != w.type || now > it->atMs + it->lifeMs + kProjectileSlackMs)
            continue;
        // The slack counts as flight time: 400 ms after launch, the reach is that of 1400 ms.
        const float flown = ProjectileReach(it->weapon, now - it->atMs + kProjectileSlackMs);
        // Another projectile of the same type may still fit, so the search goes on.
        if (glm::distance(blowAt, it->origin) > flown + kProjectileSlack)
            continue;
        a.projectiles.erase(it);
        return true;
    }
    return false;
}

std::vector<BattleRoom::Actor*> BattleRoom::BlastVictims(const Actor& shooter, const WeaponStats& w,
                                                         const glm::vec3& at) {
    std::vector<Actor*> out;
    // Sight starts a little above the blast point, so that the surface it lies on does not block
    // it.
    const glm::vec3 from = at + glm::vec3(0, 0.3f, 0);
    const float radius = static_cast<float>(std::max(1, w.radius));
    for (auto& [n, victim] : actors_) {
        if (!victim.alive || n == shooter.number || out.size() >= kMaxShotTargets)
            continue;
        const glm::vec3 chest = victim.position + glm::vec3(0, kChestHeight, 0);
        // The radius is measured to the victim's position, while sight is tested to his chest.
        if (glm::distance(at, victim.position) > radius)
            continue;
        if (!ClearSight(from, chest))
            continue;
        out.push_back(&victim);
    }
    return out;
}

}  // namespace backend::battle
