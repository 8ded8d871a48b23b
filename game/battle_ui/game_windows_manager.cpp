/*
 * Runs the windows of a battle, their head bar and the in-battle menu. Showing a window goes
 * through WindowsManager, with GetWindowBase supplying a fresh copy of a registered template, and
 * hiding passes that copy to Destroy. Templates must be registered before their type is shown,
 * while the head, panel and fader may be absent. The menu sets a closing result and then has
 * itself hidden, or leaves the battle. Leaving the tutorial raises a static flag that
 * OnMenuSceneLoaded consumes later.
 */
#include "game/battle_ui/game_windows_manager.h"

#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_widget.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/battle_popups.h"
#include "game/battle_ui/game_hud.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/wiring.h"
#include "game/net/auth.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {
namespace {

GameWindowsManager*& Current() {
    static GameWindowsManager* current = nullptr;
    static const engine::StaticReset reset{"GameWindowsManager.Instance",
                                           [] { current = nullptr; }};
    return current;
}

std::function<void()>& TutorialLeft() {
    static std::function<void()> slot;
    static const engine::StaticReset reset{"GameMenuWindow.TutorialLeftSlot",
                                           [] { slot = nullptr; }};
    return slot;
}

// Raised when the player agrees to leave the tutorial and consumed in OnMenuSceneLoaded. It cannot
// live in the menu window, which is destroyed when hidden.
bool& TutorialLeavePending() {
    static bool pending = false;
    static const engine::StaticReset reset{"GameMenuWindow.tutorialLeave", [] { pending = false; }};
    return pending;
}

[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("GameMenuWindow::TutorialLeftSlot", "tutorial",
                        [] { return static_cast<bool>(TutorialLeft()); });

}  // namespace

// [SECTION] Head

void GameHead::SetState(bool show, bool showBackButton) {
    gameObject()->SetActive(show);
    if (engine::GameObject* back = _backBtn.Get())
        back->SetActive(show && showBackButton);
}

void GameHead::OnBackBtnClick() {
    if (_handler) {
        // Runs a copy because the handler may show another window, and Show clears _handler; a
        // function must not be destroyed while it is running.
        std::function<void()> handler = _handler;
        handler();
        return;
    }
    // Without a handler the button goes back one window; when there is none,
    // GameWindowsManager::ShowPrevWindow closes the current one.
    if (WindowsManager* windows = WindowsManager::Instance())
        windows->ShowPrevWindow();
}

void GameHead::OnCloned(const engine::CloneMap& map) {
    RemapRef(_backBtn, map);
}

// [SECTION] Window manager

GameWindowsManager* GameWindowsManager::Instance() {
    return Current();
}

void GameWindowsManager::Awake() {
    WindowsManager::Awake();
    Current() = this;
}

void GameWindowsManager::OnDestroy() {
    WindowsManager::OnDestroy();
    // Another manager may have registered itself in Awake since; only the registered one clears
    // the pointer.
    if (Current() == this)
        Current() = nullptr;
}

void GameWindowsManager::SetGameHead(GameHead* head) {
    _gameHead = head;
    SetHead(head);
}

WindowBase* GameWindowsManager::GetWindowBase(WindowType type) {
    // The first live template of the type wins over later ones of the same type. The copy is
    // placed under this manager's transform and left inactive, so the caller has to activate it. A
    // type without a template throws instead of returning null.
    for (const auto& ref : _templates)
        if (WindowBase* window = ref.Get(); window && window->Type() == type) {
            WindowBase* copy = engine::Instantiate(window, transform());
            copy->gameObject()->SetActive(false);
            return copy;
        }
    throw std::runtime_error("Window with type " + WindowTypeName(type) + " does not exist.");
}

WindowBase* GameWindowsManager::Show(WindowType type, const WindowHidden& onWindowHiddenHandler) {
    // The back handler of the previous window is dropped before the next one is shown, so it
    // cannot act on the wrong window. A handler set before Show is therefore lost; set it
    // afterwards.
    if (GameHead* head = _gameHead.Get())
        head->SetBackBtnClickHandler(nullptr);
    WindowBase* window = WindowsManager::Show(type, onWindowHiddenHandler);
    if (window)
        if (auto* widget = window->gameObject()->GetComponent<engine::ui::UIWidget>())
            if (engine::GameObject* panel = _panelObj.Get())
                widget->SetAnchor(panel);
    return window;
}

void GameWindowsManager::PrepareHeadForNewWindow(WindowBase* win) {
    if (GameHead* head = _gameHead.Get())
        head->SetState(win->NeedHead(), true);
}

WindowBase* GameWindowsManager::HideActiveWindow(bool saveInPrevQueue, WindowBase* newWindow,
                                                 bool fireEvent) {
    // The base class finishes with the window before it is passed to Destroy. Callers may test the
    // returned pointer but must not keep it.
    WindowBase* hidden = WindowsManager::HideActiveWindow(saveInPrevQueue, newWindow, fireEvent);
    // Every battle window is made afresh when shown.
    if (hidden)
        engine::Destroy(hidden->gameObject());
    return hidden;
}

WindowBase* GameWindowsManager::ShowPrevWindow() {
    if (WindowBase* prev = WindowsManager::ShowPrevWindow())
        return prev;
    // With nothing to go back to, the player returns to the battle: the head is hidden and the
    // window closed.
    HideCurrent();
    return nullptr;
}

void GameWindowsManager::HideCurrent() {
    if (GameHead* head = _gameHead.Get())
        head->SetState(false, false);
    HideActiveWindow(false, nullptr, true);
}

void GameWindowsManager::SetHeadBackBtnClickHandler(std::function<void()> handler) {
    if (GameHead* head = _gameHead.Get())
        head->SetBackBtnClickHandler(std::move(handler));
}

void GameWindowsManager::ImmediateFadeIn() {
    if (FaderController* fader = faderController())
        fader->SetFadeProgres(1.0f);
}

void GameWindowsManager::ImmediateFadeOut() {
    if (FaderController* fader = faderController())
        fader->SetFadeProgres(0.0f);
}

// With no owner named, the callback is tied to this manager. Without a fader onEnd runs at once,
// before FadeIn returns, so callers that wait for it still go on.
void GameWindowsManager::FadeIn(std::function<void()> onEnd, engine::Component* owner) {
    if (FaderController* fader = faderController())
        fader->FadeIn(std::move(onEnd), owner ? owner : this);
    else if (onEnd)
        onEnd();
}

void GameWindowsManager::FadeOut(std::function<void()> onEnd, engine::Component* owner) {
    if (FaderController* fader = faderController())
        fader->FadeOut(std::move(onEnd), owner ? owner : this);
    else if (onEnd)
        onEnd();
}

void GameWindowsManager::PingPongFade(std::function<void()> onEnd) {
    // onEnd travels inside the first callback and runs once, after the fade out, not between the
    // two fades.
    FadeIn([this, onEnd = std::move(onEnd)] { FadeOut(onEnd); });
}

void GameWindowsManager::RapidPingPongFade(FadePingPongType type, std::function<void()> onEnd) {
    switch (type) {
        case FadePingPongType::ImmediateInSmoothOut:
            ImmediateFadeIn();
            FadeOut(std::move(onEnd));
            break;
        case FadePingPongType::SmoothInImmediateOut:
            // The end callback is not called in this form.
            FadeIn([this] { ImmediateFadeOut(); });
            break;
    }
}

// [SECTION] Game menu

std::function<void()>& GameMenuWindow::TutorialLeftSlot() {
    return TutorialLeft();
}

void GameMenuWindow::OnMenuSceneLoaded() {
    if (!TutorialLeavePending())
        return;
    // Cleared before the call, so each confirmed leave runs the slot once and the end of an
    // ordinary battle does not run it.
    TutorialLeavePending() = false;
    if (auto& left = TutorialLeft())
        left();
    else
        Wiring::ReportEmpty("GameMenuWindow::TutorialLeftSlot", "the end of the battle tutorial");
}

void GameMenuWindow::SetClosingResult(std::string result) {
    // The state must be set before the result. In the complicated sequence "ResumeBtnClicked"
    // becomes "ResumeBtnClickedCS", so the receiver can tell the two apart.
    if (CurrentState == State::CalledFromComplicatedSequence)
        result += COMPLICATED_SEQUENCE_POSTFIX;
    WindowBase::SetClosingResult(std::move(result));
}

void GameMenuWindow::OnResumeClick() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    ResumeToBattle();
}

