#pragma once
// Colliders: shapes on scene objects. A collider is in the world while it is
// enabled and its object active in the hierarchy; it is on its object's
// layer and named by its object. A collider moves with the nearest
// Rigidbody on its object or above it (several colliders under one body
// form one compound body), else it is static and follows its transform.
// Copies made by Instantiate start outside the world and enter it when
// they are enabled.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/bounds.h"
#include "engine/core/component.h"

namespace engine {

class Rigidbody;
struct ColliderState;
struct PhysicsWorld;

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    // The body this collider moves with, or null.
    Rigidbody* attachedRigidbody() const;
    // World axis-aligned bounds (empty at the origin while outside the world).
    Bounds bounds() const;
    // The point of the collider nearest `point` (the point itself inside).
    virtual glm::vec3 ClosestPoint(const glm::vec3& point) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Shape or size changed: rebuilt at the next sync.
    void ShapeChanged();
    // The world's record of this collider; null while outside the world.
    std::unique_ptr<ColliderState> state_;

private:
    friend struct PhysicsWorld;
    bool isTrigger_ = false;
};

class BoxCollider : public Collider {
public:
    const glm::vec3& center() const { return center_; }
    void SetCenter(const glm::vec3& c) {
        center_ = c;
        ShapeChanged();
    }
    const glm::vec3& size() const { return size_; }
    void SetSize(const glm::vec3& s) {
        size_ = s;
        ShapeChanged();
    }
    glm::vec3 ClosestPoint(const glm::vec3& point) const override;

private:
    glm::vec3 center_{0};
    glm::vec3 size_{1};
};

class SphereCollider : public Collider {
public:
    const glm::vec3& center() const { return center_; }
    void SetCenter(const glm::vec3& c) {
        center_ = c;
        ShapeChanged();
    }
    float radius() const { return radius_; }
    void SetRadius(float r) {
        radius_ = r;
        ShapeChanged();
    }
    glm::vec3 ClosestPoint(const glm::vec3& point) const override;

private:
    glm::vec3 center_{0};
    float radius_ = 0.5f;
};

// Upright along the object's y axis; `height` includes both caps.
class CapsuleCollider : public Collider {
public:
    const glm::vec3& center() const { return center_; }
    void SetCenter(const glm::vec3& c) {
        center_ = c;
        ShapeChanged();
    }
    float radius() const { return radius_; }
    void SetRadius(float r) {
        radius_ = r;
        ShapeChanged();
    }
    float height() const { return height_; }
    void SetHeight(float h) {
        height_ = h;
        ShapeChanged();
    }
    glm::vec3 ClosestPoint(const glm::vec3& point) const override;

private:
    glm::vec3 center_{0};
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

// A triangle mesh in the object's frame: ray, sphere and capsule casts and
// static contacts (not for moving bodies).
class MeshCollider : public Collider {
public:
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }
    // Indices past the vertices and a count not a multiple of three are
    // dropped.
    void SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> triangles);

private:
    std::vector<glm::vec3> vertices_;
    std::vector<uint32_t> triangles_;
};

}  // namespace engine
