/*
 * Turns the object to face the active camera in LateUpdate, or away from it when Invert is set.
 * Without a player manager it uses a camera found in the scene.
 */
#include "game/battle_ui/sprite_info.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/battle/player_manager.h"

namespace GameUI {

engine::GameObject* SpriteInfo::ActiveCamera(KXPlayerManager* roster) {
    if (!roster)
        return nullptr;
    if (engine::GameObject* area = roster->AreaCamera(); area && area->activeInHierarchy())
        return area;
    engine::GameObject* free = roster->FreeCamera();
    return free && free->activeInHierarchy() ? free : nullptr;
}

void SpriteInfo::LateUpdate() {
    KXPlayerManager* roster = PlayerManager::Instance();
    engine::GameObject* camera = nullptr;
    if (!roster) {
        if (auto* main = engine::FindObjectOfType<engine::Camera>())
            camera = main->gameObject();
    } else {
        camera = ActiveCamera(roster);
    }
    if (!camera)
        return;
    const glm::vec3 own = transform()->position();
    const glm::vec3 eye = camera->transform()->position();
    // With both points equal there is no direction to look in.
    if (own == eye)
        return;
    // Inverting mirrors the eye through the object: at 5 with the eye at 2, the target is 8.
    transform()->LookAt(Invert ? own + (own - eye) : eye);
}

}  // namespace GameUI
