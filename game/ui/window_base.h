#pragma once
// WindowBase: the base of every full-screen menu window, a component on the
// window's scene object. A window is shown by activating its object and
// hidden by deactivating it; the window manager decides which one is active.
// SimpleWindowBase is a window without tabs.

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "game/ui/window_type.h"

namespace GameUI {

class WindowBase : public engine::Component {
public:
    static constexpr const char* DEFAULT_CLOSING_RESULT = "DefaultClosingResult";

    // Called when the window is hidden: its closing result and the window
    // that replaces it (null when none).
    using WindowHidden = std::function<void(const std::string& result, WindowBase* newWindow)>;
    using WindowHiddenEvent = engine::Event<const std::string&, WindowBase*>;

    WindowBase() = default;
    WindowBase(const WindowBase&) = default;

    // [SECTION] Settings of the window (set where the window is built).
    WindowType Type() const { return _type; }
    void SetType(WindowType type) { _type = type; }
    // The head bar is shown while this window is active.
    bool NeedHead() const { return _needHead; }
    void SetNeedHead(bool needHead) { _needHead = needHead; }
    // The menu character preview is shown while this window is active.
    bool ShowCharacter() const { return _showCharacter; }
    void SetShowCharacter(bool showCharacter) { _showCharacter = showCharacter; }

    // [SECTION] Closing result. The manager never resets it.
    const std::string& ClosingResult() const { return _closigResult; }
    virtual void SetClosingResult(std::string result);

    // [SECTION] Showing and hiding. Show fails (with an error line) when the
    // object is already active; Hide when it is already inactive. A handler
    // given to Show stays subscribed for every later hide until removed.
    bool Show();
    bool Show(const WindowHidden& onWindowHiddenHandler);
    bool Hide(WindowBase* newWindow);

    engine::EventToken AddOnWindowHiddenEventListener(WindowHidden handler);
    void RemoveOnWindowHiddenEventListener(engine::EventToken token);
    // The hidden callback itself, for member bindings (engine::Bind).
    WindowHiddenEvent& OnWindowHidden() { return _onWindowHidden; }

    // [SECTION] Character preview.
    void PrepareCharacter() { PrepareCharacter(ShowCharacter()); }
    void PrepareCharacter(bool characterState);

    // Clones the window's object under `parent` (world position not kept).
    WindowBase* Instantiate(engine::Transform* parent) const;

protected:
    void OnEnable() override;

private:
    WindowHiddenEvent _onWindowHidden;
    WindowType _type = WindowType::Home;
    bool _needHead = true;
    bool _showCharacter = false;
    std::string _closigResult = DEFAULT_CLOSING_RESULT;
};

class SimpleWindowBase : public WindowBase {
public:
    SimpleWindowBase() = default;
    SimpleWindowBase(const SimpleWindowBase&) = default;
};

}  // namespace GameUI
