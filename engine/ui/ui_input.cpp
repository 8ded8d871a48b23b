/*
 * Keeps a text field's value, its label and its on-screen keyboard in step, with one selected
 * input shared by all fields through the static state. OnSelect records the selection, opens or
 * closes the keyboard and refreshes the label. Typed text goes through Set, which cuts it, stores
 * it and raises onChange. A status change submits on Done, then closes the keyboard and drops the
 * focus.
 */
#include "engine/ui/ui_input.h"

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/core/utf8.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"

namespace engine::ui {
namespace {

struct InputState {
    UIInput* current = nullptr;
    Ref<UIInput> selection;
};

InputState& S() {
    static InputState s;
    static StaticReset reset("engine.ui.UIInput", [] { s = InputState{}; });
    return s;
}

// Sets the running input for the duration of a callback list.
void RunList(UIInput* input, std::vector<EventDelegate>& list) {
    if (list.empty())
        return;
    // The previous input is put back afterwards, so a callback that changes another input leaves
    // current() right for the outer list.
    UIInput* before = S().current;
    S().current = input;
    EventDelegate::Execute(list);
    S().current = before;
}

}  // namespace

// defaultColor_ travels with labelColorRead_: a copy whose label already shows activeTextColor
// must not read that as its default colour.
UIInput::UIInput(const UIInput& other)
    : Component(other),
      label(other.label),
      defaultText(other.defaultText),
      activeTextColor(other.activeTextColor),
      characterLimit(other.characterLimit),
      keyboardType(other.keyboardType),
      multiLine(other.multiLine),
      hideInput(other.hideInput),
      onChange(other.onChange),
      onSubmit(other.onSubmit),
      value_(other.value_),
      defaultColor_(other.defaultColor_),
      labelColorRead_(other.labelColorRead_) {}

UIInput::~UIInput() {
    CloseKeyboard();
}

UIInput* UIInput::current() {
    return S().current;
}
UIInput* UIInput::selection() {
    return S().selection.Get();
}

void UIInput::Start() {
    UpdateLabel();
}

void UIInput::Set(std::string text, bool notify) {
    // The cut comes before the comparison, so typing past the limit raises no onChange. A
    // character outside the Basic Multilingual Plane counts as two units.
    if (characterLimit > 0 && utf8::Utf16Length(text) > static_cast<size_t>(characterLimit))
        text = utf8::Utf16Prefix(text, static_cast<size_t>(characterLimit));
    if (text == value_) {
        UpdateLabel();
        return;
    }
    value_ = std::move(text);
    if (keyboard_ && keyboard_->text() != value_)
        keyboard_->SetText(value_);
    UpdateLabel();
    if (notify)
        RunList(this, onChange);
}

void UIInput::UpdateLabel() {
    UILabel* l = label.Get();
    if (!l)
        return;
    // Read once, before the first SetColor below overwrites the label's own colour.
    if (!labelColorRead_) {
        defaultColor_ = l->color();
        labelColorRead_ = true;
    }
    if (value_.empty() && !isSelected()) {
        l->SetText(defaultText);
        l->SetColor(defaultColor_);
        return;
    }
    l->SetText(hideInput ? std::string(utf8::Count(value_), '*') : value_);
    l->SetColor(activeTextColor);
}

bool UIInput::isSelected() const {
    return S().selection.Get() == this;
}

void UIInput::SetIsSelected(bool selected) {
    if (selected == isSelected())
        return;
    if (selected)
        UICamera::SetSelectedObject(gameObject());
    else if (UICamera::selectedObject() == gameObject())
        UICamera::SetSelectedObject(nullptr);
    else
        OnSelect(false);
}

void UIInput::OnSelect(bool selected) {
    if (selected) {
        if (!isActiveAndEnabled())
            return;
        S().selection = this;
        OpenKeyboard();
        UpdateLabel();
    } else if (isSelected()) {
        // Cleared before UpdateLabel, which checks isSelected to decide whether an empty field
        // shows defaultText again.
        S().selection.Reset();
        CloseKeyboard();
        UpdateLabel();
    }
}

void UIInput::Submit() {
    RunList(this, onSubmit);
}

void UIInput::OpenKeyboard() {
    CloseKeyboard();
    keyboard_ = TouchScreenKeyboard::Open(value_, keyboardType, true, multiLine, hideInput);
    keyboardNotices_ += keyboard_->textChanged.Subscribe(Bind(this, &UIInput::OnKeyboardText));
    keyboardNotices_ += keyboard_->statusChanged.Subscribe(Bind(this, &UIInput::OnKeyboardStatus));
}

void UIInput::CloseKeyboard() {
    if (!keyboard_)
        return;
    // The member is emptied and the subscriptions dropped before SetActive, so a status notice
    // raised by closing cannot come back into this input.
    const auto keyboard = std::move(keyboard_);
    keyboard_.reset();
    keyboardNotices_.Clear();
    keyboard->SetActive(false);
}

void UIInput::OnKeyboardText(const std::string& text) {
    // With limit 3 and value "abc", typing "abcd" is cut to "abc"; Set sees no change and returns
    // before its own keyboard write, so the write below is needed.
    Set(text, true);
    // The limit may have cut the text: the keyboard shows what was kept.
    if (keyboard_ && keyboard_->text() != value_)
        keyboard_->SetText(value_);
}

void UIInput::OnKeyboardStatus(TouchScreenKeyboard::Status status) {
    // Submit runs first, while the input is still selected and keyboard() is still set for the
    // callbacks.
    if (status == TouchScreenKeyboard::Status::Done)
        Submit();
    // Whatever closed the keyboard, the field loses its focus.
    CloseKeyboard();
    if (isSelected())
        SetIsSelected(false);
}

void UIInput::OnDisable() {
    if (isSelected())
        SetIsSelected(false);
}

void UIInput::OnDestroy() {
    if (isSelected())
        S().selection.Reset();
    CloseKeyboard();
}

void UIInput::OnCloned(const CloneMap& map) {
    if (label)
        label = map.Map(label.Get());
    EventDelegate::Remap(onChange, map);
    EventDelegate::Remap(onSubmit, map);
}

}  // namespace engine::ui
