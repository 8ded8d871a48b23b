/*
 * Keeps a bounded ring of bullet-hole decals and moves the tracers of shots. A new decal goes into
 * the ring and starts the expiry routine if none is running; the routine hands the oldest back to
 * the application pool at intervals and ends when the ring is empty. Tracers get a fixed step from
 * SetTarget, and their physics updates add it until they reach or pass the target.
 */
#include "game/fx/decals_and_tracers.h"

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "engine/render/line_renderer.h"

// [SECTION] Decals

DecalManager::DecalManager(engine::GameObject* holderObject, float visibleTime, int32_t maxCount)
    : decalVisibleTime(visibleTime),
      maxDecalCount(maxCount),
      decalsStack(static_cast<size_t>(maxCount > 0 ? maxCount : 0)) {
    // Without a holder there is no component to run the expiry routine, and decals then leave only
    // when the ring is full or cleared.
    if (holderObject)
        handler = holderObject->AddComponent<DecalCoroutineHolder>();
}

engine::GameObject* DecalManager::DecalAt(int32_t fromOldest) const {
    if (fromOldest < 0 || fromOldest >= count_)
        return nullptr;
    // The modulo wraps past the end of the ring: with 5 slots, head 3 and fromOldest 4, the slot
    // is 2.
    return decalsStack[static_cast<size_t>((head_ + fromOldest) % maxDecalCount)].Get();
}

// Removes the oldest entry from the ring without touching the object; the caller has to hand it to
// the pool. The early return also keeps the modulo from running with a ring of zero slots.
engine::GameObject* DecalManager::PopOldest() {
    if (count_ == 0)
        return nullptr;
    engine::Ref<engine::GameObject>& slot = decalsStack[static_cast<size_t>(head_)];
    engine::GameObject* oldest = slot.Get();
    slot.Reset();
    head_ = (head_ + 1) % maxDecalCount;
    --count_;
    return oldest;
}

void DecalManager::CreateDecal(const EffectShot& shot) {
    if (shot.HasPlayerTargets || !shot.HasTargets)
        return;
    if (!shot.TargetNode)
        return;
    const bool attach = shot.TargetType == EffectShot::kTargetGates ||
                        shot.TargetId == EffectShot::kTargetIdAttached;
    CreateDecal(shot.Origin, shot.Direction, attach ? shot.TargetNode : nullptr);
}

void DecalManager::CreateDecal(const glm::vec3& position, const glm::vec3& normal,
                               engine::Transform* relativeParent) {
    PoolWrapper* pool = PoolWrapper::Instance();
    if (maxDecalCount <= 0 || !pool)
        return;
    // A full ring gives up its oldest decal first, which frees the slot the new one is written to
    // below.
    if (count_ >= maxDecalCount)
        pool->AddObjectToPool(GroupKey::MapItems, PopOldest());
    engine::GameObject* decal = pool->GetObjectInstance(GroupKey::MapItems, kDecalName);
    if (!decal)
        return;
    engine::Transform* t = decal->transform();
    // Lifted 0.05 off the surface so that the decal does not flicker against it.
    const glm::vec3 at = position + normal * 0.05f;
    t->SetPosition(at);
    // A zero normal gives no direction to look in, so the rotation is left as it was.
    if (glm::dot(normal, normal) > 0)
        t->LookAt(at - normal);
    if (relativeParent)
        t->SetParent(relativeParent, true);
    decalsStack[static_cast<size_t>((head_ + count_) % maxDecalCount)] = decal;
    ++count_;
    if (!DecalUpdateRoutine && handler)
        DecalUpdateRoutine = handler->StartTask(ExpiryRoutine());
}

// The wait restarts after each removal, so decals do not have timers of their own. With a visible
// time of 10, decals made at 0 and 1 second leave at 10 and 20. Clearing the handle at the end
// lets the next decal start a new routine.
engine::Task DecalManager::ExpiryRoutine() {
    while (count_ > 0) {
        co_await engine::Seconds(decalVisibleTime);
        if (PoolWrapper* pool = PoolWrapper::Instance())
            pool->AddObjectToPool(GroupKey::MapItems, PopOldest());
        else
            PopOldest();
    }
    DecalUpdateRoutine = {};
}

// The routine is stopped before the ring is emptied. Its handle is cleared here because a stopped
// routine does not reach its own last line.
void DecalManager::ClearDecals() {
    if (handler)
        handler->StopAllTasks();
    DecalUpdateRoutine = {};
    PoolWrapper* pool = PoolWrapper::Instance();
    while (count_ > 0) {
        engine::GameObject* d = PopOldest();
        if (pool)
            pool->AddObjectToPool(GroupKey::MapItems, d);
    }
}

void ShotDecal::Start() {
    if (!render) {
        engine::Log::Error("[ShotDecal] render is null try search");
        render = GetComponent<engine::Renderer>();
    }
}

void ShotDecal::OnPop() {
    if (render)
        render->SetEnabled(true);
}

void ShotDecal::OnSendToPool() {
    if (render)
        render->SetEnabled(false);
}

