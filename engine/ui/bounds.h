#pragma once
// Axis-aligned box (centre and extents), the form widget bounds are measured
// in. A default box is empty at the origin; Encapsulate grows it, so callers
// that must not pull a union towards the origin start from the first box.

#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace engine::ui {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};

    Bounds() = default;
    Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(size * 0.5f) {}

    static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max) {
        Bounds b;
        b.SetMinMax(min, max);
        return b;
    }

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }

    void SetMinMax(const glm::vec3& min, const glm::vec3& max) {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }
    void Encapsulate(const glm::vec3& point) {
        SetMinMax(glm::min(min(), point), glm::max(max(), point));
    }
    void Encapsulate(const Bounds& other) {
        SetMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
    }
    // Closed intervals on every axis: boxes that touch intersect.
    bool Intersects(const Bounds& other) const {
        const glm::vec3 a0 = min(), a1 = max(), b0 = other.min(), b1 = other.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
               a1.z >= b0.z;
    }
    bool Contains(const glm::vec3& p) const {
        const glm::vec3 a = min(), b = max();
        return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
    }
    bool operator==(const Bounds&) const = default;
};

}  // namespace engine::ui
