#pragma once
// SettingsFixture: the settings window open in a small menu, in the scene
// "Menu" or in another scene (as in a battle), driven like a player.

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/ui/ui_test_driver.h"
#include "game/menu/settings_window.h"
#include "game/menu/settings_window_template.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace test {

class SettingsFixture {
public:
    explicit SettingsFixture(engine::Runtime& runtime) : runtime_(runtime), menu(runtime) {}

    // Builds the menu with the settings window in a scene of that name and
    // opens the window through the window stack.
    GameUI::SettingsWindow* Open(const std::string& sceneName = "Menu") {
        engine::Scenes::Register(sceneName, [this] {
            menu.Build({GameUI::WindowType::Home});
            menu.root->AddComponent<engine::AudioSource>();  // where UI sounds play
            window = GameUI::BuildSettingsWindow(menu.root);
            menu.wm->AddWindow(window);
        });
        engine::Scenes::Load(sceneName);
        runtime_.Step();
        menu.RunFade();
        menu.wm->FadeOutShow(GameUI::WindowType::Settings);
        menu.RunFade();
        return window;
    }

    // A control of the window by its path under the window's object.
    engine::GameObject* Find(const std::string& path) const {
        engine::Transform* t = window->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }

    // Taps a tab's button and lets the frame run.
    void ShowTab(const std::string& tabName) {
        driver.Tap(Find("Tabs/" + tabName));
        runtime_.Step();
    }

    engine::Runtime& runtime_;
    SmallMenu menu;
    engine::ui::UITestDriver driver{&runtime_};
    GameUI::SettingsWindow* window = nullptr;
};

}  // namespace test
