/*
 * Runs callback lists one at a time: g_current holds the trigger whose list is executing, and
 * until it is cleared Run drops events for other triggers too, not just its own.
 */
#include "engine/ui/ui_event_trigger.h"

#include "engine/core/statics.h"

namespace engine::ui {
namespace {
UIEventTrigger* g_current = nullptr;
StaticReset g_reset("engine.ui.UIEventTrigger", [] { g_current = nullptr; });
}  // namespace

UIEventTrigger* UIEventTrigger::current() {
    return g_current;
}

void UIEventTrigger::Run(std::vector<EventDelegate>& list) {
    // A trigger does not fire again from inside its own lists.
    if (g_current || list.empty())
        return;
    g_current = this;
    EventDelegate::Execute(list);
    g_current = nullptr;
}

// Each list must be named here; one left out would not be remapped for the clone.
void UIEventTrigger::OnCloned(const CloneMap& map) {
    for (auto* list :
         {&onHoverOver, &onHoverOut, &onPress, &onRelease, &onSelect, &onDeselect, &onClick,
          &onDoubleClick, &onDragStart, &onDragEnd, &onDragOver, &onDragOut, &onDrag})
        EventDelegate::Remap(*list, map);
}

}  // namespace engine::ui
