/*
 * Works out what a shot meets and writes the hit point, flight and targets into a Shot record.
 * Direct fire casts a ray or a sphere and tells the collider by its object's name; launches build
 * a path with start and end times. The team and area routines take a Shot that already exists and
 * drop or add targets, so they run after it has been made. Area routines measure from the shot's
 * origin, walk the soldiers in the player roster with the range of the shooter's own weapon, and
 * add nothing when the roster or that weapon is missing. Nothing is kept here between calls.
 */
#include "game/weapons/shooting/shot_calculator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/tutorial_flag.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/weapons/model/combat_weapon.h"
#include "game/weapons/model/item_tracer.h"
#include "game/weapons/model/weapon_controller.h"

namespace {

// Names are compared whole and with case, so a collider renamed in a model stops being a soldier
// part: StraightScan then ignores it and StraightShot records it as a wall.
constexpr std::array<std::string_view, 15> kSoldierParts = {
    "Bip01",           "Bip01 Head",      "Bip01 Spine2",  "Bip01 L UpperArm", "Bip01 R UpperArm",
    "Bip01 L Forearm", "Bip01 R Forearm", "Bip01 L Thigh", "Bip01 R Thigh",    "Bip01 L Calf",
    "Bip01 R Calf",    "ShipBase",        "ShipCabin",     "ShipEngine",       "ShipModel"};

constexpr float kRad2Deg = 57.29578f;

// A name shorter than the prefix is fine: substr stops at the end and the comparison fails.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

KXPlayerManager* Roster() {
    return PlayerManager::Instance();
}

// Missing room settings count as friendly fire off.
bool FriendlyFire(const KXPlayerManager& roster) {
    return roster.RoomSettings() && roster.RoomSettings()->FriendlyFire;
}

MapMode::MODE GameMode(const KXPlayerManager& roster) {
    return roster.RoomSettings() ? roster.RoomSettings()->GameMode() : MapMode::MODE::NONE;
}

// Whether a hit on `target` counts for the team rules of a gun or a blast.
bool TeamAllows(const KXPlayerManager& roster, const BaseCombatPlayer& shooter,
                const CombatPlayer& target) {
    // One of four grounds is enough: another team, team 0 outside tower defense, the shooter
    // himself, or friendly fire. Two soldiers of team 0 can hit each other in a mode without
    // teams, but in tower defense they need friendly fire. Without room settings the mode is NONE,
    // so team 0 still counts as free for all.
    return target.Team() != shooter.Team() ||
           (shooter.Team() == 0 && GameMode(roster) != MapMode::MODE::TOWER_DEFENSE) ||
           &target == &shooter || FriendlyFire(roster);
}

// The collider's name and the tracer's weapon type must agree: "Mine" with a turret type gives
// false, and Classify then reports no target.
bool IsItemFamily(std::string_view name, WeaponType type) {
    if (name == "Grenade")
        return type == WeaponType::BOMB_LAUNCHER;
    if (name == "Turret")
        return type == WeaponType::TURRET_MACHINE_GUN || type == WeaponType::TURRET_TESLA;
    if (name == "Mine")
        return type == WeaponType::MINE_SPIDER || type == WeaponType::MINE_ELECTRIC_REMOTE ||
               type == WeaponType::MINE_TIME || type == WeaponType::MINE_TOUCH ||
               type == WeaponType::MINE_REMOTE || type == WeaponType::MINE_ELECTRIC;
    return false;
}

// The player whose live items hold this object.
CombatPlayer* OwnerOf(const engine::GameObject& item) {
    // Walks the live items of the whole roster and compares object addresses, so the cost grows
    // with soldiers times items. It runs only for a hit on an item collider.
    KXPlayerManager* roster = Roster();
    if (!roster)
        return nullptr;
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* p = ref.Get();
        if (!p)
            continue;
        for (const auto& [stamp, it] : p->RegisteredItems())
            if (it.object.Get() == &item)
                return p;
    }
    return nullptr;
}

// The tracer's stamp wins over the key in the owner's item list. Classify reports the tracer's
// stamp too, so RadialShot can match a direct hit with the same item found by the area walk.
int64_t StampOf(const engine::GameObject& object, int64_t key) {
    if (auto* tracer = object.GetComponent<ItemTracer>())
        return tracer->TimeStamp();
    return key;
}

// Recognised without a target means a known kind of collider whose owner could not be found.
// StraightShot must tell this from an unknown collider, which it records as a wall or gate.
struct Classified {
    bool recognised = false;
    std::optional<ShotTarget> target;
};

