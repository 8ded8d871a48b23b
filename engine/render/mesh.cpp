/*
 * Derives a mesh's bounds and vertex normals from its vertices and triangles; neither is refreshed
 * here unless its method is called.
 */
#include "engine/render/mesh.h"

#include <glm/geometric.hpp>

namespace engine {

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starts from a real vertex, since starting from zero would stretch the box to the origin.
    glm::vec3 lo = vertices_.front(), hi = vertices_.front();
    for (const glm::vec3& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    normals_.assign(vertices_.size(), glm::vec3(0));
    const size_t n = vertices_.size();
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const auto a = static_cast<size_t>(triangles_[i]);
        const auto b = static_cast<size_t>(triangles_[i + 1]);
        const auto c = static_cast<size_t>(triangles_[i + 2]);
        // Skips a triangle that names a vertex the mesh lacks.
        if (a >= n || b >= n || c >= n)
            continue;
        // Left unnormalised: its length is twice the triangle's area, so larger faces weigh more.
        const glm::vec3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        normals_[a] += face;
        normals_[b] += face;
        normals_[c] += face;
    }
    for (glm::vec3& v : normals_) {
        const float len = glm::length(v);
        // Unused vertices and cancelled sums point up, avoiding a division by zero.
        v = len > 0 ? v / len : glm::vec3(0, 1, 0);
    }
}

}  // namespace engine
