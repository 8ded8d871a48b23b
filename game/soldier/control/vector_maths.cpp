/*
 * Normalises vectors, tilts a ground velocity onto a slope and blends directions, treating lengths
 * of 1e-5 or less as having no direction.
 */
#include "game/soldier/control/vector_maths.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

glm::vec3 Normalized(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : glm::vec3(0);
}

// With h = (2,0,0) and n = (-0.6,0.8,0), sideways is (0,0,-2) and the result (1.6,1.2,0), still of
// length 2.
glm::vec3 AdjustGroundVelocityToNormal(const glm::vec3& h, const glm::vec3& n) {
    const glm::vec3 sideways = glm::cross(glm::vec3(0, 1, 0), h);
    return Normalized(glm::cross(sideways, n)) * glm::length(h);
}

glm::vec3 SlerpDirection(const glm::vec3& a, const glm::vec3& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float la = glm::length(a);
    const float lb = glm::length(b);
    // A near-zero vector has no direction to turn, so the blend is linear.
    if (la <= 1e-5f || lb <= 1e-5f)
        return a + (b - a) * t;
    const glm::vec3 ua = a / la;
    const glm::vec3 ub = b / lb;
    // Rounding can push the dot product past 1, where acos gives NaN.
    const float cosine = std::clamp(glm::dot(ua, ub), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float length = la + (lb - la) * t;
    if (angle < 1e-5f)
        return ua * length;
    // Opposite directions: any axis square to a serves.
    glm::vec3 axis = glm::cross(ua, ub);
    if (glm::length(axis) < 1e-6f) {
        // The x axis is avoided when ua lies nearly along it, as their cross product would vanish.
        axis = glm::cross(ua, std::fabs(ua.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
    }
    axis = glm::normalize(axis);
    const float turn = angle * t;
    // Rodrigues' rotation of ua about the axis.
    const glm::vec3 turned = ua * std::cos(turn) + glm::cross(axis, ua) * std::sin(turn) +
                             axis * glm::dot(axis, ua) * (1 - std::cos(turn));
    return turned * length;
}
