/*
 * Shows and hides a menu window by switching its scene object on and off, with the object's own
 * active flag as the record of its state. A successful hide hands the closing result and the
 * replacing window to the subscribers. A refused show or hide logs a line and returns false,
 * changing nothing.
 */
#include "game/ui/window_base.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace GameUI {

void WindowBase::SetClosingResult(std::string result) { _closigResult = std::move(result); }

bool WindowBase::Show() {
    if (gameObject()->activeSelf()) {
        engine::Log::Error("Window {} already have been enabled", WindowTypeName(_type));
        return false;
    }
    gameObject()->SetActive(true);
    return true;
}

bool WindowBase::Show(const WindowHidden& onWindowHiddenHandler) {
    if (!Show()) return false;
    // Subscribed after the show has succeeded, so a refused one leaves no handler behind.
    if (onWindowHiddenHandler) _onWindowHidden += onWindowHiddenHandler;
    return true;
}

bool WindowBase::Hide(WindowBase* newWindow) {
    if (!gameObject()->activeSelf()) {
        engine::Log::Error("Window {} already has been disabled", WindowTypeName(_type));
        return false;
    }
    gameObject()->SetActive(false);
    // The object is switched off first, so handlers run with this window already hidden.
    _onWindowHidden(_closigResult, newWindow);
    return true;
}

engine::EventToken WindowBase::AddOnWindowHiddenEventListener(WindowHidden handler) {
    return _onWindowHidden += std::move(handler);
}

void WindowBase::RemoveOnWindowHiddenEventListener(engine::EventToken token) {
    _onWindowHidden -= token;
}

void WindowBase::PrepareCharacter(bool /*characterState*/) {
    // The menu has no character previewer yet; without one there is
    // nothing to show or hide.
}

WindowBase* WindowBase::Instantiate(engine::Transform* parent) const {
    return engine::Instantiate(this, parent);
}

void WindowBase::OnEnable() { PrepareCharacter(); }

}  // namespace GameUI
