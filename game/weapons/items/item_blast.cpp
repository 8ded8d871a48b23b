/*
 * Works out whom a shot hits, by area or along a ray, and records the hits as targets of a Shot.
 * The three radial functions share one path: look up the weapon's reach, walk the player roster,
 * drop spared friends, then measure distances from a point. They append to the caller's Shot,
 * whose origin and weapon type must already be set, and add nothing when there is no roster or no
 * known reach. StraightShot instead casts a ray and builds its own Shot at the point it meets.
 */
#include "game/weapons/items/item_blast.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/weapons/model/combat_weapon.h"
#include "game/weapons/model/item_tracer.h"
#include "game/weapons/model/weapon_controller.h"

namespace ItemBlast {

namespace {

// As negative numbers these masks select all layers but the few whose bits are clear. The two
// sight masks differ in one layer, which only the bot's includes.
constexpr int32_t kLineOfSightMask = -2821;
constexpr int32_t kBotLineOfSightMask = -2565;
constexpr int32_t kPlayerMask = -773;

// The weapon's medium range. A placed mine or turret is no weapon of the
// set: its kind's own reach stands in, the one the battle server uses.
std::optional<float> DistanceOf(BaseCombatPlayer& shooter, WeaponType type) {
    // A weapon found in the shooter's set decides the reach; the fixed values below serve only
    // when the set has none of this type.
    const WeaponController* set = shooter.GetComponent<WeaponController>();
    if (const std::shared_ptr<CombatWeapon> weapon = set ? set->GetWeaponByType(type) : nullptr)
        return static_cast<float>(weapon->Distance());
    switch (type) {
        case WeaponType::MINE_SPIDER:
            return 6.0f;
        case WeaponType::MINE_TIME:
        case WeaponType::MINE_REMOTE:
            return 10.0f;
        case WeaponType::MINE_ELECTRIC_REMOTE:
        case WeaponType::MINE_TOUCH:
        case WeaponType::MINE_ELECTRIC:
            return 8.0f;
        case WeaponType::TURRET_TESLA:
            return 15.0f;
        case WeaponType::TURRET_MACHINE_GUN:
            return 100.0f;
        default:
            // Without a reach the radial functions return before adding a target.
            return std::nullopt;
    }
}

bool FriendlyFire(const KXPlayerManager& roster) {
    // With no room settings at hand, friendly fire counts as off.
    const MyRoomSetting* room = roster.RoomSettings();
    return room && room->FriendlyFire;
}

// A friend is skipped unless friendly fire is on, he is the shooter, or the
// kind spares nobody.
bool Skipped(const KXPlayerManager& roster, const CombatPlayer& soldier,
             const BaseCombatPlayer& shooter, WeaponType type) {
    if (soldier.IsEnemy() || FriendlyFire(roster) || &soldier == &shooter)
        return false;
    return type != WeaponType::CHARGER && type != WeaponType::MEGA_CHARGER &&
           type != WeaponType::TURRET_TESLA;
}

// RadialShot measures to this raised point, while the nearest and chain searches measure to the
// soldier's own position.
glm::vec3 AimPoint(const CombatPlayer& soldier) {
    return soldier.transform()->position() + glm::vec3(0, 3.5f, 0);
}

ShotTarget PlayerTarget(const CombatPlayer& soldier) {
    ShotTarget t;
    t.TargetID = soldier.playerID;
    t.ItemTimeStamp = -1;
    t.TargetType = ShotTargetType::PLAYER;
    t.TargetTransform = soldier.transform();
    return t;
}

// An item is named by its owner's ID together with its own time stamp; a player target carries -1
// there instead.
ShotTarget ItemTarget(const CombatPlayer& owner, const ItemTracer& item) {
    ShotTarget t;
    t.TargetID = owner.playerID;
    t.ItemTimeStamp = item.TimeStamp();
    t.TargetType = ShotTargetType::PLAYER_ITEM;
    t.TargetTransform = item.transform();
    return t;
}

template <class F>
void ForEachItem(const CombatPlayer& soldier, F&& visit) {
    for (const auto& [stamp, entry] : soldier.RegisteredItems()) {
        // The registry can still list an item whose object is gone or whose life has ended, so the
        // visitor is called only for those that pass these checks.
        engine::GameObject* object = entry.object.Get();
        ItemTracer* item = object ? object->GetComponent<ItemTracer>() : nullptr;
        if (item && item->transform() && !item->Ended())
            visit(entry.type, *item);
    }
}

bool ClearLine(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    // The points all but coincide, so there is no direction to normalise and nothing can stand
    // between them.
    if (length < 1e-6f)
        return true;
    return CheckShotRay(engine::Ray{from, d / length}, length, false);
}

}  // namespace

// True when the way is clear. An obstacle blocks only if it lies more than 5 units short of the
// distance, so a collider at or near the target does not count: for a distance of 20, a hit at 14
// blocks and one at 16 does not.
bool CheckShotRay(const engine::Ray& ray, float distance, bool isBot) {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ray, &hit, distance + 5,
                                  isBot ? kBotLineOfSightMask : kLineOfSightMask))
        return true;
    return !(distance > hit.distance + 5);
}

