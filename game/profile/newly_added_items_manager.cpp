/*
 * Keeps the gained but not yet inspected items in one map by kind and counts them for the menu's
 * marks, which ask through a function installed at start-up. Items are compared by shared pointer,
 * so an item has to be inspected through the same object it was added with.
 */
#include "game/profile/newly_added_items_manager.h"

#include <algorithm>

#include "engine/core/statics.h"
#include "game/ui/new_item_notification_view.h"

namespace {
std::map<KXItemType, NewlyAddedItemsManager::List>& NewlyAdded() {
    static std::map<KXItemType, NewlyAddedItemsManager::List> lists;
    static engine::StaticReset reset{"NewlyAddedItemsManager", [] { lists.clear(); }};
    return lists;
}

// The menu's new-item marks count through this record.
const bool kMarksWired = [] {
    GameUI::NewItemNotificationView::NewItemsCount() = [](int32_t itemType) {
        const KXItemType kind = static_cast<KXItemType>(itemType);
        return NewlyAddedItemsManager::GetNewItemsCount(std::span(&kind, 1));
    };
    return true;
}();
}  // namespace

void NewlyAddedItemsManager::OnNewItemAdded(const std::shared_ptr<KXItem>& addedItem) {
    if (!addedItem)
        return;
    List& list = NewlyAdded()[addedItem->ItemType()];
    // Adding the same object again changes nothing, so the badge does not count it twice.
    if (std::find(list.begin(), list.end(), addedItem) == list.end())
        list.push_back(addedItem);
}

void NewlyAddedItemsManager::OnNewItemInspected(const std::shared_ptr<KXItem>& inspectedItem) {
    if (!inspectedItem)
        return;
    auto it = NewlyAdded().find(inspectedItem->ItemType());
    if (it == NewlyAdded().end())
        return;
    std::erase(it->second, inspectedItem);
}

// Inspecting the last item leaves an empty list in the map, so callers must expect an empty list
// as well as null.
const NewlyAddedItemsManager::List* NewlyAddedItemsManager::GetNewItemsOfType(KXItemType t) {
    auto it = NewlyAdded().find(t);
    return it == NewlyAdded().end() ? nullptr : &it->second;
}

// A kind given twice in the span is counted twice.
int32_t NewlyAddedItemsManager::GetNewItemsCount(std::span<const KXItemType> type) {
    int32_t count = 0;
    for (KXItemType t : type)
        if (const List* list = GetNewItemsOfType(t))
            count += static_cast<int32_t>(list->size());
    return count;
}

void NewlyAddedItemsManager::Clean() {
    NewlyAdded().clear();
}
