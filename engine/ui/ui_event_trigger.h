#pragma once
// UIEventTrigger: callback lists per touch event of its object, set up with
// the object (a template binds them) and copied with it.

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/event_delegate.h"
#include "engine/ui/ui_event_handler.h"

namespace engine::ui {

class UIEventTrigger : public Component, public UIEventHandler {
public:
    // The trigger whose list is running.
    static UIEventTrigger* current();

    std::vector<EventDelegate> onHoverOver, onHoverOut;
    std::vector<EventDelegate> onPress, onRelease;
    std::vector<EventDelegate> onSelect, onDeselect;
    std::vector<EventDelegate> onClick, onDoubleClick;
    std::vector<EventDelegate> onDragStart, onDragEnd, onDragOver, onDragOut, onDrag;

    void OnHover(bool isOver) override { Run(isOver ? onHoverOver : onHoverOut); }
    void OnPress(bool isPressed) override { Run(isPressed ? onPress : onRelease); }
    void OnSelect(bool selected) override { Run(selected ? onSelect : onDeselect); }
    void OnClick() override { Run(onClick); }
    void OnDoubleClick() override { Run(onDoubleClick); }
    void OnDragStart() override { Run(onDragStart); }
    void OnDragEnd() override { Run(onDragEnd); }
    void OnDragOver(GameObject*) override { Run(onDragOver); }
    void OnDragOut(GameObject*) override { Run(onDragOut); }
    void OnDrag(glm::vec2) override { Run(onDrag); }

protected:
    void OnCloned(const CloneMap& map) override;

private:
    void Run(std::vector<EventDelegate>& list);
};

}  // namespace engine::ui
