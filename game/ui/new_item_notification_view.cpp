/*
 * Switches a mark on or off and counts new items through one function shared by the marks; whoever
 * uses the view links the two.
 */
#include "game/ui/new_item_notification_view.h"

#include "engine/core/game_object.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

NewItemNotificationView::NewItemsCounter& NewItemNotificationView::NewItemsCount() {
    // Built at the first call, so static initialisers in other files can wire it early.
    static NewItemsCounter counter;
    return counter;
}

int32_t NewItemNotificationView::NewOpenedItemsCount() const {
    const NewItemsCounter& count = NewItemsCount();
    return count ? count(ItemType()) : 0;
}

void NewItemNotificationView::SetNewItemState(bool isEnable) {
    if (engine::GameObject* mark = _notificationObj.Get())
        mark->SetActive(isEnable);
}

void NewItemNotificationView::OnCloned(const engine::CloneMap& map) {
    RemapRef(_notificationObj, map);
}

}  // namespace GameUI
