#pragma once
// NoConnectionPopup: shown while the device has no internet. It cannot be
// dismissed while the device reports no reachability: when it is shown,
// when the app resumes, and on either button it checks again and, once the
// internet is reachable, raises InternetReachableAction and closes.

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/statics.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UILocalize;
}

namespace GameUI {

class NoConnectionPopup : public PopupInfo {
public:
    NoConnectionPopup() = default;
    NoConnectionPopup(const NoConnectionPopup&) = default;

    static engine::Event<> InternetReachableAction;

    engine::Ref<engine::ui::UILocalize> _mainButtonLoc;
    engine::Ref<engine::ui::UILocalize> _errorTextLoc;
    engine::Ref<engine::ui::UILocalize> _titleTextLoc;

    void OnMainBtnClicked() { CheckConnection(); }
    void OnCloseBtnClicked() { CheckConnection(); }

protected:
    void Start() override;
    void OnEnable() override;
    void OnApplicationPause(bool paused) override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    static engine::StaticReset _reset;
    void CheckConnection();
};

}  // namespace GameUI
