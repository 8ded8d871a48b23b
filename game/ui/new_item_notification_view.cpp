#include "game/ui/new_item_notification_view.h"

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

NewItemNotificationView::NewItemsCounter NewItemNotificationView::NewItemsCount;
namespace {
engine::StaticReset g_reset("GameUI.NewItemNotificationView",
                            [] { NewItemNotificationView::NewItemsCount = nullptr; });
}

int32_t NewItemNotificationView::NewOpenedItemsCount() const {
    return NewItemsCount ? NewItemsCount(ItemType()) : 0;
}

void NewItemNotificationView::SetNewItemState(bool isEnable) {
    if (engine::GameObject* mark = _notificationObj.Get())
        mark->SetActive(isEnable);
}

void NewItemNotificationView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_notificationObj, map);
}

}  // namespace GameUI
