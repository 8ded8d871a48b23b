#pragma once
// The client's hit computations: an aim ray or a blast centre in, a shot
// record with the targets it reached out. The battle server decides the
// damage from the record. Colliders are told apart by the exact names of
// their objects ("Bip01 Head", "Grenade", "DoorMesh...", ...), which are
// data of the soldier, item and map models. No state; main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/physics/physics.h"
#include "game/battle/shot.h"
#include "game/foundation/weapon_type.h"

namespace engine {
class Transform;
class GameObject;
}  // namespace engine

class BaseCombatPlayer;
class CombatPlayer;
class CombatWeapon;

class ShotCalculator {
public:
    // Cast masks (bit n lets a cast hit layer n).
    static constexpr int32_t kPlayerMask = -773;      // all but 2, 8, 9
    static constexpr int32_t kBotMask = -517;         // all but 2, 9
    static constexpr int32_t kBallisticMask = -1797;  // all but 2, 8, 9, 10
    static constexpr int32_t kDownMask = -1793;       // all but 8, 9, 10
    static constexpr int32_t kSightMask = -2821;      // all but 2, 8, 9, 11
    static constexpr int32_t kBotSightMask = -2565;   // all but 2, 9, 11
    // How far an obstacle may stand before the end of a line and not block
    // it: a soldier's own hit colliders end the line short of his centre.
    static constexpr float kSightLeniency = 5;
    // Where a rocket aims when its ray meets nothing.
    static constexpr float kFarPoint = 1000;
    static constexpr float kAimHeight = 3.5f;

    // [SECTION] Names.
    static bool IsSoldierPart(std::string_view name);
    static PlayerHitZone ZoneOf(std::string_view name);
    // The soldier a soldier part belongs to: the player on its grandparent,
    // else on its parent; null when neither holds one.
    static CombatPlayer* SoldierOf(const engine::Transform& part);
    // -1 for a dead or friendly soldier, else his actor number.
    static int32_t GetPlayerID(const CombatPlayer& player);

    // [SECTION] Direct fire.
    // The actor number of an enemy soldier under the aim, or -1.
    static int32_t StraightScan(const engine::Ray& ray, WeaponType type, float distance,
                                bool isBot);
    // The ground point below, or the zero vector.
    static glm::vec3 DownScan(const glm::vec3& point);
    // A record at the first thing a 0.2 sphere meets along the ray; none
    // when it meets nothing or meets it beyond a positive maximum distance.
    static std::optional<Shot> StraightShot(const engine::Ray& ray, uint8_t weaponType,
                                            int32_t maxDistance, bool isBot);
    // A record 0.2 off the surface met, with a door (a parent named "Door_")
    // as its target; none when nothing is met. Failures are reported.
    static std::optional<Shot> CrossbowShot(const engine::Ray& ray, uint8_t weaponType,
                                            int32_t maxDistance, bool isBot);
    // Drops a soldier hit that the team rules do not allow.
    static void GunShot(const BaseCombatPlayer& shooter, Shot& shot);
    // A pellet's soldier hit joins the first pellet's record.
    static void ShotgunShot(const Shot& pellet, Shot& first);

    // [SECTION] Launches. None for a velocity of 0 or less.
    static std::optional<Shot> RocketShot(const engine::Ray& ray, const engine::Transform& muzzle,
                                          uint8_t weaponType, float velocity, int64_t now);
    // Throws std::invalid_argument without a muzzle.
    static Shot GrenadeShot(const engine::Ray& ray, const engine::Transform* muzzle,
                            uint8_t weaponType, float velocity, float life, bool stick,
                            int64_t now);

    // [SECTION] Areas. Each appends to the record whose origin is the centre.
    static void RadialShot(const BaseCombatPlayer& shooter, Shot& shot, bool allowDirect);
    static void NearestRadialShot(const BaseCombatPlayer& shooter, Shot& shot, bool allowDirect);
    static void ChainRadialShot(const BaseCombatPlayer& shooter, Shot& shot, bool allowDirect);
    static void SegmentShot(const BaseCombatPlayer& shooter, Shot& shot);

    // True when nothing stands on the ray before `distance` - leniency.
    static bool CheckShotRay(const engine::Ray& ray, float distance, bool isBot);
    static bool CheckShotRay(const engine::Ray& ray, engine::RaycastHit* hit, float distance,
                             bool isBot);
    // True when the first thing on the way to `target` is `target` itself
    // (any collider below its root) or nothing nearer than `distance`.
    static bool CheckClearLine(const engine::Ray& ray, float distance,
                               const engine::Transform& target);

    // The weapon of the shot's type in the shooter's weapon set.
    static CombatWeapon* WeaponOf(const BaseCombatPlayer& shooter, WeaponType type);

    // Network time for the launches; the battle's clock.
    static int64_t NetworkTime();
};
