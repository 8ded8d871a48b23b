/*
 * Moves projectiles along their paths by network time and turns the end of a flight into a blast.
 * Launch stores the shot and hides the item, and the forms that take an owner end it at once if it
 * cannot fly. OnStep then shows the item when its launch time has come and places it by the share
 * of flight time left, so a missed step costs no accuracy. Blow follows when the time is over or
 * when the controlling copy's scan finds a player; a bomb does not scan and waits out its life
 * first. Launch has to come before the first step, which reads the shot and times it keeps.
 */
#include "game/weapons/items/projectile_tracers.h"

#include <cmath>
#include <numbers>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"
#include "game/battle/combat_player.h"
#include "game/weapons/items/item_blast.h"
#include "game/weapons/model/combat_weapon.h"

namespace {

// A flight needs a path of two points and a positive duration.
bool Flyable(const Shot& shot, bool needsPath) {
    // The duration is the divisor of the flight fraction in each OnStep, so zero must not get
    // through.
    if (shot.LandingTimeStamp() - shot.TimeStamp() <= 0)
        return false;
    return !needsPath || (shot.Trajectory() && shot.Trajectory()->size() >= 2);
}

// Holds the reference by value across the wait and asks for the object again afterwards, because
// it may be gone by then.
engine::Task DestroyLater(engine::Ref<engine::GameObject> object, double seconds) {
    co_await engine::Seconds(seconds);
    if (engine::GameObject* o = object.Get())
        engine::Destroy(o);
}

}  // namespace

// Spreads f evenly over the segments, whatever their lengths. With 5 points and f = 0.3, scaled is
// 1.2: a fifth of the way from point 1 to point 2. An f of 1 has no next point and gives false, as
// do lists of fewer than two points; the outputs then stay untouched. `next` points into the list,
// or is null where both points coincide and there is no direction to face.
bool TrajectoryPlace(const std::vector<glm::vec3>& points, float f, glm::vec3* at,
                     const glm::vec3** next) {
    const auto n = static_cast<int64_t>(points.size());
    const float scaled = f * static_cast<float>(n - 1);
    // Tested before the cast below, since converting NaN or infinity to an integer is undefined.
    if (!std::isfinite(scaled))
        return false;
    const auto i = static_cast<int64_t>(std::floor(scaled));
    if (i < 0 || i + 1 >= n)
        return false;
    const float u = scaled - static_cast<float>(i);
    const glm::vec3& a = points[static_cast<size_t>(i)];
    const glm::vec3& b = points[static_cast<size_t>(i + 1)];
    *at = a * (1 - u) + b * u;
    *next = a != b ? &b : nullptr;
    return true;
}

// [SECTION] grenade

void GrenadeTracer::Launch(const Shot& launch, BaseCombatPlayer* owner, bool isControl) {
    Keep(launch, owner, isControl);
    Launch(launch);
}

// Takes no owner or control flag, so those from an earlier Launch stay in force.
void GrenadeTracer::Launch(const Shot& launch) {
    KeepShot(launch);
    Face(launch.Origin());
    setVisible(false);
    if (!Flyable(launch, true))
        End();
}

void GrenadeTracer::setVisible(bool on) {
    SetRenderers(on);
}

// The late test comes before the active test, so an item launched after its landing time still
// blows instead of waiting forever.
void GrenadeTracer::OnStep(int64_t now) {
    const int64_t launch = TimeStamp();
    if (launch <= now && now < landingTime && !active) {
        active = true;
        setVisible(true);
    }
    if (now > landingTime) {
        if (!shot) {
            // Once: an item that cannot blow ends instead of logging every step.
            engine::Log::Error("Shot is Null. Can't blow");
            End();
            return;
        }
        Blow(shot->Origin());
        return;
    }
    if (!active || !shot)
        return;
    // Only now == landingTime gets below 1 here, as later times have returned above.
    const int64_t remaining = landingTime - now;
    if (remaining < 1) {
        Blow(shot->Origin());
        return;
    }
    // Launched at 1000 and landing at 3000, a step at 1600 has 1400 left, so f = 1 - 1400 / 2000 =
    // 0.3.
    const float f = 1.0f - static_cast<float>(remaining) / static_cast<float>(landingTime - launch);
    glm::vec3 at;
    const glm::vec3* next = nullptr;
    if (shot->Trajectory() && TrajectoryPlace(*shot->Trajectory(), f, &at, &next)) {
        transform()->SetPosition(at);
        if (next)
            Face(*next);
    }
    if (control && ScanDue(now)) {
        const glm::vec3 here = transform()->position();
        // The centre lies 3.5 below the grenade, which favours players under it: 8 straight below
        // is 4.5 from the centre and counts, while 4 to the side at equal height is about 5.3 and
        // does not.
        const int32_t id = Scan(here - glm::vec3(0, 3.5f, 0), 5);
        if (id > 0)
            Blow(id, here);
    }
}

