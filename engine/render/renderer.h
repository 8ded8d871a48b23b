#pragma once
// Renderers: what an object shows, as the game sees it: an ordered list of
// materials, an enabled switch (the component's) and the mesh's name. A copy of an object gets
// copies of its materials, so changing a copy's textures leaves the
// template's alone.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace engine {

class Renderer : public Component {
public:
    Renderer() = default;
    Renderer(const Renderer& other);

    // The first material; null when there is none.
    Material* material() const { return materials_.empty() ? nullptr : materials_.front().get(); }
    const std::vector<MaterialPtr>& materials() const { return materials_; }
    void SetMaterial(MaterialPtr material);
    void SetMaterials(std::vector<MaterialPtr> materials) { materials_ = std::move(materials); }
    // The material objects themselves, which other renderers may share;
    // changing one changes it for all of them.
    const MaterialPtr& sharedMaterial() const;
    void SetSharedMaterial(MaterialPtr material) { SetMaterial(std::move(material)); }

private:
    std::vector<MaterialPtr> materials_;
};

class MeshRenderer : public Renderer {
public:
    const std::string& mesh() const { return mesh_; }
    void SetMesh(std::string mesh) { mesh_ = std::move(mesh); }

private:
    std::string mesh_;
};

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };
const char* PrimitiveTypeName(PrimitiveType type);

// An object named after the shape ("Capsule", "Cube") with a mesh renderer
// of that mesh and one default material, a root of the active scene.
GameObject* CreatePrimitive(PrimitiveType type);

}  // namespace engine
