#pragma once
// From the shop catalogue's star ratings to a weapon's battle figures: the
// one rule the battle servers use both for the weapon tables they send and
// for checking the shots they receive (and later their bots' aim and fire).
//
// The catalogue rates each weapon with five stars of 1 to 5: rapidity
// "stRa", distance "stDi", damage "stDa", deviation "stDe" (higher is
// steadier) and power "stPo" (a free number, about 20 to 120), plus a
// critical chance "krit" in percent. With t(s) = clamp((s - 1) / 4, 0, 1)
// and the type's row of kTypeRules (slowest..fastest interval, reload,
// shortest..longest reach, weakest..strongest hit):
//   shot interval  = lerp(slowMs, fastMs, t(round-half-even(stRa)))
//   long range     = lerp(reachMin, reachMax, t(stDi)); medium 0.6x, short 0.3x
//   base damage    = lerp(hitMin, hitMax, t(stDa)); per band [min, max]:
//                    short 0.9-1.1x, medium 0.7-0.9x, long 0.45-0.65x
//   spread (deg)   = lerp(6, 1, t(stDe)) at most, a quarter of it at least,
//                    halved when aiming through optics, 0.8x crouched
//   critical hit   = "krit" percent, damage x (1.5 + stPo / 240)
// Head hits count double, groin hits one and a half. A shot farther than
// the long range (plus a small allowance for movement) does nothing.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/realtime/value.h"

namespace backend::battle {

// Weapon types the rules know (the shot record's byte).
namespace weapon {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kOneHandedColdArms = 1;
inline constexpr uint8_t kTwoHandedColdArms = 2;
inline constexpr uint8_t kHandGun = 3;
inline constexpr uint8_t kMachineGun = 4;
inline constexpr uint8_t kFlamer = 5;
inline constexpr uint8_t kGatlingGun = 6;
inline constexpr uint8_t kShotGun = 7;
inline constexpr uint8_t kRocketLauncher = 8;
inline constexpr uint8_t kGrenadeLauncher = 9;
inline constexpr uint8_t kSniperRifle = 10;
inline constexpr uint8_t kSnowGun = 11;
inline constexpr uint8_t kAcidThrower = 12;
inline constexpr uint8_t kBombLauncher = 15;
inline constexpr uint8_t kGrenade = 16;
}  // namespace weapon

// The type of a weapon-type name as maps write it ("SHOT_GUN"); kNone when unknown.
uint8_t WeaponTypeOfName(std::string_view name);
// The slot (1 primary, 2 pistol, 3 melee) a weapon of a type goes into.
int32_t SlotOfType(uint8_t type);

// One catalogue weapon or grenade as the shop lists it.
struct CatalogueWeapon {
    int32_t id = 0;
    std::string systemName;
    uint8_t type = 0;
    int32_t slot = 0;  // the catalogue's weapon slot family ("ws")
    int32_t ammo = 0;
    int32_t ammoTotal = 0;
    float rapidity = 1, distance = 1, damage = 1, deviation = 1, power = 0;
    int32_t critPercent = 0;
};

struct DamageBand {
    int32_t range = 0;  // reach of the band
    int32_t min = 0;
    int32_t max = 0;
};

// A weapon's battle figures.
struct WeaponStats {
    int32_t id = 0;
    std::string systemName;
    uint8_t type = 0;
    int32_t intervalMs = 0;
    int32_t reloadMs = 0;
    int32_t launchMs = 0;
    int32_t magazine = 0;
    int32_t totalAmmo = 0;
    int32_t velocity = 0;
    int32_t lifeMs = 0;
    int32_t radius = 0;   // blast radius of explosives
    DamageBand bands[3];  // short, medium, long
    int32_t critPercent = 0;
    float critMultiplier = 1.5f;
    float spreadMax = 0, spreadMin = 0;
    int32_t speedBonusPercent = 0;
    int32_t opticsFov = 0;  // 0: no optics

    int32_t LongRange() const { return bands[2].range; }
    bool Explosive() const;
    bool Melee() const;
    // Thrown or lobbed: flies a falling path rather than straight.
    bool Ballistic() const;
};

// Projectiles fly as the clients fly them, in the velocity's own units: a
// ballistic one moves its velocity every 50 ms step and falls 0.2 faster each
// step (a velocity of 0 or less flies as 2); a rocket moves its velocity every
// 100 ms. How far one can be from its start `ms` after its launch:
float ProjectileReach(const WeaponStats& weapon, int64_t ms);
// Its speed at launch, in units per second.
float ProjectileSpeed(const WeaponStats& weapon);

// How hard a hit of each weapon type pushes the one hit (units per second
// added to his speed), times `scale`, and the share left while he is in the
// air: {94: {type: force}, 92: share}. Launchers push by their blasts instead.
engine::realtime::Table ShotForceTable(float scale = 1.0f);

// The rule above.
WeaponStats StatsOf(const CatalogueWeapon& weapon);
// The weapon table the client builds its weapon from.
engine::realtime::Table WeaponTable(const WeaponStats& stats, int32_t slot);
// The damage of one hit at a distance, for a roll in [0, 1) within the band;
// 0 beyond the long range.
int32_t DamageAt(const WeaponStats& stats, float distance, float roll);
// Head x2, groin x1.5.
float ZoneFactor(uint8_t zone);
// How many pellets one shot of a type fires: a shotgun's record names a
// soldier once per pellet that met him, every other once.
int32_t PelletsOf(uint8_t type);
// Slack allowed over a weapon's long range for movement between transforms.
inline constexpr float kRangeSlack = 3.0f;
// A reload or change counts as too quick when the next shot comes sooner
// than this share of its time.
inline constexpr float kRateTolerance = 0.75f;

// A weapon's fire pace as the server can judge it: shots are timed on the
// shooter's clock and reach the server after trips of varying length, so
// one may arrive early after a late one. Each shot is due one interval
// after the one before it was due (or after its own arrival when that came
// late) and may arrive up to kPaceJitter of an interval before it is due.
// Over any run of shots the weapon thus fires no faster than its interval,
// and two shots never come closer than the rest of the interval.
inline constexpr float kPaceJitter = 0.5f;
// When the next shot is due; any time before the first.
inline constexpr int64_t kNoShotYet = INT64_MIN / 2;
// True when a shot arriving at `nowMs` comes too early.
bool BeforeItsPace(int64_t dueMs, int64_t nowMs, int64_t intervalMs);
// When the shot after an accepted one arriving at `nowMs` is due.
int64_t NextDue(int64_t dueMs, int64_t nowMs, int64_t intervalMs);

// The shop's weapons and grenades by id.
class WeaponCatalogue {
public:
    // From the shop catalogue ("weap" and "gr" item lists). False with the
    // reason when an item has a member of the wrong type.
    bool Load(const nlohmann::ordered_json& shop, std::string* error = nullptr);
    const CatalogueWeapon* Weapon(int32_t id) const;
    const CatalogueWeapon* Grenade(int32_t id) const;
    // The first weapon of a slot family in catalogue order (the default of a slot).
    const CatalogueWeapon* DefaultOfSlot(int32_t slot) const;
    // The first weapon of a type in catalogue order, or null.
    const CatalogueWeapon* FirstOfType(uint8_t type) const;
    bool Empty() const { return weapons_.empty(); }

private:
    std::map<int32_t, CatalogueWeapon> weapons_;
    std::map<int32_t, CatalogueWeapon> grenades_;
    std::vector<int32_t> order_;
};

}  // namespace backend::battle
