/*
 * Runs placed turrets, which stand hidden until their launch time, fire from two seconds after it
 * and withdraw at their landing time. OnStep drives this on the network clock, calling Shot for
 * the controlling copy and Blow at the end. The machine gun adds a head that turns between those
 * steps: LateUpdate looks for an enemy and stores the look target, Update turns the head towards
 * it, and Shot fires or only reports the head's direction, depending on what LateUpdate found. The
 * look target is written under lookTargetLock, and fire() spaces out whatever a turret sends while
 * it stands.
 */
#include "game/weapons/items/turret_tracer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/weapons/items/item_blast.h"
#include "game/weapons/items/item_effects.h"

// [SECTION] turret

TurretTracer::TurretTracer(const TurretTracer& other)
    : NetworkedItem(other), shotTime(other.shotTime) {}

// Inside this class Shot names the method, so the shot type has to be written ::Shot.
void TurretTracer::Launch(const ::Shot& launch, BaseCombatPlayer* owner, bool isControl) {
    Keep(launch, owner, isControl);
    // In network milliseconds, unlike canFireTime, which is in seconds of engine time: a stamp of
    // 10000 allows the first shot at 12000.
    fireTime = TimeStamp() + 2000;
    canFireTime = 0;
    transform()->SetPosition(launch.Origin());
    Face(launch.Origin() + launch.Direction());
    setVisible(false);
    if (launch.LandingTimeStamp() - launch.TimeStamp() <= 0)
        End();
}

// Leaves the position, the owner and canFireTime as they were.
void TurretTracer::Launch(const ::Shot& launch) {
    KeepShot(launch);
    fireTime = TimeStamp() + 2000;
    Face(launch.Origin());
    setVisible(false);
}

void TurretTracer::setVisible(bool on) {
    SetEmission(on);
    SetRenderers(on);
}

// A true answer also uses up the interval, so callers ask it last, once nothing else can stop
// them. With a shotTime of 500, a shot at 12.0 s refuses the next until after 12.5 s; 0 means not
// fired yet.
bool TurretTracer::fire() {
    const double now = engine::Time::time();
    if (canFireTime != 0 && now <= canFireTime)
        return false;
    canFireTime = now + shotTime / 1000.0;
    return true;
}

void TurretTracer::Shot(const glm::vec3& position, int32_t /*targetId*/) {
    BaseCombatPlayer* owner = Owner();
    if (!control || !owner || !fire())
        return;
    ::Shot strike = BlowShot(position);
    strike.SetLaunchMode(LaunchModes::TURRET_SHOT);
    ItemBlast::NearestRadialShot(*owner, strike);
    // A strike that found no player is dropped, though its interval is spent.
    if (strike.HasPlayerTargets())
        Send(strike);
}

// Computes no blast: the shot only announces, by its launch mode, that the turret is gone.
void TurretTracer::Blow(const glm::vec3& at) {
    if (!control || !Owner()) {
        End();
        return;
    }
    ::Shot withdrawal = BlowShot(at);
    withdrawal.SetLaunchMode(LaunchModes::BLOW);
    Send(withdrawal);
    Unregister();
}

void TurretTracer::OnStep(int64_t now) {
    if (TimeStamp() <= now && now < landingTime && !active) {
        active = true;
        setVisible(true);
    }
    const glm::vec3 origin = shot ? shot->Origin() : transform()->position();
    if (now > landingTime) {
        Blow(origin);
        return;
    }
    if (!active)
        return;
    if (landingTime - now < 1) {
        Blow(origin);
        return;
    }
    // ScanDue stands last because it marks the check as done when it says yes.
    if (now >= fireTime && control && ScanDue(now))
        Shot(transform()->position(), -1);
}

void TurretTracer::ResetState() {
    active = false;
    SetEnabled(false);
    setVisible(false);
    // The tesla and machine gun forms of setVisible leave emission alone, so it is switched off
    // separately.
    SetEmission(false);
    BasePoolObject::ResetState();
}

void TurretTracer::Destroy() {
    ResetAndReturnToPool(static_cast<float>(destroyDelay) / 1000.0f);
}

