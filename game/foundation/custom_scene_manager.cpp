// Sections: [instance]; [scenes] loading and frame rates; [restart];
// [notices] pause, resume, quit and the back key.

#include "game/foundation/custom_scene_manager.h"

#include <array>
#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/settings/settings.h"
#include "game/foundation/dont_destroy_on_load_object.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/restart_steps.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/service_hooks.h"
#include "game/foundation/static_and_const_items.h"
#include "game/foundation/time_utils.h"
#include "game/foundation/utils.h"
#include "game/foundation/wiring.h"

// Switches scenes and runs the restart that takes the client back to a loading scene. LoadScene
// records the requested name and callback before it asks the engine; the engine's loaded notice
// returns through OnSceneLoaded, which sets the frame rate, runs the callback on a name match and
// then raises OnSceneFullyLoaded. A long absence and a region change both lead to RestartGame,
// which walks the restart steps and itself goes through LoadScene. The static hooks start empty
// and are filled from elsewhere, so each call tests its hook first.
std::function<void()> CustomSceneManager::backKeyHandler;
std::function<void()> CustomSceneManager::cleanWeaponSlotPrefs;
std::function<void()> CustomSceneManager::storeComrades;

namespace {

// Set once the switcher is destroyed; from then on Instance returns null instead of building a new
// persistent object during shutdown.
bool g_quitting = false;

// Puts the statics back to their starting values, so Instance can create a switcher again and no
// hook keeps a function set before the reset.
const engine::StaticReset kReset{"CustomSceneManager.statics", [] {
                                     g_quitting = false;
                                     CustomSceneManager::backKeyHandler = nullptr;
                                     CustomSceneManager::cleanWeaponSlotPrefs = nullptr;
                                     CustomSceneManager::storeComrades = nullptr;
                                 }};

// The array exists only so that its initialisers run at static initialisation. Each lambda reads
// its hook when called, not now, so a hook filled later is still seen. The names match those
// passed to Wiring::ReportEmpty below and must change together.
[[maybe_unused]] const bool kDeclared[] = {
    Wiring::DeclareSlot("CustomSceneManager::backKeyHandler", "scenes",
                        [] { return static_cast<bool>(CustomSceneManager::backKeyHandler); }),
    Wiring::DeclareSlot("CustomSceneManager::cleanWeaponSlotPrefs", "profile",
                        [] { return static_cast<bool>(CustomSceneManager::cleanWeaponSlotPrefs); }),
    Wiring::DeclareSlot("CustomSceneManager::storeComrades", "social",
                        [] { return static_cast<bool>(CustomSceneManager::storeComrades); }),
};

struct FrameRateRule {
    std::string_view scene;
    int32_t fps;
};

// Every other scene (the battle tutorial, the battle maps) runs at 60.
constexpr FrameRateRule kFrameRates[] = {
    {ScenesNames::FirstLoadingAuth, 30},
    {ScenesNames::FirstLoadingMain, 30},
    {ScenesNames::Menu, 30},
    {ScenesNames::LoadingBattle, 30},
    {ScenesNames::UnloadBattle, 30},
    {ScenesNames::FirstLoadingPerfomance, -1},
};
constexpr int32_t kOtherScenesFrameRate = 60;

}  // namespace

// [SECTION] instance

CustomSceneManager* CustomSceneManager::Instance() {
    if (g_quitting)
        return nullptr;
    return engine::LazyPersistentComponent<CustomSceneManager>("CustomSceneManager");
}

void CustomSceneManager::Awake() {
    // Subscribed at once rather than at Start: a scene asked for in the
    // frame the switcher was made must still get its frame rate.
    loadedSub_ = engine::Scenes::sceneLoaded().Subscribe(
        engine::Bind(this, &CustomSceneManager::OnSceneLoaded));
    unloadedSub_ = engine::Scenes::sceneUnloaded().Subscribe(
        engine::Bind(this, &CustomSceneManager::OnSceneUnloaded));
}

// The subscriptions are bound to this object, so they are dropped here, before it goes away.
void CustomSceneManager::OnDestroy() {
    loadedSub_.Reset();
    unloadedSub_.Reset();
    g_quitting = true;
}

