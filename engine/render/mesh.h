#pragma once
// Meshes as the game sees them: vertices, triangles, normals and the
// bounds. A mesh filter holds its object's mesh; a copy of the object gets
// its own copy of the mesh, so reshaping one leaves the template alone.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/bounds.h"
#include "engine/core/component.h"

namespace engine {

class Mesh {
public:
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    void SetVertices(const std::vector<glm::vec3>& v) { vertices_.assign(v.begin(), v.end()); }
    const std::vector<int32_t>& triangles() const { return triangles_; }
    void SetTriangles(std::vector<int32_t> t) { triangles_ = std::move(t); }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();
    // Per vertex, the normalised sum of its triangles' face normals.
    void RecalculateNormals();

private:
    std::vector<glm::vec3> vertices_;
    std::vector<int32_t> triangles_;
    std::vector<glm::vec3> normals_;
    Bounds bounds_;
};

using MeshPtr = std::shared_ptr<Mesh>;

class MeshFilter final : public Component {
public:
    MeshFilter() = default;
    MeshFilter(const MeshFilter& other)
        : Component(other), mesh_(other.mesh_ ? std::make_shared<Mesh>(*other.mesh_) : nullptr) {}
    Mesh* mesh() const { return mesh_.get(); }
    void SetMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }

private:
    MeshPtr mesh_;
};

}  // namespace engine
