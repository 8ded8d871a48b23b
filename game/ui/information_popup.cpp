/*
 * Fills two labels, stores a callback with one parameter, and on the close button runs that
 * callback before it asks the manager for the closing.
 */
#include "game/ui/information_popup.h"

#include "engine/ui/ui_localize.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

void InformationPopup::SetupPopup(const std::string& title, const std::string& text,
                                  Callback callback, std::any param) {
    SetPlainText(_titleLoc.Get(), nullptr, title);
    SetPlainText(_infoText.Get(), nullptr, text);
    callbackAction = std::move(callback);
    _actionParam = std::move(param);
}

void InformationPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    // No callback is a valid choice; calling an empty std::function would throw
    // std::bad_function_call.
    if (callbackAction)
        callbackAction(_actionParam);
    Destroy();
}

void InformationPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_titleLoc, map);
    RemapRef(_infoText, map);
}

}  // namespace GameUI
