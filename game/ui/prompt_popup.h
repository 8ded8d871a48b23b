#pragma once
// PromptPopup: the yes/no prompt. Each button writes its result and closes
// the popup; the close button's result is a refusal too.

#include <string>

#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UILocalize;
}  // namespace engine::ui

namespace GameUI {

class PromptPopup : public PopupInfo {
public:
    static constexpr const char* YES_BTN_CLICKED = "YES_BTN_CLICKED";
    static constexpr const char* NO_BTN_CLICKED = "NO_BTN_CLICKED";
    static constexpr const char* CLOSE_BTN_CLICKED = "CLOE_BTN_CLICKED";

    PromptPopup() = default;
    PromptPopup(const PromptPopup&) = default;

    // [SECTION] Parts of the template.
    engine::Ref<engine::ui::UILocalize> _titleLocLabel;
    engine::Ref<engine::ui::UILocalize> _msgLocLabel;
    engine::Ref<engine::ui::UILabel> _titleLabel;
    engine::Ref<engine::ui::UILabel> _msgLabel;
    engine::Ref<engine::ui::UILocalize> _yesBtnLocLabel;
    engine::Ref<engine::ui::UILocalize> _noBtnLocLabel;
    engine::Ref<engine::ui::UILabel> _yesBtnLabel;
    engine::Ref<engine::ui::UILabel> _noBtnLabel;
    engine::Ref<engine::ui::UIButton> _yesBtn;
    engine::Ref<engine::ui::UIButton> _noBtn;
    engine::Ref<engine::ui::UIButton> _closeBtn;
    glm::vec4 _mainBtnLabelColor{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 _otherBtnLabeColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::string _mainBtnSpriteName = "BtnYellowBattle";
    std::string _otherBtnSpriteName = "BtnGreyMood";

    // [SECTION] Filling.
    // Styles the yes button as the main one when `yes`, else the no button.
    void SetMainBtn(bool yes);
    void SetBtnState(bool yes, bool no, bool closeBtn);
    void FillWithLocalization(const std::string& titleTerm, const std::string& msgTerm);
    // Plain texts; the localisers are switched off so the texts stay.
    void FillWithText(const std::string& title, const std::string& msg);
    void FillButtonsWithLocalization(const std::string& yesBtnTerm, const std::string& noBtnTerm);
    void FillButtonsWithText(const std::string& yesBtnText, const std::string& noBtnText);

    // [SECTION] Buttons.
    void OnYesBtnClicked();
    void OnNoBtnClicked();
    void OnCloseBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