void GameMenuWindow::ResumeToBattle() {
    // The result goes in first, because HideCurrent passes this window to Destroy.
    SetClosingResult(RESUME_BTN_CLICKED);
    if (GameWindowsManager* windows = GameWindowsManager::Instance())
        windows->HideCurrent();
}

void GameMenuWindow::OnSettingsBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    ShowSettings();
}

void GameMenuWindow::ShowSettings() {
    SetClosingResult(SHOW_SETTINGS_WIN);
    if (WindowsManager* windows = WindowsManager::Instance())
        windows->FadeOutShow(WindowType::Settings);
}

void GameMenuWindow::OnExitButton() {
    if (GameHUD::TutorialActive()) {
        auto* prompt = PopupManager::Instance()->ShowPopup<PromptPopup>(PopupType::PromptPopup);
        if (!prompt)
            return;
        prompt->FillWithLocalization("Battlescreens/txtTutorialLeaveTitle",
                                     "Battlescreens/tztTutorialLevelDesc");
        // The answer arrives when the prompt is destroyed, and a result other than Yes leaves the
        // tutorial running. The pending flag is raised before the scene load so that
        // OnMenuSceneLoaded finds it set.
        prompt->AddDestroyEventListener([](const std::string& result) {
            if (result != PromptPopup::YES_BTN_CLICKED)
                return;
            if (GameHUD* hud = GameHUD::Instance())
                hud->SetPlayerState(GameHUD::GameState::Load);
            TutorialLeavePending() = true;
            engine::Scenes::Load("UnloadBattleScene");
        });
        return;
    }
    KXPlayerManager* roster = PlayerManager::Instance();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    const int32_t user = local ? local->AuthID() : static_cast<int32_t>(Auth::UserID());
    const ScorePlayer* row = score ? score->GetScore(user) : nullptr;
    const int32_t earned = row ? row->Exp() : 0;
    GameHUD* hud = GameHUD::Instance();
    // Captures nothing and looks the HUD up on each call, so the popup's answer is judged by the
    // round's state at that moment.
    auto roundOver = [] {
        GameHUD* h = GameHUD::Instance();
        return h && (h->PlayerState() == GameHUD::GameState::TimeOver ||
                     h->PlayerState() == GameHUD::GameState::TimeOverReady);
    };
    // With no experience earned, no HUD or a finished round, the player leaves without being
    // asked.
    if (earned < 1 || !hud || roundOver()) {
        LeaveBattle();
        return;
    }
    auto* popup =
        PopupManager::Instance()->ShowPopup<LeaveBattlePopup>(PopupType::LeaveBattlePopup);
    if (!popup)
        return;
    // 40 experience earned is passed as 40 and 200.
    popup->Fill(earned, earned * 5);
    // The menu may be destroyed while the popup is open; the ref then gives null, where a raw
    // pointer would dangle.
    engine::Ref<GameMenuWindow> self(this);
    popup->AddDestroyEventListener([self, roundOver](const std::string& result) {
        GameMenuWindow* menu = self.Get();
        if (!menu)
            return;
        if (result == LeaveBattlePopup::LEAVE_BTN_CLICKED) {
            // The round ended meanwhile: staying gives what leaving would.
            if (!roundOver())
                menu->LeaveBattle();
        } else if (result == LeaveBattlePopup::FIGHT_BTN_CLICKED) {
            menu->ResumeToBattle();
        }
    });
}

void GameMenuWindow::LeaveBattle() {
    // The flag stays set once raised, so a repeated click cannot start a second LeaveTask.
    if (_leaving)
        return;
    _leaving = true;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    for (auto* button : {_settingsBtn.Get(), _leaveBtn.Get(), _backBtn.Get()})
        if (button)
            button->SetIsEnabled(false);
    StartTask(LeaveTask());
}

engine::Task GameMenuWindow::LeaveTask() {
    // Holds the exit back for the length of the cancel sound that LeaveBattle started.
    co_await engine::Seconds(UISounds::GetUISoundDuration(UIEventTypes::BtnCancel));
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->ForceBattleLeaveByPlayer();
}

void GameMenuWindow::OnCloned(const engine::CloneMap& map) {
    RemapRef(_settingsBtn, map);
    RemapRef(_leaveBtn, map);
    RemapRef(_backBtn, map);
}

}  // namespace GameUI
