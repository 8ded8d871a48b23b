/*
 * Moves the menu from one window to another, at once or behind a fade. A faded switch counts
 * itself as pending, which turns the blocker on, and leaves the real work to the callback at the
 * end of the fade-in. There Show hides the active window, saves its kind on the back stack, sets
 * up the head and activates the new window, after which the fader opens again. Going back pops a
 * kind and takes the same path without saving. Without a fader controller a switch completes
 * inside the call.
 */
#include "game/ui/windows_manager.h"

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/ui/event_delegate.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"

namespace GameUI {
namespace {

engine::StaticReset g_reset("GameUI.WindowsManager",
                            [] { WindowsManager::QueueForRestoringAfterHome.reset(); });

// A fade's end callback, skipped once its owning component is gone.
engine::ui::EventDelegate EndEntry(WindowsManager::FaderController::Callback OnEnd,
                                   engine::Component* owner) {
    if (owner)
        return engine::ui::EventDelegate(owner, std::move(OnEnd), true);
    return engine::ui::EventDelegate(std::move(OnEnd), true);
}

}  // namespace

std::shared_ptr<WindowsManager::QueueForRestoring> WindowsManager::QueueForRestoringAfterHome;

WindowsManager* WindowsManager::Instance() {
    return engine::SceneInstance<WindowsManager>::Get();
}

// [SECTION] Fader

WindowsManager::FaderController::FaderController(engine::GameObject* fader) {
    // An existing tween keeps its own from and to values; the fades below overwrite its duration.
    if (auto* tween = fader->GetComponent<engine::ui::TweenAlpha>()) {
        _tweener = tween;
        return;
    }
    if (!fader->GetComponent<engine::ui::UIWidget>())
        throw std::runtime_error("You try to tween gameObject without widget component");
    auto* tween = fader->AddComponent<engine::ui::TweenAlpha>();
    tween->duration = 1.0f;
    tween->from = 0.0f;
    tween->to = 1.0f;
    // A new tween would play at once; the fader starts transparent and idle.
    tween->SetEnabled(false);
    // Progress and visible alpha are both put at the transparent end by hand, because a disabled
    // tween does not update itself.
    tween->SetTweenFactor(0.0f);
    tween->Sample(0.0f, false);
    _tweener = tween;
}

engine::ui::TweenAlpha* WindowsManager::FaderController::tweener() const {
    return _tweener.Get();
}

void WindowsManager::FaderController::FadeIn(Callback OnEnd, engine::Component* owner) {
    engine::ui::TweenAlpha* tween = _tweener.Get();
    // With the tween gone the callback runs at once, so a switch waiting for it still ends and
    // gives back its pending count.
    if (!tween) {
        if (OnEnd)
            OnEnd();
        return;
    }
    // Read anew for each fade, so a changed configuration applies from the next one.
    tween->duration = Configuration::FaderInDuration();
    if (OnEnd)
        tween->AddOnFinished(EndEntry(std::move(OnEnd), owner));
    tween->PlayForward();
}

void WindowsManager::FaderController::FadeOut(Callback OnEnd, engine::Component* owner) {
    engine::ui::TweenAlpha* tween = _tweener.Get();
    if (!tween) {
        if (OnEnd)
            OnEnd();
        return;
    }
    tween->duration = Configuration::FaderOutDuration();
    if (OnEnd)
        tween->AddOnFinished(EndEntry(std::move(OnEnd), owner));
    // Jumps to the far end first, so the reverse run covers the full length wherever the tween
    // stood before.
    tween->SetTweenFactor(1.0f);
    tween->PlayReverse();
}

void WindowsManager::FaderController::SetFadeProgres(float progres) {
    if (engine::ui::TweenAlpha* tween = _tweener.Get())
        tween->SetValue(progres);
}

// [SECTION] Restore entries

WindowBase* WindowsManager::QueueForRestoring::Restore(WindowsManager* wm) {
    return wm->FadeOutShow(WinType, true, {}, {});
}

// [SECTION] Life cycle

void WindowsManager::Awake() {
    engine::SceneInstance<WindowsManager>::Set(this);
    if (_fader)
        _faderController = std::make_unique<FaderController>(_fader.Get());
}

void WindowsManager::Start() {
    ShowFirstWindow();
}

void WindowsManager::OnDestroy() {
    // A destroyed manager's fade callbacks find nothing to do.
    _faderController.reset();
}

void WindowsManager::SetBlocker(engine::GameObject* blocker) {
    _blockerObj = blocker;
    // Brings a newly set object in line with blocks requested before it was there.
    ApplyBlocker();
}

void WindowsManager::SetFader(engine::GameObject* fader) {
    _fader = fader;
    _faderController.reset();
    // While the manager is inactive the fader is just remembered, and Awake builds the controller
    // from it.
    if (fader && gameObject()->activeInHierarchy())
        _faderController = std::make_unique<FaderController>(fader);
}

void WindowsManager::ShowFirstWindow() {
    // Home must come before the restore task. The restoring switch can join the fade already
    // running, whose callbacks run in the order added, so Home is shown, then replaced, and stays
    // on the back stack as the window to return to.
    FadeOutShow(WindowType::Home, true, {}, {});
    StartTask(RestoreTask());
}

engine::Task WindowsManager::RestoreTask() {
    if (!QueueForRestoringAfterHome)
        co_return;
    co_await engine::EndOfFrame();
    // The entry is used once, even when restoring it fails.
    std::shared_ptr<QueueForRestoring> entry = std::move(QueueForRestoringAfterHome);
    QueueForRestoringAfterHome.reset();
    // Tested again because the entry may have been cleared during the wait above.
    if (entry)
        entry->Restore(this);
}

// [SECTION] Switching

WindowBase* WindowsManager::FadeOutShow(WindowType type, OnShowCallback OnShow,
                                        WindowHidden onWindowHiddenHandler) {
    return FadeOutShow(type, true, std::move(OnShow), std::move(onWindowHiddenHandler));
}

WindowBase* WindowsManager::FadeOutShow(WindowType type, bool saveInPrevQueue,
                                        OnShowCallback OnShow, WindowHidden onWindowHiddenHandler) {
    // A count and not a flag, because switches can overlap: with two under way, the first to end
    // takes it from 2 to 1 and the blocker stays on until the second ends.
    ++_pendingFadedSwitches;
    ApplyBlocker();
    WindowBase* window = nullptr;
    try {
        // Looked up before the fade, so an unknown kind throws to the caller and not out of a fade
        // callback.
        window = GetWindowBase(type);
    } catch (...) {
        // A switch that cannot happen must not keep the menu locked.
        --_pendingFadedSwitches;
        ApplyBlocker();
        throw;
    }
    if (!_faderController) {
        EndFadedSwitch(window, type, saveInPrevQueue, OnShow, onWindowHiddenHandler);
        return window;
    }
    // Owned by this manager: one destroyed during the fade is not called.
    engine::Ref<WindowBase> target(window);
    // The callback holds this manager as a plain pointer, so the manager is also passed as owner;
    // that is what keeps the callback from running after the manager is destroyed.
    _faderController->FadeIn(
        [this, target, type, saveInPrevQueue, OnShow = std::move(OnShow),
         handler = std::move(onWindowHiddenHandler)] {
            EndFadedSwitch(target, type, saveInPrevQueue, OnShow, handler);
        },
        this);
    return window;
}

void WindowsManager::EndFadedSwitch(const engine::Ref<WindowBase>& window, WindowType type,
                                    bool saveInPrevQueue, const OnShowCallback& OnShow,
                                    const WindowHidden& handler) {
    // Gives back the count taken in FadeOutShow. Each switch must do so once, here or in the catch
    // there, or the blocker would stay on.
    --_pendingFadedSwitches;
    ApplyBlocker();
    // A window destroyed during the fade arrives as null and the old one stays active; the steps
    // below still open the fader.
    Show(window.Get(), saveInPrevQueue, handler, true);
    if (OnShow && window) {
        // The fader must still open when the caller's callback fails.
        try {
            OnShow(window.Get());
        } catch (const std::exception& e) {
            ExceptionAnalytic::Instance()->AddException(
                std::string("[WindowsManager.FadeOutShow()] ") + e.what());
        }
    }
    OnWindowShownWithFader(type);
    if (_faderController)
        _faderController->FadeOut({});
}

WindowBase* WindowsManager::Show(WindowType type, const WindowHidden& onWindowHiddenHandler) {
    return Show(GetWindowBase(type), true, onWindowHiddenHandler, true);
}

WindowBase* WindowsManager::Show(WindowBase* win, bool saveInPrevQueue,
                                 const WindowHidden& onWindowHiddenHandler, bool fireEvent) {
    if (!win || !win->IsAlive())
        return win;
    // Showing the active window again hides and reopens it without saving its kind, since going
    // back would lead to the same window.
    HideActiveWindow(saveInPrevQueue && win != ActiveWindow(), win, fireEvent);
    PrepareHeadForNewWindow(win);
    win->Show(onWindowHiddenHandler);
    _activeWindow = win;
    if (fireEvent)
        OnWindowOpened(win->Type());
    return win;
}

WindowBase* WindowsManager::FindWindowBase(WindowType type) const {
    // The first live window of the kind wins; references to destroyed windows give null and are
    // passed over.
    for (const auto& ref : _windows)
        if (WindowBase* window = ref.Get(); window && window->Type() == type)
            return window;
    return nullptr;
}

WindowBase* WindowsManager::GetWindowBase(WindowType type) {
    if (WindowBase* window = FindWindowBase(type))
        return window;
    throw std::runtime_error("Window with type " + WindowTypeName(type) + " does not exist.");
}

WindowBase* WindowsManager::HideActiveWindow(bool saveInPrevQueue, WindowBase* newWindow,
                                             bool fireEvent) {
    WindowBase* active = _activeWindow.Get();
    if (!active)
        return nullptr;
    // The window's hidden handlers run inside this call, while it is still recorded as active and
    // its kind is not yet saved.
    active->Hide(newWindow);
    const WindowType kind = active->Type();
    // A kind already on top is not repeated: with Home, Shop on the stack, leaving Shop keeps two
    // entries, while leaving Wears adds a third.
    if (saveInPrevQueue && (_prevWindows.empty() || _prevWindows.back() != kind))
        _prevWindows.push_back(kind);
    // Cleared before the event, so listeners find no active window; Show records the new one after
    // activating it.
    _activeWindow.Reset();
    if (fireEvent)
        OnWindowClosed(kind, active->ClosingResult());
    return active;
}

WindowBase* WindowsManager::ShowPrevWindow() {
    if (_prevWindows.empty())
        return nullptr;
    const WindowType kind = _prevWindows.back();
    _prevWindows.pop_back();
    // Not saving the window being left lets repeated steps walk down the stack: with Home, Shop
    // saved and Wears active, the first goes to Shop and the second to Home.
    return FadeOutShow(kind, false, {}, {});
}

WindowBase* WindowsManager::ShowPrevWindowWithoutFader() {
    if (_prevWindows.empty())
        return nullptr;
    const WindowType kind = _prevWindows.back();
    _prevWindows.pop_back();
    // The last argument silences the manager's opened and closed events, but the hidden handlers
    // of the window being left still run.
    return Show(GetWindowBase(kind), false, {}, false);
}

void WindowsManager::PrepareHeadForNewWindow(WindowBase* win) {
    // A missing or destroyed head gives null here and is skipped. With the default head setting,
    // Shop sends (true, true) and Home (true, false), so Home has no back button.
    if (auto* head = dynamic_cast<IWindowHead*>(_head.Get()))
        head->SetState(win->NeedHead(), win->Type() != WindowType::Home);
}

// [SECTION] Input blocker

void WindowsManager::Block(bool block) {
    // One shared flag, not a count: a single Block(false) cancels every earlier request.
    _blockRequested = block;
    ApplyBlocker();
}

bool WindowsManager::IsBlocked() const {
    // Reports the object's real state, so the answer is false without a blocker object even when a
    // block was requested.
    engine::GameObject* blocker = _blockerObj.Get();
    return blocker && blocker->activeSelf();
}

void WindowsManager::ApplyBlocker() {
    engine::GameObject* blocker = _blockerObj.Get();
    const bool block = _blockRequested || _pendingFadedSwitches > 0;
    // Acts on a difference alone, so repeated calls do not switch the object again.
    if (blocker && blocker->activeSelf() != block)
        blocker->SetActive(block);
}

}  // namespace GameUI
