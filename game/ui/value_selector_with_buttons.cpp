/*
 * Keeps a current index within a range that wraps at both ends and shows its text on a label. Init
 * stores the range and the text handler, then passes the index to SetCurrentIndex. There a changed
 * value is wrapped, stored, written to the label and finally reported through OnValueChangedEvent.
 */
#include "game/ui/value_selector_with_buttons.h"

#include <utility>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "game/ui/ref_remap.h"

namespace GameUI::Additional {

ValueSelectorWithButtons::ValueSelectorWithButtons(const ValueSelectorWithButtons& other)
    : Component(other),
      _leftBtn(other._leftBtn),
      _rightBtn(other._rightBtn),
      _valueLabel(other._valueLabel),
      _currentIndex(other._currentIndex),
      _minValue(other._minValue),
      _maxIndex(other._maxIndex),
      _step(other._step),
      _getTextForValueHandler(other._getTextForValueHandler) {}

void ValueSelectorWithButtons::OnCloned(const engine::CloneMap& map) {
    RemapRef(_leftBtn, map);
    RemapRef(_rightBtn, map);
    RemapRef(_valueLabel, map);
}

void ValueSelectorWithButtons::Init(int32_t currentIndex, int32_t minValue, int32_t maxIndex,
                                    int32_t step, TextForValue getTextForValueHandler) {
    // The limits are set before SetCurrentIndex runs, because it checks the new index against
    // them.
    _minValue = minValue;
    _maxIndex = maxIndex;
    _step = step;
    _getTextForValueHandler = std::move(getTextForValueHandler);
    SetCurrentIndex(currentIndex);
}

void ValueSelectorWithButtons::SetCurrentIndex(int32_t value) {
    if (value == _currentIndex)
        return;
    // A value past one end lands on the other end, however far it overshoots: in a range of 0 to
    // 4, both 5 and 7 give 0, and -1 gives 4.
    if (value < _minValue)
        value = _maxIndex;
    else if (value > _maxIndex)
        value = _minValue;
    _currentIndex = value;
    engine::ui::UILabel* label = _valueLabel.Get();
    // Without a label or a text handler only the text is skipped; the event is still raised.
    if (label && _getTextForValueHandler)
        label->SetText(_getTextForValueHandler(value));
    OnValueChangedEvent(value);
}

void ValueSelectorWithButtons::SetButtonsStates(bool active) {
    if (engine::ui::UIButton* left = _leftBtn.Get())
        left->gameObject()->SetActive(active);
    if (engine::ui::UIButton* right = _rightBtn.Get())
        right->gameObject()->SetActive(active);
}

}  // namespace GameUI::Additional
