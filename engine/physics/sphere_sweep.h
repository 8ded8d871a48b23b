#pragma once
// A sphere swept along a ray against one box, sphere or capsule, in the
// shape's own frame: the exact first contact, closed form. Bullet's general
// convex cast iterates GJK per object and dominates a hit scan's cost; these
// answer the common shapes in a few dozen flops.

#include <optional>

#include <glm/vec3.hpp>

namespace engine::sweep {

struct Contact {
    float distance;    // along the ray, to the sphere's centre at contact
    glm::vec3 point;   // on the shape's surface
    glm::vec3 normal;  // unit, from the shape toward the sphere
};

// Each takes the ray's origin and unit direction, the greatest distance and
// the sphere's radius. A sphere that already touches the shape at the
// origin has no first contact here: the answer is `Overlap`, for the
// caller to decide.
enum class Outcome { Miss, Hit, Overlap };

struct Result {
    Outcome outcome = Outcome::Miss;
    Contact contact{};
};

// An axis-aligned box centred at the origin with the given half extents.
Result SphereVsBox(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, float radius,
                   const glm::vec3& halfExtents);
// A sphere centred at the origin.
Result SphereVsSphere(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                      float radius, float shapeRadius);
// A capsule centred at the origin along y: the segment from -halfHeight to
// +halfHeight, rounded by its radius.
Result SphereVsCapsule(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                       float radius, float halfHeight, float shapeRadius);

}  // namespace engine::sweep
