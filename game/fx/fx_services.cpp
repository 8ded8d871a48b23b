/*
 * Registers the effect templates and then, for each loaded scene that counts as a battle, makes
 * sure an effect manager exists. The scene test works by exclusion, and creation first looks for
 * an existing manager.
 */
#include "game/fx/fx_services.h"

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "game/foundation/scenes_names.h"
#include "game/fx/effect_manager.h"
#include "game/fx/fx_templates.h"

namespace {
// One slot holds the subscription, so a repeated Install assigns over it, and a static reset
// clears it.
engine::Subscription& SceneLoaded() {
    static engine::Subscription s;
    static engine::StaticReset reset("FxServices.sceneLoaded", [] { s = {}; });
    return s;
}
}  // namespace

bool FxServices::IsBattleScene(std::string_view name) {
    if (name.empty())
        return false;
    if (name == ScenesNames::Training)
        return true;
    for (std::string_view fixed :
         {ScenesNames::FirstLoadingPerfomance, ScenesNames::FirstLoadingAuth,
          ScenesNames::FirstLoadingMain, ScenesNames::Menu, ScenesNames::LoadingBattle,
          ScenesNames::UnloadBattle})
        if (name == fixed)
            return false;
    // Any name not listed above counts as a battle map, so a new menu or loading scene has to be
    // added to the list.
    return true;
}

engine::GameObject* FxServices::CreateEffectManager() {
    // Only root objects are searched; a manager placed below another object would not be found.
    for (engine::GameObject* root : engine::Scenes::RootObjects())
        if (root->GetComponent<EffectManager>())
            return root;
    engine::GameObject* object = engine::GameObject::Create("EffectManager");
    object->AddComponent<EffectManager>();
    return object;
}

void FxServices::Install() {
    FxTemplates::Register();
    SceneLoaded() = engine::Scenes::sceneLoaded().Subscribe([](const engine::Scene& scene) {
        if (IsBattleScene(scene.name))
            CreateEffectManager();
    });
}
