/*
 * Forwards a click to the window instead of switching the tab itself, and does nothing when either
 * handle is empty.
 */
#include "game/ui/tab_button.h"

#include "game/ui/ref_remap.h"
#include "game/ui/tabs_window_base.h"

namespace GameUI {

void TabButton::OnClick() {
    TabsWindowBase* window = _window.Get();
    TabViewBase* tab = _tab.Get();
    if (window && tab)
        window->ShowTab(tab);
}

void TabButton::OnCloned(const engine::CloneMap& map) {
    RemapRef(_window, map);
    RemapRef(_tab, map);
}

}  // namespace GameUI