void CustomSceneManager::Init() {
    Utils::PrintDeviceIDsInfo();
}

// [SECTION] scenes

void CustomSceneManager::LoadScene(std::string_view name, SceneLoaded OnSceneLoaded, bool isAsync) {
    // The name and callback are stored before the load starts, because OnSceneLoaded compares
    // against them and a non-async load may leave no later chance to set them.
    currentLoaded_ = std::string(name);
    // Inside this method OnSceneLoaded is the callback parameter, which hides the member function
    // of the same name. A null callback replaces any earlier one.
    pending_ = std::move(OnSceneLoaded);
    // Listeners hear the new name before the engine is asked to load it.
    OnSceneChange(currentLoaded_);
    if (isAsync)
        engine::Scenes::LoadAsync(name);
    else
        engine::Scenes::Load(name);
}

// Scans the table for an exact name match: Menu gives 30, FirstLoadingPerfomance gives -1, and a
// name not in the table, such as a battle map, falls through to 60.
int32_t CustomSceneManager::FrameRateOf(std::string_view sceneName) {
    for (const FrameRateRule& rule : kFrameRates)
        if (rule.scene == sceneName)
            return rule.fps;
    return kOtherScenesFrameRate;
}

void CustomSceneManager::SetTargetFramerate(std::string_view sceneName) {
    OptionsManager::SetFrameRate(FrameRateOf(sceneName));
}

void CustomSceneManager::OnSceneLoaded(const engine::Scene& scene) {
    SetTargetFramerate(scene.name);
    // A scene that was not the last one asked for still gets its frame rate and the event below,
    // but does not run the callback.
    if (scene.name == currentLoaded_ && pending_) {
        // A copy: the callback may ask for the next scene.
        SceneLoaded callback = pending_;
        callback(scene);
    }
    // Uses the loaded scene's own name, since the callback may have called LoadScene and changed
    // currentLoaded_.
    OnSceneFullyLoaded(scene.name);
}

void CustomSceneManager::OnSceneUnloaded(const engine::Scene& scene) {
    OnSceneUnload(scene.name);
}

// [SECTION] restart

namespace {

std::string LoggerText() {
    return engine::Log::Enabled() ? "engine log (on)" : "engine log (off)";
}

// "[CustomSceneManager.RestartGame()] KXM-904 ..." with the objects named.
void ReportRestartFailure(RestartStep step, const std::string& message) {
    // Only a message reaches this function, so the name of the failing step fills the StackTrace
    // place.
    const std::string stack = "at restart step " + std::string(RestartStepName(step));
    // Placeholders {0} to {9} are matched by position with the ten arguments after the text; keep
    // both in the same order.
    ExceptionAnalytic::Instance()->AddException(
        "[CustomSceneManager.RestartGame()] KXM-904 Exception Msg={0}, StackTrace={1}.\n"
        "Debug.logger={2}, DurationManager.Instance={3}, LeagueManager.Instance={4}, "
        "ConnectionManager.Instance={5}, "
        "GameHUD.Instance={6}BattleServerConnectionController.Instance={7}, "
        "GameUIManager.Instance={8}, BankManager.Instance={9}",
        message, stack, LoggerText(), RestartSteps::Describe(RestartObject::DurationManager),
        RestartSteps::Describe(RestartObject::LeagueManager),
        RestartSteps::Describe(RestartObject::ConnectionManager),
        RestartSteps::Describe(RestartObject::GameHUD),
        RestartSteps::Describe(RestartObject::BattleServerConnectionController),
        RestartSteps::Describe(RestartObject::GameUIManager),
        RestartSteps::Describe(RestartObject::BankManager));
}

}  // namespace