// [SECTION] tesla

void TurretTeslaTracer::Awake() {
    SetEmission(false);
}

// Mesh renderers only: the particles that Awake switched off do not come on with the turret.
void TurretTeslaTracer::setVisible(bool on) {
    SetRenderers(on, true);
}

// [SECTION] machine gun

TurretMachineGunTracer::TurretMachineGunTracer() {
    _weaponType = ::WeaponType::TURRET_MACHINE_GUN;
}

// The look target and tracking flags are left out of the copy, which has to find its own target.
TurretMachineGunTracer::TurretMachineGunTracer(const TurretMachineGunTracer& other)
    : TurretTracer(other),
      head(other.head),
      minimumX(other.minimumX),
      maximumX(other.maximumX),
      minimumY(other.minimumY),
      maximumY(other.maximumY) {}

// The copied head still refers to the template's transform; without the mapping, a clone would
// turn the template's head.
void TurretMachineGunTracer::OnCloned(const engine::CloneMap& map) {
    if (engine::Transform* t = head.Get())
        head = map.Map(t);
}

void TurretMachineGunTracer::Awake() {
    if (!head)
        head = transform()->Find("Body/Head");
    if (!head)
        head = transform()->Find("Head");
}

void TurretMachineGunTracer::Launch(const ::Shot& launch, BaseCombatPlayer* owner, bool isControl) {
    if (!head)
        SetEmission(false);
    TurretTracer::Launch(launch, owner, isControl);
    if (Ended())
        return;
    // Comes after the base Launch, whose Face call would undo the extra quarter turn.
    transform()->SetLocalEulerAngles(transform()->localEulerAngles() + glm::vec3(90, 0, 0));
    setVisible(false);
    if (!control)
        return;
    KXPlayerManager* roster = PlayerManager::Instance();
    const CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!local)
        return;
    const engine::Transform* me = local->transform();
    // Starts the head off in the local player's direction of view. This turns it at once, which
    // the send below relies on, as it reads the head's forward.
    SetLookTarget(me->position() + me->forward() * 1000.0f, false);
    sendLookTargetShot();
}

void TurretMachineGunTracer::setVisible(bool on) {
    SetRenderers(on, true);
}

// A fixed point turns the head at once; a player target is only stored, for Update to follow.
// RotateToLookTarget runs with the lock held and takes none itself.
void TurretMachineGunTracer::SetLookTarget(const glm::vec3& point, bool isPlayer) {
    std::lock_guard lock(lookTargetLock);
    currentLookTarget = point;
    isPlayerTarget = isPlayer;
    if (!isPlayer)
        RotateToLookTarget(point);
}

void TurretMachineGunTracer::RotateToLookTarget(const glm::vec3& point) {
    engine::Transform* h = head.Get();
    if (!h)
        return;
    // A point on the head itself gives no direction to look in.
    if (glm::length(point - h->position()) > 1e-6f)
        h->LookAt(point);
    const glm::vec3 angles = h->localEulerAngles();
    // A pitch of 330 folds to -30 and is held at -20. Yaw is folded to within 180 either way, so
    // its wider limits never bite.
    const float pitch = ClampAngle180(angles.x, -20, 25);
    const float yaw = ClampAngle180(angles.y, -360, 360);
    // The clamps here and in RotateUpdateMedium use the written numbers, not these fields, so new
    // limits have to change in both.
    minimumX = -20;
    maximumX = 25;
    minimumY = -360;
    maximumY = 360;
    h->SetLocalEulerAngles({pitch, yaw, 0});
}

// Folds to -180..180 before clamping: 700 becomes 340, then -20. A value that is not finite counts
// as 0, since it would make the folding useless.
float TurretMachineGunTracer::ClampAngle180(float angle, float min, float max) {
    if (!std::isfinite(angle))
        return std::clamp(0.0f, min, max);
    angle = std::fmod(angle, 360.0f);
    while (angle > 180)
        angle -= 360;
    while (angle < -180)
        angle += 360;
    return std::clamp(angle, min, max);
}

