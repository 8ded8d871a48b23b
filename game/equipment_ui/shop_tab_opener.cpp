/*
 * Switches the menu to another window chosen by type, looking that window up first so that a
 * missing one gives a warning and null instead of a switch.
 */
#include "game/equipment_ui/shop_tab_opener.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

WindowBase* ShowMenuWindow(WindowType type, std::function<void(WindowBase*)> onShown) {
    WindowsManager* wm = WindowsManager::Instance();
    if (!wm)
        return nullptr;
    if (!wm->FindWindowBase(type)) {
        engine::Log::Warning("[EquipmentUI] the menu has no {} window", WindowTypeName(type));
        return nullptr;
    }
    return wm->FadeOutShow(type, std::move(onShown));
}

}  // namespace GameUI