// Steps run in the numeric order of RestartStep, so its values must run from 0 to
// kRestartStepCount - 1 without gaps. The log, the persistent objects and the scene load are
// handled here; other steps are looked up in RestartSteps.
void CustomSceneManager::RestartGame(bool fullRestart) {
    for (size_t i = 0; i < kRestartStepCount; ++i) {
        const auto step = static_cast<RestartStep>(i);
        // A failing step is reported and the rest still run, so the client
        // never stays half reset and the scene load always happens.
        try {
            switch (step) {
                case RestartStep::EnableLog:
                    engine::Log::SetEnabled(true);
                    break;
                case RestartStep::PersistentObjects:
                    for (DontDestroyOnLoadObject* marked :
                         engine::FindObjectsOfType<DontDestroyOnLoadObject>(true))
                        marked->NeedDestroy();
                    break;
                // A full restart begins at FirstLoadingPerfomance, a short one at
                // FirstLoadingMain. The null callback clears one left from an earlier LoadScene.
                case RestartStep::LoadScene:
                    LoadScene(fullRestart ? ScenesNames::FirstLoadingPerfomance
                                          : ScenesNames::FirstLoadingMain,
                              nullptr, false);
                    break;
                default:
                    // An unfilled step is reported rather than thrown, and the loop goes on.
                    if (const RestartSteps::Action& action = RestartSteps::Get(step))
                        action();
                    else
                        Wiring::ReportEmpty("RestartStep::" + std::string(RestartStepName(step)),
                                            "its restart step");
                    break;
            }
        } catch (const std::exception& e) {
            ReportRestartFailure(step, e.what());
        } catch (...) {
            ReportRestartFailure(step, "unknown exception");
        }
    }
}

void CustomSceneManager::ForceBattleLeaveByPlayer() {
    // An empty hook is passed over without a report, as having no battle to leave is a normal
    // state.
    if (ServiceHooks::battleLeaveRoomByUser)
        ServiceHooks::battleLeaveRoomByUser();
}

// The old region's data is cleared before the restart loads anything. RestartGame goes through the
// Profile step again, so that action must bear running twice in a row.
void CustomSceneManager::OnRegionChanged() {
    if (cleanWeaponSlotPrefs)
        cleanWeaponSlotPrefs();
    else
        Wiring::ReportEmpty("CustomSceneManager::cleanWeaponSlotPrefs",
                            "clearing the stored weapon slots of the old region");
    if (const RestartSteps::Action& clearProfile = RestartSteps::Get(RestartStep::Profile))
        clearProfile();
    else
        Wiring::ReportEmpty("RestartStep::Profile", "clearing the profile of the old region");
    RestartGame(true);
}

void CustomSceneManager::StoreComrades() {
    if (storeComrades)
        storeComrades();
    else
        Wiring::ReportEmpty("CustomSceneManager::storeComrades",
                            "storing the last battle's players and the sent friend requests");
}

// [SECTION] notices

void CustomSceneManager::OnApplicationPause(bool paused) {
    if (!paused) {
        OnResume();
        return;
    }
    // Stored through Settings so that OnResume can work out how long the absence lasted.
    engine::Settings::SetInt(StaticAndConstItems::TimeOfPausePrefsKey,
                             TimeUtils::CurrentDateInSeconds());
    StoreComrades();
}

void CustomSceneManager::OnResume() {
    // In the first 10 seconds of a run a resume is ignored, whatever pause time is stored.
    if (engine::Time::realtimeSinceStartup() < CHECK_FIRST_START_GAME_SEC)
        return;
    if (!engine::Settings::HasKey(StaticAndConstItems::TimeOfPausePrefsKey))
        return;
    const int32_t paused = engine::Settings::GetInt(StaticAndConstItems::TimeOfPausePrefsKey);
    // The limit is exclusive: paused at 1000, a resume at 1600 gives 600 and does nothing, while
    // 1601 restarts. A clock set back gives a negative difference and no restart.
    if (TimeUtils::CurrentDateInSeconds() - paused > static_cast<int32_t>(TIME_TO_RESTART))
        RestartGame(false);
}

// Comrades are stored at pause as well, since a mobile system can end a paused app without a quit
// notice.
void CustomSceneManager::OnApplicationQuit() {
    StoreComrades();
    OptionsManager::Save();
}

void CustomSceneManager::Update() {
    // GetKeyDown holds only for the frame of the press, so holding the key calls the handler once.
    if (engine::Device::GetPlatform() != engine::Platform::Android ||
        !engine::Input::GetKeyDown(engine::KeyCode::Escape))
        return;
    if (backKeyHandler)
        backKeyHandler();
}