// Callers use only the size of the result: 350 against 10 gives 340, which wraps to 10 + 360 - 350
// = 20.
float TurretMachineGunTracer::AngleDifference(float next, float current) {
    float d = next - current;
    if (d > 180)
        d = current + 360 - next;
    if (d < -180)
        d = current - 360 - next;
    return d;
}

// Blends each axis the shorter way round. From 350 to 10, the end becomes 370, so t = 0.75 gives
// 365, brought back to 5.
glm::vec3 TurretMachineGunTracer::Clerp(const glm::vec3& start, const glm::vec3& finish, float t) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        float s = start[i], f = finish[i];
        const float lo = std::min(s, f), hi = std::max(s, f);
        if (std::abs(f - s) > std::abs(lo + 360 - hi)) {
            if (f > s)
                s += 360;
            else
                f += 360;
            float v = (1 - t) * s + t * f;
            if (v > 360)
                v -= 360;
            out[i] = v;
        } else {
            out[i] = s * (1 - t) + f * t;
        }
    }
    return out;
}

bool TurretMachineGunTracer::RotateToX(const glm::vec3& current, const glm::vec3& target) {
    engine::Transform* h = head.Get();
    const float dx = AngleDifference(target.x, current.x);
    const float dy = AngleDifference(target.y, current.y);
    // The sizes of both errors: opposite pitch and yaw errors must not cancel.
    const float sum = std::abs(dx) + std::abs(dy);
    // Limits one call to 1.75 degrees, shared between both axes: errors of 5 and 30 give t = 0.05,
    // a turn of 0.25 and 1.5. Errors above 175 in sum put t below 0.01, and the head is left
    // alone.
    const float t = sum > 0 ? std::min(std::abs(1.75f / sum), 1.0f) : 1.0f;
    if (t < 0.01f || !h)
        return false;
    h->SetLocalEulerAngles(Clerp(current, target, t));
    return true;
}

bool TurretMachineGunTracer::RotateUpdateMedium() {
    std::lock_guard lock(lookTargetLock);
    engine::Transform* h = head.Get();
    if (!h)
        return false;
    const glm::vec3 current = h->localEulerAngles();
    glm::vec3 target = current;
    if (isPlayerTarget) {
        // LookAt serves only to work out the angles; the head is put back before the gradual turn.
        if (glm::length(currentLookTarget - h->position()) > 1e-6f)
            h->LookAt(currentLookTarget);
        const glm::vec3 angles = h->localEulerAngles();
        minimumX = -20;
        maximumX = 25;
        minimumY = -360;
        maximumY = 360;
        target = {ClampAngle180(angles.x, -20, 25), ClampAngle180(angles.y, -360, 360), 0};
        // Turned from where it stood, not from the look-at.
        h->SetLocalEulerAngles(current);
    }
    if (RotateToX(current, target))
        return true;
    // Too far round for one frame's turn: it faces the target at once,
    // within its limits.
    if (isPlayerTarget)
        h->SetLocalEulerAngles(target);
    return false;
}

// Picks the visible enemy at the smallest angle from the ray, not the nearest. Team 0 spares no
// one for his team, and the local player is skipped in any case. Returns 180 if no one qualifies.
float TurretMachineGunTracer::ScanForEnemies(const engine::Ray& ray) {
    std::lock_guard lock(lookTargetLock);
    float bestAngle = 180, bestDistance = 10000;
    glm::vec3 bestPoint = currentLookTarget;
    KXPlayerManager* roster = PlayerManager::Instance();
    const BaseCombatPlayer* owner = Owner();
    const int16_t team = owner ? owner->Team() : int16_t{0};
    if (roster)
        for (const auto& [actor, ref] : roster->Players()) {
            const CombatPlayer* p = ref.Get();
            if (!p || !p->gameObject() || p->IsDead() || p == roster->LocalPlayer())
                continue;
            if (team != 0 && p->Team() == team)
                continue;
            const glm::vec3 to = p->transform()->position() - ray.origin;
            const float length = glm::length(to);
            if (length < 1e-6f)
                continue;
            // Rounding can carry the product just past 1, where acos would give NaN.
            const float cosine = std::clamp(glm::dot(to / length, ray.direction), -1.0f, 1.0f);
            const float angle = std::abs(ClampAngle180(glm::degrees(std::acos(cosine)), -180, 180));
            if (angle >= bestAngle)
                continue;
            // Cast only for a player who would beat the best angle so far, which saves rays.
            if (!ItemBlast::CheckShotRay(engine::Ray{ray.origin, to / length}, length, true))
                continue;
            bestAngle = angle;
            bestDistance = length;
            bestPoint = p->transform()->position();
        }
    // The starting distance of 10000 brings the case of no enemy here too. The old look target
    // stays, but the flag stops the head from following it.
    if (bestDistance > 100 || bestAngle > 90) {
        isPlayerTarget = false;
        currentLookTargetDistance = 0;
    } else {
        currentLookTargetDistance = bestDistance;
        currentLookTarget = bestPoint;
        isPlayerTarget = true;
    }
    return bestAngle;
}

