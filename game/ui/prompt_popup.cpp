/*
 * Fills and styles a prompt with up to three buttons and reports which one closed it. Callers set
 * the title, message and captions either by term or as plain text, and may pick the highlighted
 * button and switch buttons off. Each click handler then plays a sound, records its own result and
 * destroys the popup. Widgets a template leaves out are skipped, so one class serves differing
 * layouts.
 */
#include "game/ui/prompt_popup.h"

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/ui/popup_text.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {
namespace {

void Style(engine::ui::UIButton* button, engine::ui::UILabel* caption, const std::string& sprite,
           const glm::vec4& color) {
    if (button)
        button->SetNormalSprite(sprite);
    if (caption)
        caption->SetColor(color);
}

void SetButtonEnabled(engine::ui::UIButton* button, bool enabled) {
    if (button)
        button->SetIsEnabled(enabled);
}

}  // namespace

// Restyles both buttons on each call, so a later call with the other value fully swaps them: false
// gives No the main sprite and caption colour and Yes the other pair.
void PromptPopup::SetMainBtn(bool yes) {
    auto* mainBtn = yes ? _yesBtn.Get() : _noBtn.Get();
    auto* mainLabel = yes ? _yesBtnLabel.Get() : _noBtnLabel.Get();
    auto* otherBtn = yes ? _noBtn.Get() : _yesBtn.Get();
    auto* otherLabel = yes ? _noBtnLabel.Get() : _yesBtnLabel.Get();
    Style(mainBtn, mainLabel, _mainBtnSpriteName, _mainBtnLabelColor);
    Style(otherBtn, otherLabel, _otherBtnSpriteName, _otherBtnLabeColor);
}

// Sets all three at once; a caller changing one button must pass the wanted state of the other two
// as well.
void PromptPopup::SetBtnState(bool yes, bool no, bool closeBtn) {
    SetButtonEnabled(_yesBtn.Get(), yes);
    SetButtonEnabled(_noBtn.Get(), no);
    SetButtonEnabled(_closeBtn.Get(), closeBtn);
}

void PromptPopup::FillWithLocalization(const std::string& titleTerm, const std::string& msgTerm) {
    SetTerm(_titleLocLabel.Get(), titleTerm);
    SetTerm(_msgLocLabel.Get(), msgTerm);
}

void PromptPopup::FillWithText(const std::string& title, const std::string& msg) {
    SetPlainText(_titleLocLabel.Get(), _titleLabel.Get(), title);
    SetPlainText(_msgLocLabel.Get(), _msgLabel.Get(), msg);
}

void PromptPopup::FillButtonsWithLocalization(const std::string& yesBtnTerm,
                                              const std::string& noBtnTerm) {
    SetTerm(_yesBtnLocLabel.Get(), yesBtnTerm);
    SetTerm(_noBtnLocLabel.Get(), noBtnTerm);
}

void PromptPopup::FillButtonsWithText(const std::string& yesBtnText, const std::string& noBtnText) {
    SetPlainText(_yesBtnLocLabel.Get(), _yesBtnLabel.Get(), yesBtnText);
    SetPlainText(_noBtnLocLabel.Get(), _noBtnLabel.Get(), noBtnText);
}

void PromptPopup::OnYesBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // The result has to be in place before Destroy, because closing runs the closed callback,
    // which may read it.
    SetClosingResult(YES_BTN_CLICKED);
    Destroy();
}

void PromptPopup::OnNoBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    SetClosingResult(NO_BTN_CLICKED);
    Destroy();
}

void PromptPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    SetClosingResult(CLOSE_BTN_CLICKED);
    Destroy();
}

// A copy starts with the template's references, so each is remapped to the copy's own widget. A
// new widget field needs a line here too, or the copy would go on using the template's.
void PromptPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_titleLocLabel, map);
    RemapRef(_msgLocLabel, map);
    RemapRef(_titleLabel, map);
    RemapRef(_msgLabel, map);
    RemapRef(_yesBtnLocLabel, map);
    RemapRef(_noBtnLocLabel, map);
    RemapRef(_yesBtnLabel, map);
    RemapRef(_noBtnLabel, map);
    RemapRef(_yesBtn, map);
    RemapRef(_noBtn, map);
    RemapRef(_closeBtn, map);
}

}  // namespace GameUI
