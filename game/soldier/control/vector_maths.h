#pragma once
// Vector helpers with the rules the movement relies on: normalising a vector
// of length 1e-5 or less gives zero (never NaN), and a spherical blend of
// two directions turns the angle and blends the lengths.

#include <glm/vec3.hpp>

inline float Dot(const glm::vec3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

glm::vec3 Normalized(const glm::vec3& v);

// The horizontal velocity h turned into the plane of the ground normal n,
// its length kept.
glm::vec3 AdjustGroundVelocityToNormal(const glm::vec3& h, const glm::vec3& n);

// From a toward b by t in 0..1: the angle turned, the length blended.
glm::vec3 SlerpDirection(const glm::vec3& a, const glm::vec3& b, float t);
