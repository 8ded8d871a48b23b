#include "game/equipment_ui/equipment_ui_services.h"

#include "game/equipment_ui/shop_tab_opener.h"
#include "game/shop/chest_slot_views.h"

void EquipmentUiServices::Install() {
    GameUI::HomeChestsPanel::ChestTabSlot() = [] {
        GameUI::OpenShopTab(GameUI::ShopTab::ChestTab);
    };
}
