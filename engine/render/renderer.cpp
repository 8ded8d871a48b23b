/*
 * Gives each renderer copy its own materials, replaces or reads the first one, and builds
 * primitive objects. CreatePrimitive uses one shape name for both the object and its mesh.
 */
#include "engine/render/renderer.h"

#include "engine/core/game_object.h"

namespace engine {

Renderer::Renderer(const Renderer& other) : Component(other) {
    // Null entries stay null, so every material keeps its index in the copy.
    for (const MaterialPtr& m : other.materials_)
        materials_.push_back(m ? std::make_shared<Material>(*m) : nullptr);
}

const MaterialPtr& Renderer::sharedMaterial() const {
    // The method returns a reference, so the empty case needs a null pointer that outlives the
    // call.
    static const MaterialPtr none;
    return materials_.empty() ? none : materials_.front();
}

void Renderer::SetMaterial(MaterialPtr material) {
    if (materials_.empty())
        materials_.push_back(std::move(material));
    else
        materials_.front() = std::move(material);
}

const char* PrimitiveTypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Sphere:
            return "Sphere";
        case PrimitiveType::Capsule:
            return "Capsule";
        case PrimitiveType::Cylinder:
            return "Cylinder";
        case PrimitiveType::Cube:
            return "Cube";
        case PrimitiveType::Plane:
            return "Plane";
        case PrimitiveType::Quad:
            return "Quad";
    }
    return "Primitive";
}

GameObject* CreatePrimitive(PrimitiveType type) {
    GameObject* go = GameObject::Create(PrimitiveTypeName(type));
    auto* renderer = go->AddComponent<MeshRenderer>();
    renderer->SetMesh(PrimitiveTypeName(type));
    renderer->SetMaterial(std::make_shared<Material>());
    return go;
}

}  // namespace engine
