/*
 * Runs the life cycle of the practice dummies and answers spatial queries over them. Hits lower
 * Lifes until DropDownTarget plays the tween forward and hides the pointer; RiseUpTarget undoes
 * both. Init has to come first, as it finds the tween and pointer those steps drive and fills
 * Lifes. The queries walk one shared list of references and test each for a dummy that is gone;
 * the area, scan and aim queries also skip dropped ones.
 */
#include "game/tutorial/tutorial_targets.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/ui/tweens.h"
#include "game/foundation/pool_wrapper.h"
#include "game/tutorial/tutorial_configuration.h"

namespace {

constexpr std::string_view kTargetPointer = "tutorial_target_pointer";

// Aim points are located by their collider's live transform, not by TargetPoint::position. A point
// without a collider counts as standing at the world origin.
glm::vec3 ColliderPosition(const TargetPoint& p) {
    engine::Collider* c = p.collider.Get();
    return c ? c->transform()->position() : glm::vec3(0);
}

}  // namespace

// [SECTION] one dummy

void TargetView::Init() {
    _tween = gameObject()->GetComponent<engine::ui::TweenRotation>();
    PoolWrapper* pool = PoolWrapper::Instance();
    engine::GameObject* pointer =
        pool ? pool->GetObjectInstance(GroupKey::Tutorials, kTargetPointer) : nullptr;
    // The pool or the pointer may be missing; the dummy still works without one, because later
    // uses check _pointer first.
    if (pointer) {
        pointer->transform()->SetPosition(transform()->position() +
                                          glm::vec3(0, kPointerHeight, 0));
        _pointer = pointer;
    }
    Lifes = TutorialConfiguration::TARGET_LIFES;
}

void TargetView::DamageTarget() {
    Lifes -= 1;
    // With Lifes at 1, one hit brings it to 0 and drops the dummy. A hit on a dropped one gives
    // -1, and DropDownTarget sets it back to 0.
    if (Lifes <= 0)
        DropDownTarget();
}

void TargetView::DropDownTarget() {
    if (engine::ui::TweenRotation* tween = _tween.Get())
        tween->PlayForward();
    isDropped = true;
    if (engine::GameObject* pointer = _pointer.Get())
        pointer->SetActive(false);
    Lifes = 0;
}

void TargetView::RiseUpTarget() {
    if (engine::ui::TweenRotation* tween = _tween.Get())
        tween->PlayReverse();
    if (engine::GameObject* pointer = _pointer.Get())
        pointer->SetActive(true);
    isDropped = false;
    // Without the refill Lifes would still be 0, and the next hit would drop the dummy at once.
    Lifes = TutorialConfiguration::TARGET_LIFES;
}

bool TargetView::isReachOneOfPart(const engine::Transform* part) const {
    return part && (part == transform() || part->IsChildOf(transform()));
}

bool TargetView::isReachOneOfPart(const engine::Collider* collider) const {
    // The null check matters: an aim point with no collider yields null too, and would otherwise
    // match a null argument.
    return collider &&
           std::any_of(ShootPoints.begin(), ShootPoints.end(),
                       [&](const TargetPoint& p) { return p.collider.Get() == collider; });
}

TargetPoint TargetView::GetNearTargetPoint(const glm::vec3& hitPoint) {
    // Reorders ShootPoints itself, so the new order also shows in later GetTargetPoints results.
    // Points at equal distance keep their relative order.
    std::stable_sort(ShootPoints.begin(), ShootPoints.end(),
                     [&](const TargetPoint& a, const TargetPoint& b) {
                         return glm::distance(ColliderPosition(a), hitPoint) <
                                glm::distance(ColliderPosition(b), hitPoint);
                     });
    return ShootPoints.empty() ? TargetPoint{} : ShootPoints.front();
}

std::vector<engine::Transform*> TargetView::GetTargetPoints() const {
    std::vector<engine::Transform*> points;
    points.reserve(ShootPoints.size());
    for (const TargetPoint& p : ShootPoints)
        points.push_back(p.collider ? p.collider->transform() : nullptr);
    return points;
}

std::vector<engine::Transform*> GetTargetPoints(const TargetView& target) {
    return target.GetTargetPoints();
}

// [SECTION] the scene's dummies

std::vector<engine::Ref<TargetView>>& TutorialTargets::targets() {
    static std::vector<engine::Ref<TargetView>> all;
    // Built once, on the first call, together with the list it clears.
    static const engine::StaticReset reset{"TutorialManager.targets", [] { all.clear(); }};
    return all;
}

std::vector<TargetView*> TutorialTargets::GetTargetsInArea(const glm::vec3& center, float radius) {
    std::vector<TargetView*> found;
    for (const engine::Ref<TargetView>& ref : targets()) {
        TargetView* t = ref.Get();
        // The comparison is strict: with a radius of 5, a dummy exactly 5 away is left out.
        if (t && !t->isDropped && glm::distance(t->transform()->position(), center) < radius)
            found.push_back(t);
    }
    return found;
}

int32_t TutorialTargets::Scan(const glm::vec3& position, float distance) {
    // The first match ends the search, since the answer is the same id whichever dummy is near.
    for (const engine::Ref<TargetView>& ref : targets()) {
        TargetView* t = ref.Get();
        if (t && !t->isDropped && glm::distance(t->transform()->position(), position) < distance)
            return TutorialConfiguration::TUTORIAL_TARGET_ID;
    }
    return -1;
}

TargetPoint TutorialTargets::GetTarget(const glm::vec3& camPosition, const glm::vec3& camDirection,
                                       float magnetArea) {
    struct Candidate {
        // Points into a dummy's ShootPoints, so those vectors must not change while the candidates
        // are in use.
        const TargetPoint* point;
        float dot;
    };
    std::vector<Candidate> points;
    for (const engine::Ref<TargetView>& ref : targets()) {
        TargetView* t = ref.Get();
        if (!t || t->isDropped)
            continue;
        for (const TargetPoint& p : t->ShootPoints) {
            const glm::vec3 to = ColliderPosition(p) - camPosition;
            const float length = glm::length(to);
            // For a unit camDirection this is the cosine of the angle off the view line. A point
            // at the camera itself gets 0, which avoids dividing by zero.
            points.push_back({&p, length > 0 ? glm::dot(to / length, camDirection) : 0});
        }
    }
    if (points.empty())
        return {};
    // Ascending order puts the best at the back; among equal dots the point gathered last wins.
    std::stable_sort(points.begin(), points.end(),
                     [](const Candidate& a, const Candidate& b) { return a.dot < b.dot; });
    const Candidate& best = points.back();
    engine::RaycastHit hit;
    const bool any = engine::Physics::Raycast(
        camPosition, glm::normalize(ColliderPosition(*best.point) - camPosition), &hit);
    // Only the best point is tested, with no fallback to the next one. A larger magnetArea is
    // stricter: at 0.98, a point 10 degrees off (0.985) passes and one 15 degrees off (0.966) does
    // not. A ray that hits nothing counts as a clear view.
    if (best.dot > magnetArea && (!any || hit.collider == best.point->collider.Get()))
        return *best.point;
    return {};
}

TargetView* TutorialTargets::Find(const engine::Transform* part) {
    // A null part matches no dummy, so it falls through to the null result.
    for (const engine::Ref<TargetView>& ref : targets())
        if (TargetView* t = ref.Get(); t && t->isReachOneOfPart(part))
            return t;
    return nullptr;
}
