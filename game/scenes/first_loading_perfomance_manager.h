#pragma once
// The controller of the first scene, "FirstLoadingPerfomance": asks once for
// consent to the terms (stored "AgreeTerms"), starts the ads service, runs
// the quality calibration (which ends at once on a calibrated device) and
// then loads "FirstLoadingAuth" in the background, letting it come up once
// it is ready and arming the hand-over watchdog.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scenes.h"

class QualityTestManager;

class FirstLoadingPerfomanceManager final : public engine::Component {
public:
    static constexpr const char* AGREE_TERMS_KEY = "AgreeTerms";

    engine::Ref<QualityTestManager> _testManager;
    // The terms consent panel, hidden until needed; its agree button calls
    // OnClickAgree.
    engine::Ref<engine::GameObject> TermsPopup;
    std::shared_ptr<engine::SceneLoadOperation> sceneloading;

    void OnClickAgree();

    void Awake() override;
    void Start() override;

private:
    void OnQualityTestEnded();
    engine::Task WatchLoad();

    bool agreed_ = false;
    engine::EventToken testToken_;
};
