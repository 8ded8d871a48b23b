#pragma once
// The training ground's target dummies: each takes hits, falls over when
// its lives are used up and stands up again when a lesson needs it. The
// scene's dummies answer the hit computation's and the lessons' queries.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
class Transform;
namespace ui {
class TweenRotation;
}
}  // namespace engine

// One aim point of a dummy; the empty point has no collider.
struct TargetPoint {
    glm::vec3 position{0};
    glm::vec3 scale{0};
    engine::Ref<engine::Collider> collider;
};

class TargetView : public engine::Component {
public:
    static constexpr float kPointerHeight = 8.6f;

    std::vector<TargetPoint> ShootPoints;
    bool isDropped = false;
    int32_t Lifes = 0;

    void Init();
    void DamageTarget();
    void DropDownTarget();
    void RiseUpTarget();
    // The dummy's own transform or one under it.
    bool isReachOneOfPart(const engine::Transform* part) const;
    // The collider of one of its aim points.
    bool isReachOneOfPart(const engine::Collider* collider) const;
    // Sorts the aim points by distance to the hit, nearest first.
    TargetPoint GetNearTargetPoint(const glm::vec3& hitPoint);
    std::vector<engine::Transform*> GetTargetPoints() const;
    engine::GameObject* Pointer() const { return _pointer.Get(); }

private:
    engine::Ref<engine::ui::TweenRotation> _tween;
    engine::Ref<engine::GameObject> _pointer;
};

// The aim assist's view of a dummy.
std::vector<engine::Transform*> GetTargetPoints(const TargetView& target);

// The scene's dummies, in hierarchy order, and the queries over the
// standing ones.
class TutorialTargets {
public:
    static std::vector<engine::Ref<TargetView>>& targets();

    static std::vector<TargetView*> GetTargetsInArea(const glm::vec3& center, float radius);
    // 1337 when a standing dummy lies closer than `distance`, else -1.
    static int32_t Scan(const glm::vec3& position, float distance);
    // The aim point most in line with the view, unless it is hidden or not
    // inside the magnet area; the empty point otherwise.
    static TargetPoint GetTarget(const glm::vec3& camPosition, const glm::vec3& camDirection,
                                 float magnetArea);
    // The standing dummy `part` belongs to; null when none.
    static TargetView* Find(const engine::Transform* part);
};
