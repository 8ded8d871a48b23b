/*
 * Tracks the active tab of an owner object and finds tabs by class. ShowTabOfKind looks the tab up
 * and hands it to ShowTab, which hides the old tab and records the new one. Each lookup searches
 * the owner's children afresh, so no list of tabs has to be kept up to date.
 */
#include "game/ui/ui_object_with_tabs.h"
#include "game/ui/ui_sounds.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace GameUI {

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The demangler allocates this buffer with malloc, and name already holds its own copy. After
    // a failure the pointer is null, which free accepts.
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos)
        name.erase(0, colon + 2);
    return name;
}

UIObjectWithTabs::UIObjectWithTabs(engine::GameObject* owner, TabViewBase* defaultTab)
    : _activeTab(defaultTab), _defaultTab(defaultTab), _owner(owner) {}

void UIObjectWithTabs::ShowTab(TabViewBase* tab) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // Hiding comes before showing, so asking for the tab that is already active leaves it on.
    HideActiveTab();
    if (!tab)
        return;
    tab->SetState(true);
    _activeTab = tab;
}

void UIObjectWithTabs::HideActiveTab() {
    if (TabViewBase* active = _activeTab.Get())
        active->SetState(false);
}

TabViewBase* UIObjectWithTabs::GetTabOfKind(const TabKind& kind) const {
    engine::GameObject* owner = _owner.Get();
    if (!owner)
        return nullptr;
    for (TabViewBase* tab : owner->GetComponentsInChildren<TabViewBase>(true))
        if (kind.matches(tab))
            return tab;
    return nullptr;
}

TabViewBase* UIObjectWithTabs::ShowTabOfKind(const TabKind& kind) {
    TabViewBase* tab = GetTabOfKind(kind);
    if (!tab) {
        // Returning before ShowTab keeps the current tab visible and plays no sound.
        engine::Log::Error("Tab with type {} does not exist.", kind.name);
        return nullptr;
    }
    ShowTab(tab);
    return tab;
}

}  // namespace GameUI