// What a hit collider is, by the name of its object.
Classified Classify(engine::Transform& hit, std::string& trail) {
    // Tries items, then monsters, then soldier parts. Each branch adds its mark to trail, which
    // CrossbowShot puts in its error report.
    Classified out;
    const std::string& name = hit.gameObject()->name();
    if (name == "Grenade" || name == "Turret" || name == "Mine") {
        trail += name == "Grenade" ? "_S23" : name == "Turret" ? "_S24" : "_S25";
        out.recognised = true;
        // The named collider is a child of the item; the tracer and the object registered with the
        // owner are on its parent.
        engine::Transform* parent = hit.parent();
        ItemTracer* tracer = parent ? parent->gameObject()->GetComponent<ItemTracer>() : nullptr;
        if (!tracer || !IsItemFamily(name, tracer->WeaponType()))
            return out;
        CombatPlayer* owner = OwnerOf(*parent->gameObject());
        if (!owner)
            return out;
        ShotTarget t;
        t.TargetType = ShotTargetType::PLAYER_ITEM;
        t.TargetID = owner->playerID;
        t.ItemTimeStamp = tracer->TimeStamp();
        t.TargetTransform = parent;
        out.target = t;
        return out;
    }
    if (name == "Monster") {
        trail += "_S3";
        out.recognised = true;
        engine::Transform* parent = hit.parent();
        // A monster's CombatPlayer is looked for on the direct parent only, unlike a soldier's,
        // which SoldierOf also seeks one level higher.
        CombatPlayer* p = parent ? parent->gameObject()->GetComponent<CombatPlayer>() : nullptr;
        if (!p)
            return out;
        ShotTarget t;
        t.TargetType = ShotTargetType::BOT;
        t.TargetID = p->playerID;
        t.ItemTimeStamp = -1;
        t.TargetTransform = p->transform();
        out.target = t;
        return out;
    }
    if (ShotCalculator::IsSoldierPart(name)) {
        trail += "S1";
        out.recognised = true;
        CombatPlayer* p = ShotCalculator::SoldierOf(hit);
        if (!p)
            return out;
        ShotTarget t;
        t.TargetType = ShotTargetType::PLAYER;
        t.TargetID = p->playerID;
        t.ItemTimeStamp = -1;
        t.TargetTransform = p->transform();
        // Only soldier hits carry a zone, taken from the part that was struck.
        t.HitZone = ShotCalculator::ZoneOf(name);
        out.target = t;
    }
    return out;
}

// A radius of zero or less becomes a plain ray, so callers can ask for an exact line without a
// second code path.
bool SphereOrRay(const engine::Ray& ray, float radius, engine::RaycastHit* hit, float distance,
                 int32_t mask) {
    if (radius <= 0)
        return engine::Physics::Raycast(ray, hit, distance, mask);
    return engine::Physics::SphereCast(ray.origin, radius, ray.direction, hit, distance, mask);
}

// A zero vector gives zero instead of a division by zero; RocketShot and GrenadeShot rely on this
// for a point already reached or a grenade at rest.
glm::vec3 Unit(const glm::vec3& v) {
    const float l = glm::length(v);
    return l > 0 ? v / l : glm::vec3(0);
}

glm::vec3 AimPoint(const engine::Transform& root) {
    return root.position() + glm::vec3(0, ShotCalculator::kAimHeight, 0);
}

// The soldiers an area routine walks, with the friend rule applied: a
// friend counts only with friendly fire on, when he is the shooter, or for
// the types listed.
template <class F>
void ForEachEligible(const KXPlayerManager& roster, const BaseCombatPlayer& shooter,
                     bool friendsForType, F&& each) {
    // Dead soldiers are passed on as well, because the items they left can still be hit. The
    // callbacks have to test IsDead themselves before they add the soldier.
    const bool ff = FriendlyFire(roster);
    for (const auto& [actor, ref] : roster.Players()) {
        // A soldier object gone from under the roster is skipped, not fatal:
        // the rest of the blast still counts.
        CombatPlayer* p = ref.Get();
        if (!p)
            continue;
        const bool self = p == &shooter;
        if (!p->IsEnemy() && !ff && !self && !friendsForType)
            continue;
        each(*p, self);
    }
}

