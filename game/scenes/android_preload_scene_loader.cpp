/*
 * Holds the game back until one Android permission is granted, then loads the next scene. TryFix
 * arms a timer, FixedUpdate fires it once, and StartCheckPermission either moves on or opens a
 * one-button dialog whose closing sends the system request. A refusal opens a two-button dialog,
 * and closing that runs the check again, so the steps form a loop that a granted permission ends.
 * A destroyed flag and a request generation, both changed in OnDisable, keep late answers from
 * acting on a disabled loader.
 */
#include "game/scenes/android_preload_scene_loader.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "engine/localization/localization.h"
#include "game/foundation/scenes_names.h"

namespace {

using engine::Localization;

constexpr const char* kTitle = "ErrorsInfoTitles/PERMISSION_REQUEST";
constexpr const char* kMessage = "ErrorsInfoDescr/PERMISSION_REQUEST";
constexpr const char* kYes = "ErrorsInfoMainButton/PERMISSION_REQUEST_YES";
constexpr const char* kNo = "ErrorsInfoMainButton/PERMISSION_REQUEST_NO";

}  // namespace

AndroidPreloadSceneLoader* AndroidPreloadSceneLoader::Instance() {
    return engine::LazyPersistentComponent<AndroidPreloadSceneLoader>("AndroidPreloadSceneLoader");
}

AndroidPreloadSceneLoader* AndroidPreloadSceneLoader::InstanceIfExists() {
    return engine::PersistentComponentIfExists<AndroidPreloadSceneLoader>();
}

// Only sets the deadline; FixedUpdate does the work later. A second call before the deadline
// replaces it, so the delay starts over.
void AndroidPreloadSceneLoader::TryFix() {
    _startTime = engine::Time::time() + kDelaySeconds;
    engine::Log::Info("[AndroidPreloadSceneLoader] TryFix");
}

void AndroidPreloadSceneLoader::Disable() {
    // Looks the loader up without creating it, so a call with no live loader does nothing.
    AndroidPreloadSceneLoader* live = InstanceIfExists();
    if (!live)
        return;
    live->_startTime = -1;
    engine::Destroy(live->gameObject());
}

void AndroidPreloadSceneLoader::Start() {
    engine::Log::Error("[AndroidPreloadSceneLoader] Start ");
}

void AndroidPreloadSceneLoader::FixedUpdate() {
    // A value of zero or below means disarmed. Resetting to -1 before the check makes each TryFix
    // lead to one check, not one per physics step.
    if (_startTime > 0 && engine::Time::time() >= _startTime) {
        _startTime = -1;
        StartCheckPermission();
    }
}

void AndroidPreloadSceneLoader::OnDisable() {
    isDestroyed = true;
    // Makes a pending permission answer stale: a request sent at generation 3 finds 4 here and is
    // dropped.
    ++requestGeneration_;
    userSub_.Reset();
}

void AndroidPreloadSceneLoader::OnDestroy() {
    isDestroyed = true;
}

void AndroidPreloadSceneLoader::StartCheckPermission() {
    engine::Log::Error("[AndroidPreloadSceneLoader] StartCheckPermission {}", engine::Time::time());
    if (engine::Device::HasUserAuthorizedPermission(kPermission)) {
        engine::Log::Error("[AndroidPreloadSceneLoader] Permission granted");
        TryLoadNextScene();
        return;
    }
    // An open dialog is kept, so repeated checks do not stack a second one on top.
    if (!infoDialog || !infoDialog->isOpen()) {
        infoDialog = engine::NativeDialogs::Show(Localization::GetText(kTitle),
                                                 Localization::GetText(kMessage),
                                                 {Localization::GetText(kYes)});
        infoSub_ = infoDialog->completed.Subscribe(
            engine::Bind(this, &AndroidPreloadSceneLoader::OnInfoDialogClosed));
    }
}

void AndroidPreloadSceneLoader::OnInfoDialogClosed(int32_t /*button*/) {
    infoSub_.Reset();
    infoDialog.reset();
    engine::Log::Error("[AndroidPreloadSceneLoader] Permission request");
    // The callback can arrive after the loader is disabled or gone, so it carries the generation
    // and a Ref to test instead of relying on a bare this.
    const uint32_t generation = requestGeneration_;
    engine::Ref<AndroidPreloadSceneLoader> self(this);
    engine::Device::RequestUserPermissions(
        {kPermission}, [self, generation](const std::vector<engine::PermissionResult>& results) {
            AndroidPreloadSceneLoader* live = self.Get();
            if (!live || live->requestGeneration_ != generation)
                return;
            // Starts as a refusal, so an answer list that is empty or lacks kPermission counts as
            // denied.
            bool granted = false;
            int32_t state = static_cast<int32_t>(engine::PermissionState::Denied);
            for (const auto& r : results) {
                if (r.permission == kPermission) {
                    granted = r.state == engine::PermissionState::Granted;
                    state = static_cast<int32_t>(r.state);
                }
            }
            live->OnPermissionAnswer(granted, state);
        });
}

void AndroidPreloadSceneLoader::OnPermissionAnswer(bool granted, int32_t state) {
    if (granted) {
        engine::Log::Error(
            "[AndroidPreloadSceneLoader] HandleActionPermissionsRequestCompleted permission "
            "granted");
        TryLoadNextScene();
        return;
    }
    engine::Log::Error("[AndroidPreloadSceneLoader] Show user dialog state: {}", state);
    if (!permissionDialog || !permissionDialog->isOpen()) {
        permissionDialog = engine::NativeDialogs::Show(
            Localization::GetText(kTitle), Localization::GetText(kMessage),
            {Localization::GetText(kYes), Localization::GetText(kNo)});
        userSub_ = permissionDialog->completed.Subscribe(
            engine::Bind(this, &AndroidPreloadSceneLoader::OnUserDialogClosed));
    }
}

void AndroidPreloadSceneLoader::OnUserDialogClosed(int32_t button) {
    userSub_.Reset();
    permissionDialog.reset();
    engine::Log::Error(button == 0 ? "[AndroidPreloadSceneLoader] User say repeat"
                                   : "[AndroidPreloadSceneLoader] User say no");
    // Both buttons lead here; the choice changes only the log text. The permission is checked
    // afresh, so one granted in the meantime loads the scene without another request.
    StartCheckPermission();
}

void AndroidPreloadSceneLoader::TryLoadNextScene() {
    engine::Log::Error("[AndroidPreloadSceneLoader] TryLoadNextScene isDestroyed: {}", isDestroyed);
    // Stops a disabled loader from switching scenes under whatever is running by then.
    if (isDestroyed)
        return;
    engine::Log::Error("[AndroidPreloadSceneLoader] scene.name == {}",
                       engine::Scenes::ActiveSceneName());
    engine::Scenes::Load(ScenesNames::FirstLoadingPerfomance);
}
