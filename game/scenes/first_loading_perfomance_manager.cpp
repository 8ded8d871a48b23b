/*
 * Runs the first scene as a chain: consent, then the quality test, then a background load that
 * WatchLoad polls until the next scene may appear. Stored consent enters through the same
 * OnClickAgree as the button, so both paths share one route, and without a test component the
 * chain goes straight to the load.
 */
#include "game/scenes/first_loading_perfomance_manager.h"

#include "engine/core/game_object.h"
#include "engine/settings/settings.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/service_hooks.h"
#include "game/scenes/android_preload_scene_loader.h"
#include "game/scenes/quality_test_manager.h"

void FirstLoadingPerfomanceManager::Awake() {
    if (ServiceHooks::firstEntranceEvent)
        ServiceHooks::firstEntranceEvent(FirstEntranceStep::PreLoadScene, "Awake");
    _testManager = GetComponent<QualityTestManager>();
}

void FirstLoadingPerfomanceManager::Start() {
    if (engine::Settings::HasKey(AGREE_TERMS_KEY)) {
        OnClickAgree();
    } else if (TermsPopup) {
        TermsPopup->SetActive(true);
    }
    // The ads service starts while the terms panel may still be shown.
    if (ServiceHooks::adsInitialize)
        ServiceHooks::adsInitialize();
}

void FirstLoadingPerfomanceManager::OnClickAgree() {
    // A repeated click would otherwise subscribe the handler again and start a second test.
    if (agreed_)
        return;
    agreed_ = true;
    engine::Settings::SetInt(AGREE_TERMS_KEY, 1);
    if (TermsPopup)
        TermsPopup->SetActive(false);
    QualityTestManager* test = _testManager.Get();
    if (!test) {
        OnQualityTestEnded();
        return;
    }
    // Subscribed before StartTest, since a test that ends inside that call would otherwise go
    // unheard.
    testToken_ = test->QualityTestEnded +=
        engine::Bind(this, &FirstLoadingPerfomanceManager::OnQualityTestEnded);
    test->StartTest();
}

void FirstLoadingPerfomanceManager::OnQualityTestEnded() {
    if (QualityTestManager* test = _testManager.Get())
        test->QualityTestEnded -= testToken_;
    sceneloading = engine::Scenes::LoadAsync(ScenesNames::FirstLoadingAuth);
    if (!sceneloading)
        return;
    // Held back so that WatchLoad can report "Complete" before the new scene comes up.
    sceneloading->SetAllowSceneActivation(false);
    StartTask(WatchLoad());
}

engine::Task FirstLoadingPerfomanceManager::WatchLoad() {
    // The local shared pointer keeps the operation alive across the frames waited.
    std::shared_ptr<engine::SceneLoadOperation> load = sceneloading;
    while (load->progress() < 0.9f)
        co_await engine::NextFrame();
    if (ServiceHooks::firstEntranceEvent)
        ServiceHooks::firstEntranceEvent(FirstEntranceStep::PreLoadScene, "Complete");
    load->SetAllowSceneActivation(true);
    AndroidPreloadSceneLoader::Instance()->TryFix();
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->SetTargetFramerate(ScenesNames::FirstLoadingAuth);
}
