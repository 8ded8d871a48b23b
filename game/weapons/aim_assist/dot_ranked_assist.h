#pragma once
// The older aim-assist strategy: every marker point of every admitted
// container is a candidate seen from the camera, and among those inside
// the distance-widened cone and visible, the one most straight ahead (the
// largest dot of its direction with the view) wins; of equal dots the one
// taken first. The correction then turns toward that point.

#include <cmath>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/weapons/aim_assist/shot_assistant.h"

// One marker point seen from a viewer.
struct DotComparableTransform {
    engine::Transform* r_target = nullptr;
    engine::Transform* r_object = nullptr;
    float AngularDelta = 0;
    float PreviousAngle = 0;

    DotComparableTransform() = default;
    DotComparableTransform(engine::Transform* viewer, engine::Transform* point)
        : r_target(point), r_object(viewer) {
        PreviousAngle = AngleBetweenObjectAndTarget();
    }

    glm::vec3 Direction() const { return r_target->position() - r_object->position(); }
    // Also how far the angle moved since the first.
    float AngleBetweenObjectAndTarget() {
        const float angle = aim_assist::Angle(Direction(), r_object->forward());
        AngularDelta = PreviousAngle - angle;
        return angle;
    }
    float DistanceBetweenObjectAndTarget() const { return glm::length(Direction()); }
    float DotBetweenObjectAndTarget() const {
        const glm::vec3 d = Direction();
        const float length = glm::length(d);
        return length > 0 ? glm::dot(d / length, r_object->forward()) : 1;
    }
    bool IsTargetVisibleByObject() const {
        return aim_assist::IsVisible(r_object->position(), glm::normalize(Direction()),
                                     r_target->gameObject());
    }
};

namespace dot_ranked {

// The winner among the containers' points; none when no point qualifies.
template <class T, class Range>
std::optional<DotComparableTransform> GetTarget(const Range& containers, engine::Transform& viewer,
                                                AutoAimConfiguration<T>& configuration) {
    std::optional<DotComparableTransform> best;
    float bestDot = 0;
    for (const T* container : containers) {
        if (!container || !configuration.Admits(*container))
            continue;
        for (engine::Transform* point : GetTargetPoints(*container)) {
            if (!point)
                continue;
            DotComparableTransform record(&viewer, point);
            const float angle = record.AngleBetweenObjectAndTarget();
            configuration.OverralCorrection(record.DistanceBetweenObjectAndTarget(), angle);
            if (!(angle < configuration.clampedAngle) || !record.IsTargetVisibleByObject())
                continue;
            const float dot = record.DotBetweenObjectAndTarget();
            if (!best || dot > bestDot) {
                best = record;
                bestDot = dot;
            }
        }
    }
    return best;
}

// Adds the frame's correction toward the winner to axisAdd.
template <class T, class Range>
bool FindAutoCorrectionPart(glm::vec2& axisAdd, AutoAimConfiguration<T>* configuration,
                            const Range& containers, engine::Transform& viewer,
                            const AssistCamera& camera, WeaponType currentWeapon, float deltaTime) {
    if (!configuration || currentWeapon == WeaponType::NONE ||
        configuration->Excludes(currentWeapon))
        return false;
    const std::optional<DotComparableTransform> winner =
        GetTarget(containers, viewer, *configuration);
    if (!winner)
        return false;
    axisAdd = ShotAssistant::Correction(glm::normalize(winner->Direction()), camera,
                                        configuration->clampedSpeed, deltaTime);
    return true;
}

}  // namespace dot_ranked
