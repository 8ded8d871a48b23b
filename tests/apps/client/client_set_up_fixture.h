#pragma once
// The client program's own set-up (InstallClient, as RunClient calls it)
// against the local backend in the test's process, on a manual clock, the
// realtime side on the backend's loopback network, driven like a player
// from the first scene to the menu. Another start on the same device is
// NextStart: a fresh process state with the settings kept.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "apps/client/client_app.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/device/device.h"
#include "engine/realtime/transport.h"
#include "engine/render/screen.h"
#include "engine/settings/protected_settings.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_test_driver.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/windows_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/web_client_driver.h"

namespace test {

class ClientSetUpTest : public ::testing::Test {
protected:
    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // The program's backend holds every move to the soldier's pace; so does this one.
    static backend::LocalBackendOptions ProgramBackend() {
        backend::LocalBackendOptions options;
        options.checkMoves = true;
        return options;
    }
    LocalBackendFixture server{ProgramBackend()};
    WebClientDriver web{runtime, server};
    engine::ui::UITestDriver player{&runtime};

    ClientSetUpTest() { Install(); }
    // The program run as another platform (its "--platform").
    explicit ClientSetUpTest(engine::Platform platform) : platform_(platform) { Install(); }
    ~ClientSetUpTest() override {
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
    }

    // Runs from the first scene to the menu's first window, agreeing to the
    // terms when they show, as the program does for the person at a headless
    // client.
    bool ToMenu() {
        engine::Scenes::Load("FirstLoadingPerfomance");
        return web.Drive(
            [&] {
                if (engine::GameObject* terms = engine::GameObject::Find("UI Root/TermsPopup");
                    terms && terms->activeInHierarchy())
                    player.Tap("UI Root/TermsPopup/AgreeBtn");
                if (engine::Scenes::ActiveSceneName() != "Menu")
                    return false;
                auto* windows = engine::FindObjectOfType<GameUI::WindowsManager>();
                return windows && windows->ActiveWindow();
            },
            std::chrono::seconds(60));
    }

    // The menu with no popup over it: the sign-up banner a new guest sees
    // first is dismissed as a player would.
    bool ToIdleMenu() {
        if (!ToMenu())
            return false;
        return Drive([&] {
            auto* popups = GameUI::PopupManager::Instance();
            if (!popups || !popups->HasPopups())
                return true;
            for (GameUI::PopupInfo* popup : popups->Popups())
                if (popup->gameObject()->name() == "SignUpForGooglePlayPopup")
                    if (engine::Transform* ok = popup->transform()->Find("BtnOk"))
                        player.Tap(ok->gameObject());
            return false;
        });
    }

    // The program quit (its settings written) and started again on the same
    // device.
    void NextStart() {
        engine::Settings::Save();
        engine::ProtectedSettings::Save();
        web.Restart(fresh);
        Install();
    }

    // The first object of that name anywhere, inactive ones too.
    static engine::GameObject* Named(const std::string& name) {
        // Every object of a built screen holds a component (the transform is
        // no component of the list).
        for (engine::Component* c : engine::FindObjectsOfType<engine::Component>(true))
            if (c->gameObject()->name() == name)
                return c->gameObject();
        return nullptr;
    }
    static bool Shown(const std::string& name) {
        engine::GameObject* go = Named(name);
        return go && go->activeInHierarchy();
    }
    static bool Active(const engine::Component* c) {
        return c && c->gameObject()->activeInHierarchy();
    }
    // The object at `path` under a component's object is shown.
    static bool Shown(const engine::Component* under, const char* path) {
        engine::Transform* t = under->transform()->Find(path);
        return t && t->gameObject()->activeInHierarchy();
    }

    // The warnings and errors logged so far, for a failure's message.
    std::string Errors() const {
        std::string text;
        for (const auto& line : log.Lines())
            if (line.level >= engine::LogLevel::Warning)
                text += line.text + "\n";
        return text;
    }

    bool Drive(const std::function<bool()>& done) {
        return web.Drive(done, std::chrono::seconds(30));
    }

    // Answers the shown question yes, until no question shows: a tap right
    // after it would land on the closing popup.
    void Confirm() {
        GameUI::PromptPopup* prompt = nullptr;
        auto shownPrompt = [&] {
            prompt = nullptr;
            for (GameUI::PopupInfo* p : GameUI::PopupManager::Instance()->Popups())
                if (auto* shown = dynamic_cast<GameUI::PromptPopup*>(p); shown && Active(shown))
                    prompt = shown;
            return prompt != nullptr;
        };
        ASSERT_TRUE(Drive(shownPrompt));
        ASSERT_NE(player.Tap(prompt->transform()->Find("BtnYes")->gameObject()), nullptr);
        ASSERT_TRUE(Drive(
            [&] { return !shownPrompt() && !GameUI::WindowsManager::Instance()->IsBlocked(); }));
    }

    // The head's back button, until the home window shows unblocked.
    void Back() {
        ASSERT_NE(player.Tap(Named("BtnBack")), nullptr);
        ASSERT_TRUE(Drive([&] {
            auto* wm = GameUI::WindowsManager::Instance();
            return wm->ActiveWindow() && wm->ActiveWindow()->Type() == GameUI::WindowType::Home &&
                   !wm->IsBlocked();
        }));
    }

private:
    engine::Platform platform_ = engine::Platform::Android;

    void Install() {
        engine::Screen::SetResolution(1920, 1080, true);
        engine::Device::SetPlatform(platform_);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, server.network);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, server.network);
        client::ClientOptions options;
        options.desktopNotifications = false;
        options.adSeconds = 0.0;
        client::InstallClient(options, {server.local.BaseUrl(), server.local.PinnedKeyHex(),
                                        &server.local, server.local.BundlesUrl()});
    }
};

}  // namespace test