void RadialShot(BaseCombatPlayer& shooter, Shot& shot) {
    KXPlayerManager* roster = PlayerManager::Instance();
    const std::optional<float> distance = DistanceOf(shooter, shot.GetWeaponType());
    if (!roster || !distance)
        return;
    const WeaponType type = shot.GetWeaponType();
    const float items = *distance;
    // Soldiers are reached half as far again as items: a distance of 10 takes items up to 10 and
    // soldiers up to 15. The rocket launcher has a fixed reach for soldiers but keeps its own
    // distance for items.
    const float reach = type == WeaponType::ROCKET_LAUNCHER ? 30.0f : 1.5f * items;
    for (const auto& [actor, ref] : roster->Players()) {
        const CombatPlayer* soldier = ref.Get();
        if (!soldier || !soldier->gameObject()) {
            engine::Log::Error("[ShotCalculator] KXM-872 RadialShot() enemy == null");
            continue;
        }
        // Skipping a soldier skips his items as well.
        if (Skipped(*roster, *soldier, shooter, type))
            continue;
        if (type != WeaponType::TURRET_TESLA)
            ForEachItem(*soldier, [&](WeaponType kind, const ItemTracer& item) {
                if ((kind == WeaponType::BOMB_LAUNCHER || kind == WeaponType::TURRET_TESLA ||
                     kind == WeaponType::TURRET_MACHINE_GUN) &&
                    glm::distance(item.transform()->position(), shot.Origin()) <= items)
                    shot.AddTarget(ItemTarget(*soldier, item));
            });
        // Death is tested only after the item pass, so the items of a dead owner can still be hit.
        if (!soldier->IsDead() && glm::distance(AimPoint(*soldier), shot.Origin()) <= reach)
            shot.AddTarget(PlayerTarget(*soldier));
    }
}

void NearestRadialShot(BaseCombatPlayer& shooter, Shot& shot) {
    KXPlayerManager* roster = PlayerManager::Instance();
    const std::optional<float> distance = DistanceOf(shooter, shot.GetWeaponType());
    if (!roster || !distance)
        return;
    const WeaponType type = shot.GetWeaponType();
    const float reach = *distance;
    // Shared by items and soldiers, so both compete for the one place. Only a strictly smaller
    // distance replaces it, which leaves the first found as the winner among equals.
    float best = reach;
    std::optional<ShotTarget> nearest;
    for (const auto& [actor, ref] : roster->Players()) {
        const CombatPlayer* soldier = ref.Get();
        if (!soldier || !soldier->gameObject() || Skipped(*roster, *soldier, shooter, type))
            continue;
        if (type != WeaponType::TURRET_TESLA)
            ForEachItem(*soldier, [&](WeaponType kind, const ItemTracer& item) {
                if (kind != WeaponType::TURRET_TESLA && kind != WeaponType::TURRET_MACHINE_GUN)
                    return;
                const float e = glm::distance(item.transform()->position(), shot.Origin());
                if (e < best && e <= reach) {
                    nearest = ItemTarget(*soldier, item);
                    best = e;
                }
            });
        if (soldier->IsDead())
            continue;
        const glm::vec3 at = soldier->transform()->position();
        const float e = glm::distance(at, shot.Origin());
        // The sight line comes last, so a ray is cast only for a soldier who would become the
        // nearest. Items above are taken without that test.
        if (e <= reach && e < best && ClearLine(shot.Origin(), at)) {
            nearest = PlayerTarget(*soldier);
            best = e;
        }
    }
    // Added after the whole roster is seen, so the shot gains one target at most.
    if (nearest)
        shot.AddTarget(*nearest);
}

void ChainRadialShot(BaseCombatPlayer& shooter, Shot& shot) {
    KXPlayerManager* roster = PlayerManager::Instance();
    const std::optional<float> distance = DistanceOf(shooter, shot.GetWeaponType());
    if (!roster || !distance)
        return;
    const WeaponType type = shot.GetWeaponType();
    const float reach = *distance;
    // The start of the next link, moved to each soldier hit. With a reach of 15, soldiers standing
    // 10 and 20 away in one line are both hit, the second being 10 from the first.
    glm::vec3 from = shot.Origin();
    // Soldiers already in the chain. Without it the last one hit, at distance 0 from the new
    // start, would be chosen again.
    std::set<int32_t> hit;
    // Each link adds one soldier, so the roster bounds the chain.
    for (size_t links = 0; links <= roster->Players().size(); ++links) {
        const CombatPlayer* next = nullptr;
        // Reset for each link, so every jump has the full reach.
        float best = reach;
        for (const auto& [actor, ref] : roster->Players()) {
            const CombatPlayer* soldier = ref.Get();
            if (!soldier || !soldier->gameObject() || soldier->IsDead() ||
                hit.count(soldier->playerID) || Skipped(*roster, *soldier, shooter, type))
                continue;
            const glm::vec3 at = soldier->transform()->position();
            const float e = glm::distance(from, at);
            if (e <= reach && e < best && ClearLine(from, at)) {
                next = soldier;
                best = e;
            }
        }
        if (!next)
            return;
        shot.AddTarget(PlayerTarget(*next));
        hit.insert(next->playerID);
        from = next->transform()->position();
    }
}

// Empty when the ray meets nothing. A ray that ends on a wall, a dead soldier or the shooter
// himself still gives a Shot with the point and normal, but without a target.
std::optional<Shot> StraightShot(BaseCombatPlayer& shooter, const engine::Ray& ray,
                                 uint8_t weaponType) {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ray, &hit, engine::Physics::kInfinity, kPlayerMask))
        return std::nullopt;
    Shot shot(hit.point, hit.normal, weaponType);
    engine::GameObject* object = hit.gameObject();
    // The collider may sit on a child of the model, so the soldier is looked for up the hierarchy.
    CombatPlayer* soldier = object ? object->GetComponentInParent<CombatPlayer>() : nullptr;
    if (soldier && soldier != &shooter && !soldier->IsDead())
        shot.AddTarget(PlayerTarget(*soldier));
    return shot;
}

}  // namespace ItemBlast