void TurretMachineGunTracer::Update() {
    // A copy without control turns its head only while it holds a player target.
    if (!Ended() && (control || isPlayerTarget))
        RotateUpdateMedium();
}

void TurretMachineGunTracer::LateUpdate() {
    engine::Transform* h = head.Get();
    if (Ended() || !control || !h)
        return;
    const float best = ScanForEnemies(engine::Ray{h->position(), h->forward()});
    // Within 30 degrees the gun may fire; from there to 90 the head only turns towards the player.
    isTargetTracked = isPlayerTarget && best < 30;
}

void TurretMachineGunTracer::Shot(const glm::vec3& /*position*/, int32_t /*targetId*/) {
    BaseCombatPlayer* owner = Owner();
    engine::Transform* h = head.Get();
    if (!control || !owner || !h)
        return;
    if (isTargetTracked && fire()) {
        std::optional<::Shot> strike =
            ItemBlast::StraightShot(*owner, engine::Ray{h->position(), h->forward()},
                                    static_cast<uint8_t>(::WeaponType::TURRET_MACHINE_GUN));
        if (!strike)
            return;
        // A friend in the line is spared unless friendly fire is on.
        KXPlayerManager* roster = PlayerManager::Instance();
        const bool friendlyFire =
            roster && roster->RoomSettings() && roster->RoomSettings()->FriendlyFire;
        if (const ShotTarget* t = strike->GetTarget(); t && !friendlyFire && roster) {
            const CombatPlayer* hit = roster->Player(t->TargetID);
            // Only the targets go: the shot is still sent and its effect shown.
            if (hit && !hit->IsEnemy())
                strike->ClearTargets();
        }
        strike->SetTimeStamp(TimeStamp());
        strike->SetLaunchMode(LaunchModes::TURRET_SHOT);
        Send(*strike);
        // Stores the struck point as a player target, so the next Update turns towards it.
        SetLookTarget(strike->Origin(), true);
        ItemEffects::TurretMachineGunShot(
            {strike->Origin(), strike->Direction(), LaunchModes::TURRET_SHOT, TimeStamp(),
             owner->gameObject(), owner->Audio(), owner->Team(), true},
            gameObject());
        engine::Log::Info("[Turret] Send SHOT.");
    } else if (isPlayerTarget && fire()) {
        // Reached with a player in view but not yet within 30 degrees. It shares fire() with real
        // shots, so these reports keep to the same interval.
        sendLookTargetShot();
    }
}

// Carries no targets, only a point one unit ahead of the head and its direction.
void TurretMachineGunTracer::sendLookTargetShot() {
    engine::Transform* h = head.Get();
    if (!h)
        return;
    ::Shot look(h->position() + h->forward(), h->forward(),
                static_cast<uint8_t>(::WeaponType::TURRET_MACHINE_GUN));
    look.SetTimeStamp(TimeStamp());
    look.SetLaunchMode(LaunchModes::TURRET_CONTROL);
    Send(look);
    engine::Log::Info("[Turret] Send CONTROL.");
}
