#pragma once
// A menu scene in miniature on a manual clock: a UI root with the window
// manager, its input blocker (a full-screen collider) and fader, a head bar
// that records what the manager asks of it, and one simple window per kind
// asked for, each with a button "Btn" in its middle. The popup manager is
// created on first use, as in the game.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"
#include "tests/support/runtime_fixture.h"

namespace test {

class RecordingHead : public engine::Component, public GameUI::IWindowHead {
public:
    void SetState(bool show, bool showBackButton) override { calls.emplace_back(show, showBackButton); }
    std::vector<std::pair<bool, bool>> calls;
};

class MenuTest : public RuntimeTest {
protected:
    MenuTest() { engine::Screen::SetResolution(1920, 1080, true); }

    // Builds the menu with one window per kind; the manager wakes once the
    // tree is complete, as in a scene, and shows Home from its first frame.
    GameUI::WindowsManager* BuildMenu(std::initializer_list<GameUI::WindowType> kinds) {
        using engine::ui::UITools;
        menu = engine::GameObject::Create("Menu");
        menu->SetActive(false);
        menu->AddComponent<engine::ui::UIRoot>();
        menu->AddComponent<engine::ui::UIPanel>();
        head = UITools::AddChild(menu, "Head")->AddComponent<RecordingHead>();
        for (GameUI::WindowType kind : kinds) {
            engine::GameObject* go = UITools::AddChild(menu, GameUI::WindowTypeName(kind));
            auto* window = go->AddComponent<GameUI::SimpleWindowBase>();
            window->SetType(kind);
            engine::GameObject* btn = UITools::AddChild(go, "Btn");
            btn->AddComponent<engine::ui::UISprite>()->SetDimensions(200, 100);
            UITools::AddWidgetCollider(btn, true);
            auto* button = btn->AddComponent<engine::ui::UIButton>();
            engine::ui::EventDelegate::Add(button->onClick, [this, kind] { clicked.push_back(kind); });
            go->SetActive(false);
            windows.push_back(window);
        }
        engine::GameObject* blocker = UITools::AddChild(menu, "Blocker");
        blocker->AddComponent<engine::ui::UIPanel>()->SetDepth(50);
        blocker->AddComponent<engine::ui::UISprite>()->SetDimensions(4000, 4000);
        UITools::AddWidgetCollider(blocker, true);
        blocker->SetActive(false);
        fader = UITools::AddChild(menu, "Fader");
        fader->AddComponent<engine::ui::UIPanel>()->SetDepth(60);
        fader->AddComponent<engine::ui::UISprite>()->SetDimensions(4000, 4000);

        wm = menu->AddComponent<GameUI::WindowsManager>();
        wm->SetBlocker(blocker);
        wm->SetFader(fader);
        wm->SetHead(head);
        for (GameUI::WindowBase* window : windows) wm->AddWindow(window);
        menu->SetActive(true);
        return wm;
    }

    GameUI::WindowBase* Window(GameUI::WindowType kind) const {
        for (GameUI::WindowBase* w : windows)
            if (w->Type() == kind) return w;
        return nullptr;
    }

    // Long enough for a fade in, the switch at its end and the fade out.
    void RunFade() { runtime.RunFor(0.45); }

    GameUI::PopupManager* Popups() { return GameUI::PopupManager::Instance(); }

    engine::GameObject* menu = nullptr;
    engine::GameObject* fader = nullptr;
    RecordingHead* head = nullptr;
    GameUI::WindowsManager* wm = nullptr;
    std::vector<GameUI::WindowBase*> windows;
    std::vector<GameUI::WindowType> clicked;
    engine::ui::UITestDriver driver{&runtime};
};

}  // namespace test
