/*
 * Draws lightning bolts and a beam towards a target node. A bolt records its mesh in Start, then
 * in LateUpdate turns to the target, stretches the strip to the distance and writes vertices bent
 * from that record. The set components collect their child elements in Start and hand each fired
 * target to them; a fire with a target arms a timer, and when it is due Update fires null, which
 * drops the targets. The beam instead lays a swaying Bezier curve along a line renderer. The sets
 * and the beam ignore a fire that comes before Start.
 */
#include "game/fx/lightning.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/perlin.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/fx/fx_hooks.h"

namespace {
template <class T>
void Remap(engine::Ref<T>& r, const engine::CloneMap& map) {
    // An empty reference stays empty; the map is asked only about an object that is there.
    if (T* t = r.Get())
        r = map.Map(t);
}
void SetOn(engine::Component* c, bool on) {
    if (c)
        c->SetEnabled(on);
}
}  // namespace

// [SECTION] The bolt shape

engine::Mesh* BoltBase::mesh() const {
    auto* filter = GetComponent<engine::MeshFilter>();
    return filter ? filter->mesh() : nullptr;
}

engine::Renderer* BoltBase::renderer() const {
    return GetComponent<engine::Renderer>();
}

void BoltBase::OnCloned(const engine::CloneMap& map) {
    Remap(target, map);
    Remap(llight, map);
}

// Must run before the first draw: Draw and DrawStatic overwrite both the vertices and the local
// scale read here, so a later call would take a bent strip for the straight one. Without a mesh
// the default length stays 0, which the drawing code tests before it divides.
void BoltBase::TakeShape() {
    if (engine::Mesh* m = mesh()) {
        baseVertices = m->vertices();
        m->RecalculateBounds();
        start = m->bounds().min().x;
        end = m->bounds().max().x;
    }
    length = end - start;
    zxscale = transform()->localScale().y;
}

void BoltBase::FaceTarget() {
    if (!target)
        return;
    engine::Transform* t = transform();
    // LookAt points the z axis at the target; the quarter turn about y then brings the strip's
    // long x axis onto that line.
    t->LookAt(target->position());
    t->Rotate({0, 90, 0});
}

void BoltBase::Draw(float dist, engine::Light* light) {
    SetOn(light, true);
    SetOn(renderer(), true);
    // Only x carries the distance: a strip 10 long with its target 25 away gets an x scale of 2.5,
    // while y and z keep the thickness.
    transform()->SetLocalScale({length != 0 ? dist / length : 0, zxscale, zxscale});
    const float T = static_cast<float>(engine::Time::time()) * speed;
    const float t1 = T + 1.21688f, t2 = T + 2.5564f;
    // The cast to int holds t3 and t4 steady and then lets them jump, so the wide bend snaps to a
    // new form every 2 units of T, while t1 and t2 let the fine ripple flow.
    const float t3 = static_cast<float>(static_cast<int>(T * 0.5f + 1.21688f));
    const float t4 = static_cast<float>(static_cast<int>(T * 0.5f + 2.5564f));
    const float A = scale * 5 * dist / 20;
    // Each draw starts from the recorded vertices; bending the last result again would let the
    // offsets pile up.
    work_.assign(baseVertices.begin(), baseVertices.end());
    for (glm::vec3& v : work_) {
        float o = 0;
        // o is the distance to the nearer end as a share of the length, 0 to 0.5. With start -5,
        // end 5 and x 3 the first form gives 0.8, so the second is used: (5 - 3) / 10 = 0.2.
        if (length != 0) {
            o = (v.x - start) / length;
            if (o > 0.5f)
                o = (end - v.x) / length;
        }
        const float x = v.x;
        v.y += o * engine::Perlin::Noise(t1 + x * 0.5f, t1, t1) * scale * dist / 20;
        v.y += o * A * engine::Perlin::Noise(x / 10 + t3, t3, t3);
        v.z += o * engine::Perlin::Noise(t2 + x * 0.5f, t2, t2) * scale * dist / 20;
        v.z += o * A * engine::Perlin::Noise(x / 10 + t4, t4, t4);
    }
    Write(light);
}

void BoltBase::DrawStatic() {
    SetOn(llight.Get(), true);
    SetOn(renderer(), true);
    transform()->SetLocalRotation({1, 0, 0, 0});
    transform()->SetLocalScale({0.01f, 0.2f, 0.2f});
    work_.assign(baseVertices.begin(), baseVertices.end());
    Write(llight.Get());
}

