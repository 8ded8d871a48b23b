/*
 * Runs muzzle flashes, turret barrels and flames, and scales particle systems. The timed effects
 * share one pattern: fire switches them on and moves an end time, and a per-frame method switches
 * them off once it has passed. Flames use TimedSwitchOff on engine time, while the barrels compare
 * network milliseconds. Child systems and animations are collected once and kept as references
 * that are tested before use. The scaling helpers either multiply a system's present values or
 * work from saved ones, and the synchronizer relies on the second kind to follow its node's scale.
 */
#include "game/fx/muzzle_and_flame.h"

#include <string_view>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/foundation/wiring.h"
#include "game/fx/effect_manager.h"
#include "game/fx/fx_hooks.h"

// The end only ever moves later: armed at time 10 with wait 0.5, then at 10.1 with wait 0.3, it
// stays at 10.5.
void TimedSwitchOff::Arm(double wait) {
    const double now = engine::Time::time();
    if (turnOffAt < now + wait)
        turnOffAt = now + wait;
    pending = true;
}

// Counts as due 0.01 s early, so an end at 10.5 is reached from 10.49 on. Clearing pending makes
// the caller's switch-off run once per arming.
bool TimedSwitchOff::Due() {
    if (!pending || engine::Time::time() + 0.01 < turnOffAt)
        return false;
    pending = false;
    return true;
}

// [SECTION] Muzzle

void MuzzleEffectMesh::OnEnable() {
    if (!FxHooks::muzzleEffectRange) {
        Wiring::ReportEmpty("FxHooks::muzzleEffectRange", "the muzzle-mesh range");
        return;
    }
    MuzzleEffectRange* range = FxHooks::muzzleEffectRange();
    if (!range)
        return;
    const int32_t children = static_cast<int32_t>(transform()->childCount());
    // A count of 0 marks a range not yet filled, so the first node to get here sets it from its
    // own children: 4 children give first 0, last 3 and a span of 4.
    if (range->MuzzleEffectsCount == 0) {
        range->MuzzleEffectsCount = children;
        range->MuzzleEffectFirst = 0;
        range->MuzzleEffectLast = children - 1;
    }
    EffectManager* manager = EffectManager::Instance();
    // Every child from first to last, the last included.
    const int32_t span = range->MuzzleEffectLast - range->MuzzleEffectFirst + 1;
    const int32_t draw = manager ? manager->Next(0, span) : 0;
    const int32_t index = range->MuzzleEffectFirst + draw;
    // The range comes from the hook and need not match this node's child count, so the index is
    // checked before Show uses it.
    if (index < 0 || index >= children) {
        engine::Log::Error(
            "you try to get muzzle effect index that largest then count or less zero! Index:{}, "
            "child count:{}",
            index, children);
        return;
    }
    Show(index);
}

void MuzzleEffectMesh::EditorMuzzleEffect() {
    if (transform()->childCount() > 0)
        Show(0);
}

// The index must be a valid child, as GetChild is called with it. Without a parent the method ends
// after the choice, leaving the child's layer and rotation alone.
void MuzzleEffectMesh::Show(int32_t index) {
    engine::Transform* t = transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        t->GetChild(i)->gameObject()->SetActive(static_cast<int32_t>(i) == index);
    engine::Transform* child = t->GetChild(static_cast<size_t>(index));
    if (!t->parent())
        return;
    const int layer = t->parent()->gameObject()->layer();
    child->gameObject()->SetLayer(layer);
    // Reaches one level down only; deeper nodes keep their own layer.
    for (engine::Transform* c : child->children())
        c->gameObject()->SetLayer(layer);
    EffectManager* manager = EffectManager::Instance();
    // A random roll about z makes repeats of the same mesh look different; without a manager the
    // roll is 0.
    const double r = manager ? manager->NextDouble() : 0.0;
    child->SetLocalEulerAngles({0, 0, static_cast<float>(r * 360.0)});
}

void MuzzleEffectParticle::Update() {
    // The flag stops the count after the detachment, until OnEnable resets both for the next use.
    if (reparented)
        return;
    _enableTime += engine::Time::deltaTime();
    if (_enableTime >= reparentDelay) {
        transform()->SetParent(nullptr, true);
        reparented = true;
    }
}

// [SECTION] Turret barrels

