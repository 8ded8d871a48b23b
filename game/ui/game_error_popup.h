#pragma once
// GameErrorPopup: the error popup, filled from an error code (terms
// "ErrorsInfoTitles/", "ErrorsInfoDescr/" and "ErrorsInfoMainButton/" plus
// the code's name) or from given terms or texts. OK and close both give
// "OK_BTN_CLICKED": the popup closes first, then the OK action runs. Every
// showing plays the PopupError sound.

#include <any>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "game/foundation/error_info.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UILocalize;
}

namespace GameUI {

class GameErrorPopup : public PopupInfo {
public:
    static constexpr const char* OK_BTN_CLICKED = "OK_BTN_CLICKED";
    using OkAction = std::function<void(const std::any& param)>;

    GameErrorPopup() = default;
    GameErrorPopup(const GameErrorPopup&) = default;

    // [SECTION] Parts of the template: localisers, each on its label.
    engine::Ref<engine::ui::UILocalize> _titleLocLabel;
    engine::Ref<engine::ui::UILocalize> _descLocLabel;
    engine::Ref<engine::ui::UILocalize> _okBtnLocLabel;

    // [SECTION] Filling.
    // A description term without a translation gives way to the code itself
    // (its name, or its number when it has none).
    void InitWithError(ErrorInfo::CODE code, OkAction onOkBtnClicked, std::any param);
    void InitWithLocalization(const std::string& titleTerm, const std::string& textTerm,
                              const std::string& btnTerm);
    void InitWithText(const std::string& title, const std::string& text);

    // [SECTION] Buttons.
    void OnOkBtnClicked();
    void OnCloseBtnClicked();

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    OkAction _onOKBtnClicked;
    std::any _actionParam;
};

}  // namespace GameUI
