#pragma once
// CustomSceneManager: the scene switcher. Every scene change but the first
// scenes of the start-up road goes through LoadScene, which remembers the
// scene asked for, hands its caller a callback once that scene has loaded;
// every loaded scene gets its frame-rate cap. It also owns three
// application-wide reactions: the game restart, the restart after a long
// absence, and the back key (whose prompts the scene layer handles through
// backKeyHandler). It lives on a persistent object for the whole run.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/scenes.h"

class CustomSceneManager final : public engine::Component {
public:
    static constexpr float CHECK_FIRST_START_GAME_SEC = 10.0f;
    static constexpr float TIME_TO_RESTART = 600.0f;

    // The switcher, created on first use on a persistent object named
    // "CustomSceneManager"; null once it has been destroyed (the app quits).
    static CustomSceneManager* Instance();

    // [SECTION] Events, each with the scene's name.
    engine::Event<const std::string&> OnSceneUnload;
    engine::Event<const std::string&> OnSceneChange;
    engine::Event<const std::string&> OnSceneFullyLoaded;

    // The scene last asked for through LoadScene.
    const std::string& CurrentLoaded() const { return currentLoaded_; }

    // [SECTION] Scenes.
    // Writes the device-identifier log lines.
    void Init();
    using SceneLoaded = std::function<void(const engine::Scene&)>;
    // Asks the engine for the scene as the single scene, in the background
    // when isAsync; the callback (null clears the pending one) runs when a
    // scene of that name has loaded.
    void LoadScene(std::string_view name, SceneLoaded OnSceneLoaded, bool isAsync);
    // 30 for the loading and menu scenes, -1 for the first scene, 60 for
    // every other (the battle tutorial and the battle maps).
    void SetTargetFramerate(std::string_view sceneName);
    void SetTargetFramerate(const engine::Scene& scene) { SetTargetFramerate(scene.name); }
    static int32_t FrameRateOf(std::string_view sceneName);

    // [SECTION] Restart and its triggers.
    // The restart's steps in their order (restart_steps.h). A step that
    // fails is reported and the later steps still run.
    void RestartGame(bool fullRestart);
    // The leave a player chooses, when a battle connection exists.
    void ForceBattleLeaveByPlayer();
    // After the settings window switched the region: the stored weapon
    // slots and the profile cleared, then a full restart.
    void OnRegionChanged();

    // [SECTION] Hooks of the layers above.
    // Handles the back key (its prompts); called in a frame in which the
    // key went down on Android.
    static std::function<void()> backKeyHandler;
    // LocalWeaponSlot.CleanPrefsData, for a region change.
    static std::function<void()> cleanWeaponSlotPrefs;
    // ComradesManager.Store, at pause and quit.
    static std::function<void()> storeComrades;

    // [SECTION] Engine notices.
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void OnSceneLoaded(const engine::Scene& scene);
    void OnSceneUnloaded(const engine::Scene& scene);
    void OnResume();
    void StoreComrades();

    std::string currentLoaded_;
    SceneLoaded pending_;
    engine::Subscription loadedSub_;
    engine::Subscription unloadedSub_;
};
