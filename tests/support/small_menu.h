#pragma once
// SmallMenu: a menu scene in miniature on the test's runtime. Build() makes a
// UI root with the window manager, its input blocker (a full-screen
// collider) and fader, a head bar that records what the manager asks of it,
// and one simple window per kind asked for, each with a button "Btn" in its
// middle that records its clicks. The popup manager is created on first
// use, as in the game. The screen is 1920 x 1080.
//
//   test::FreshEngine fresh;
//   engine::ManualClock clock;
//   engine::Runtime runtime{&clock};
//   test::SmallMenu menu{runtime};
//   ...
//   menu.Build({GameUI::WindowType::Home, GameUI::WindowType::Shop});
//   menu.RunFade();
//
// Header-only: a test using it links game_ui.

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"

namespace test {

class RecordingHead : public engine::Component, public GameUI::IWindowHead {
public:
    void SetState(bool show, bool showBackButton) override {
        calls.emplace_back(show, showBackButton);
    }
    std::vector<std::pair<bool, bool>> calls;
};

class SmallMenu {
public:
    explicit SmallMenu(engine::Runtime& runtime) : runtime_(runtime) {
        engine::Screen::SetResolution(1920, 1080, true);
    }
    SmallMenu(const SmallMenu&) = delete;
    SmallMenu& operator=(const SmallMenu&) = delete;

    // Builds the menu with one window per kind; the manager wakes once the
    // tree is complete, as in a scene, and shows Home from its first frame.
    GameUI::WindowsManager* Build(std::initializer_list<GameUI::WindowType> kinds) {
        using engine::ui::UITools;
        root = engine::GameObject::Create("Menu");
        root->SetActive(false);
        root->AddComponent<engine::ui::UIRoot>();
        root->AddComponent<engine::ui::UIPanel>();
        head = UITools::AddChild(root, "Head")->AddComponent<RecordingHead>();
        for (GameUI::WindowType kind : kinds) {
            engine::GameObject* go = UITools::AddChild(root, GameUI::WindowTypeName(kind));
            auto* window = go->AddComponent<GameUI::SimpleWindowBase>();
            window->SetType(kind);
            engine::GameObject* btn = UITools::AddChild(go, "Btn");
            btn->AddComponent<engine::ui::UISprite>()->SetDimensions(200, 100);
            UITools::AddWidgetCollider(btn, true);
            auto* button = btn->AddComponent<engine::ui::UIButton>();
            engine::ui::EventDelegate::Add(button->onClick,
                                           [this, kind] { clicked.push_back(kind); });
            go->SetActive(false);
            windows.push_back(window);
        }
        engine::GameObject* blocker = UITools::AddChild(root, "Blocker");
        blocker->AddComponent<engine::ui::UIPanel>()->SetDepth(50);
        blocker->AddComponent<engine::ui::UISprite>()->SetDimensions(4000, 4000);
        UITools::AddWidgetCollider(blocker, true);
        blocker->SetActive(false);
        fader = UITools::AddChild(root, "Fader");
        fader->AddComponent<engine::ui::UIPanel>()->SetDepth(60);
        fader->AddComponent<engine::ui::UISprite>()->SetDimensions(4000, 4000);

        wm = root->AddComponent<GameUI::WindowsManager>();
        wm->SetBlocker(blocker);
        wm->SetFader(fader);
        wm->SetHead(head);
        for (GameUI::WindowBase* window : windows)
            wm->AddWindow(window);
        root->SetActive(true);
        return wm;
    }

    GameUI::WindowBase* Window(GameUI::WindowType kind) const {
        for (GameUI::WindowBase* w : windows)
            if (w->Type() == kind)
                return w;
        return nullptr;
    }

    // Long enough for a fade in, the switch at its end and the fade out.
    void RunFade() { runtime_.RunFor(0.45); }

    static GameUI::PopupManager* Popups() { return GameUI::PopupManager::Instance(); }

    engine::GameObject* root = nullptr;
    engine::GameObject* fader = nullptr;
    RecordingHead* head = nullptr;
    GameUI::WindowsManager* wm = nullptr;
    std::vector<GameUI::WindowBase*> windows;
    std::vector<GameUI::WindowType> clicked;

private:
    engine::Runtime& runtime_;
};

}  // namespace test
