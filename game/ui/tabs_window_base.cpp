/*
 * Sends tab requests to the window's tab object. Opening goes through the virtual ShowTab, so a
 * derived window's override handles it too.
 */
#include "game/ui/tabs_window_base.h"

#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

// The copied default tab still points into the template until OnCloned remaps it.
TabsWindowBase::TabsWindowBase(const TabsWindowBase& other)
    : WindowBase(other), _defaultTab(other._defaultTab) {}

UIObjectWithTabs* TabsWindowBase::_UIObjectWithTabs() {
    if (!_uiObjectWithTabs)
        _uiObjectWithTabs = std::make_unique<UIObjectWithTabs>(gameObject(), _defaultTab.Get());
    return _uiObjectWithTabs.get();
}

void TabsWindowBase::ShowTab(TabViewBase* tab) {
    // Also plays when the window opens, since OnEnable calls ShowTab.
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    _UIObjectWithTabs()->ShowTab(tab);
}

TabViewBase* TabsWindowBase::ShowTabOfKind(const TabKind& kind) {
    return _UIObjectWithTabs()->ShowTabOfKind(kind);
}

TabViewBase* TabsWindowBase::GetTabOfKind(const TabKind& kind) {
    return _UIObjectWithTabs()->GetTabOfKind(kind);
}

void TabsWindowBase::OnEnable() {
    WindowBase::OnEnable();
    if (TabViewBase* active = _UIObjectWithTabs()->ActiveTab())
        ShowTab(active);
}

void TabsWindowBase::OnCloned(const engine::CloneMap& map) {
    WindowBase::OnCloned(map);
    RemapRef(_defaultTab, map);
}

}  // namespace GameUI