// Without an owner the team is 0, and then no player is spared for his team.
int32_t GrenadeTracer::Scan(const glm::vec3& position, float distance) const {
    const BaseCombatPlayer* owner = Owner();
    return ItemScan::TeamScan(position, distance, owner ? owner->Team() : int16_t{0}, false);
}

void GrenadeTracer::Blow(int32_t /*targetId*/, const glm::vec3& at) {
    Blow(at);
}

// Unregister comes last and ends the item, so Step runs no second blast. A copy without control or
// owner ends silently.
void GrenadeTracer::Blow(const glm::vec3& at) {
    BaseCombatPlayer* owner = Owner();
    if (!control || !owner) {
        End();
        return;
    }
    Shot blow = BlowShot(at);
    ItemBlast::RadialShot(*owner, blow);
    Send(blow);
    Unregister();
}

void GrenadeTracer::BlowWithoutRegistration(const glm::vec3& at) {
    BaseCombatPlayer* owner = Owner();
    if (!control || !owner) {
        End();
        return;
    }
    Shot blow = BlowShot(at);
    ItemBlast::RadialShot(*owner, blow);
}

void GrenadeTracer::ResetState() {
    active = false;
    SetEnabled(false);
    SetChildRenderer("Grenade", false);
}

// Destroys at once when called; destroyDelay plays no part here.
void GrenadeTracer::Destroy() {
    ResetState();
    engine::Destroy(gameObject());
}

// [SECTION] rocket

RocketTracer::RocketTracer() {
    destroyDelay = 600;
    _weaponType = ::WeaponType::ROCKET_LAUNCHER;
}

// Needs no trajectory: the line runs from StartOrigin to Origin, and _start must be kept because
// the steps read it.
void RocketTracer::Launch(const Shot& launch, BaseCombatPlayer* owner, bool isControl) {
    Keep(launch, owner, isControl);
    _start = launch.StartOrigin();
    Face(launch.Origin());
    setRocketVisible(false);
    if (!Flyable(launch, false))
        End();
}

void RocketTracer::setRocketVisible(bool on) {
    PlayParticles(on);
    SetRenderers(on);
}

void RocketTracer::OnStep(int64_t now) {
    const int64_t launch = TimeStamp();
    if (launch <= now && now < landingTime && !active) {
        active = true;
        setRocketVisible(true);
    }
    if (now > landingTime) {
        if (!shot)
            End();
        else
            Blow(shot->Origin());
        return;
    }
    if (!active || !shot)
        return;
    const int64_t remaining = landingTime - now;
    if (remaining < 1) {
        Blow(shot->Origin());
        return;
    }
    // x is the share of the flight still ahead: with 600 of 800 ms left it is 0.75, so the rocket
    // is a quarter of the way along.
    const float x = static_cast<float>(remaining) / static_cast<float>(landingTime - launch);
    const glm::vec3 at = _start * x + shot->Origin() * (1 - x);
    transform()->SetPosition(at);
    Placed(remaining);
    // This scan has no team test, so a teammate nearer than 4 also sets the rocket off; the local
    // player does not.
    if (control && ScanDue(now) && ItemScan::Scan(at, 4, false) != -1)
        Blow(at);
}

void RocketTracer::Blow(const glm::vec3& at) {
    if (BaseCombatPlayer* owner = Owner(); control && owner) {
        Shot blow = BlowShot(at);
        ItemBlast::RadialShot(*owner, blow);
        Send(blow);
        Unregister();
    }
    // Also reached after Unregister, so End() has to bear a second call.
    End();
}

void RocketTracer::Restore() {
    NetworkedItem::Restore();
    SetChildRenderer("Rocket", true);
    PlayParticles(true);
}

void RocketTracer::ResetState() {
    active = false;
    SetEnabled(false);
    SetChildRenderer("Rocket", false);
    PlayParticles(false);
    BasePoolObject::ResetState();
}

void RocketTracer::Destroy() {
    ResetAndReturnToPool(static_cast<float>(destroyDelay) / 1000.0f);
}

// [SECTION] triple rocket

TripleRocketTracer::TripleRocketTracer() {
    _weaponType = ::WeaponType::NONE;
}

void TripleRocketTracer::Awake() {
    // The template's trail gives the width and material of the trail that
    // each flight adds, and goes.
    if (engine::Transform* child = transform()->Find("Rocket"))
        if (auto* trail = child->gameObject()->GetComponent<engine::TrailRenderer>()) {
            trailWidth = trail->startWidth();
            trailMaterial = trail->materials().empty() ? nullptr : trail->materials().front();
            // Removed immediately, after its values are read: Placed adds a trail only where it
            // finds none.
            engine::DestroyImmediate(trail);
        }
}

