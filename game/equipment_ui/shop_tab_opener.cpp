#include "game/equipment_ui/shop_tab_opener.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ui/tabs_window_base.h"
#include "game/ui/ui_object_with_tabs.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

namespace {

template <ShopTab Tab>
bool IsTab(const TabViewBase* tab) {
    return tab && ShortTypeName(typeid(*tab)) == ShopTabName(Tab);
}

TabKind KindOf(ShopTab tab) {
    return tab == ShopTab::ChestTab ? TabKind{ShopTabName(tab), &IsTab<ShopTab::ChestTab>}
                                    : TabKind{ShopTabName(tab), &IsTab<ShopTab::PacksTab>};
}

}  // namespace

const char* ShopTabName(ShopTab tab) {
    return tab == ShopTab::ChestTab ? "ChestTab" : "PacksTab";
}

WindowBase* ShowMenuWindow(WindowType type, std::function<void(WindowBase*)> onShown) {
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm)
        return nullptr;
    try {
        wm->GetWindowBase(type);  // throws for a kind the menu lacks
    } catch (const std::runtime_error&) {
        engine::Log::Warning("[EquipmentUI] the menu has no {} window", WindowTypeName(type));
        return nullptr;
    }
    return wm->FadeOutShow(type, std::move(onShown));
}

bool OpenShopTab(ShopTab tab) {
    return ShowMenuWindow(WindowType::Shop, [tab](WindowBase* window) {
               if (auto* tabs = dynamic_cast<TabsWindowBase*>(window))
                   tabs->ShowTabOfKind(KindOf(tab));
           }) != nullptr;
}

}  // namespace GameUI
