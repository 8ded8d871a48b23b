#pragma once
// UIInput: a text field. Tapping it selects it, which opens the on-screen
// keyboard with its text; what the user types becomes its value (cut to
// `characterLimit` UTF-16 units) and raises onChange; the keyboard's done
// submits (onSubmit) and deselects. A cancelled keyboard keeps the typed
// text without submitting. The label shows the value, or `defaultText` in
// the label's own colour while the value is empty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/event_delegate.h"
#include "engine/ui/touch_screen_keyboard.h"
#include "engine/ui/ui_event_handler.h"

namespace engine::ui {

class UILabel;

class UIInput : public Component, public UIEventHandler {
public:
    UIInput() = default;
    // A copy starts unselected, without a keyboard.
    UIInput(const UIInput& other);
    ~UIInput() override;

    // The input whose change or submit list is running, and the selected one.
    static UIInput* current();
    static UIInput* selection();

    // [SECTION] Settings.
    Ref<UILabel> label;
    std::string defaultText;
    glm::vec4 activeTextColor{1.0f};
    // In UTF-16 units; 0 for no limit.
    int32_t characterLimit = 0;
    TouchScreenKeyboard::KeyboardType keyboardType = TouchScreenKeyboard::KeyboardType::Default;
    bool multiLine = false;
    bool hideInput = false;

    std::vector<EventDelegate> onChange;
    std::vector<EventDelegate> onSubmit;

    // [SECTION] Value.
    const std::string& value() const { return value_; }
    void SetValue(std::string text) { Set(std::move(text), true); }
    // Applies the character limit; raises onChange when the value changed and `notify`.
    void Set(std::string text, bool notify = true);

    // [SECTION] Focus.
    bool isSelected() const;
    void SetIsSelected(bool selected);
    void Submit();
    void RemoveFocus() { SetIsSelected(false); }
    // The keyboard this input opened, while it is selected.
    const std::shared_ptr<TouchScreenKeyboard>& keyboard() const { return keyboard_; }

    void UpdateLabel();

    void OnSelect(bool selected) override;

protected:
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnCloned(const CloneMap& map) override;

private:
    void OpenKeyboard();
    void CloseKeyboard();
    void OnKeyboardText(const std::string& text);
    void OnKeyboardStatus(TouchScreenKeyboard::Status status);

    std::string value_;
    glm::vec4 defaultColor_{1.0f};
    bool labelColorRead_ = false;
    std::shared_ptr<TouchScreenKeyboard> keyboard_;
    Subscriptions keyboardNotices_;  // of keyboard_
};

}  // namespace engine::ui
