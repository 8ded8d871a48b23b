#pragma once
// WaitingPopup: the waiting indicator held open while a condition lasts.
// One wait runs in the whole program at a time: starting a new one ends the
// previous one at once, whichever screen started it.
//
// The wait is one task object. Hiding its popup (a newer popup above it, or
// the normal layer under a critical popup) stops it while it waits; when the
// popup is shown again the same task is started again and goes on from its
// next step, so the popup closes at once whatever its condition.

#include <functional>

#include "engine/core/object.h"
#include "engine/core/statics.h"
#include "engine/core/task.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UIAnchor;
}

namespace GameUI {

class WaitingPopup : public PopupInfo {
public:
    WaitingPopup() = default;
    WaitingPopup(const WaitingPopup&) = default;

    // Optional: anchored to the normal layer while shown.
    engine::Ref<engine::ui::UIAnchor> _loadingAnchor;

    // Shows a waiting popup held open while `whileFunc` is true; null when
    // there is no template.
    static WaitingPopup* ShowPopupWhile(std::function<bool()> whileFunc);
    // Ends the running wait at once: its popup closes.
    static void DoneLastCoroutineIfNeed();
    // The running wait (empty when none).
    static const engine::Task& CurrentCoroutine();

    // The wait task for this popup; it closes the popup once `whileFunc`
    // turns false.
    engine::Task Show(std::function<bool()> whileFunc);
    void SetCloseResultInfo(std::string info) { SetClosingResult(std::move(info)); }

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

    // Shared with the battle's waiting-for-players popup.
    static engine::Task _currentCoroutine;

private:
    static engine::StaticReset _reset;
    static engine::Task Wait(engine::Ref<PopupInfo> popup, std::function<bool()> whileFunc);
};

}  // namespace GameUI
