#pragma once
// The "new" marks of a tabbed equipment window: after a fill every entry
// shows its item's unseen flag and every tab badge its count; a click on a
// marked entry takes the item out of the unseen record through the badges
// that concern it.

#include <any>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "game/profile/kx_item.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/ui/new_item_notification_view.h"

namespace GameUI {

using TabBadges = std::vector<engine::Ref<NewItemNotificationView>>;

template <class Entry>
void MarkNewAddedItemsAndTabs(const std::vector<engine::Ref<Entry>>& entries,
                              const TabBadges& badges) {
    for (const auto& ref : entries)
        if (Entry* entry = ref.Get(); entry && entry->ItemData())
            entry->SetNewItemState(entry->ItemData()->IsNewAdded());
    for (const auto& ref : badges)
        if (NewItemNotificationView* badge = ref.Get())
            badge->SetNewItemState(badge->NewOpenedItemsCount() > 0);
}

inline void OnItemBecomeNotNew(const std::shared_ptr<KXItem>& item, const TabBadges& badges) {
    for (const auto& ref : badges) {
        NewItemNotificationView* badge = ref.Get();
        if (!badge || !badge->IsSuitable(std::any(item)))
            continue;
        NewlyAddedItemsManager::OnNewItemInspected(item);
        if (badge->NewOpenedItemsCount() < 1)
            badge->SetNewItemState(false);
    }
}

}  // namespace GameUI
