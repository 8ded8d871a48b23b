#pragma once
// ThreeChoiceActionPopup: a panel of the scene (not a queued popup) with an
// accept, a cancel, a third action and a close button. Each button hands its
// result to the handler, when one is set, and hides the panel.

#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class UIButton;
}

namespace GameUI {

class ThreeChoiceActionPopup : public engine::Component {
public:
    enum class Result : int32_t { Accept = 0, Cancel = 1, ThirdAction = 2, Close = 3 };
    using BtnClickedHandler = std::function<void(Result result)>;

    ThreeChoiceActionPopup() = default;
    ThreeChoiceActionPopup(const ThreeChoiceActionPopup&) = default;

    // Optional buttons that SetBtnState switches.
    engine::Ref<engine::ui::UIButton> _greenBtn;
    engine::Ref<engine::ui::UIButton> _redBtn;

    // Keeps the handler and activates the panel.
    void Show(BtnClickedHandler onBtnClickedHandler);
    void Hide();
    void HideWithoutResult();
    void CallHandler(Result result);
    void SetBtnState(bool greenBtn, bool redBtn);

    void OnGreenBtnClicked();
    void OnRedBtnClicked();
    void OnBlueBtnClicked();
    void OnCloseBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    BtnClickedHandler _onBtnClickedHandler;
};

}  // namespace GameUI
