/*
 * Leaves the battle in one chain of steps, testing the advert hooks, the hub hook and the scene
 * manager before use. Start either hands control to the advert's callback or goes straight to
 * Complete, which does the leaving once per component. The menu event is static, so it outlives
 * the component and a static reset clears its listeners.
 */
#include "game/scenes/unload_battle_scene.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/statics.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/service_hooks.h"
#include "game/foundation/wiring.h"

engine::Event<> UnloadBattleScene::OnMenuSceneLoadedEvent;

namespace {
// The in-battle menu's exit listens before it leaves the battle.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareEvent("UnloadBattleScene::OnMenuSceneLoadedEvent", "scenes", "battle_ui",
                         [] { return !UnloadBattleScene::OnMenuSceneLoadedEvent.Empty(); });
}  // namespace

namespace {
const engine::StaticReset kReset{"UnloadBattleScene.event",
                                 [] { UnloadBattleScene::OnMenuSceneLoadedEvent.Clear(); }};
}  // namespace

void UnloadBattleScene::Start() {
    engine::Log::SetEnabled(true);
    if (ServiceHooks::adsHave && ServiceHooks::adsShow &&
        ServiceHooks::adsHave(AdPlace::LeaveBattle)) {
        // The advert may end after this component is gone, so the callback asks a Ref for the live
        // object instead of capturing this.
        engine::Ref<UnloadBattleScene> self(this);
        const bool started =
            ServiceHooks::adsShow(AdPlace::LeaveBattle, [self](AdShowResult result) {
                // Finished is the one result that earns the reward; the others still go on to
                // Complete.
                if (result == AdShowResult::Finished && ServiceHooks::adsRewardLeaveBattle)
                    ServiceHooks::adsRewardLeaveBattle();
                if (UnloadBattleScene* live = self.Get())
                    live->Complete();
            });
        if (started)
            return;
    }
    Complete();
}

void UnloadBattleScene::Complete() {
    // Stops a second menu load, for example when the callback has already run and adsShow then
    // returns false.
    if (completed_)
        return;
    completed_ = true;
    if (ServiceHooks::hubSilenceMode)
        ServiceHooks::hubSilenceMode(false);
    if (CustomSceneManager* scenes = CustomSceneManager::Instance()) {
        scenes->LoadScene(
            ScenesNames::Menu, [](const engine::Scene&) { OnMenuSceneLoadedEvent(); }, false);
    }
}