void BoltBase::Write(engine::Light* light) {
    if (light && length != 0)
        for (const glm::vec3& v : work_) {
            const float o = (v.x - start) / length;
            // True for o from about 0.49 to 0.51. The first such vertex takes the light; if the
            // mesh has none there, the light stays where it was.
            if (std::fabs(std::min(o, 1 - o) - 0.5f) < 0.01f) {
                light->transform()->SetPosition(
                    transform()->position() +
                    transform()->TransformDirection({v.x, 2 * v.y, 2 * v.z}));
                break;
            }
        }
    if (engine::Mesh* m = mesh()) {
        m->SetVertices(work_);
        if (recalculateNormals)
            m->RecalculateNormals();
        m->RecalculateBounds();
    }
}

// [SECTION] Bolts

void DoubleLightning::Start() {
    tm = 0;
    TakeShape();
}

void DoubleLightning::fire(engine::Transform* newTarget) {
    target = newTarget;
    if (!newTarget)
        SetOn(llight.Get(), false);
}

void DoubleLightning::turn(bool on) {
    SetOn(llight.Get(), on);
    SetOn(renderer(), on);
}

void DoubleLightning::LateUpdate() {
    if (!target) {
        if (statical)
            DrawStatic();
        else
            SetOn(renderer(), false);
        return;
    }
    // tm runs from 0 to 8 and only even values redraw, so the bolt holds its shape on odd frames.
    // 8 and 0 are both even, so the wrap gives two redraws in a row.
    tm = tm + 1 >= 9 ? 0 : tm + 1;
    if (tm % 2 != 0)
        return;
    FaceTarget();
    Draw(glm::distance(transform()->position(), target->position()), llight.Get());
}

void MomentLightning::LateUpdate() {
    // Without a target the bolt keeps its rotation and is drawn at the mesh's own length.
    float dist = length;
    if (target) {
        FaceTarget();
        dist = glm::distance(transform()->position(), target->position());
    }
    Draw(dist, nullptr);
}

void MomentChainLightning::Start() {
    TakeShape();
    SetOn(renderer(), false);
}

void MomentChainLightning::Launch(int64_t launchDelay, engine::GameObject* spark) {
    launchTime = FxHooks::NetworkTimeMs() + launchDelay;
    hitSpark = spark;
}