void TripleRocketTracer::Launch(const Shot& launch, BaseCombatPlayer* owner, bool isControl,
                                float rocketIndex) {
    _rocketIndex = rocketIndex;
    RocketTracer::Launch(launch, owner, isControl);
    // Set after the base Launch, whose Keep stores the shot's times. Indices 0, 1 and 2 on a stamp
    // of 5000 give 5000, 5001 and 5002.
    _launchTime = launch.TimeStamp() + static_cast<int64_t>(std::floor(rocketIndex));
}

void TripleRocketTracer::Launch(const Shot& launch) {
    KeepShot(launch);
    _start = launch.StartOrigin();
    _launchTime = launch.TimeStamp() + static_cast<int64_t>(std::floor(_rocketIndex));
    Face(launch.Origin());
    setRocketVisible(false);
}

void TripleRocketTracer::setRocketVisible(bool on) {
    SetEmission(on);
    SetRenderers(on);
}

void TripleRocketTracer::Placed(int64_t remaining) {
    engine::Transform* child = transform()->Find("Rocket");
    if (!child)
        return;
    // The angle falls by one radian per 100 ms, a full turn in about 628 ms, and the index adds a
    // third of a turn each. Only local x and y change, at radius 1.5.
    const float a = static_cast<float>(remaining) / 100.0f +
                    _rocketIndex * 2.0f * std::numbers::pi_v<float> / 3.0f;
    const glm::vec3 local = child->localPosition();
    child->SetLocalPosition({1.5f * std::cos(a), 1.5f * std::sin(a), local.z});
    // Added during the flight and only once; a rocket first placed with 200 ms or less to go gets
    // no trail.
    if (remaining > 200 && !child->gameObject()->GetComponent<engine::TrailRenderer>()) {
        auto* trail = child->gameObject()->AddComponent<engine::TrailRenderer>();
        trail->SetStartWidth(trailWidth);
        trail->SetEndWidth(trailWidth);
        if (trailMaterial)
            trail->SetMaterial(trailMaterial);
    }
}

// Hides the rocket now and destroys its object after destroyDelay, instead of returning it to a
// pool as the base does.
void TripleRocketTracer::Destroy() {
    active = false;
    SetEnabled(false);
    SetChildRenderer("Rocket", false);
    setRocketVisible(false);
    engine::Tasks::Start(DestroyLater(gameObject(), static_cast<double>(destroyDelay) / 1000.0));
}

// [SECTION] bomb

BombTracer::BombTracer() {
    destroyDelay = 300;
}

void BombTracer::Launch(const Shot& launch, const CombatWeapon* weapon, BaseCombatPlayer* owner,
                        bool isControl, bool gameState) {
    Keep(launch, owner, isControl);
    // Without a weapon the life keeps its present value, 30000 ms by default.
    if (weapon)
        life = weapon->Life;
    _weaponType = launch.GetWeaponType();
    Face(launch.Origin());
    setVisible(false);
    if (!Flyable(launch, true)) {
        End();
        return;
    }
    if (gameState) {
        // The check above has returned for a missing or short trajectory, so back() is valid here.
        transform()->SetPosition(launch.Trajectory()->back());
        setVisible(true);
    }
}

void BombTracer::Launch(const Shot& launch) {
    KeepShot(launch);
    Face(launch.Origin());
    setVisible(false);
}

void BombTracer::setVisible(bool on) {
    SetEmission(on);
    SetRenderers(on);
}

void BombTracer::OnStep(int64_t now) {
    const int64_t launch = TimeStamp();
    if (launch <= now && now < landingTime && !active) {
        active = true;
        setVisible(true);
    }
    // Life counts from landing: landing at 10000 with a life of 30000, the bomb blows at the first
    // step after 40000.
    if (now > landingTime + life) {
        Blow(shot ? shot->Origin() : transform()->position());
        return;
    }
    if (landingTime < now)
        return;  // lies at its end point
    const int64_t remaining = landingTime - now;
    if (!active || remaining < 1 || !shot || !shot->Trajectory())
        return;
    const float f = 1.0f - static_cast<float>(remaining) / static_cast<float>(landingTime - launch);
    glm::vec3 at;
    const glm::vec3* next = nullptr;
    if (TrajectoryPlace(*shot->Trajectory(), f, &at, &next)) {
        transform()->SetPosition(at);
        if (next)
            Face(*next);
    }
}

void BombTracer::Blow(const glm::vec3& at) {
    if (BaseCombatPlayer* owner = Owner(); control && owner) {
        Shot blow = BlowShot(at);
        ItemBlast::RadialShot(*owner, blow);
        Send(blow);
        Unregister();
    }
    End();
}

// Can come in mid-flight, so it uses the present place and not the shot's end point.
void BombTracer::InitBlow() {
    Blow(transform()->position());
}

void BombTracer::ResetState() {
    active = false;
    SetEnabled(false);
    SetChildRenderer("Grenade", false);
    SetEmission(false);
    BasePoolObject::ResetState();
}

void BombTracer::Destroy() {
    ResetAndReturnToPool(static_cast<float>(destroyDelay) / 1000.0f);
}
