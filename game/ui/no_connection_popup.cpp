/*
 * Fills three labels with the terms of the no-network error and closes itself as soon as a check
 * finds the internet reachable. Start sets the terms, while OnEnable and the return from a pause
 * run the check.
 */
#include "game/ui/no_connection_popup.h"

#include <string>

#include "engine/device/device.h"
#include "engine/ui/ui_localize.h"
#include "game/foundation/error_info.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

engine::Event<> NoConnectionPopup::InternetReachableAction;
engine::StaticReset NoConnectionPopup::_reset("GameUI.NoConnectionPopup",
                                              [] { InternetReachableAction.Clear(); });

void NoConnectionPopup::Start() {
    const std::string name(
        ErrorInfoHelper::GetLocalizationTerm(ErrorInfo::CODE::NO_NETWORK_CONNECTION).value_or(""));
    SetTerm(_mainButtonLoc.Get(), "ErrorsInfoMainButton/" + name);
    SetTerm(_errorTextLoc.Get(), "ErrorsInfoDescr/" + name);
    SetTerm(_titleTextLoc.Get(), "ErrorsInfoTitles/" + name);
}

void NoConnectionPopup::OnEnable() {
    UISounds::PlaySoundByEvent(UIEventTypes::PopupError);
    // This can close the popup while it is still being shown, so it has to be in the manager's
    // queue before its object is activated.
    CheckConnection();
}

void NoConnectionPopup::OnApplicationPause(bool paused) {
    if (!paused)
        CheckConnection();
}

void NoConnectionPopup::CheckConnection() {
    if (engine::Device::InternetReachability() == engine::NetworkReachability::NotReachable)
        return;
    // Listeners run first, while the popup is still queued; Destroy then closes it.
    InternetReachableAction();
    Destroy();
}

void NoConnectionPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_mainButtonLoc, map);
    RemapRef(_errorTextLoc, map);
    RemapRef(_titleTextLoc, map);
}

}  // namespace GameUI
