#pragma once
// UIObjectWithTabs keeps which tab under an owner object is active and
// switches between them; TabsWindowBase builds on it. Tabs are looked up by
// class among the owner's descendants, inactive ones included.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/core/object.h"
#include "game/ui/tab_view.h"

namespace GameUI {

// A tab class, for lookups that windows may override.
struct TabKind {
    std::string name;  // the class's short name, for log lines
    bool (*matches)(const TabViewBase* tab) = nullptr;

    template <class T>
    static TabKind Of();
};

// The class name without namespaces ("GoldTab" for GameUI::ShopTabs::GoldTab).
std::string ShortTypeName(const std::type_info& type);

class UIObjectWithTabs {
public:
    // The active tab starts as the default tab.
    UIObjectWithTabs(engine::GameObject* owner, TabViewBase* defaultTab);
    virtual ~UIObjectWithTabs() = default;

    TabViewBase* ActiveTab() const { return _activeTab.Get(); }
    TabViewBase* DefaultTab() const { return _defaultTab.Get(); }

    // Hides the active tab and shows `tab`. A null tab leaves the old active
    // tab recorded though hidden.
    virtual void ShowTab(TabViewBase* tab);
    void HideActiveTab();

    // The first tab of the kind under the owner, or null.
    virtual TabViewBase* GetTabOfKind(const TabKind& kind) const;
    // Shows the tab of the kind and returns it; logs an error and changes
    // nothing when the owner has none.
    virtual TabViewBase* ShowTabOfKind(const TabKind& kind);

    template <class T>
    T* GetTab() const {
        return dynamic_cast<T*>(GetTabOfKind(TabKind::Of<T>()));
    }
    template <class T>
    T* ShowTabByType() {
        return dynamic_cast<T*>(ShowTabOfKind(TabKind::Of<T>()));
    }

private:
    engine::Ref<TabViewBase> _activeTab;
    engine::Ref<TabViewBase> _defaultTab;
    engine::Ref<engine::GameObject> _owner;
};

template <class T>
TabKind TabKind::Of() {
    static_assert(std::is_base_of_v<TabViewBase, T>, "a tab class derives from TabViewBase");
    return {ShortTypeName(typeid(T)),
            [](const TabViewBase* tab) { return dynamic_cast<const T*>(tab) != nullptr; }};
}

}  // namespace GameUI
