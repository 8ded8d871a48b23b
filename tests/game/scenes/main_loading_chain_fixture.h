/*
 * Runs the loading scenes frame by frame and records what they do, so that a test can compare the
 * whole run with expected values. The constructor sets the screen, platform, transports and
 * scenes, then subscribes to scene loads and progress reports. A test adds its faults, calls
 * Start, drives until a scene, bar value or popup appears, and reads the recorded fields.
 */
#pragma once
// The main loading chain against the local backend on a manual clock: the
// start-up scenes with small "Menu" and "Training_camp" scenes, the realtime
// side on the backend's loopback network, the scenes loaded and the bar's
// values recorded.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/device/device.h"
#include "engine/realtime/transport.h"
#include "engine/render/screen.h"
#include "game/scenes/first_loading_main_manager.h"
#include "game/scenes/start_up_scenes.h"
#include "game/scenes/start_up_services.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/no_connection_popup.h"
#include "game/ui/popup_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_client_driver.h"

namespace test {

class MainLoadingChainTest : public ::testing::Test {
protected:
    // The order of these members matters: runtime takes the clock's address, and web takes runtime
    // and server, so each must be built after what it uses and is destroyed before it.
    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    LocalBackendFixture server;
    WebClientDriver web{runtime, server};

    MainLoadingChainTest() {
        engine::Screen::SetResolution(1920, 1080, true);
        engine::Device::SetPlatform(engine::Platform::Android);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, server.network);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, server.network);
        game::scenes::RegisterStartUpScenes();
        game::scenes::InstallStartUpServices();
        engine::Scenes::Register("Menu", [] { engine::GameObject::Create("Menu"); });
        engine::Scenes::Register("Training_camp",
                                 [] { engine::GameObject::Create("Training_camp"); });
        loaded_ = engine::Scenes::sceneLoaded().Subscribe(
            [this](const engine::Scene& s) { scenes.push_back(s.name); });
        progress_ = GameUI::FirstLoadingMainManager::OnProgress().Subscribe(
            [this](const std::string& step, int32_t value) {
                // Only repeats in a row are dropped: 0, 0, 1, 1, 3 is kept as 0, 1, 3, but a bar
                // falling from 14 back to 0 adds the 0 again.
                if (bar.empty() || bar.back() != value)
                    bar.push_back(value);
                // A step reported again overwrites its value, so sign-in tries at 6, 4 and 2 leave
                // 2.
                stepAt[step] = value;
            });
    }
    ~MainLoadingChainTest() override {
        // Transports are set through static calls and outlive the fixture, so they must let go of
        // the network that server owns.
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
    }

    // May be called again in one test; the recorded scenes and bar carry on unless the test clears
    // them.
    void Start() {
        ASSERT_TRUE(server.started);
        engine::Scenes::Load("FirstLoadingMain");
        web.Frame();
    }
    bool DriveToScene(const std::string& name) {
        return web.Drive([&] { return engine::Scenes::ActiveSceneName() == name; });
    }
    // The bar moves in jumps, so waiting for an exact value could miss it: waiting for 10 is met
    // by a jump from 6 to 14. The empty check guards back() before the first report.
    bool DriveUntilBar(int32_t atLeast) {
        return web.Drive([&] { return !bar.empty() && bar.back() >= atLeast; });
    }
    backend::WebFaults& Faults() { return server.local.Api().Faults(); }

    template <class T>
    T* Shown(PopupType type) {
        GameUI::PopupManager* popups = GameUI::PopupManager::InstanceIfExists();
        return popups ? dynamic_cast<T*>(popups->GetPopupIfItContained(type)) : nullptr;
    }
    GameUI::GameErrorPopup* ErrorPopup() {
        return Shown<GameUI::GameErrorPopup>(PopupType::GameErrorPopup);
    }
    GameUI::NoConnectionPopup* NoConnection() {
        return Shown<GameUI::NoConnectionPopup>(PopupType::NoConnectionPopup);
    }
    // Two loads of "FirstLoadingMain" mean one restart.
    size_t Count(const std::string& scene) const {
        return static_cast<size_t>(std::count(scenes.begin(), scenes.end(), scene));
    }

    std::vector<std::string> scenes;
    std::vector<int32_t> bar;  // each value once, in order
    std::map<std::string, int32_t> stepAt;

private:
    // Declared last, so they are destroyed before the containers their callbacks write to.
    engine::Subscription loaded_;
    engine::Subscription progress_;
};

}  // namespace test
