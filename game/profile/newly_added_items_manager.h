#pragma once
// The menu's new-item badges: per item kind, the owned items the player has
// not looked at since they arrived. Memory only; a game restart empties it.

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "game/profile/kx_item.h"

class NewlyAddedItemsManager {
public:
    using List = std::vector<std::shared_ptr<KXItem>>;

    static void OnNewItemAdded(const std::shared_ptr<KXItem>& addedItem);
    static void OnNewItemInspected(const std::shared_ptr<KXItem>& inspectedItem);
    // Null when the kind has no list.
    static const List* GetNewItemsOfType(KXItemType t);
    static int32_t GetNewItemsCount(std::span<const KXItemType> type);
    static void Clean();
};
