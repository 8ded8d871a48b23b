#pragma once
// The start-up scenes on a manual clock, with the scene order recorded and
// the platform hooks the first scenes call counted.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "engine/core/scenes.h"
#include "engine/device/device.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/service_hooks.h"
#include "game/scenes/start_up_scenes.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace test {

// The platform's silent sign-in as a test plays it: it ends when told.
class ScriptedSignIn : public SilentSignInHelper {
public:
    void AuthorizeLite() override {
        ++started;
        if (endAtOnce)
            Finish();
    }
    void Finish() {
        if (destroyFirst)
            engine::DestroyImmediate(gameObject());
        if (error.empty())
            OnComplete();
        else
            OnError(error);
    }
    int started = 0;
    bool endAtOnce = false;
    bool destroyFirst = false;
    std::string error;
};

class StartUpTest : public ::testing::Test {
protected:
    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    StartUpTest() {
        engine::Screen::SetResolution(1920, 1080, true);
        engine::Device::SetPlatform(engine::Platform::Android);
        engine::Device::SetSystemMemorySize(512);  // the cheap memory test
        Register();
    }

    void Register() {
        game::scenes::RegisterStartUpScenes();
        ServiceHooks::adsInitialize = [this] { ++adsStarts; };
        loadedSub = engine::Scenes::sceneLoaded().Subscribe(
            [this](const engine::Scene& s) { order.push_back(s.name); });
    }

    // A new run of the program with the same stored settings.
    void NewProcess() {
        loadedSub.Reset();
        engine::Settings::Save();
        fresh.Restart();
        engine::Device::SetPlatform(engine::Platform::Android);
        engine::Device::SetSystemMemorySize(512);
        engine::Screen::SetResolution(1920, 1080, true);
        order.clear();
        adsStarts = 0;
        Register();
    }

    void Start() {
        engine::Scenes::Load("FirstLoadingPerfomance");
        runtime.Step();
    }

    bool RunUntilScene(const std::string& name, double limit = 30.0) {
        return runtime.RunUntil([&] { return engine::Scenes::ActiveSceneName() == name; }, limit);
    }

    bool TermsShown() {
        engine::GameObject* panel = driver.Find("UI Root/TermsPopup");
        return panel && panel->activeInHierarchy();
    }

    engine::ui::UITestDriver driver{&runtime};
    std::vector<std::string> order;
    int adsStarts = 0;
    engine::Subscription loadedSub;
};

}  // namespace test