// Live items of a soldier that still have an object.
template <class F>
void ForEachItem(const CombatPlayer& p, F&& each) {
    // Items whose object is already gone are skipped, so the callback can use the object without a
    // check.
    for (const auto& [key, item] : p.RegisteredItems()) {
        engine::GameObject* object = item.object.Get();
        if (!object)
            continue;
        each(*object, item.type, StampOf(*object, key));
    }
}

// Mines are left out, so blasts and cones do not pick them up. NearestRadialShot uses the narrower
// IsTurret instead.
bool IsAreaItem(WeaponType t) {
    return t == WeaponType::BOMB_LAUNCHER || t == WeaponType::TURRET_TESLA ||
           t == WeaponType::TURRET_MACHINE_GUN;
}
bool IsTurret(WeaponType t) {
    return t == WeaponType::TURRET_TESLA || t == WeaponType::TURRET_MACHINE_GUN;
}

// TargetTransform is left unset; ChainRadialShot fills it in itself.
ShotTarget PlayerTarget(const CombatPlayer& p) {
    ShotTarget t;
    t.TargetType = ShotTargetType::PLAYER;
    t.TargetID = p.playerID;
    return t;
}
ShotTarget ItemTarget(const CombatPlayer& owner, int64_t stamp) {
    ShotTarget t;
    t.TargetType = ShotTargetType::PLAYER_ITEM;
    t.TargetID = owner.playerID;
    t.ItemTimeStamp = stamp;
    return t;
}

float AngleDegrees(const glm::vec3& a, const glm::vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    // A vector without length has no direction, so the angle is taken as 0 and passes a cone test.
    if (la <= 0 || lb <= 0)
        return 0;
    // Rounding can push the cosine of two parallel vectors slightly past 1, where acos gives NaN,
    // hence the clamp. Perpendicular vectors give 90.
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * kRad2Deg;
}

}  // namespace

// [SECTION] names

bool ShotCalculator::IsSoldierPart(std::string_view name) {
    return std::find(kSoldierParts.begin(), kSoldierParts.end(), name) != kSoldierParts.end();
}

// Names without a case of their own fall to BASE, such as "Bip01 Spine2" or "Bip01 L Calf".
PlayerHitZone ShotCalculator::ZoneOf(std::string_view name) {
    if (name == "Bip01 Head")
        return PlayerHitZone::CABIN;
    if (name == "Bip01" || name == "ShipEngine")
        return PlayerHitZone::ENGINE;
    return PlayerHitZone::BASE;
}

// Looks at the grandparent first and then at the parent, and no higher. A part nested deeper
// yields null, and the hit then has no player.
CombatPlayer* ShotCalculator::SoldierOf(const engine::Transform& part) {
    engine::Transform* parent = part.parent();
    if (!parent)
        return nullptr;
    if (engine::Transform* grand = parent->parent())
        if (auto* p = grand->gameObject()->GetComponent<CombatPlayer>())
            return p;
    return parent->gameObject()->GetComponent<CombatPlayer>();
}

// -1 means no one to shoot at: dead soldiers and friends are hidden from the scan this way.
int32_t ShotCalculator::GetPlayerID(const CombatPlayer& player) {
    if (player.IsDead() || !player.IsEnemy())
        return -1;
    return player.playerID;
}

int64_t ShotCalculator::NetworkTime() {
    TimeManager* clock = TimeManager::Instance();
    return clock ? clock->NetworkTime() : 0;
}

// [SECTION] direct fire

int32_t ShotCalculator::StraightScan(const engine::Ray& ray, WeaponType type, float distance,
                                     bool isBot) {
    // Looks for an enemy along the ray and gives his id or -1. Only the nearest collider counts,
    // so a wall in front of an enemy gives -1.
    const int32_t mask = isBot ? kBotMask : kPlayerMask;
    // The sweep is 0.25 wide in radius for most weapons and 1.5 for hand weapons, which need less
    // exact aim. A sniper rifle gets radius 0 and so a plain ray.
    float radius = 0.25f;
    if (type == WeaponType::ONE_HANDED_COLD_ARMS || type == WeaponType::TWO_HANDED_COLD_ARMS)
        radius = 1.5f;
    else if (type == WeaponType::SNIPER_RIFLE)
        radius = 0;
    engine::RaycastHit hit;
    if (!SphereOrRay(ray, radius, &hit, distance, mask))
        return -1;
    engine::Transform* t = hit.transform();
    if (!t || !IsSoldierPart(t->gameObject()->name()))
        return -1;
    CombatPlayer* p = SoldierOf(*t);
    return p ? GetPlayerID(*p) : -1;
}

