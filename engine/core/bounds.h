/*
 * Stores a box as centre and half-sizes and derives the corners on demand; growing it goes through
 * the corners and back by SetMinMax. A default box is the single point at the origin, not an empty
 * box, so encapsulating into it keeps the origin inside. To bound a set of points, begin with a
 * box at the first one.
 */
#pragma once
// An axis-aligned box, as the engine's bounds: a centre and half-sizes.

#include <algorithm>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace engine {

struct Bounds {
    glm::vec3 center{0};
    glm::vec3 extents{0};  // half the size on each axis

    Bounds() = default;
    // The second argument is the full size: 4 on an axis is stored as 2.
    Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(size * 0.5f) {}

    static Bounds FromMinMax(const glm::vec3& lo, const glm::vec3& hi) {
        Bounds b;
        b.SetMinMax(lo, hi);
        return b;
    }

    glm::vec3 size() const { return extents * 2.0f; }
    void SetSize(const glm::vec3& s) { extents = s * 0.5f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    // Corners 1 and 5 on an axis give centre 3 and half-size 2. `lo` must not exceed `hi`, or the
    // half-size turns negative and Contains fails for every point.
    void SetMinMax(const glm::vec3& lo, const glm::vec3& hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    void Encapsulate(const glm::vec3& p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        SetMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
    }
    bool Contains(const glm::vec3& p) const {
        const glm::vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    }
    // Closed intervals on every axis: boxes that touch intersect.
    bool Intersects(const Bounds& b) const {
        const glm::vec3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
               a1.z >= b0.z;
    }
    bool operator==(const Bounds&) const = default;
};

}  // namespace engine
