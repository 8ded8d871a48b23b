#pragma once
// TabsWindowBase: a window split into tabs. Its tab object is made on first
// use with the window's own object as owner and lives as long as the window,
// so the active tab survives closing and reopening; each opening shows the
// active tab again (initially the default tab). A tab switched to while the
// window is inactive is the one shown when the window opens.

#include <memory>

#include "game/ui/ui_object_with_tabs.h"
#include "game/ui/window_base.h"

namespace GameUI {

class TabsWindowBase : public WindowBase {
public:
    TabsWindowBase() = default;
    // A copy makes its own tab object on first use.
    TabsWindowBase(const TabsWindowBase& other);

    TabViewBase* DefaultTab() const { return _defaultTab.Get(); }
    void SetDefaultTab(TabViewBase* tab) { _defaultTab = tab; }

    UIObjectWithTabs* _UIObjectWithTabs();
    TabViewBase* ActiveTab() { return _UIObjectWithTabs()->ActiveTab(); }

    // A tab button: shows the tab through the tab object.
    virtual void ShowTab(TabViewBase* tab);
    // Lookups by tab class; windows with their own tab logic override these.
    virtual TabViewBase* ShowTabOfKind(const TabKind& kind);
    virtual TabViewBase* GetTabOfKind(const TabKind& kind);

    template <class T>
    T* ShowTabByType() {
        return dynamic_cast<T*>(ShowTabOfKind(TabKind::Of<T>()));
    }
    template <class T>
    T* GetTab() {
        return dynamic_cast<T*>(GetTabOfKind(TabKind::Of<T>()));
    }

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Ref<TabViewBase> _defaultTab;
    std::unique_ptr<UIObjectWithTabs> _uiObjectWithTabs;
};

}  // namespace GameUI