// Finds the surface straight below a point; when nothing lies below, the result is the zero
// vector.
glm::vec3 ShotCalculator::DownScan(const glm::vec3& point) {
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(point, {0, -1, 0}, &hit, engine::Physics::kInfinity, kDownMask))
        return hit.point;
    return glm::vec3(0);
}

std::optional<Shot> ShotCalculator::StraightShot(const engine::Ray& ray, uint8_t weaponType,
                                                 int32_t maxDistance, bool isBot) {
    engine::RaycastHit hit;
    // The cast has no range limit and the distance is judged afterwards, so something just out of
    // range gives no shot at all, not a hit on whatever is nearer.
    if (!engine::Physics::SphereCast(ray.origin, 0.2f, ray.direction, &hit,
                                     engine::Physics::kInfinity, isBot ? kBotMask : kPlayerMask))
        return std::nullopt;
    engine::Transform* t = hit.transform();
    if (!t)
        return std::nullopt;
    // Zero means no limit. Otherwise the limit itself is out of range: with 50, a hit at 49.9
    // counts and one at 50 does not.
    const bool within = maxDistance == 0 || hit.distance < static_cast<float>(maxDistance);
    if (!within)
        return std::nullopt;
    Shot shot(hit.point, hit.normal, weaponType);
    if (TutorialFlag::Active()) {
        // The training ground has dummies, not players: whatever is hit
        // stands for one.
        ShotTarget dummy;
        dummy.TargetID = ShotTarget::kTutorialTarget;
        dummy.TargetTransform = t;
        shot.AddTarget(dummy);
        return shot;
    }
    std::string trail;
    Classified c = Classify(*t, trail);
    // An unknown collider is part of the map. It still becomes a target, marked as gates or walls
    // by its name, so the shot records what it struck.
    if (!c.recognised) {
        ShotTarget surface;
        surface.TargetID = ShotTarget::kSurfaceTarget;
        surface.TargetTransform = t;
        surface.TargetType = StartsWith(t->gameObject()->name(), "DoorMesh")
                                 ? ShotTargetType::GATES
                                 : ShotTargetType::WALLS;
        shot.AddTarget(surface);
        return shot;
    }
    // A known collider without an owner leaves the shot without targets; the hit point and normal
    // are still reported.
    if (c.target)
        shot.AddTarget(*c.target);
    return shot;
}

// Differs from StraightShot in that an unknown collider leaves the shot without a target, and a
// failed cast is reported before the empty result is returned.
std::optional<Shot> ShotCalculator::CrossbowShot(const engine::Ray& ray, uint8_t weaponType,
                                                 int32_t maxDistance, bool isBot) {
    std::string trail = "[ShotCalculator.CrossbowShot(...)] ";
    try {
        engine::RaycastHit hit;
        if (!engine::Physics::SphereCast(ray.origin, 0.2f, ray.direction, &hit,
                                         engine::Physics::kInfinity,
                                         isBot ? kBotMask : kPlayerMask))
            throw std::runtime_error("the cast met nothing");
        engine::Transform* t = hit.transform();
        if (!t)
            throw std::runtime_error("the hit has no object");
        Classified c = Classify(*t, trail);
        // Doors are known by the parent's name here, and this overrides whatever Classify found,
        // with 0 as the target id.
        if (engine::Transform* parent = t->parent();
            parent && StartsWith(parent->gameObject()->name(), "Door_")) {
            trail += "_S4";
            ShotTarget door = c.target.value_or(ShotTarget{});
            door.TargetType = ShotTargetType::GATES;
            door.TargetID = 0;
            door.TargetTransform = parent;
            c.target = door;
        }
        // Out of range is an ordinary outcome, so it returns directly and is not reported as an
        // exception.
        if (maxDistance != 0 && !(hit.distance < static_cast<float>(maxDistance)))
            return std::nullopt;
        // The point is lifted 0.2 off the surface along its normal: on a floor at height 0 it ends
        // at height 0.2.
        Shot shot(hit.point + hit.normal * 0.2f, hit.normal, weaponType);
        if (c.target)
            shot.AddTarget(*c.target);
        trail += "_S51";
        return shot;
    } catch (const std::exception& e) {
        ExceptionAnalytic::Instance()->AddException(
            "[ShotCalculator.CrossbowShot(...)] Exception has been caught. Custom stack={0}, "
            "E.msg={1}, E.stacktrace={2}",
            trail, e.what(), "");
        return std::nullopt;
    }
}

