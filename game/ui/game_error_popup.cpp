/*
 * Fills the popup's three labels and runs its closing sequence. The error form also stores an
 * action and its parameter, which wait in the popup until a button is pressed. Both buttons end in
 * OnOkBtnClicked, which records the result, destroys the popup and only then calls the action.
 */
#include "game/ui/game_error_popup.h"

#include "engine/localization/localization.h"
#include "engine/ui/ui_localize.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

void GameErrorPopup::InitWithError(ErrorInfo::CODE code, OkAction onOkBtnClicked, std::any param) {
    auto member = ErrorInfoHelper::GetLocalizationTerm(code);
    const std::string name = member ? std::string(*member) : std::string();
    SetTerm(_okBtnLocLabel.Get(), "ErrorsInfoMainButton/" + name);
    SetTerm(_titleLocLabel.Get(), "ErrorsInfoTitles/" + name);
    const std::string descTerm = "ErrorsInfoDescr/" + name;
    // The translation is looked up first so that a missing one can be replaced: an unnamed code
    // with the value 42 shows "42", a named one its name.
    if (engine::Localization::HasTranslation(descTerm)) {
        SetTerm(_descLocLabel.Get(), descTerm);
    } else {
        SetPlainText(_descLocLabel.Get(), nullptr,
                     member ? name : std::to_string(static_cast<int32_t>(code)));
    }
    // The other two fillings leave these fields alone; with no action stored, OK just closes the
    // popup.
    _onOKBtnClicked = std::move(onOkBtnClicked);
    _actionParam = std::move(param);
}

void GameErrorPopup::InitWithLocalization(const std::string& titleTerm, const std::string& textTerm,
                                          const std::string& btnTerm) {
    SetTerm(_titleLocLabel.Get(), titleTerm);
    SetTerm(_descLocLabel.Get(), textTerm);
    SetTerm(_okBtnLocLabel.Get(), btnTerm);
}

void GameErrorPopup::InitWithText(const std::string& title, const std::string& text) {
    SetPlainText(_titleLocLabel.Get(), nullptr, title);
    SetPlainText(_descLocLabel.Get(), nullptr, text);
    // Only the title and text are literal; the button still goes through a localization term.
    SetTerm(_okBtnLocLabel.Get(), "Gui/btnOk");
}

void GameErrorPopup::OnEnable() {
    UISounds::PlaySoundByEvent(UIEventTypes::PopupError);
}

void GameErrorPopup::OnOkBtnClicked() {
    // Set ahead of Destroy, so the result is in place before the popup closes.
    SetClosingResult(OK_BTN_CLICKED);
    // The action may outlive the popup's closing; keep it here.
    OkAction action = _onOKBtnClicked;
    // Copied for the same reason as the action, which receives it by reference after Destroy.
    std::any param = _actionParam;
    Destroy();
    // Calling an empty std::function would throw, so a popup without an action stops here.
    if (action)
        action(param);
}

void GameErrorPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    OnOkBtnClicked();
}

void GameErrorPopup::OnCloned(const engine::CloneMap& map) {
    // The base class handles its own part of the clone; the lines below cover only the labels
    // declared here.
    PopupInfo::OnCloned(map);
    RemapRef(_titleLocLabel, map);
    RemapRef(_descLocLabel, map);
    RemapRef(_okBtnLocLabel, map);
}

}  // namespace GameUI
