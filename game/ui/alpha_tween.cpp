/*
 * Writes a float tween's value into material alpha. Launch calls Gather before the first Show, so
 * Show works on the first material of each renderer found at that launch.
 */
#include "game/ui/alpha_tween.h"

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

void AlphaTween::Gather() {
    // Without this a relaunch would add to the earlier run's materials.
    materials.clear();
    for (engine::Renderer* renderer : gameObject()->GetComponentsInChildren<engine::Renderer>(true))
        if (renderer->material())
            materials.push_back(renderer->materials().front());
}

void AlphaTween::Show(const float& value) {
    for (const engine::MaterialPtr& material : materials) {
        glm::vec4 color = material->GetColor(COLOR_PROPERTY);
        color.a = value;
        material->SetColor(COLOR_PROPERTY, color);
    }
}