// The copied reference still names the template's renderer; mapping it makes the clone switch its
// own.
void ShotDecal::OnCloned(const engine::CloneMap& map) {
    if (engine::Renderer* r = render.Get())
        render = map.Map(r);
}

// [SECTION] Tracers

engine::TrailRenderer* Tracer::Trail() {
    if (!trail_)
        trail_ = gameObject()->GetComponentInChildren<engine::TrailRenderer>(true);
    return trail_.Get();
}

void Tracer::Start() {
    flatSpeed_ = 1;
    flatSpeedSqr_ = 1;
}

// The position and flat speed must be set before this call, since the step is worked out from
// both. Distances are squared: at speed 11 the limit is 121 * 5 = 605, so a target nearer than
// about 24.6 units is too close to fly to.
void Tracer::SetTarget(const glm::vec3& p) {
    target = p;
    const glm::vec3 to = p - transform()->position();
    lastDist = glm::dot(to, to);
    Speed = lastDist > 0 ? to / std::sqrt(lastDist) * flatSpeed_ : glm::vec3(0);
    if (lastDist < flatSpeedSqr_ * 5 || Speed == glm::vec3(0)) {
        gameObject()->SetActive(false);
        engine::Destroy(gameObject());
    }
}

void Tracer::FixedUpdate() {
    // A zero target stands for a tracer that has not been launched.
    if (target == glm::vec3(0))
        return;
    engine::Transform* t = transform();
    t->SetPosition(t->position() + Speed);
    const glm::vec3 to = target - t->position();
    const float d2 = glm::dot(to, to);
    // Arrival is a remaining distance below one step; a growing distance means that the step went
    // past the target.
    if (d2 < flatSpeedSqr_ || d2 > lastDist)
        ResetAndReturnToPool();
    lastDist = d2;
}

engine::TrailRenderer* ArrowTracer::Trail() {
    if (!trail_)
        trail_ = gameObject()->GetComponentInChildren<engine::TrailRenderer>(true);
    return trail_.Get();
}

// Allows a reused arrow to move again after it has stuck; until then SetTarget ignores it.
void ArrowTracer::Restore() {
    ReturnToPoolAfterSeconds::Restore();
    flatSpeed_ = 1;
    flatSpeedSqr_ = 1;
    _canMove = true;
}

void ArrowTracer::End() {
    if (returnToPool) {
        ResetAndReturnToPool();
        return;
    }
    // The arrow stops deepToTarget units short of the target along its flight line, 2 by default.
    // A zero direction puts it on the target itself.
    const float len = glm::length(initDir);
    const glm::vec3 dir = len > 0 ? initDir / len : glm::vec3(0);
    transform()->SetPosition(target - dir * deepToTarget);
    _canMove = false;
}

void ArrowTracer::SetTarget(const glm::vec3& p) {
    if (!_canMove)
        return;
    target = p;
    initDir = p - transform()->position();
    lastDist = glm::dot(initDir, initDir);
    Speed = lastDist > 0 ? initDir / std::sqrt(lastDist) * flatSpeed_ : glm::vec3(0);
    if (lastDist < flatSpeedSqr_ * 5 || Speed == glm::vec3(0))
        End();
}

void ArrowTracer::FixedUpdate() {
    if (!_canMove || target == glm::vec3(0))
        return;
    engine::Transform* t = transform();
    t->SetPosition(t->position() + Speed);
    const glm::vec3 to = target - t->position();
    const float d2 = glm::dot(to, to);
    if (d2 < flatSpeedSqr_ || d2 > lastDist) {
        End();
        return;
    }
    lastDist = d2;
}

void SpeedTracer::Update() {
    // The step is added once per frame and is not scaled by frame time.
    if (active && Speed != glm::vec3(0))
        transform()->SetLocalPosition(transform()->localPosition() + Speed);
}

void LocalSpiralRailTracer::Awake() {
    rocket = transform()->Find("Rocket");
}

void LocalSpiralRailTracer::Launch(const EffectShot& launched, engine::GameObject* shooter,
                                   bool /*control*/) {
    shot = launched;
    launchTime = launched.TimeStamp;
    player = shooter;
    engine::Transform* t = transform();
    t->LookAt(shot.Origin);
    start = t->position();
    engine::Transform* r = rocket.Get();
    auto* line = r ? r->GetComponent<engine::LineRenderer>() : nullptr;
    if (!line)
        return;
    // Three points per unit of distance: a shot of 10 units gets 30. The angle m * k * 0.75 comes
    // to 0.25 radians per point, so one turn takes about 25 points. Below a third of a unit the
    // count is 0 and the loop, with its division, does not run.
    const float m = glm::distance(start, shot.Origin);
    const int n = static_cast<int>(m * 3);
    line->SetPositionCount(n);
    for (int i = 0; i < n; ++i) {
        const float k = static_cast<float>(i) / (m * 3);
        // The whole object is moved along the shot so that the child's circling local position
        // yields world points on the spiral. It stays at the last point afterwards.
        t->SetPosition(start * (1 - k) + shot.Origin * k);
        const float theta = m * k * 0.75f;
        r->SetLocalPosition({std::cos(theta), std::sin(theta), r->localPosition().z});
        line->SetPosition(i, r->position());
    }
}
