#pragma once
// The controller of the second scene, "FirstLoadingAuth": disarms the
// hand-over watchdog, preloads "FirstLoadingMain" and runs the platform's
// silent sign-in at the same time. The third scene comes up once both are
// over: the preload counts 1 point, the end of the sign-in attempt 2, and
// activation is allowed above 2. A failed sign-in is only reported.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/scenes.h"

class SilentSignInHelper;

class FirstLoadingAuthManager final : public engine::Component {
public:
    engine::Ref<SilentSignInHelper> authHelper;
    int32_t totalOperationId = 0;
    std::shared_ptr<engine::SceneLoadOperation> sceneloading;

    void CompletPreLoadScene(int32_t operationId);

    void Awake() override;

private:
    engine::Task WatchLoad();
    void OnSignInComplete();
    void OnSignInError(const std::string& error);
    void Unsubscribe();

    // A helper that was made and is gone is not the same as none at all:
    // only a platform without one gets the sign-in's points for free.
    bool helperCreated_ = false;
    engine::Subscription completeSub_;
    engine::Subscription errorSub_;
};
