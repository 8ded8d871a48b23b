#pragma once
// Physics on Bullet: colliders on scene objects, casts, rigid bodies,
// joints and the character controller (collider.h, rigidbody.h, joint.h,
// character_controller.h). One world per process, created on first use and
// stepped once per fixed step of the frame (after FixedUpdate). Main thread.
//
// Layers and masks: every collider is on its object's layer (0..31); a cast
// takes a signed 32-bit mask whose bit n lets it hit layer n (-773 = all but
// 2, 8 and 9). The collision matrix says which layers touch in the
// simulation and for the character controller; all pairs touch by default.
//
// Cast policy (tested in tests/engine/physics):
//   - The nearest hit wins. A maximum distance of +infinity is unlimited.
//   - A collider the ray starts inside, or the sphere overlaps at its start,
//     is not reported; colliders behind it still are. A ray leaving a
//     collider does not hit its inside.
//   - Triggers are not hit unless asked for (QueryTriggerInteraction::Collide
//     or SetQueriesHitTriggers(true)): they are zones, not surfaces, and a
//     downward landing scan must not stop on one.
//   - Disabled colliders and colliders of inactive objects are not there.
// Moving a transform moves its collider: the world follows transform
// changes before each cast and each step.

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction : uint8_t { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;

    Transform* transform() const;
    GameObject* gameObject() const;
    // The body the collider moves with, or null.
    Rigidbody* rigidbody() const;
};

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Every layer but 2 (the ignore-raycast layer).
    static constexpr int32_t kDefaultRaycastLayers = -5;
    static constexpr int32_t kAllLayers = -1;
    static constexpr int kIgnoreRaycastLayer = 2;

    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit,
                        float maxDistance = kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
    }
    // From one point to another.
    static bool Linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit* hit,
                         int32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Sweeps a sphere; `distance` is how far its centre travelled, `point`
    // the contact on the surface hit.
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                           RaycastHit* hit, float maxDistance = kInfinity,
                           int32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider a sphere touches (triggers by the same rule as casts).
    static std::vector<Collider*> OverlapSphere(
        const glm::vec3& center, float radius, int32_t layerMask = kAllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // The collision matrix (symmetric).
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // The layers that touch `layer`, as a mask.
    static int32_t CollisionMaskOf(int layer);

    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);

    // Applies transform changes to the world now (casts and steps do it
    // themselves).
    static void SyncTransforms();
    // One simulation step; the frame calls it once per fixed step.
    static void Simulate(float step);
    // Colliders in the world, for tests and tools.
    static size_t ColliderCount();
};

}  // namespace engine