void MomentChainLightning::LateUpdate() {
    if (!active) {
        if (launchTime == 0 || FxHooks::NetworkTimeMs() < launchTime) {
            SetOn(renderer(), false);
            return;
        }
        // Setting this keeps later frames out of the block, so the spark is made once, on the
        // frame the bolt appears.
        active = true;
        if (hitSpark && target) {
            engine::GameObject* spark = engine::Instantiate(hitSpark.Get());
            spark->transform()->SetPosition(target->position());
            // The spark looks straight up, parallel to the y axis, so z has to serve as its up
            // direction.
            spark->transform()->LookAt(target->position() + glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
        }
    }
    if (origin)
        transform()->SetPosition(origin->position());
    float dist = length;
    if (target) {
        FaceTarget();
        dist = glm::distance(transform()->position(), target->position());
    }
    SetOn(renderer(), true);
    Draw(dist, nullptr);
}

// [SECTION] Sets

void Charging::turn(bool on) {
    SetOn(startLight.Get(), on);
    SetOn(endLight.Get(), on);
    SetOn(GetComponent<engine::Renderer>(), on);
}

void Charging::fire(engine::Transform* newTarget) {
    target = newTarget;
    if (!newTarget) {
        SetOn(startLight.Get(), false);
        SetOn(endLight.Get(), false);
    }
}

void Charging::LateUpdate() {
    SetOn(GetComponent<engine::Renderer>(), static_cast<bool>(target));
    // Three zigs per unit of distance with the fraction cut off: 4.5 units give 13.
    if (target)
        zigs = static_cast<int32_t>(glm::distance(transform()->position(), target->position()) *
                                    30 / 10);
}

void Charging::OnCloned(const engine::CloneMap& map) {
    Remap(target, map);
    Remap(startLight, map);
    Remap(endLight, map);
}

void Charger::Start() {
    for (Charging* c : gameObject()->GetComponentsInChildren<Charging>())
        lighters_.emplace_back(c);
    collected_ = true;
    turn(false);
}

void Charger::turn(bool value) {
    on = value;
    for (auto& l : lighters_)
        if (l) {
            l->turn(value);
            l->SetEnabled(value);
        }
}

void Charger::fire(engine::Transform* target) {
    if (!collected_)
        return;
    // Start leaves the elements disabled, so the first fire has to enable them. A later
    // fire(nullptr) clears only targets and lights; each element then hides its own renderer in
    // LateUpdate.
    if (!on)
        turn(true);
    for (auto& l : lighters_)
        if (l)
            l->fire(target);
    // Only a real target arms the timer. If Update's own fire(nullptr) armed it too, the
    // switch-off would repeat without end.
    if (target)
        switchOff_.Arm(kOnTime);
}

void Charger::Update() {
    if (switchOff_.Due())
        fire(nullptr);
}

void DoubleLighter::Start() {
    for (DoubleLightning* d : gameObject()->GetComponentsInChildren<DoubleLightning>())
        lighters_.emplace_back(d);
    collected_ = true;
    turn(true);
}

void DoubleLighter::turn(bool value) {
    for (auto& l : lighters_)
        if (l) {
            l->turn(value);
            l->SetEnabled(value);
        }
}

void DoubleLighter::fire(engine::Transform* target) {
    if (!collected_)
        return;
    for (auto& l : lighters_)
        if (l)
            l->fire(target);
    if (target)
        switchOff_.Arm(kOnTime);
}

void DoubleLighter::Update() {
    if (switchOff_.Due())
        fire(nullptr);
}

// [SECTION] The beam

glm::vec3 MegaCharger::Bezier3(const glm::vec3& s, const glm::vec3& c1, const glm::vec3& c2,
                               const glm::vec3& e, float t) {
    // The four weights add up to 1: t = 0 gives s, t = 1 gives e, and t = 0.5 mixes them as 1/8,
    // 3/8, 3/8 and 1/8.
    const float u = 1 - t;
    return u * u * u * s + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * e;
}

void MegaCharger::Start() {
    source_ = gameObject()->GetComponentInChildren<engine::LineRenderer>();
    glow_ = gameObject()->GetComponentInChildren<engine::ParticleSystem>();
    if (glow_)
        glow_->SetEmissionEnabled(false);
    if (source_) {
        source_->SetPositionCount(1);
        points[0] = {0, 0, 0};
        source_->SetPosition(0, points[0]);
    }
    turn(false);
}

void MegaCharger::turn(bool value) {
    on = value;
    if (value)
        return;
    target.Reset();
    if (source_)
        source_->SetPositionCount(1);
    if (glow_ && glow_->emissionEnabled())
        glow_->SetEmissionEnabled(false);
}

void MegaCharger::fire(engine::Transform* newTarget) {
    if (!source_ || !newTarget)
        return;
    on = true;
    target = newTarget;
    switchOff_.Arm(kOnTime);
}

void MegaCharger::LateUpdate() {
    // Comes before the drawing, so on the frame the time runs out the cleared beam is not laid out
    // again.
    if (switchOff_.Due())
        turn(false);
    if (!on || !target || !source_)
        return;
    if (glow_ && !glow_->emissionEnabled())
        glow_->SetEmissionEnabled(true);
    engine::Transform* line = source_->transform();
    points[3] = line->InverseTransformPoint(target->position());
    const float time = static_cast<float>(engine::Time::time());
    const float a = std::sin(time * 5) * 10;
    const float b = std::sin(time * 3) * 10;
    points[2] = points[3] * 0.5f + glm::vec3(0, a, b);
    const float L = glm::distance(points[0], points[3]);
    points[1] = {L * -0.7f, a * -0.5f, b * -0.5f};
    // About one segment per step: L 20 with step 2 gives 10 segments and so 11 positions. A short
    // beam still gets 2 segments and a long one stops at maxPoints, which must be at least 2 for
    // the clamp to be valid.
    pointCount = std::clamp(static_cast<int32_t>(L / step), 2, maxPoints);
    source_->SetPositionCount(pointCount + 1);
    for (int32_t i = 0; i <= pointCount; ++i)
        source_->SetPosition(i, Bezier3(points[0], points[1], points[2], points[3],
                                        static_cast<float>(i) / static_cast<float>(pointCount)));
    if (glow_)
        glow_->transform()->SetPosition(line->TransformPoint(points[3] + glm::vec3(20, 0, 0)));
}
