#pragma once
// ValueSelectorWithButtons: a value stepped by a left and a right button
// between a minimum and a maximum, wrapping to the other end when it leaves
// the range, shown as the text a function gives for it.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine::ui {
class UIButton;
class UILabel;
}  // namespace engine::ui

namespace GameUI::Additional {

class ValueSelectorWithButtons : public engine::Component {
public:
    using ValueChanged = engine::Event<int32_t>;
    using TextForValue = std::function<std::string(int32_t)>;

    ValueSelectorWithButtons() = default;
    ValueSelectorWithButtons(const ValueSelectorWithButtons& other);

    // [SECTION] Parts (set where the selector is built; the buttons' clicks
    // go to OnLeftBtnClicked and OnRightBtnClicked).
    engine::Ref<engine::ui::UIButton> _leftBtn;
    engine::Ref<engine::ui::UIButton> _rightBtn;
    engine::Ref<engine::ui::UILabel> _valueLabel;

    ValueChanged OnValueChangedEvent;

    void Init(int32_t currentIndex, int32_t minValue, int32_t maxIndex, int32_t step,
              TextForValue getTextForValueHandler);

    int32_t CurrentIndex() const { return _currentIndex; }
    // Nothing for the present value. Below the minimum it becomes the
    // maximum, above the maximum the minimum; then the label and the event.
    void SetCurrentIndex(int32_t value);

    void OnLeftBtnClicked() { SetCurrentIndex(_currentIndex - _step); }
    void OnRightBtnClicked() { SetCurrentIndex(_currentIndex + _step); }
    // Shows or hides both buttons.
    void SetButtonsStates(bool active);

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    int32_t _currentIndex = -1;
    int32_t _minValue = 0;
    int32_t _maxIndex = 0;
    int32_t _step = 1;
    TextForValue _getTextForValueHandler;
};

}  // namespace GameUI::Additional
