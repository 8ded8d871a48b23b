#pragma once
// Aim assist: each frame the look control asks for a yaw and pitch
// correction toward the best visible target near the screen centre. Every
// target offers a few marker points; the assist aims at the point of the
// target's vertical extent on screen that lies at the height of the screen
// centre, so a standing enemy is pulled in sideways without the view
// climbing to his head or sinking to his feet.

#include <cmath>
#include <compare>
#include <limits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "game/foundation/priority_queue.h"
#include "game/foundation/utils.h"
#include "game/weapons/aim_assist/auto_aim_configuration.h"

// The camera the assist looks through.
struct AssistCamera {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;  // vertical, degrees
    float aspect = 16.0f / 9.0f;

    static AssistCamera Of(const engine::Transform& camera, float fieldOfView, float aspect);
    glm::vec3 forward() const { return rotation * glm::vec3(0, 0, 1); }
    // x and y from 0 to 1 across the screen (bottom left (0, 0)), z the
    // depth in front of the camera (negative behind it).
    glm::vec3 WorldToViewportPoint(const glm::vec3& p) const;
    // The unit direction of the camera ray through a viewport point.
    glm::vec3 ViewportPointToDirection(glm::vec2 point) const;
};

namespace aim_assist {

// Unsigned angle between two directions, degrees.
float Angle(const glm::vec3& a, const glm::vec3& b);
// Yaw and pitch of a look along d with world up, degrees 0..360.
glm::vec2 LookYawPitch(const glm::vec3& d);
// One wrap of an angle error into -180..180 (exactly +-180 stays).
float WrapError(float error);
// Whether a ray from the camera along the direction meets the object
// first: the object itself, one of its descendants or ancestors, or
// another object of its root. Every layer but the ignore-raycast one.
bool IsVisible(const glm::vec3& origin, const glm::vec3& direction,
               const engine::GameObject* target);

}  // namespace aim_assist

// One candidate of one frame.
template <class T>
struct AngleComparableProjection {
    float Angle = std::numeric_limits<float>::infinity();
    engine::Transform* TargetTranfrom = nullptr;
    const T* container = nullptr;
    engine::Transform* containerTransform = nullptr;
    glm::vec3 ProjectionDirection{0};
    glm::vec3 CameraDirection{0};
    glm::vec3 CameraPosition{0};

    AngleComparableProjection() = default;
    // Points behind the camera and missing markers are left out: a point
    // behind would mirror onto the screen and pull the view away from
    // where the enemy is. A container with no point left holds no target.
    AngleComparableProjection(const T& target, engine::Transform* targetTransform,
                              const AssistCamera& camera) {
        CameraDirection = camera.forward();
        CameraPosition = camera.position;
        constexpr float kMax = std::numeric_limits<float>::max();
        glm::vec3 lowest{0, kMax, 0};
        glm::vec3 highest{0, -kMax, 0};
        bool any = false;
        for (engine::Transform* point : GetTargetPoints(target)) {
            if (!point)
                continue;
            glm::vec3 v = camera.WorldToViewportPoint(point->position());
            if (!(v.z > 0))
                continue;
            v.z = 0;
            any = true;
            if (v.y < lowest.y)
                lowest = v;
            if (v.y > highest.y)
                highest = v;
        }
        if (!any)
            return;
        const glm::vec3 aim = Utils::HorizontalProject({0.5f, 0.5f, 0}, lowest, highest);
        ProjectionDirection = camera.ViewportPointToDirection({aim.x, aim.y});
        container = &target;
        containerTransform = targetTransform;
        TargetTranfrom = targetTransform;
        Angle = aim_assist::Angle(ProjectionDirection, CameraDirection);
    }

    bool isContainTarget() const { return containerTransform != nullptr; }
    bool IsContainerVisibleByObject() const {
        return isContainTarget() && aim_assist::IsVisible(CameraPosition, ProjectionDirection,
                                                          containerTransform->gameObject());
    }
    std::partial_ordering operator<=>(const AngleComparableProjection& o) const {
        return Angle <=> o.Angle;
    }
    bool operator==(const AngleComparableProjection& o) const { return Angle == o.Angle; }
};

class ShotAssistant {
public:
    // The winner: among admitted containers strictly inside the cone and
    // visible, the smallest angle, the earliest of equal ones; the speed
    // is then fitted to its angle. A default record when there is none.
    template <class T, class Range>
    static AngleComparableProjection<T> GetTargetViewportProjectionInfo(
        const Range& targetContainersCollection, const AssistCamera& camera,
        AutoAimConfiguration<T>& configuration) {
        MinQueue<AngleComparableProjection<T>> queue;
        for (const T* container : targetContainersCollection) {
            if (!container || !configuration.Admits(*container))
                continue;
            AngleComparableProjection<T> record(*container, container->transform(), camera);
            // The ray is cast only for candidates inside the cone.
            if (record.isContainTarget() && record.Angle < configuration.clampedAngle &&
                record.IsContainerVisibleByObject())
                queue.Enqueue(record);
        }
        if (queue.Count() == 0)
            return {};
        AngleComparableProjection<T> winner = queue.PeekRoot();
        configuration.CorrectSpeedByAngle(winner.Angle);
        return winner;
    }

    // Adds the frame's correction (yaw, pitch) toward the winner to
    // axisAdd; nothing when there is no winner or the weapon in hand is
    // one the configuration leaves without assist.
    template <class T, class Range>
    static bool FindAutoCorrectionPartViewportProject(glm::vec2& axisAdd,
                                                      AutoAimConfiguration<T>* configuration,
                                                      const Range& targetCollection,
                                                      const AssistCamera& camera,
                                                      WeaponType currentWeapon, float deltaTime) {
        if (!configuration || currentWeapon == WeaponType::NONE)
            return false;
        if (!configuration->weaponsWithoutAutoAim.empty() && configuration->Excludes(currentWeapon))
            return false;
        const AngleComparableProjection<T> winner =
            GetTargetViewportProjectionInfo(targetCollection, camera, *configuration);
        if (!winner.isContainTarget())
            return false;
        axisAdd =
            Correction(winner.ProjectionDirection, camera, configuration->clampedSpeed, deltaTime);
        return true;
    }

    // (yaw error, pitch error) x speed x frame time, each error wrapped once.
    static glm::vec2 Correction(const glm::vec3& direction, const AssistCamera& camera, float speed,
                                float deltaTime);
};
