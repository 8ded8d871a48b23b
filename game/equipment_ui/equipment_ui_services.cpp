#include "game/equipment_ui/equipment_ui_services.h"

#include "engine/core/game_object.h"
#include "game/equipment_ui/shop_tab_opener.h"
#include "game/shop/windows/shop_window.h"
#include "game/shop/chest_slot_views.h"

void EquipmentUiServices::Install() {
    GameUI::HomeChestsPanel::ChestTabSlot() = [] {
        GameUI::OpenShop(GameUI::ShopTab::Chests);
    };
}
