/*
 * Turns the button clicks of a panel into one of four results for a stored handler. Show stores
 * the handler before it activates the panel; each click then passes its result through CallHandler
 * and hides the panel afterwards. Hiding leaves the handler stored until the next Show replaces
 * it.
 */
#include "game/ui/three_choice_action_popup.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

void ThreeChoiceActionPopup::Show(BtnClickedHandler onBtnClickedHandler) {
    _onBtnClickedHandler = std::move(onBtnClickedHandler);
    gameObject()->SetActive(true);
}

void ThreeChoiceActionPopup::Hide() {
    gameObject()->SetActive(false);
}

void ThreeChoiceActionPopup::HideWithoutResult() {
    gameObject()->SetActive(false);
}

// An empty handler is skipped, so a click with none set still hides the panel.
void ThreeChoiceActionPopup::CallHandler(Result result) {
    // A copy: the handler may show the panel again with another handler.
    if (BtnClickedHandler handler = _onBtnClickedHandler)
        handler(result);
}

// A button that is not assigned is skipped; the blue and close buttons are not switched here.
void ThreeChoiceActionPopup::SetBtnState(bool greenBtn, bool redBtn) {
    if (engine::ui::UIButton* green = _greenBtn.Get())
        green->SetIsEnabled(greenBtn);
    if (engine::ui::UIButton* red = _redBtn.Get())
        red->SetIsEnabled(redBtn);
}

void ThreeChoiceActionPopup::OnGreenBtnClicked() {
    CallHandler(Result::Accept);
    Hide();
}

void ThreeChoiceActionPopup::OnRedBtnClicked() {
    CallHandler(Result::Cancel);
    Hide();
}

void ThreeChoiceActionPopup::OnBlueBtnClicked() {
    CallHandler(Result::ThirdAction);
    Hide();
}

void ThreeChoiceActionPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    CallHandler(Result::Close);
    Hide();
}

void ThreeChoiceActionPopup::OnCloned(const engine::CloneMap& map) {
    RemapRef(_greenBtn, map);
    RemapRef(_redBtn, map);
}

}  // namespace GameUI
