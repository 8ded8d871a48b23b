#pragma once
// InformationPopup: a message with a close button. The callback runs before
// the popup closes; the closing result stays "None".

#include <any>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UILocalize;
}

namespace GameUI {

class InformationPopup : public PopupInfo {
public:
    using Callback = std::function<void(const std::any& param)>;

    InformationPopup() = default;
    InformationPopup(const InformationPopup&) = default;

    engine::Ref<engine::ui::UILocalize> _titleLoc;
    engine::Ref<engine::ui::UILocalize> _infoText;

    // Plain texts into the labels of the two localisers.
    void SetupPopup(const std::string& title, const std::string& text, Callback callback,
                    std::any param);

    void OnCloseBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::any _actionParam;
    Callback callbackAction;
};

}  // namespace GameUI
