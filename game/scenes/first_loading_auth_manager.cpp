/*
 * Runs two jobs side by side, the load of the next scene and a silent sign-in, and lets the scene
 * come up through a sum of points. Awake starts both; WatchLoad and the two sign-in handlers each
 * end in CompletPreLoadScene, which adds the points and opens the gate. Because it is a sum, the
 * two jobs may end in either order.
 */
#include "game/scenes/first_loading_auth_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/service_hooks.h"
#include "game/scenes/android_preload_scene_loader.h"

void FirstLoadingAuthManager::Awake() {
    AndroidPreloadSceneLoader* loaderFix =
        engine::FindObjectOfType<AndroidPreloadSceneLoader>(true);
    engine::Log::Info("[FLAM] Awake loaderFix: {}",
                      loaderFix ? loaderFix->gameObject()->ToString() : std::string("null"));
    if (loaderFix)
        AndroidPreloadSceneLoader::Disable();

    sceneloading = engine::Scenes::LoadAsync(ScenesNames::FirstLoadingMain);
    if (sceneloading) {
        // Held back at once, or the scene could come up before the sign-in has ended.
        sceneloading->SetAllowSceneActivation(false);
        StartTask(WatchLoad());
    }

    SilentSignInHelper* helper =
        ServiceHooks::createSilentSignIn ? ServiceHooks::createSilentSignIn() : nullptr;
    if (!helper) {
        CompletPreLoadScene(2);
        return;
    }
    helperCreated_ = true;
    authHelper = helper;
    // Both handlers are in place before AuthorizeLite, so an answer given inside that call is not
    // missed.
    completeSub_ = helper->OnComplete.Subscribe(
        engine::Bind(this, &FirstLoadingAuthManager::OnSignInComplete));
    errorSub_ =
        helper->OnError.Subscribe(engine::Bind(this, &FirstLoadingAuthManager::OnSignInError));
    helper->AuthorizeLite();
}

engine::Task FirstLoadingAuthManager::WatchLoad() {
    std::shared_ptr<engine::SceneLoadOperation> load = sceneloading;
    while (load->progress() < 0.9f)
        co_await engine::NextFrame();
    CompletPreLoadScene(1);
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->SetTargetFramerate(ScenesNames::FirstLoadingMain);
}

void FirstLoadingAuthManager::Unsubscribe() {
    completeSub_.Reset();
    errorSub_.Reset();
}

void FirstLoadingAuthManager::OnSignInComplete() {
    Unsubscribe();
    CompletPreLoadScene(2);
}

void FirstLoadingAuthManager::OnSignInError(const std::string& error) {
    // Both subscriptions go together, so that one attempt cannot score its 2 points twice.
    Unsubscribe();
    ExceptionAnalytic::Instance()->AddException("[AuthLite]" + error);
    CompletPreLoadScene(2);
}

// With a helper, 1 + 2 = 3 opens the gate and neither part does so alone. With none, Awake's 2
// gets 2 more, which is above 2 without WatchLoad's point.
void FirstLoadingAuthManager::CompletPreLoadScene(int32_t operationId) {
    engine::Log::Info("[FLAM] CompletePreloadScene(operationId:{})", operationId);
    totalOperationId += operationId;
    if (!authHelper) {
        engine::Log::Info("[FLAM] authHelper is null");
        if (!helperCreated_)
            totalOperationId += 2;
    }
    if (totalOperationId > 2 && sceneloading)
        sceneloading->SetAllowSceneActivation(true);
}
