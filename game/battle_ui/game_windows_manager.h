#pragma once
// GameWindowsManager: the window stack of a battle. It makes each window from
// its template when shown and destroys it when hidden, keeps the head
// reduced to its back button, and offers the screen fader to the battle.
// GameMenuWindow: the in-battle menu (resume, settings, leave).
// GameHead: the battle's head bar, only a back button.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/battle_ui/fresh.h"
#include "game/ui/window_base.h"
#include "game/ui/windows_manager.h"

namespace engine::ui {
class UIButton;
}

namespace GameUI {

class GameHead final : public engine::Component, public IWindowHead {
public:
    GameHead() = default;
    GameHead(const GameHead&) = default;

    engine::Ref<engine::GameObject> _backBtn;

    void SetState(bool show, bool showBackButton) override;
    void SetBackBtnClickHandler(std::function<void()> handler) { _handler = std::move(handler); }
    bool HasBackBtnClickHandler() const { return static_cast<bool>(_handler); }
    // Bound to the back button.
    void OnBackBtnClick();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::function<void()> _handler;
};

class GameWindowsManager final : public WindowsManager {
public:
    enum class FadePingPongType : int32_t { ImmediateInSmoothOut = 0, SmoothInImmediateOut = 1 };

    GameWindowsManager() = default;

    static GameWindowsManager* Instance();

    // [SECTION] Scene content.
    void SetPanelObject(engine::GameObject* panel) { _panelObj = panel; }
    void SetGameHead(GameHead* head);
    void AddWindowTemplate(WindowBase* window) { _templates.emplace_back(window); }

    // [SECTION] Windows.
    void ShowFirstWindow() override {}
    WindowBase* Show(WindowType type, const WindowHidden& onWindowHiddenHandler = {}) override;
    WindowBase* GetWindowBase(WindowType type) override;
    void PrepareHeadForNewWindow(WindowBase* win) override;
    WindowBase* HideActiveWindow(bool saveInPrevQueue, WindowBase* newWindow,
                                 bool fireEvent) override;
    WindowBase* ShowPrevWindow() override;
    void HideCurrent();
    void SetHeadBackBtnClickHandler(std::function<void()> handler);
    GameHead* Head() const { return _gameHead.Get(); }

    // [SECTION] Fader.
    void ImmediateFadeIn();
    void ImmediateFadeOut();
    // A callback of a component names it as `owner`: skipped when it is gone
    // by the end of the fade.
    void FadeIn(std::function<void()> onEnd, engine::Component* owner = nullptr);
    void FadeOut(std::function<void()> onEnd, engine::Component* owner = nullptr);
    void PingPongFade(std::function<void()> onEnd);
    void RapidPingPongFade(FadePingPongType type, std::function<void()> onEnd);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::GameObject> _panelObj;
    engine::Ref<GameHead> _gameHead;
    std::vector<engine::Ref<WindowBase>> _templates;
};

class GameMenuWindow final : public WindowBase {
public:
    static constexpr const char* COMPLICATED_SEQUENCE_POSTFIX = "CS";
    static constexpr const char* RESUME_BTN_CLICKED = "ResumeBtnClicked";
    static constexpr const char* SHOW_SETTINGS_WIN = "ShowSettingsWin";
    enum class State : int32_t { None = 0, CalledFromComplicatedSequence = 1 };

    GameMenuWindow() = default;
    GameMenuWindow(const GameMenuWindow&) = default;

    engine::Ref<engine::ui::UIButton> _settingsBtn, _leaveBtn, _backBtn;

    void SetState(State state) { CurrentState = state; }
    State CurrentState = State::None;
    void SetClosingResult(std::string result) override;

    void OnResumeClick();
    void ResumeToBattle();
    void OnSettingsBtnClicked();
    void ShowSettings();
    void OnExitButton();
    void LeaveBattle();
    bool Leaving() const { return _leaving; }

    // What follows the battle tutorial's leave once the menu scene loaded
    // (the contracts told, the menu tutorial started); filled by the tutorial.
    static std::function<void()>& TutorialLeftSlot();
    // The menu scene has loaded after a battle; the program's set-up calls it
    // from the exit scene's event.
    static void OnMenuSceneLoaded();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task LeaveTask();
    bool _leaving = false;
};

}  // namespace GameUI
