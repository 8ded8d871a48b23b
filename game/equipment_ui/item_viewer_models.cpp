/*
 * Registers a plain cube model, with a material named after the item, under the item's model path.
 */
#include "game/equipment_ui/item_viewer_models.h"

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "game/profile/kx_item.h"

namespace GameUI {

void EnsureItemViewerModel(const KXItem& item) {
    const std::string path = item.ResourcesModelPath();
    // Without a path there is nothing to register, and an existing prefab is kept, so repeated
    // calls change nothing.
    if (path.empty() || engine::Resources::HasPrefab(path))
        return;
    // The name is captured by value because the callback may run after the item reference has
    // ended.
    engine::Resources::RegisterPrefab(path, [name = item.SystemName()] {
        engine::GameObject* model = engine::GameObject::Create(name);
        engine::GameObject* body = engine::GameObject::Create("Body", model->transform());
        auto* renderer = body->AddComponent<engine::MeshRenderer>();
        renderer->SetMesh(engine::PrimitiveTypeName(engine::PrimitiveType::Cube));
        renderer->SetMaterial(std::make_shared<engine::Material>(name, "Mobile/Diffuse"));
        return model;
    });
}

}  // namespace GameUI
