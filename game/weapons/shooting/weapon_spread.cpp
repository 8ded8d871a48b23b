/*
 * Reads, writes and applies weapon spread. One table of member pointers and keys, kSources, drives
 * the loading and saving of the sixteen values, so both directions stay in step. For a shot,
 * CalculateSpreadAngleByPreset picks a preset and turns its degrees into a capped angle in
 * radians, and CalculateRay then turns the camera's centre ray toward a random target by a random
 * part of that angle. The draws come from one shared generator, which Seed can restart, and the
 * two default spreads are shared objects built on first request.
 */
#include "game/weapons/shooting/weapon_spread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/statics.h"
#include "engine/render/camera.h"
#include "game/soldier/weapon_views/weapons_data.h"

namespace rt = engine::realtime;

namespace {

// Pi / 180: the presets are in degrees, the ray turning works in radians.
constexpr float kDegToRad = 0.017453292f;

// Preset, field: (one-byte key, text key), in the order of the presets.
struct Source {
    // Two member pointers chained reach one float: (spread.*preset).*field with the first row
    // below is stand.Min, stored under key 59 or "hsmin".
    WeaponSpreadPreset WeaponSpread::*preset;
    float WeaponSpreadPreset::*field;
    uint8_t key;
    const char* text;
};
// A new preset field needs a row here for each of the four presets, or it is neither read nor
// written. Changing a one-byte key changes the format for reading and writing alike.
constexpr Source kSources[] = {
    {&WeaponSpread::stand, &WeaponSpreadPreset::Min, 59, "hsmin"},
    {&WeaponSpread::stand, &WeaponSpreadPreset::MinMoving, 58, "hsminm"},
    {&WeaponSpread::stand, &WeaponSpreadPreset::Max, 57, "hsmax"},
    {&WeaponSpread::stand, &WeaponSpreadPreset::Increase, 56, "hsinc"},
    {&WeaponSpread::standOptics, &WeaponSpreadPreset::Min, 67, "osmin"},
    {&WeaponSpread::standOptics, &WeaponSpreadPreset::MinMoving, 66, "osminm"},
    {&WeaponSpread::standOptics, &WeaponSpreadPreset::Max, 65, "osmax"},
    {&WeaponSpread::standOptics, &WeaponSpreadPreset::Increase, 64, "osinc"},
    {&WeaponSpread::crouch, &WeaponSpreadPreset::Min, 63, "hcmin"},
    {&WeaponSpread::crouch, &WeaponSpreadPreset::MinMoving, 62, "hcminm"},
    {&WeaponSpread::crouch, &WeaponSpreadPreset::Max, 61, "hcmax"},
    {&WeaponSpread::crouch, &WeaponSpreadPreset::Increase, 60, "hcinc"},
    {&WeaponSpread::crouchOptics, &WeaponSpreadPreset::Min, 71, "ocmin"},
    {&WeaponSpread::crouchOptics, &WeaponSpreadPreset::MinMoving, 70, "ocminm"},
    {&WeaponSpread::crouchOptics, &WeaponSpreadPreset::Max, 69, "ocmax"},
    {&WeaponSpread::crouchOptics, &WeaponSpreadPreset::Increase, 68, "ocinc"},
};

// Built and seeded on the first call, then shared by all draws. The standard engine does no
// locking, so draws belong on one thread.
std::mt19937_64& Generator() {
    static std::mt19937_64 generator(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

// Turns `from` toward `to` by at most `angle` radians, never past `to`.
glm::vec3 RotateTowards(const glm::vec3& from, const glm::vec3& to, float angle) {
    // Both vectors must be of unit length for the dot product to be a cosine. Rounding can push it
    // slightly past 1, where acos would give NaN, hence the clamp.
    const float cosine = std::clamp(glm::dot(from, to), -1.0f, 1.0f);
    const float between = std::acos(cosine);
    if (between <= 1e-7f || angle <= 0)
        return from;
    if (angle >= between)
        return to;
    glm::vec3 axis = glm::cross(from, to);
    // Opposite vectors have no unique turning axis and a cross product near zero, which normalize
    // could not handle; the ray then stays as it was.
    if (glm::length(axis) < 1e-7f)
        return from;
    return glm::normalize(glm::angleAxis(angle, glm::normalize(axis)) * from);
}

}  // namespace

WeaponSpread::WeaponSpread(const rt::Table& weaponTable) {
    FromHashtable(weaponTable);
}

WeaponSpread::WeaponSpread(const WeaponsData::NewWeaponShotSpreadData& c) {
    // The values follow the field order of WeaponSpreadPreset: Min, MinMoving, Max, Increase. The
    // source's Heap fields fill the presets without optics, its plain fields those with optics.
    stand = {c.StandHeapMinSpread, c.StandHeapMinMovementSpread, c.StandHeapMaxSpread,
             c.StandHeapIncreasSpread};
    standOptics = {c.StandMinSpread, c.StandMinMovementSpread, c.StandMaxSpread,
                   c.StandIncreasSpread};
    crouch = {c.CrouchHeapMinSpread, c.CrouchHeapMinMovementSpread, c.CrouchHeapMaxSpread,
              c.CrouchHeapIncreasSpread};
    crouchOptics = {c.CrouchMinSpread, c.CrouchMinMovementSpread, c.CrouchMaxSpread,
                    c.CrouchIncreasSpread};
}

void WeaponSpread::FromHashtable(const rt::Table& table) {
    // Filled on the side and copied at the end, so a missing or wrongly typed key throws before
    // this object has changed.
    WeaponSpread read;
    for (const Source& s : kSources)
        (read.*s.preset).*s.field = table.Get<float>(s.key);
    *this = read;
}

void WeaponSpread::FromData(const rt::Table& named) {
    for (const Source& s : kSources) {
        // Reset for each row: an absent or null value overwrites the field with 0 instead of
        // keeping its old value.
        float v = 0;
        if (const rt::Value* value = named.Find(s.text)) {
            if (const std::string* text = value->If<std::string>()) {
                try {
                    // stof throws when the text does not begin with a number or the number is out
                    // of range; both become a ValueError that names the key.
                    v = std::stof(*text);
                } catch (const std::exception&) {
                    throw rt::ValueError(std::string("spread value ") + s.text +
                                         " is not a number");
                }
            } else if (!value->IsNull()) {
                v = value->ToNumber<float>();
            }
        }
        (this->*s.preset).*s.field = v;
    }
}

void WeaponSpread::WriteToHashtable(rt::Table& table) const {
    for (const Source& s : kSources)
        table.Set(s.key, (this->*s.preset).*s.field);
}

// The reference points into this object, so it must not outlive it and it shows later changes to
// the preset.
const WeaponSpreadPreset& WeaponSpread::GetSpreadPreset(bool isCrouch, bool isOptics) const {
    if (isCrouch)
        return isOptics ? crouchOptics : crouch;
    return isOptics ? standOptics : stand;
}

float WeaponSpread::GetMaxSpread() const {
    return std::max({stand.Max, standOptics.Max, crouch.Max, crouchOptics.Max});
}

// Levels the four maximums to one value and leaves the starting spreads alone; a Min above it is
// still cut down in CalculateSpreadAngle. On a shared default the change reaches each weapon
// holding that object.
void WeaponSpread::SetMaxSpread(float value) {
    stand.Max = standOptics.Max = crouch.Max = crouchOptics.Max = value;
}

const std::shared_ptr<WeaponSpread>& WeaponSpread::DefaultWeaponSpread() {
    static std::shared_ptr<WeaponSpread> shared;
    // Registered once, on the first call. The callback drops this pointer and the next call builds
    // a fresh object, while weapons holding the old one keep it alive.
    static const engine::StaticReset reset{"WeaponSpread.defaultWeaponSpread",
                                           [] { shared.reset(); }};
    if (!shared) {
        shared = std::make_shared<WeaponSpread>();
        // With Min, MinMoving and Max all equal the increase has no effect: the spread stays at
        // 0.1 degrees however long the burst.
        const WeaponSpreadPreset p{0.1f, 0.1f, 0.1f, 0.1f};
        shared->stand = shared->standOptics = shared->crouch = shared->crouchOptics = p;
    }
    return shared;
}

const std::shared_ptr<WeaponSpread>& WeaponSpread::DefaultSniperSpread() {
    static std::shared_ptr<WeaponSpread> shared;
    static const engine::StaticReset reset{"WeaponSpread.defaultSniperSpread",
                                           [] { shared.reset(); }};
    if (!shared) {
        shared = std::make_shared<WeaponSpread>();
        const WeaponSpreadPreset p{0.1f, 0.1f, 0.1f, 0.1f};
        // The presets without optics keep their zeros.
        shared->standOptics = shared->crouchOptics = p;
    }
    return shared;
}

engine::Ray ShotCamera::ViewportPointToRay(glm::vec2 point) const {
    return {position,
            engine::CameraView{position, rotation, fieldOfView, aspect}.ViewportPointToDirection(
                point)};
}

float WeaponSpreadCalculator::CalculateSpreadAngleByPreset(bool isMoving, bool isCrouch,
                                                           bool isZoom, int32_t shotCount,
                                                           const WeaponSpread& spread) {
    const WeaponSpreadPreset& p = spread.GetSpreadPreset(isCrouch, isZoom);
    return CalculateSpreadAngle(isMoving ? p.MinMoving : p.Min, p.Max, p.Increase,
                                static_cast<float>(shotCount));
}

float WeaponSpreadCalculator::CalculateSpreadAngle(float minAngle, float maxAngle,
                                                   float increaseAngle, float shotCount) {
    // With minimum 1, maximum 3 and increase 0.5, a shot count of 2 gives 1 + 1 = 2 degrees, about
    // 0.035 radians; a count of 10 would give 6 and is capped at 3, about 0.052.
    return std::min(maxAngle, minAngle + increaseAngle * shotCount) * kDegToRad;
}

engine::Ray WeaponSpreadCalculator::CalculateRay(float angle, const ShotCamera& camera,
                                                 SpreadDistribution distribution) {
    return distribution == SpreadDistribution::Angular ? CalculateRayAngular(angle, camera)
                                                       : CalculateRaySimple(angle, camera);
}

engine::Ray WeaponSpreadCalculator::CalculateRayAngular(float angle, const ShotCamera& camera) {
    engine::Ray centre = camera.ViewportPointToRay({0.5f, 0.5f});
    if (angle == 0)
        return centre;
    // The order and number of draws are part of a seeded sequence: this method takes two,
    // CalculateRaySimple three, and a zero angle none. Adding or moving one shifts all later
    // shots.
    const float r1 = Random01();
    const float r2 = Random01();
    const float theta = 2 * 3.14159265f * r1 - 3.14159265f;
    // A point on a circle of radius 1 around the centre, in viewport units, so it often lies off
    // the screen; it serves only as a direction to turn in. r1 = 0.5 gives theta 0 and the point
    // (1.5, 0.5), to the right; r1 = 0.75 gives (0.5, -0.5), below.
    const glm::vec3 target =
        camera.ViewportPointToRay({0.5f + std::cos(theta), 0.5f - std::sin(theta)}).direction;
    // The turn is uniform in angle, not in area, so shots gather toward the centre.
    centre.direction = RotateTowards(centre.direction, target, r2 * angle);
    return centre;
}

engine::Ray WeaponSpreadCalculator::CalculateRaySimple(float angle, const ShotCamera& camera) {
    engine::Ray centre = camera.ViewportPointToRay({0.5f, 0.5f});
    if (angle == 0)
        return centre;
    const float r1 = Random01();
    const float r2 = Random01();
    const float r3 = Random01();
    // The target is a random point on the screen: r1 = 0.25 and r2 = 0.5 give (0.75, 0.5). If it
    // lies closer to the centre than r3 * angle, RotateTowards stops there, so the shot never
    // passes it.
    const glm::vec3 target = camera.ViewportPointToRay({1 - r1, 1 - r2}).direction;
    centre.direction = RotateTowards(centre.direction, target, r3 * angle);
    return centre;
}

float WeaponSpreadCalculator::Random01() {
    // generate_canonical may round to 1 for some generators; keep [0, 1).
    const float r = std::generate_canonical<float, 24>(Generator());
    return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
}

void WeaponSpreadCalculator::Seed(uint64_t seed) {
    Generator().seed(seed);
}