void MachineGun::Start() {
    for (engine::Animation* a : gameObject()->GetComponentsInChildren<engine::Animation>(true))
        barrels_.emplace_back(a);
    collected_ = true;
    turn(false);
    for (auto& b : barrels_)
        if (b)
            b->Stop();
}

void MachineGun::fire() {
    if (!collected_)
        return;
    // Each shot moves the end: with periodTime 150, a shot at 1000 keeps the barrels on through
    // 1150. turn is called only when they are off, because it stops and replays the animation,
    // which would restart the spin at every shot.
    endTime = FxHooks::NetworkTimeMs() + periodTime;
    if (!on)
        turn(true);
}

void MachineGun::turn(bool onValue) {
    for (auto& b : barrels_) {
        if (!b)
            continue;
        b->Stop();
        if (onValue)
            b->Play(AnimationName);
    }
    on = onValue;
}

void MachineGun::LateUpdate() {
    if (on && endTime < FxHooks::NetworkTimeMs())
        turn(false);
}

// [SECTION] Status flames

const std::vector<engine::Ref<engine::ParticleSystem>>& Flame::Flamers() {
    // A flag rather than an empty list marks the search as done, so a model without matches is not
    // searched each time. Systems added later are not picked up.
    if (!built_) {
        built_ = true;
        for (engine::ParticleSystem* ps :
             gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) {
            engine::Transform* parent = ps->transform()->parent();
            if (parent && std::string_view(parent->gameObject()->name()).starts_with("Bip"))
                flamers_.emplace_back(ps);
        }
    }
    return flamers_;
}

void Flame::SetMaterial(engine::MaterialPtr material) {
    material_ = std::move(material);
    for (auto& ps : Flamers())
        if (ps)
            ps->SetMaterial(material_);
}

// Without a material the emitters are left alone, but On and the timer still change. fire(false)
// does not cancel a pending switch-off, so Update still reverts the clothing when it comes due.
void Flame::fire(bool onValue) {
    if (material_)
        for (auto& ps : Flamers())
            if (ps)
                ps->SetEmissionEnabled(onValue);
    On = onValue;
    if (onValue)
        switchOff_.Arm(kBurnTime);
}

void Flame::Update() {
    if (!switchOff_.Due())
        return;
    fire(false);
    if (FxHooks::revertClothing)
        FxHooks::revertClothing(gameObject());
    else
        Wiring::ReportEmpty("FxHooks::revertClothing", "the frost clothing's revert");
}

// [SECTION] Weapon flamer

const std::vector<engine::Ref<engine::ParticleSystem>>& Flamer::Flamers() {
    if (!built_) {
        built_ = true;
        for (engine::ParticleSystem* ps :
             gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) {
            flamers_.emplace_back(ps);
            flames_.emplace_back(ps);
        }
    }
    return flamers_;
}

const std::vector<engine::Ref<engine::ParticleSystem>>& Flamer::Flames() {
    // Called for its side effect: the first call fills both lists.
    Flamers();
    return flames_;
}

void Flamer::fire(bool onValue) {
    for (auto* list : {&Flamers(), &Flames()})
        for (auto& ps : *list)
            if (ps) {
                ps->SetEmissionEnabled(onValue);
                ps->Play(true);
            }
    // Only switching on arms the timer, so the fire(false) from OnEnable or Update does not
    // schedule another.
    if (onValue)
        switchOff_.Arm(kFireTime);
}

void Flamer::Update() {
    if (switchOff_.Due())
        fire(false);
}

// [SECTION] Particle scaling

const ParticleScalerOptions ParticleScaler::defaultOptions{};

// Multiplies the present values, so calls add up: scale 2 applied twice gives 4 times the size.
void ParticleScaler::ScaleSystem(engine::ParticleSystem* ps, float scale, bool scalePosition,
                                 const ParticleScalerOptions& options) {
    if (!ps)
        return;
    if (scalePosition)
        ps->transform()->SetLocalPosition(ps->transform()->localPosition() * scale);
    ps->SetStartSize(ps->startSize() * scale);
    engine::MinMaxCurve size = ps->startSizeCurve();
    size.constantMin *= scale;
    size.constantMax *= scale;
    ps->SetStartSizeCurve(std::move(size));
    ps->SetGravityModifier(ps->gravityModifier() * scale);
    ps->SetStartSpeed(ps->startSpeed() * scale);
    if (options.shape) {
        ps->SetShapeRadius(ps->shapeRadius() * scale);
        ps->SetShapeScale(ps->shapeScale() * scale);
    }
}