// Applies the team rule to a shot already computed. A shot without player targets is left alone;
// one on a player keeps its targets only if TeamAllows agrees.
void ShotCalculator::GunShot(const BaseCombatPlayer& shooter, Shot& shot) {
    if (!shot.HasPlayerTargets())
        return;
    const ShotTarget* first = shot.GetTarget();
    KXPlayerManager* roster = Roster();
    if (first && roster && first->TargetType == ShotTargetType::PLAYER)
        if (CombatPlayer* target = roster->Player(first->TargetID))
            if (TeamAllows(*roster, shooter, *target))
                return;
    // Also reached when the roster is missing or the target is no longer in it. Only the targets
    // go; the shot and its hit point remain.
    shot.ClearTargets();
}

// Gathers the pellets into one record by adding each pellet's first target to the first shot. A
// pellet that met no player adds nothing, and two pellets on one soldier are added separately.
void ShotCalculator::ShotgunShot(const Shot& pellet, Shot& first) {
    if (pellet.HasPlayerTargets())
        if (const ShotTarget* t = pellet.GetTarget())
            first.AddTarget(*t);
}

// [SECTION] launches

std::optional<Shot> ShotCalculator::RocketShot(const engine::Ray& ray,
                                               const engine::Transform& muzzle, uint8_t weaponType,
                                               float velocity, int64_t now) {
    // Written as a negation so that NaN is refused along with zero and negative speeds; the flight
    // time below divides by velocity.
    if (!(velocity > 0))
        return std::nullopt;
    engine::RaycastHit hit;
    glm::vec3 h, normal;
    if (engine::Physics::Raycast(ray, &hit, engine::Physics::kInfinity, kPlayerMask)) {
        h = hit.point;
        normal = hit.normal;
    } else {
        // When the look meets nothing, a point far along it serves as the aim, with a normal
        // facing back to the shooter.
        h = ray.GetPoint(kFarPoint);
        normal = -ray.direction;
    }
    const glm::vec3 m = muzzle.position();
    // The rocket flies from the muzzle, which lies beside the line of sight, so its direction is
    // taken from the muzzle to the aimed point.
    glm::vec3 r = Unit(h - m);
    // With the muzzle exactly on the aimed point there is no direction left, so the look's own is
    // used.
    if (r == glm::vec3(0))
        r = ray.direction;
    // The look ray can pass an obstacle that stands in the way of the muzzle. Beyond 5 units the
    // path is therefore swept again from the muzzle with a thick sphere, and a hit there replaces
    // the aimed point. Nearer aims keep the first result.
    if (glm::length(h - m) > 5) {
        engine::RaycastHit swept;
        if (engine::Physics::SphereCast(m, 0.5f, r, &swept, engine::Physics::kInfinity,
                                        kPlayerMask)) {
            h = swept.point;
            normal = swept.normal;
        }
    }
    const double d = glm::length(h - m);
    Shot shot(h, normal, weaponType);
    const int64_t start = now + 200;
    // The flight lasts distance times 100 over velocity: 30 units at velocity 50 add 60, so the
    // rocket starts at now + 200 and ends at now + 260.
    shot.Launch(m, r, start, start + static_cast<int64_t>(d * 100.0 / velocity));
    shot.addPoint(m);
    return shot;
}

