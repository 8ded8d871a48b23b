/*
 * Derives a weapon's fighting figures from its type and the shop's star ratings, and answers the
 * questions a battle asks of them: damage at a distance, projectile reach, pace of fire.
 * WeaponCatalogue::Load reads the shop JSON into CatalogueWeapon entries, StatsOf blends each star
 * rating between the two ends of its type's rule, and WeaponTable writes the result in the
 * byte-keyed form. Load has to run before the catalogue's lookups find anything. The other
 * functions hold no state and work from their arguments alone.
 */
#include "backend/battle/weapon_rules.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace backend::battle {
namespace {

using engine::realtime::Table;

// Per weapon type: interval slowest..fastest (ms), reload (ms), reach
// shortest..longest (units), hit weakest..strongest, projectile velocity (in
// the clients' flight units: see ProjectileReach), blast radius.
struct TypeRule {
    uint8_t type;
    int32_t slowMs, fastMs, reloadMs;
    float reachMin, reachMax;
    float hitMin, hitMax;
    // A velocity of 0 means no flying projectile: StatsOf then gives it no life time.
    int32_t velocity, radius;
};

// Searched from the top by RuleOf. In each pair the first figure belongs to one star and the
// second to five, so the interval falls from slow to fast while reach and hit rise.
constexpr TypeRule kTypeRules[] = {
    {weapon::kOneHandedColdArms, 900, 450, 0, 2.5f, 4.0f, 35, 70, 0, 0},
    {weapon::kTwoHandedColdArms, 1100, 600, 0, 3.0f, 4.5f, 45, 90, 0, 0},
    {weapon::kHandGun, 450, 200, 1500, 20, 60, 12, 30, 0, 0},
    {weapon::kMachineGun, 160, 70, 2200, 40, 100, 10, 24, 0, 0},
    {weapon::kFlamer, 150, 80, 3000, 8, 20, 6, 14, 0, 0},
    {weapon::kGatlingGun, 90, 40, 4000, 30, 70, 6, 14, 0, 0},
    {weapon::kShotGun, 1100, 600, 2600, 10, 30, 40, 90, 0, 0},
    {weapon::kRocketLauncher, 1500, 800, 2500, 40, 90, 60, 120, 4, 5},
    {weapon::kGrenadeLauncher, 1400, 700, 2500, 30, 70, 50, 100, 3, 5},
    {weapon::kSniperRifle, 1800, 900, 3000, 100, 250, 60, 120, 0, 0},
    {weapon::kSnowGun, 150, 80, 3000, 8, 20, 6, 14, 0, 0},
    {weapon::kAcidThrower, 150, 80, 3000, 8, 20, 6, 14, 0, 0},
    {weapon::kBombLauncher, 1500, 800, 2500, 25, 60, 50, 110, 2, 6},
    {weapon::kGrenade, 1000, 1000, 0, 15, 30, 50, 100, 2, 6},
};
// Placed items and other kinds fall back to this.
constexpr TypeRule kOtherRule{0, 1000, 1000, 0, 20, 40, 20, 50, 0, 4};

// An unlisted type gets kOtherRule, so the caller always has a rule. The reference is to a
// constant and stays valid.
const TypeRule& RuleOf(uint8_t type) {
    for (const TypeRule& r : kTypeRules)
        if (r.type == type)
            return r;
    return kOtherRule;
}

// Maps stars to a blend share: 1 gives 0, 3 gives 0.5 and 5 gives 1. Ratings outside that range
// are held to its ends, so no figure leaves its rule's bounds.
float T(float star) {
    return std::clamp((star - 1.0f) / 4.0f, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Halves go away from zero, 2.5 to 3, unlike the rounding to even that StatsOf uses for rapidity.
int32_t Round(float v) {
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

bool WeaponStats::Explosive() const {
    return type == weapon::kRocketLauncher || type == weapon::kGrenadeLauncher ||
           type == weapon::kBombLauncher || type == weapon::kGrenade;
}

// The rocket launcher is explosive but not ballistic: its reach grows evenly with time, with no
// fall added.
bool WeaponStats::Ballistic() const {
    return type == weapon::kGrenadeLauncher || type == weapon::kBombLauncher ||
           type == weapon::kGrenade;
}

namespace {
// Ballistic flight is counted in 50 ms steps, each up to 0.2 units longer than the one before;
// other flight uses the velocity as units per 100 ms.
constexpr float kBallisticStepMs = 50.0f;
constexpr float kFallPerStep = 0.2f;
constexpr float kRocketStepMs = 100.0f;

// A ballistic weapon without a velocity still gets a step of 2, so its reach does not stay at
// zero.
float StepLength(const WeaponStats& w) {
    return w.velocity > 0 ? static_cast<float>(w.velocity) : (w.Ballistic() ? 2.0f : 0.0f);
}
}  // namespace

// Gives the farthest a projectile can be after ms milliseconds; a negative time counts as 0. A
// rocket of velocity 4 reaches 4 * 250 / 100 = 10 units in 250 ms.
float ProjectileReach(const WeaponStats& w, int64_t ms) {
    const float t = static_cast<float>(std::max<int64_t>(ms, 0));
    if (!w.Ballistic())
        return StepLength(w) * t / kRocketStepMs;
    // Step k is at most the launch step plus k falls long.
    const float steps = std::ceil(t / kBallisticStepMs);
    // A begun step counts whole, which keeps this an upper bound. For velocity 2 after 100 ms
    // there are two steps: 2 * 2 + 0.2 * 2 * 1 / 2 = 4.2 units.
    return StepLength(w) * steps + kFallPerStep * steps * (steps - 1) / 2;
}

// Units per second at launch, without the growth from falling. Velocity 4 on a rocket and velocity
// 2 on a grenade both give 40, because their steps last 100 and 50 ms.
float ProjectileSpeed(const WeaponStats& w) {
    return StepLength(w) * 1000.0f / (w.Ballistic() ? kBallisticStepMs : kRocketStepMs);
}

engine::realtime::Table ShotForceTable(float scale) {
    struct Force {
        uint8_t type;
        float force;
    };
    static constexpr Force kForces[] = {
        {1, 4.0f},   {2, 6.0f},   {3, 1.5f},   {4, 1.5f},   {5, 0.3f},    {6, 1.0f},   {7, 6.0f},
        {8, 0.0f},   {9, 0.0f},   {10, 5.0f},  {11, 0.5f},  {12, 0.3f},   {13, 2.0f},  {14, 2.0f},
        {15, 3.0f},  {16, 3.0f},  {101, 3.0f}, {102, 1.0f}, {103, 3.0f},  {104, 3.0f}, {105, 3.0f},
        {106, 3.0f}, {107, 3.0f}, {108, 2.0f}, {201, 8.0f}, {202, 12.0f}, {203, 10.0f}};
    Table byType;
    for (const Force& f : kForces)
        byType.Set(f.type, f.force * scale);
    return Table{{uint8_t{94}, std::move(byType)}, {uint8_t{92}, 0.5f}};
}

bool WeaponStats::Melee() const {
    return type == weapon::kOneHandedColdArms || type == weapon::kTwoHandedColdArms;
}

// Builds the figures from the type's rule and the stars. Reload, velocity and radius come from the
// rule unchanged, and the ammunition from the shop item unchanged.
WeaponStats StatsOf(const CatalogueWeapon& w) {
    const TypeRule& rule = RuleOf(w.type);
    WeaponStats s;
    s.id = w.id;
    s.systemName = w.systemName;
    s.type = w.type;
    // Rapidity counts in whole stars, a half going to the even neighbour.
    const float rapidity = std::nearbyint(w.rapidity);
    // A hand gun of 2.5 stars counts as 2, a share of 0.25: 450 - 250 * 0.25 = 387.5, rounded to
    // 388 ms.
    s.intervalMs =
        Round(Lerp(static_cast<float>(rule.slowMs), static_cast<float>(rule.fastMs), T(rapidity)));
    s.reloadMs = rule.reloadMs;
    s.launchMs = w.type == weapon::kGatlingGun ? 400 : 0;
    s.magazine = w.ammo;
    s.totalAmmo = w.ammoTotal;
    s.velocity = rule.velocity;
    s.lifeMs = rule.velocity > 0 ? 5000 : 0;
    s.radius = rule.radius;
    // Reach and hit are the weapon's full figures, which the loop splits into three bands, near to
    // far. A hand gun with three stars in both has reach 40 and hit 21, giving ranges 12, 24 and
    // 40 with damage 19 to 23, 15 to 19 and 9 to 14.
    const float reach = Lerp(rule.reachMin, rule.reachMax, T(w.distance));
    const float hit = Lerp(rule.hitMin, rule.hitMax, T(w.damage));
    const float shares[3] = {0.3f, 0.6f, 1.0f};
    const float low[3] = {0.9f, 0.7f, 0.45f};
    const float high[3] = {1.1f, 0.9f, 0.65f};
    for (int i = 0; i < 3; ++i) {
        // DamageAt takes the first band that fits, so the ranges must not shrink from one band to
        // the next. The floor of 1 keeps a weak weapon from dealing nothing in reach, and holding
        // max to at least min keeps the roll's span from going negative.
        s.bands[i].range = std::max(1, Round(reach * shares[i]));
        s.bands[i].min = std::max(1, Round(hit * low[i]));
        s.bands[i].max = std::max(s.bands[i].min, Round(hit * high[i]));
    }
    s.critPercent = std::clamp(w.critPercent, 0, 100);
    // Starts at 1.5 and gains 0.5 for every 120 power, so 120 gives 2.0. Negative power counts as
    // 0.
    s.critMultiplier = 1.5f + std::max(0.0f, w.power) / 240.0f;
    // More stars mean a tighter spread: 6 at one star, 1 at five.
    s.spreadMax = Lerp(6.0f, 1.0f, T(w.deviation));
    s.spreadMin = s.spreadMax / 4.0f;
    s.speedBonusPercent = s.Melee() ? 10 : w.type == weapon::kGatlingGun ? -15 : 0;
    s.opticsFov = w.type == weapon::kSniperRifle ? 20 : w.type == weapon::kMachineGun ? 45 : 0;
    return s;
}

// Writes the stats under their byte keys, with the bonus, optics and launch delay in a nested
// table under 79. Optics and launch delay are left out when zero.
Table WeaponTable(const WeaponStats& s, int32_t slot) {
    Table additional{{uint8_t{78}, s.speedBonusPercent}};
    if (s.opticsFov > 0)
        additional.Set(uint8_t{77}, s.opticsFov);
    if (s.launchMs > 0)
        additional.Set(uint8_t{75}, s.launchMs);
    // The widest spread goes out twice, whole under 95 and in tenths under 87: 3.5 becomes 4 and
    // 35.
    Table t{{uint8_t{99}, s.systemName},
            {uint8_t{98}, static_cast<int32_t>(s.type)},
            {uint8_t{97}, s.velocity},
            {uint8_t{96}, s.radius},
            {uint8_t{95}, Round(s.spreadMax)},
            {uint8_t{94}, s.intervalMs},
            {uint8_t{93}, s.reloadMs},
            {uint8_t{92}, s.magazine},
            {uint8_t{91}, s.totalAmmo},
            {uint8_t{90}, s.lifeMs},
            {uint8_t{89}, slot},
            {uint8_t{88}, s.critPercent},
            {uint8_t{87}, Round(s.spreadMax * 10)},
            {uint8_t{86}, s.bands[0].min},
            {uint8_t{85}, s.bands[0].max},
            {uint8_t{84}, s.bands[1].min},
            {uint8_t{83}, s.bands[1].max},
            {uint8_t{82}, s.bands[2].min},
            {uint8_t{81}, s.bands[2].max},
            {uint8_t{80}, s.id},
            {uint8_t{79}, std::move(additional)},
            {uint8_t{74}, s.bands[0].range},
            {uint8_t{73}, s.bands[1].range},
            {uint8_t{72}, s.bands[2].range}};
    // Spread presets (floats): optics halve, crouching takes 0.8.
    const float hipMax = s.spreadMax, hipMin = s.spreadMin;
    const float values[4][4] = {
        {hipMin, hipMin * 1.5f, hipMax, hipMax / 8},                  // stand 59..56
        {hipMin / 2, hipMin * 0.75f, hipMax / 2, hipMax / 16},        // stand optics 67..64
        {hipMin * 0.8f, hipMin * 1.2f, hipMax * 0.8f, hipMax / 10},   // crouch 63..60
        {hipMin * 0.4f, hipMin * 0.6f, hipMax * 0.4f, hipMax / 20}};  // crouch optics 71..68
    // Keys run downwards within a preset. With spreads 1 and 4, standing gives 59 = 1, 58 = 1.5,
    // 57 = 4 and 56 = 0.5. The four presets fill 56 to 71 without a gap, just below the lowest key
    // set above, 72, so nothing is overwritten.
    const uint8_t firstKey[4] = {59, 67, 63, 71};
    for (int preset = 0; preset < 4; ++preset)
        for (int i = 0; i < 4; ++i)
            t.Set(static_cast<uint8_t>(firstKey[preset] - i), values[preset][i]);
    return t;
}

// Picks the nearest band that covers the distance, slack included, and blends its damage by the
// roll: 0 gives the minimum, 1 the maximum. Damage 19 to 23 at a roll of 0.5 gives 21. Beyond the
// last band the hit deals 0.
int32_t DamageAt(const WeaponStats& s, float distance, float roll) {
    for (const DamageBand& band : s.bands) {
        if (distance <= static_cast<float>(band.range) + kRangeSlack) {
            const float r = std::clamp(roll, 0.0f, 1.0f);
            return band.min + Round(static_cast<float>(band.max - band.min) * r);
        }
    }
    return 0;
}

int32_t PelletsOf(uint8_t type) {
    return type == weapon::kShotGun ? 8 : 1;
}

float ZoneFactor(uint8_t zone) {
    // Bits 16 and 32 alone decide, whatever the others hold: zone 33 gives 2.0. With both bits set
    // the value is 48, which matches neither case and counts as 1.0.
    switch (zone & 48) {
        case 32:
            return 2.0f;
        case 16:
            return 1.5f;
        default:
            return 1.0f;
    }
}

// Empties the catalogue before reading, so after a failure it holds just the items read up to the
// bad one and not the earlier contents. A list missing from the shop is skipped without an error.
bool WeaponCatalogue::Load(const nlohmann::ordered_json& shop, std::string* error) {
    weapons_.clear();
    grenades_.clear();
    order_.clear();
    auto read = [&](const nlohmann::ordered_json& item,
                    bool grenade) -> std::optional<CatalogueWeapon> {
        CatalogueWeapon w;
        // An absent field takes the default given here, while a present one of an unfit type
        // throws and becomes the error text. Total ammunition falls back to the magazine's, so
        // ammo must be read first.
        try {
            w.id = item.value(grenade ? "id" : "w_id", 0);
            w.systemName = item.value("sn", std::string());
            w.type = static_cast<uint8_t>(item.value("wt", 0));
            w.slot = item.value("ws", 0);
            w.ammo = item.value("ammo", 0);
            w.ammoTotal = item.value("ammo_tot", w.ammo);
            w.rapidity = item.value("stRa", 1.0f);
            w.distance = item.value("stDi", 1.0f);
            w.damage = item.value("stDa", 1.0f);
            w.deviation = item.value("stDe", 1.0f);
            w.power = item.value("stPo", 0.0f);
            w.critPercent = item.value("krit", 0);
        } catch (const nlohmann::json::exception& e) {
            if (error)
                *error = std::string(grenade ? "gr" : "weap") + " item: " + e.what();
            return std::nullopt;
        }
        return w;
    };
    for (const char* list : {"weap", "gr"}) {
        const bool grenade = std::string(list) == "gr";
        // The contains checks must come first, because indexing a const JSON object by a missing
        // key is undefined.
        if (!shop.contains(list) || !shop[list].contains("items") ||
            !shop[list]["items"].is_array())
            continue;
        for (const auto& item : shop[list]["items"]) {
            auto w = read(item, grenade);
            if (!w)
                return false;
            if (grenade) {
                grenades_[w->id] = *w;
            } else {
                // Keeps the shop's order for DefaultOfSlot and FirstOfType. A repeated id keeps
                // its first place here, while its later entry replaces the data.
                order_.push_back(w->id);
                weapons_[w->id] = *w;
            }
        }
    }
    return true;
}

// Returns null for an unknown id. The pointer leads into the catalogue's own map, so it must not
// be kept across a Load, which clears the entries.
const CatalogueWeapon* WeaponCatalogue::Weapon(int32_t id) const {
    auto it = weapons_.find(id);
    return it == weapons_.end() ? nullptr : &it->second;
}

const CatalogueWeapon* WeaponCatalogue::Grenade(int32_t id) const {
    auto it = grenades_.find(id);
    return it == grenades_.end() ? nullptr : &it->second;
}

// The first weapon of the slot in shop order wins, so reordering the shop changes the default.
// Load files every id in both containers, so at finds it.
const CatalogueWeapon* WeaponCatalogue::DefaultOfSlot(int32_t slot) const {
    for (int32_t id : order_)
        if (weapons_.at(id).slot == slot)
            return &weapons_.at(id);
    return nullptr;
}

const CatalogueWeapon* WeaponCatalogue::FirstOfType(uint8_t type) const {
    for (int32_t id : order_)
        if (weapons_.at(id).type == type)
            return &weapons_.at(id);
    return nullptr;
}

// Matches the exact upper-case name. Grenades have no name here, so they give kNone like any
// unknown text.
uint8_t WeaponTypeOfName(std::string_view name) {
    static constexpr std::pair<std::string_view, uint8_t> kNames[] = {
        {"ONE_HANDED_COLD_ARMS", weapon::kOneHandedColdArms},
        {"TWO_HANDED_COLD_ARMS", weapon::kTwoHandedColdArms},
        {"HAND_GUN", weapon::kHandGun},
        {"MACHINE_GUN", weapon::kMachineGun},
        {"FLAMER", weapon::kFlamer},
        {"GATLING_GUN", weapon::kGatlingGun},
        {"SHOT_GUN", weapon::kShotGun},
        {"ROCKET_LAUNCHER", weapon::kRocketLauncher},
        {"GRENADE_LAUNCHER", weapon::kGrenadeLauncher},
        {"SNIPER_RIFLE", weapon::kSniperRifle},
        {"SNOW_GUN", weapon::kSnowGun},
        {"ACID_THROWER", weapon::kAcidThrower},
        {"BOMB_LAUNCHER", weapon::kBombLauncher},
    };
    for (const auto& [n, type] : kNames)
        if (n == name)
            return type;
    return weapon::kNone;
}

// Everything but cold arms and hand guns falls to slot 1, unknown types included.
int32_t SlotOfType(uint8_t type) {
    if (type == weapon::kOneHandedColdArms || type == weapon::kTwoHandedColdArms)
        return 3;
    return type == weapon::kHandGun ? 2 : 1;
}

// Tells whether an action comes too soon even after a share of its interval, kPaceJitter, is
// allowed for uneven arrival. It goes with NextDue, which sets the due time.
bool BeforeItsPace(int64_t dueMs, int64_t nowMs, int64_t intervalMs) {
    const auto early = static_cast<int64_t>(static_cast<float>(intervalMs) * kPaceJitter);
    return nowMs < dueMs - early;
}

int64_t NextDue(int64_t dueMs, int64_t nowMs, int64_t intervalMs) {
    // Counting from the later of the two times means an early shot gains nothing and a late one
    // saves nothing up. Due at 1000 with an interval of 200, a shot at 950 makes the next due at
    // 1200, and one at 1500 makes it 1700.
    return std::max(dueMs, nowMs) + std::max<int64_t>(intervalMs, 0);
}

}  // namespace backend::battle
