#pragma once
// UIToggle: an on/off control. Toggles of the same non-zero group form a
// radio group: turning one on turns the others off, and a group without
// `optionCanBeNone` keeps one on (clicking the active one does nothing).
// The active sprite shows the state through its alpha.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/event_delegate.h"
#include "engine/ui/ui_event_handler.h"

namespace engine::ui {

class UIWidget;

class UIToggle : public Component, public UIEventHandler {
public:
    UIToggle();
    UIToggle(const UIToggle& other);
    ~UIToggle() override;

    // Every live toggle, in creation order.
    static const std::vector<UIToggle*>& list();
    // The toggle whose change list is running.
    static UIToggle* current();
    // The active toggle of a group, null when none is on.
    static UIToggle* GetActiveToggle(int32_t group);

    int32_t group = 0;
    bool startsActive = false;
    bool optionCanBeNone = false;
    Ref<UIWidget> activeSprite;
    std::vector<EventDelegate> onChange;

    bool value() const { return active_; }
    // Follows the group's rules; raises onChange when the state changes.
    void SetValue(bool on);
    // Sets the state directly (the group's other toggles still turn off).
    void Set(bool on, bool notify = true);

    void OnClick() override;

protected:
    void Start() override;
    void OnCloned(const CloneMap& map) override;

private:
    bool active_ = false;
    bool started_ = false;
};

}  // namespace engine::ui