Shot ShotCalculator::GrenadeShot(const engine::Ray& ray, const engine::Transform* muzzle,
                                 uint8_t weaponType, float velocity, float life, bool stick,
                                 int64_t now) {
    if (!muzzle)
        throw std::invalid_argument("KXM-1017 Method parameter TWeapon is null");
    // One step for each 100 of life, so a life of 3000 gives 30 points. A life that rounds to zero
    // or less still gets two, the muzzle and one step.
    int32_t n = static_cast<int32_t>(std::nearbyint(life / 100.0f));
    if (n <= 0)
        n = 2;
    // The velocity is the length of one step, not of one second; 2 stands in when none is given.
    const float v = velocity > 0 ? velocity : 2.0f;
    glm::vec3 p = muzzle->position();
    glm::vec3 s = ray.direction * v;
    glm::vec3 r = Unit(s);
    std::vector<glm::vec3> points{p};
    int32_t count = n;
    // Starts at 2 because the muzzle is already the first point, so a full run ends with n points.
    for (int32_t k = 2; k <= n; ++k) {
        bool stuck = false;
        // A grenade at rest skips the physics, but its place is still added, so the path keeps its
        // full count of points.
        if (s != glm::vec3(0)) {
            engine::RaycastHit hit;
            const float m = glm::length(s);
            // The ray is exactly one step long, so a surface is met in the step that would cross
            // it.
            if (engine::Physics::Raycast(p, r, &hit, m, kBallisticMask)) {
                const glm::vec3 dir = Unit(glm::reflect(s, hit.normal));
                p = hit.point;
                // A bounce keeps 30 percent of the speed. Steep surfaces return at least 0.5, so
                // the grenade comes away from a wall, while one slower than 0.25 stops. A step of
                // 0.8 onto a floor leaves 0.24 and ends there; against a wall it leaves 0.5 and
                // goes on.
                float u = 0.3f * m;
                if (hit.normal.y <= 0.01f && u < 0.5f)
                    u = 0.5f;
                s = dir * u;
                if (u < 0.25f)
                    s = glm::vec3(0);
                if (stick && hit.transform()) {
                    const std::string& name = hit.transform()->gameObject()->name();
                    // A sticking grenade ends its path on the first surface it meets, except on
                    // colliders whose names start with these prefixes, which it bounces off.
                    stuck = !StartsWith(name, "Bip") && !StartsWith(name, "Smerti");
                }
            } else {
                p += s;
                // Gravity comes after the move: a throw of (0, 0, 2) first goes 2 forward and
                // falls by 0.2 only in the next step.
                s += glm::vec3(0, -0.2f, 0);
            }
        }
        r = Unit(s);
        points.push_back(p);
        if (stuck) {
            // The point has just been added, so k is also the number of points, and the flight
            // time below matches the shortened path.
            count = k;
            break;
        }
    }
    if (n == 1)
        count = 1;
    Shot shot(p, r, weaponType);
    const int64_t start = now + 200;
    // Each point lasts 50, so 30 points take 1500 and the flight ends at now + 1700.
    shot.Launch(ray.origin, s, start, start + count * 1000 / 20);
    shot.SetTrajectory(std::move(points));
    return shot;
}

// [SECTION] areas

CombatWeapon* ShotCalculator::WeaponOf(const BaseCombatPlayer& shooter, WeaponType type) {
    // Null for the KAMIKADZE type or a shooter without a weapon set; the area routines then return
    // with the shot unchanged. The pointer does not own the weapon.
    auto* set = shooter.GetComponent<WeaponController>();
    if (!set || type == WeaponType::KAMIKADZE)
        return nullptr;
    return set->GetWeaponByType(type).get();
}

// Adds everyone within the blast. Distance alone decides, with no test for walls between, and the
// shooter himself can be among the targets.
void ShotCalculator::RadialShot(const BaseCombatPlayer& shooter, Shot& shot, bool allowDirect) {
    KXPlayerManager* roster = Roster();
    const WeaponType type = shot.GetWeaponType();
    CombatWeapon* weapon = WeaponOf(shooter, type);
    if (!weapon || !roster)
        return;
    const ShotTarget* direct = nullptr;
    if (allowDirect && shot.HasTargets()) {
        ShotTarget* first = shot.GetTarget();
        if (first->TargetType == ShotTargetType::PLAYER ||
            first->TargetType == ShotTargetType::PLAYER_ITEM) {
            CombatPlayer* p = roster->Player(first->TargetID);
            if (p && TeamAllows(*roster, shooter, *p)) {
                // An allowed direct hit is marked and later left out of the area walk, so it is
                // not listed twice. A direct hit the team rule refuses clears the targets, but the
                // blast is still computed.
                first->SetDirect(true);
                direct = first;
            } else {
                shot.ClearTargets();
            }
        }
    }
    // A copy for the walk to compare with; from here on the pointer only tells whether there was a
    // direct hit.
    const ShotTarget directCopy = direct ? *direct : ShotTarget{};
    const float distance = static_cast<float>(weapon->Distance());
    // Soldiers are reached half as far again as items: with a weapon distance of 10, items count
    // up to 10 and soldiers up to 15. Rockets reach soldiers at 30 whatever the weapon's distance.
    const float reach = type == WeaponType::ROCKET_LAUNCHER ? 30.0f : 1.5f * distance;
    const glm::vec3 centre = shot.Origin();
    const bool friendsForType = type == WeaponType::CHARGER || type == WeaponType::MEGA_CHARGER ||
                                type == WeaponType::TURRET_TESLA;
    // Targets are gathered first and added after the walk, so the shot does not change while its
    // direct target is being compared.
    std::vector<ShotTarget> found;
    ForEachEligible(*roster, shooter, friendsForType, [&](CombatPlayer& p, bool) {
        if (type != WeaponType::TURRET_TESLA)
            ForEachItem(p, [&](engine::GameObject& object, WeaponType itemType, int64_t stamp) {
                if (!IsAreaItem(itemType))
                    return;
                if (direct && directCopy.TargetType == ShotTargetType::PLAYER_ITEM &&
                    directCopy.TargetID == p.playerID && directCopy.ItemTimeStamp == stamp)
                    return;
                if (glm::distance(object.transform()->position(), centre) <= distance)
                    found.push_back(ItemTarget(p, stamp));
            });
        // Comes after the items on purpose: what a dead soldier left standing can still be
        // destroyed.
        if (p.IsDead())
            return;
        if (direct && directCopy.TargetType == ShotTargetType::PLAYER &&
            directCopy.TargetID == p.playerID)
            return;
        if (glm::distance(AimPoint(*p.transform()), centre) <= reach)
            found.push_back(PlayerTarget(p));
    });
    for (const ShotTarget& t : found)
        shot.AddTarget(t);
}

