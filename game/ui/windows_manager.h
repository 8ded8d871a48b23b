#pragma once
// WindowsManager: the menu's window stack. At most one window is active;
// the manager switches windows at once or behind a full-screen fader, keeps
// a back stack of window kinds for the head bar's back button, configures
// the head bar for each window and owns the input blocker that the popup
// manager also drives. The in-battle window manager derives from it.
//
// The blocker is on while a faded switch is under way or while someone
// (the popup manager, the experience hover) asks for it through Block; the
// end of a faded switch therefore never uncovers the menu under a popup.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/ui/tabs_window_base.h"
#include "game/ui/window_base.h"

namespace engine::ui {
class TweenAlpha;
}

namespace GameUI {

// The head bar above the menu windows, as the window stack drives it.
class IWindowHead {
public:
    virtual ~IWindowHead() = default;
    // Shown or hidden; the back button (in place of the left panel) or not.
    virtual void SetState(bool show, bool showBackButton) = 0;
};

class WindowsManager : public engine::Component {
public:
    using WindowHidden = WindowBase::WindowHidden;
    using OnShowCallback = std::function<void(WindowBase*)>;

    // The alpha tween of the fader object.
    class FaderController {
    public:
        enum class FadePingPongType : int32_t {
            ImmediateInSmoothOut = 0,
            SmoothInImmediateOut = 1
        };
        using Callback = std::function<void()>;

        // Takes the fader's own alpha tween, else adds one to its widget;
        // throws when the object has neither.
        explicit FaderController(engine::GameObject* fader);

        // Towards opaque over the configured fade-in time. Every callback
        // added during one fade runs at its end, in the order added. A
        // callback of a component names it as `owner`: it is skipped when the
        // owner is gone by the end of the fade.
        void FadeIn(Callback OnEnd, engine::Component* owner = nullptr);
        // From opaque back to transparent over the configured fade-out time.
        void FadeOut(Callback OnEnd, engine::Component* owner = nullptr);
        void SetFadeProgres(float progres);
        engine::ui::TweenAlpha* tweener() const;

    private:
        engine::Ref<engine::ui::TweenAlpha> _tweener;
    };

    // A window to reopen the next time the menu starts.
    class QueueForRestoring {
    public:
        explicit QueueForRestoring(WindowType winType) : WinType(winType) {}
        virtual ~QueueForRestoring() = default;
        WindowType WinType;
        // Returns the window shown.
        virtual WindowBase* Restore(WindowsManager* wm);
    };

    // The same, switching the restored window to its tab of class T.
    template <class T>
    class QueueForRestoringTab : public QueueForRestoring {
    public:
        using QueueForRestoring::QueueForRestoring;
        WindowBase* Restore(WindowsManager* wm) override;
    };

    WindowsManager() = default;
    WindowsManager(const WindowsManager&) = delete;

    // [SECTION] Events.
    engine::Event<WindowType> OnWindowOpened;
    engine::Event<WindowType> OnWindowShownWithFader;
    engine::Event<WindowType, const std::string&> OnWindowClosed;

    // [SECTION] Class-level state.
    // The manager that woke last; null once it is destroyed.
    static WindowsManager* Instance();
    // The window the menu restores when it starts again; null for none.
    static std::shared_ptr<QueueForRestoring> QueueForRestoringAfterHome;

    // [SECTION] Scene content (set where the menu is built, before it wakes).
    void SetBlocker(engine::GameObject* blocker);
    void SetFader(engine::GameObject* fader);
    template <class Head>
    requires std::is_base_of_v<engine::Component, Head> && std::is_base_of_v<IWindowHead, Head>
    void SetHead(Head* head) { _head = head; }
    void AddWindow(WindowBase* window) { _windows.emplace_back(window); }

    // [SECTION] Switching.
    WindowBase* ActiveWindow() const { return _activeWindow.Get(); }
    // The faded switch, saving the left window on the back stack. Returns
    // the window at once, before it is shown; a kind without a window
    // throws (and leaves the blocker as it was).
    WindowBase* FadeOutShow(WindowType type, OnShowCallback OnShow = {},
                            WindowHidden onWindowHiddenHandler = {});
    WindowBase* FadeOutShow(WindowType type, bool saveInPrevQueue, OnShowCallback OnShow,
                            WindowHidden onWindowHiddenHandler);
    // The immediate switch to a kind; throws for a kind without a window.
    virtual WindowBase* Show(WindowType type, const WindowHidden& onWindowHiddenHandler = {});
    // The switch itself; a null or destroyed window changes nothing.
    WindowBase* Show(WindowBase* win, bool saveInPrevQueue,
                     const WindowHidden& onWindowHiddenHandler, bool fireEvent);
    virtual WindowBase* GetWindowBase(WindowType type);
    // Null for a kind the menu does not hold (GetWindowBase throws).
    WindowBase* FindWindowBase(WindowType type) const;
    virtual WindowBase* HideActiveWindow(bool saveInPrevQueue, WindowBase* newWindow,
                                         bool fireEvent);
    // Back with the fader; null on an empty stack.
    virtual WindowBase* ShowPrevWindow();
    // Back at once, with no events; null on an empty stack.
    virtual WindowBase* ShowPrevWindowWithoutFader();
    virtual void PrepareHeadForNewWindow(WindowBase* win);
    virtual void ShowFirstWindow();

    // The back stack, bottom first.
    const std::vector<WindowType>& PrevWindows() const { return _prevWindows; }

    // [SECTION] Input blocker.
    void Block(bool block);
    bool IsBlocked() const;

    FaderController* faderController() const { return _faderController.get(); }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Task RestoreTask();
    void ApplyBlocker();
    void EndFadedSwitch(const engine::Ref<WindowBase>& window, WindowType type,
                        bool saveInPrevQueue, const OnShowCallback& OnShow,
                        const WindowHidden& handler);

    engine::Ref<engine::GameObject> _blockerObj;
    engine::Ref<engine::GameObject> _fader;
    engine::Ref<engine::Component> _head;
    std::vector<engine::Ref<WindowBase>> _windows;
    engine::Ref<WindowBase> _activeWindow;
    std::vector<WindowType> _prevWindows;
    std::unique_ptr<FaderController> _faderController;
    bool _blockRequested = false;
    int32_t _pendingFadedSwitches = 0;
};

template <class T>
WindowBase* WindowsManager::QueueForRestoringTab<T>::Restore(WindowsManager* wm) {
    WindowBase* window = QueueForRestoring::Restore(wm);
    // Only a tabbed window can be restored to a tab.
    auto& tabs = dynamic_cast<TabsWindowBase&>(*window);
    tabs.template ShowTabByType<T>();
    return window;
}

}  // namespace GameUI
