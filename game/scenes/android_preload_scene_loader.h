#pragma once
// The watchdog over the hand-over from the first scene to the second. The
// first scene arms it when it lets the second scene activate; the second
// scene's controller disarms it as soon as it wakes. If the second scene has
// not come up 5 seconds after being allowed to, the watchdog makes sure the
// app holds the storage permission, asking the player through native
// dialogs for as long as needed, and then loads the first scene again so
// that the start-up road starts over. All its log lines are errors.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/device/native_dialog.h"

class AndroidPreloadSceneLoader final : public engine::Component {
public:
    static constexpr const char* kPermission = "android.permission.READ_EXTERNAL_STORAGE";
    static constexpr double kDelaySeconds = 5.0;

    static AndroidPreloadSceneLoader* Instance();
    // The live watchdog, without making one.
    static AndroidPreloadSceneLoader* InstanceIfExists();
    // Arms it: it fires 5 s of game time from now (a second arming keeps
    // only the later time).
    void TryFix();
    // Disarms and destroys the watchdog when there is one.
    static void Disable();

    bool armed() const { return _startTime > 0; }

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void StartCheckPermission();
    void OnInfoDialogClosed(int32_t button);
    void OnPermissionAnswer(bool granted, int32_t state);
    void OnUserDialogClosed(int32_t button);
    void TryLoadNextScene();

    double _startTime = -1;
    bool isDestroyed = false;
    std::shared_ptr<engine::NativeDialog> infoDialog;
    std::shared_ptr<engine::NativeDialog> permissionDialog;
    engine::Subscription infoSub_;
    engine::Subscription userSub_;
    // Bumped when disabled, so a permission answer that comes later is dropped.
    uint32_t requestGeneration_ = 0;
};