// Adds at most one target besides the direct one: the closest soldier or turret within the
// weapon's distance. Turrets are judged by distance alone, soldiers also need a clear line.
void ShotCalculator::NearestRadialShot(const BaseCombatPlayer& shooter, Shot& shot,
                                       bool allowDirect) {
    KXPlayerManager* roster = Roster();
    const WeaponType type = shot.GetWeaponType();
    CombatWeapon* weapon = WeaponOf(shooter, type);
    if (!weapon || !roster)
        return;
    int32_t directActor = -1;
    if (allowDirect && shot.HasPlayerTargets()) {
        shot.GetTarget()->SetDirect(true);
        directActor = shot.GetTarget()->TargetID;
    }
    const float distance = static_cast<float>(weapon->Distance());
    const glm::vec3 centre = shot.Origin();
    // A candidate at exactly the weapon's distance is in reach.
    float best = engine::Physics::kInfinity;
    std::optional<ShotTarget> chosen;
    ForEachEligible(*roster, shooter, type == WeaponType::TURRET_TESLA, [&](CombatPlayer& p, bool) {
        if (type != WeaponType::TURRET_TESLA)
            ForEachItem(p, [&](engine::GameObject& object, WeaponType itemType, int64_t stamp) {
                if (!IsTurret(itemType))
                    return;
                const float e = glm::distance(object.transform()->position(), centre);
                if (e <= distance && e < best) {
                    best = e;
                    chosen = ItemTarget(p, stamp);
                }
            });
        // The soldier hit directly is passed over, so the extra target is someone else; his
        // turrets were already considered above.
        if (p.IsDead() || p.playerID == directActor)
            return;
        const glm::vec3 at = p.transform()->position();
        const float e = glm::distance(centre, at);
        // The ray cast comes last, so it is spent only on a soldier who would beat the best so
        // far.
        if (e <= distance && e < best &&
            CheckShotRay(engine::Ray{centre, Unit(at - centre)}, e, false)) {
            best = e;
            chosen = PlayerTarget(p);
        }
    });
    if (chosen)
        shot.AddTarget(*chosen);
}

// Jumps from target to target: each round takes the nearest visible soldier not yet hit and
// continues from him. With a distance of 10 and soldiers in line at 8, 16 and 27, it takes the
// first two and stops, as the third is 11 from the second.
void ShotCalculator::ChainRadialShot(const BaseCombatPlayer& shooter, Shot& shot,
                                     bool allowDirect) {
    KXPlayerManager* roster = Roster();
    const WeaponType type = shot.GetWeaponType();
    CombatWeapon* weapon = WeaponOf(shooter, type);
    if (!weapon || !roster)
        return;
    glm::vec3 x = shot.Origin();
    // Ids already struck. Each round adds one, which keeps the chain from going back and makes the
    // loop end once no soldier is left.
    std::vector<int32_t> hit;
    if (allowDirect && shot.HasPlayerTargets()) {
        ShotTarget* first = shot.GetTarget();
        first->SetDirect(true);
        hit.push_back(first->TargetID);
        // The chain goes on from the soldier hit directly; if his transform is gone it starts from
        // the shot's origin.
        if (engine::Transform* t = first->TargetTransform.Get())
            x = t->position();
    }
    const float distance = static_cast<float>(weapon->Distance());
    while (true) {
        float best = distance;
        CombatPlayer* chosen = nullptr;
        bool any = false;
        ForEachEligible(
            *roster, shooter, type == WeaponType::TURRET_TESLA, [&](CombatPlayer& p, bool) {
                if (p.IsDead() || std::find(hit.begin(), hit.end(), p.playerID) != hit.end())
                    return;
                const glm::vec3 at = p.transform()->position();
                const float e = glm::distance(x, at);
                // The flag lets a soldier at exactly the weapon's distance through, which the
                // strict comparison with best would refuse in the first place.
                if (e <= distance && (!any || e < best) &&
                    CheckShotRay(engine::Ray{x, Unit(at - x)}, e, false)) {
                    any = true;
                    best = e;
                    chosen = &p;
                }
            });
        if (!chosen)
            break;
        ShotTarget t = PlayerTarget(*chosen);
        t.TargetTransform = chosen->transform();
        shot.AddTarget(t);
        hit.push_back(chosen->playerID);
        x = chosen->transform()->position();
    }
}

