/*
 * Builds the tutorial's objects in code: one root carries the roster, the HUD state and the
 * director, with the spawn point as its child. The map must exist first, because its targets are
 * found by path; each child found there becomes a dummy, and without them the director's Targets
 * stays unset.
 */
#include "game/tutorial/battle_tutorial_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/ui/tweens.h"
#include "game/tutorial/battle_tutorial_manager.h"
#include "game/tutorial/tutorial_hud_state.h"
#include "game/tutorial/tutorial_player.h"
#include "game/tutorial/tutorial_targets.h"

namespace {

// A dummy falls backwards over a quarter turn.
constexpr float kFallAngle = -90;
constexpr float kFallSeconds = 0.3f;

void MakeDummy(engine::GameObject& object) {
    auto* tween = object.AddComponent<engine::ui::TweenRotation>();
    tween->from = object.transform()->localEulerAngles();
    // The turn is added to the object's own angles: a start of (0, 90, 0) ends at (-90, 90, 0).
    tween->to = tween->from + glm::vec3(kFallAngle, 0, 0);
    tween->duration = kFallSeconds;
    tween->ignoreTimeScale = false;
    // Kept disabled so that the dummy stands until something enables the tween.
    tween->SetEnabled(false);
    auto* dummy = object.AddComponent<TargetView>();
    for (engine::Collider* c : object.GetComponentsInChildren<engine::Collider>(true))
        dummy->ShootPoints.push_back(TargetPoint{c->transform()->position(), glm::vec3(1), c});
}

}  // namespace

void BattleTutorialScene::Build(const glm::vec3& spawnPosition) {
    engine::GameObject* root = engine::GameObject::Create("TutorialManager");
    root->AddComponent<TutorialPlayerManager>();
    root->AddComponent<TutorialHUDManager>();
    auto* director = root->AddComponent<TutorialManager>();
    engine::GameObject* spawn = engine::GameObject::Create("SpawnPoint", root->transform());
    spawn->transform()->SetPosition(spawnPosition);
    director->_spawnPoint = spawn->transform();
    if (engine::GameObject* targets = engine::GameObject::Find(kTargetsPath)) {
        director->Targets = targets->transform();
        for (engine::Transform* child : targets->transform()->children())
            MakeDummy(*child->gameObject());
    }
}
