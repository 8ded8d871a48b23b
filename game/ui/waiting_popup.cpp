#include "game/ui/waiting_popup.h"

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/ui/ui_anchor.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI {
engine::Task WaitingPopup::_currentCoroutine;
// A fresh start forgets the wait without running the rest of it.
engine::StaticReset WaitingPopup::_reset("GameUI.WaitingPopup",
                                         [] { _currentCoroutine = engine::Task(); });

const engine::Task& WaitingPopup::CurrentCoroutine() {
    return _currentCoroutine;
}

WaitingPopup* WaitingPopup::ShowPopupWhile(std::function<bool()> whileFunc) {
    DoneLastCoroutineIfNeed();
    auto* popup = PopupManager::Instance()->ShowPopup<WaitingPopup>(PopupType::WaitingPopup);
    if (!popup)
        return nullptr;
    _currentCoroutine = popup->Show(std::move(whileFunc));
    popup->StartTask(_currentCoroutine);
    return popup;
}

void WaitingPopup::DoneLastCoroutineIfNeed() {
    // A copy: the task clears the running wait while it runs.
    engine::Task running = _currentCoroutine;
    _currentCoroutine = engine::Task();
    if (running && !running.Done())
        running.RunToEnd();
}

engine::Task WaitingPopup::Show(std::function<bool()> whileFunc) {
    return Wait(engine::Ref<PopupInfo>(this), std::move(whileFunc));
}

engine::Task WaitingPopup::Wait(engine::Ref<PopupInfo> popup, std::function<bool()> whileFunc) {
    co_await engine::While(std::move(whileFunc));
    // Over before the popup closes: its closed handler may start the next
    // wait, which must stay the running one (and must not try to finish this
    // task while it runs).
    _currentCoroutine = engine::Task();
    if (PopupManager* manager = PopupManager::InstanceIfExists())
        manager->DestroyPopup(popup.Get());
}

void WaitingPopup::OnEnable() {
    if (_currentCoroutine && !_currentCoroutine.Done())
        StartTask(_currentCoroutine);
    if (engine::ui::UIAnchor* anchor = _loadingAnchor.Get()) {
        anchor->container = engine::GameObject::Find("Normal");
        anchor->SetEnabled(true);
    }
}

void WaitingPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_loadingAnchor, map);
}

}  // namespace GameUI