// Hits everything in a cone from the shooter's aim height towards the shot's origin, as deep as
// the weapon's radius.
void ShotCalculator::SegmentShot(const BaseCombatPlayer& shooter, Shot& shot) {
    KXPlayerManager* roster = Roster();
    const WeaponType type = shot.GetWeaponType();
    CombatWeapon* weapon = WeaponOf(shooter, type);
    if (!weapon || !roster)
        return;
    const glm::vec3 eye = AimPoint(*shooter.transform());
    const glm::vec3 axis = shot.Origin() - eye;
    // The player already targeted is skipped together with his items, so he is not added a second
    // time.
    const int32_t excluded = shot.HasPlayerTargets() ? shot.GetTarget()->TargetID : -1;
    const float radius = weapon->Radius();
    const float angle = weapon->Angle();  // degrees, as the measured angle
    // In the cone, in reach and in plain sight: no obstacle before the
    // target itself.
    auto inCone = [&](const glm::vec3& point, const engine::Transform& target) {
        const glm::vec3 w = point - eye;
        const float l = glm::length(w);
        // The angle is measured from the axis to one side, so a weapon angle of 30 covers a cone
        // 60 degrees across.
        if (l > radius || AngleDegrees(w, axis) > angle)
            return false;
        // A target at the eye itself is accepted before the division by its distance. The ray runs
        // last, after the cheap tests.
        return l <= 0 || CheckClearLine(engine::Ray{eye, w / l}, l, target);
    };
    std::vector<ShotTarget> found;
    ForEachEligible(*roster, shooter, false, [&](CombatPlayer& p, bool self) {
        if (self || p.playerID == excluded)
            return;
        ForEachItem(p, [&](engine::GameObject& object, WeaponType itemType, int64_t stamp) {
            if (IsAreaItem(itemType) && inCone(object.transform()->position(), *object.transform()))
                found.push_back(ItemTarget(p, stamp));
        });
        if (!p.IsDead() && inCone(AimPoint(*p.transform()), *p.transform()))
            found.push_back(PlayerTarget(p));
    });
    for (const ShotTarget& t : found)
        shot.AddTarget(t);
}

bool ShotCalculator::CheckShotRay(const engine::Ray& ray, float distance, bool isBot) {
    engine::RaycastHit hit;
    return CheckShotRay(ray, &hit, distance, isBot);
}

bool ShotCalculator::CheckShotRay(const engine::Ray& ray, engine::RaycastHit* hit, float distance,
                                  bool isBot) {
    // The ray goes a little past the target, and meeting nothing means the line is clear.
    if (!engine::Physics::Raycast(ray, hit, distance + kSightLeniency,
                                  isBot ? kBotSightMask : kSightMask))
        return true;
    // An obstacle blocks only when it is nearer than the distance less kSightLeniency; one closer
    // to the target than that is let through.
    return !(distance > hit->distance + kSightLeniency);
}

// Stricter than CheckShotRay: there is no leniency, and the first thing met must be the target
// itself or nothing.
bool ShotCalculator::CheckClearLine(const engine::Ray& ray, float distance,
                                    const engine::Transform& target) {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ray, &hit, distance, kSightMask))
        return true;
    // The ray strikes a collider somewhere below the target's root, so the parents are climbed
    // until the target is found or the top is reached.
    for (const engine::Transform* t = hit.transform(); t; t = t->parent())
        if (t == &target)
            return true;
    return false;
}