void ParticleScaler::Scale(engine::ParticleSystem* ps, float scale, bool includeChildren,
                           const ParticleScalerOptions& options) {
    if (!ps)
        return;
    // The root keeps its position, while the systems below have their local offsets scaled too, so
    // the effect grows around the root.
    ScaleSystem(ps, scale, false, options);
    if (!includeChildren)
        return;
    auto children = ps->gameObject()->GetComponentsInChildren<engine::ParticleSystem>();
    // The root can be in this list as well; without the test it would be scaled twice.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (*it != ps)
            ScaleSystem(*it, scale, true, options);
}

void ParticleScaler::ScaleByTransform(engine::ParticleSystem* ps, float scale, bool) {
    if (!ps)
        return;
    ps->SetScalingMode(engine::ParticleSystemScalingMode::Local);
    ps->SetGravityModifier(ps->gravityModifier() * scale);
}

engine::MinMaxCurve ParticleScaler::ScaleMinMaxCurve(engine::MinMaxCurve curve, float scale) {
    curve.curveMultiplier *= scale;
    curve.constantMin *= scale;
    curve.constantMax *= scale;
    curve.curveMin = ScaleCurve(std::move(curve.curveMin), scale);
    curve.curveMax = ScaleCurve(std::move(curve.curveMax), scale);
    return curve;
}

// Key times stay as they are: a key at 0.5 with value 2, scaled by 3, stays at 0.5 with value 6.
engine::AnimationCurve ParticleScaler::ScaleCurve(engine::AnimationCurve curve, float scale) {
    for (engine::CurveKey& key : curve.keys())
        key.value *= scale;
    return curve;
}

// The values must follow the field order of ParticleSystemData, with the shape's scale before its
// radius.
ParticleSystemData ParticleScaler::GetDefaultData(const engine::ParticleSystem* ps) {
    return {ps->startSize(),      ps->startSpeed(), ps->gravityModifier(),
            ps->startSizeCurve(), ps->shapeScale(), ps->shapeRadius()};
}

// Works from the saved values, so repeating a call changes nothing: a saved size of 0.5 at scale 2
// gives 1 each time. ps must not be null; Sync tests it first.
void ParticleScaler::ScaleFromDefaultData(engine::ParticleSystem* ps, float scale,
                                          const ParticleSystemData& data,
                                          const ParticleScalerOptions& options) {
    ps->SetStartSize(data.startSize * scale);
    engine::MinMaxCurve size = ps->startSizeCurve();
    size.constantMin = data.curve.constantMin * scale;
    size.constantMax = data.curve.constantMax * scale;
    ps->SetStartSizeCurve(std::move(size));
    ps->SetGravityModifier(data.gravity * scale);
    ps->SetStartSpeed(data.startSpeed * scale);
    if (options.shape) {
        ps->SetShapeRadius(data.radius * scale);
        ps->SetShapeScale(data.box * scale);
    }
}

// Sync multiplies by the whole mean scale, so the values read here count as those for scale 1:
// after a Reset at node scale 2, a change to 3 makes them 3 times as large, not 1.5.
void ParticleScaleSynchronizer::Reset() {
    _childParticles.clear();
    for (engine::ParticleSystem* ps :
         gameObject()->GetComponentsInChildren<engine::ParticleSystem>())
        _childParticles.emplace_back(ParticleScaler::GetDefaultData(ps), ps);
    lastScale_ = transform()->localScale();
}

void ParticleScaleSynchronizer::Sync() {
    const glm::vec3 s = transform()->localScale();
    // An uneven scale becomes one factor: (1, 2, 3) gives 2.
    const float mean = (s.x + s.y + s.z) / 3.0f;
    for (auto& [data, ps] : _childParticles)
        if (ps)
            ParticleScaler::ScaleFromDefaultData(ps.Get(), mean, data);
    lastScale_ = s;
}

void ParticleScaleSynchronizer::Update() {
    // Nothing is synchronized until Reset has filled the list, and then only on frames where the
    // scale differs from the last one seen.
    if (_childParticles.empty() || transform()->localScale() == lastScale_)
        return;
    Sync();
}
